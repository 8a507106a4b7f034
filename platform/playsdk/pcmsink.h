// Sound output for PCM samples: ALSA's "default" device, or a silent sink that takes the samples
// at the pace a sound card would play them (when the machine has no card, and in tests). The
// player's audio output and the wave-output calls (waveout.h) both play through these.
//
// Threads: one writer at a time; open and close from the same owner.
#pragma once

#include <cstdint>
#include <memory>

class IPcmSink {
public:
    virtual ~IPcmSink() = default;
    // 0, or -1 when the format is not supported.
    virtual int open(int channels, int rate, int bits) = 0;
    // Blocks while the output is full; 0, or -1.
    virtual int write(const uint8_t* data, int length) = 0;
    virtual void close() = 0;
    // Bytes written since open whose sound has been played (heard), or -1 when the sink cannot
    // tell: then what it has taken counts as played. Called by the writer's thread.
    virtual int64_t played() { return -1; }
};

// Formats every sink takes: 1 or 2 channels, 1000..192000 Hz, 8 (unsigned) or 16 (signed LE) bits.
bool PcmFormatSupported(int channels, int rate, int bits);

// aheadBytes: how much may be queued ahead of what plays before a write waits (the sound card's
// buffer for ALSA, the modelled one for the silent sink).
std::unique_ptr<IPcmSink> MakeSilentPcmSink(int aheadBytes);
std::unique_ptr<IPcmSink> MakeAlsaPcmSink(int aheadBytes);
// Sends ALSA's library messages to our log (as fine lines) instead of standard error; once is enough.
void QuietAlsaMessages();

// ALSA when the default device opens, else the silent sink.
std::unique_ptr<IPcmSink> MakeDefaultPcmSink(int aheadBytes);
