// Sound files played the way the system's PlaySound does it: one sound at a time (a new one stops
// the old), asynchronously, once or looped until stopped. Wave files with PCM samples (8 or 16 bit,
// any rate, mono or stereo) go to the ALSA device "default"; with no device the samples go to a
// silent sink that takes them in real time, so timing is the same everywhere.
//
// Threads: the player's methods may be called from any thread; the samples are written on a
// thread of its own ("sound").
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qel {

struct WaveFormat {
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
};

// Finds the format and the samples of a RIFF/WAVE file: the "fmt " chunk must be PCM (format 1)
// with 1 or 2 channels of 8 or 16 bits at 1..384000 Hz; the "data" chunk is cut to the file's end
// and to whole frames. False for anything else.
bool ParseWave(const uint8_t* data, size_t size, WaveFormat* format, size_t* samplesOffset, size_t* samplesSize);

class CSoundPlayer {
public:
    // useDevice false: always the silent sink (tests).
    explicit CSoundPlayer(bool useDevice = true);
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Stops what plays and starts file (a relative name is taken in the program folder); false
    // (and silence) when the file can't be read or is not a supported wave file.
    bool Play(const std::string& file, bool loop);
    void Stop();
    bool Playing() const { return playing_.load(); }
    // Sample frames handed to the sink since the last Play.
    uint64_t FramesPlayed() const { return framesPlayed_.load(); }

private:
    void Run(std::vector<uint8_t> samples, WaveFormat format, bool loop);

    const bool useDevice_;
    std::mutex lock_;  // serialises Play and Stop
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> playing_{false};
    std::atomic<uint64_t> framesPlayed_{0};
};

}  // namespace qel
