// The maker's player SDK's microphone capture: opened with a callback, the sample width, the
// sample rate and a block length, it hands one block of mono PCM after another to the callback on a
// thread of its own ("audio-capture") until it is closed. Where the samples come from is a capture
// source: ALSA's "default" capture device, a tone, a PCM or wave file, or silence (a machine without
// a microphone). Sources other than ALSA are paced to real time by the capture thread.
//
// Threads: open and close from one owner; the callback runs on the capture thread, and close
// returns only after the last callback has returned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IAudioCaptureSource {
public:
    virtual ~IAudioCaptureSource() = default;
    // 0, or -1 when the format is not supported (1 channel, 8 (unsigned) or 16 (signed LE) bits).
    virtual int open(int rate, int bits) = 0;
    // Fills data with length bytes: 0, or -1 when the source failed.
    virtual int read(uint8_t* data, int length) = 0;
    // True when read waits for the samples itself (a device); else the caller paces.
    virtual bool paced() const = 0;
    virtual void close() = 0;
};

using AudioCaptureSourceFactory = std::function<std::unique_ptr<IAudioCaptureSource>()>;

// The source every capture opens from now on; null: the default (ALSA when a capture device opens,
// else silence).
void SetAudioCaptureSourceFactory(AudioCaptureSourceFactory factory);

// A sine tone of hz at amplitude (of 32767).
std::unique_ptr<IAudioCaptureSource> MakeToneCaptureSource(double hz, int amplitude);
// Signed 16-bit little-endian mono samples from a file, looped: a wave file's "data" chunk, or the
// whole file when it is not a wave file. Null when the file cannot be read or holds no samples.
std::unique_ptr<IAudioCaptureSource> MakeFileCaptureSource(const std::string& path);
// The samples of a file's bytes as MakeFileCaptureSource reads them: every chunk length of a wave
// file is checked against the bytes that are there.
std::vector<int16_t> ReadCaptureSamples(const uint8_t* data, size_t size);
std::unique_ptr<IAudioCaptureSource> MakeSilentCaptureSource();
std::unique_ptr<IAudioCaptureSource> MakeAlsaCaptureSource();

// The capture callback: one block, which the callee may change in place.
using PsdkCaptureCallback = void (*)(uint8_t* data, int32_t length, void* user);

// Opens a capture (the reserved argument must be 0): a nonzero handle, or 0 when the arguments are
// wrong or the source does not open.
int32_t RDZ_OpenAudioCapture(PsdkCaptureCallback callback, int32_t bits, int32_t rate, int32_t blockLength,
                             int32_t reserved, void* user);
// Stops the capture thread after its current callback; nonzero, or 0 for an unknown handle.
int32_t RDZ_CloseAudioCapture(int32_t handle);
