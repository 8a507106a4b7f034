// CPcmRender: plays raw PCM blocks (talk audio) on the default wave output through a ring of 16
// small buffers that the device hands back by an event, so a writer never waits long: a buffer
// that has not come back within 5 ms makes Write give up on the rest of its block.
//
// Threads: Write from one thread (the talk session's receive path); Open and Close on the
// owner's thread; the device's thread sets the done flags and the event.
#pragma once

#include <cstdint>

#include "base/utils/ov_event.h"
#include "platform/playsdk/waveout.h"

namespace qellogic {

class CAudioRender {
public:
    virtual int32_t Open(int32_t channels, int32_t samplesPerSecond, int32_t bitsPerSample, int32_t unused) = 0;
    virtual int32_t Close() = 0;
    virtual int32_t Write(const uint8_t* data, int32_t length) = 0;
    virtual void Flush() = 0;
    virtual ~CAudioRender() = default;
};

class CPcmRender : public CAudioRender {
public:
    static constexpr int kBufferCount = 16;
    static constexpr int kBufferBytes = 1280;
    static constexpr uint32_t kWaitMs = 5;

    CPcmRender();
    ~CPcmRender() override;
    CPcmRender(const CPcmRender&) = delete;
    CPcmRender& operator=(const CPcmRender&) = delete;

    // 0; 0 and nothing changed when already open; -1 when the format is not supported or the
    // device cannot be opened (the renderer stays closed).
    int32_t Open(int32_t channels, int32_t samplesPerSecond, int32_t bitsPerSample, int32_t unused) override;
    // 0; -2 when not open.
    int32_t Close() override;
    // 0 (also when a prepare or write error ended it early); -1 when not open or a buffer did not
    // come back within one 5 ms wait (the rest of the block is dropped).
    int32_t Write(const uint8_t* data, int32_t length) override;
    void Flush() override {}

    bool IsOpen() const { return device_ != nullptr; }
    int32_t RingIndex() const { return ringIndex_; }
    int32_t SampleRate() const { return sampleRate_; }
    int32_t BitsPerSample() const { return bitsPerSample_; }

private:
    struct Buffer {
        char audio[kBufferBytes];
        WAVEHDR header;
        HWAVEOUT preparedOn;
    };

    int32_t Reset();

    int32_t bitsPerSample_ = 0;
    int32_t sampleRate_ = 0;
    WAVEFORMATEX format_{};
    HWAVEOUT device_ = nullptr;
    OV_Event bufferEvent_;
    int32_t ringIndex_ = 0;
    Buffer buffers_[kBufferCount];
};

}  // namespace qellogic
