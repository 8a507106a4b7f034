// Sound output: CPcmRender plays PCM blocks through the sinks of platform/playsdk/pcmsink.h (ALSA,
// or a silent sink that takes the blocks at the pace a sound card would). At most four buffers of
// 32 KB are in flight; a full output makes write() wait.
//
// Threads: one writer at a time (the audio thread); open and close from the same owner.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/playsdk/pcmsink.h"

class CAudioRender {
public:
    virtual ~CAudioRender() = default;
    virtual int open(int channels, int rate, int bits, int reserved) = 0;
    virtual int close() = 0;
    virtual int write(const uint8_t* data, int length) = 0;
};

class CPcmRender : public CAudioRender {
public:
    static constexpr int kBufferCount = 4;
    static constexpr int kBufferSize = 32768;
    using SinkFactory = std::function<std::unique_ptr<IPcmSink>()>;

    CPcmRender();
    ~CPcmRender() override;

    // 0 (also when open already), -1 when the output does not take the format.
    int open(int channels, int rate, int bits, int reserved) override;
    // 0, -2 when not open.
    int close() override;
    // 0, -1 when not open or the output failed.
    int write(const uint8_t* data, int length) override;
    bool isOpen() const { return sink_ != nullptr; }
    int rate() const { return rate_; }
    int bits() const { return bits_; }

    // Which output new renderers use: ALSA's default device, falling back to the silent sink
    // when there is no card. Tests install the silent sink or a failing one.
    static void setSinkFactory(SinkFactory factory);
    static std::unique_ptr<IPcmSink> makeSilentSink();
    static std::unique_ptr<IPcmSink> makeDefaultSink();

private:
    std::mutex lock_;
    std::unique_ptr<IPcmSink> sink_;
    int rate_ = 0;
    int bits_ = 0;
};
