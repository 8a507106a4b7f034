// The simulated devices' side of a talk, served by the simulated media server: the CMS's talk
// route names "rtsp://HOST:PORT/talk/DEVICE" (or DEVICE$CHANNEL); a SETUP there opens a talk
// session whose RTP connection carries the client's talk frames in, and the device's own audio out
// (a 440 Hz tone: container G.711 A-law frames for the maker's devices, 16-bit PCM at 16 kHz for
// the second vendor's). What comes in is decoded, so that a test can check which tone was sent.
//
// Threads: a sink belongs to the media server's thread; Report may be read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The format the simulated devices answer a talk route with: PCM of 8-bit samples at 8 kHz, the
// first choice of the client's audio settings dialog.
constexpr uint32_t kSimTalkCodec = 1;
constexpr uint32_t kSimTalkBits = 8;
constexpr uint32_t kSimTalkRate = 8000;
constexpr double kSimTalkReturnHz = 440.0;

// The talk route of a device (channel -1) or one of its channels.
void SimTalkRoute(char* out, size_t size, const char* address, int32_t port, const char* device, int32_t channel);
// The target ("DEVICE" or "DEVICE$CHANNEL") of a talk URL, without its query; false when the URL is
// not a talk route.
bool ParseSimTalkUrl(const std::string& url, std::string* target);

// The frequency (in 10 Hz steps, 100 Hz up to below half the rate) with the most energy, by
// Goertzel's filter; 0 for fewer than 64 samples.
double DominantFrequency(const int16_t* samples, size_t count, int32_t rate);

class CSimTalkSink {
public:
    static constexpr size_t kMaxKeptSamples = 8000 * 10;  // the first ten seconds are analysed
    static constexpr int64_t kReturnBlockMs = 20;

    CSimTalkSink(std::string target, bool vendor);

    // Bytes of the client's RTP connection, in arbitrary pieces: RTP packets with the length
    // extension, each payload one talk frame. A packet whose framing is broken ends the reading.
    void OnBytes(const uint8_t* data, size_t length);
    // The device's audio due by nowMs since the first call: one RTP payload per block.
    std::vector<std::vector<uint8_t>> Due(int64_t nowMs);

    const std::string& Target() const { return target_; }
    int64_t Frames() const { return frames_; }
    size_t Samples() const { return samples_.size(); }
    // "talk TARGET: N frame(s), S sample(s), codec C, tone F Hz" (tone 0 when nothing was decoded).
    std::string Report() const;

private:
    void OnPayload(const uint8_t* payload, size_t length);

    std::string target_;
    bool vendor_;
    std::vector<uint8_t> buffer_;
    bool broken_ = false;
    int64_t frames_ = 0;
    int64_t badFrames_ = 0;
    int32_t lastCode_ = 0;
    std::vector<int16_t> samples_;
    int64_t startMs_ = -1;
    int64_t blocksSent_ = 0;
    int64_t phase_ = 0;
    uint32_t sequence_ = 0;
};
