// Decode channels: the decoding and display ports of the two player SDKs used for recorded
// video, local record files and talk audio: the maker's SDK (type 1, reduzi.h) and the second
// vendor's PlayCtrl (type 2, playm4.h). CDecodeSoftChannel forwards every operation to the SDK
// chosen when a stream or file is opened; the SDKs' results (nonzero for success) are passed on.
//
// CDecodeChannelTable is the process-wide table of up to 64 channels (one per playback window,
// the SDK port equal to the index) and the renderer of talk audio.
//
// Threads: each channel is used by one owner at a time (UI thread, a playback session, the talk
// session) and has no lock of its own; the table is created under a process-wide lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "logic/ivs/ivsdrawhooks.h"
#include "logic/playback/pcmrender.h"
#include "platform/playsdk/psdktypes.h"

// The registered overlay painter of decoded pictures; its user value points at this record.
using DECODE_OVERLAY = IVS_DRAW_RECORD;

class CDecodeChannel {
public:
    virtual ~CDecodeChannel() = default;
    virtual void SetWindow(uint32_t window) { window_ = window; }
    virtual int32_t OpenStream(int32_t, int32_t, int32_t, const uint8_t*, int32_t) { return 0; }
    virtual int32_t CloseStream(int32_t) { return 0; }
    virtual int32_t OpenFile(int32_t, int32_t, const char*) { return 0; }
    virtual int32_t CloseFile(int32_t) { return 0; }
    virtual int32_t Play(int32_t) { return 0; }
    virtual int32_t Stop(int32_t) { return 0; }
    virtual int32_t InputData(int32_t, const uint8_t*, int32_t) { return 0; }
    virtual int32_t Fast(int32_t) { return 0; }
    virtual int32_t Slow(int32_t) { return 0; }
    virtual int32_t Pause(int32_t, int32_t) { return 0; }
    virtual int32_t SetPlayPos(int32_t, float) { return 0; }
    virtual float GetPlayPos(int32_t) { return 0; }
    virtual int32_t StepForward(int32_t) { return 0; }
    virtual int32_t StepBack(int32_t) { return 0; }
    virtual int32_t GetBufferValue(int32_t, int32_t) { return 0; }
    virtual int32_t GetSourceBufferRemain(int32_t) { return 0; }
    virtual int32_t ResetSourceBuffer(int32_t) { return 0; }
    virtual int32_t ResetBuffer(int32_t) { return 0; }
    virtual int32_t RefreshPlay(int32_t) { return 0; }
    virtual int32_t PlaySound(int32_t) { return 0; }
    virtual int32_t StopSound(int32_t) { return 0; }
    virtual int32_t SnapPicture(int32_t, const char*, int32_t) { return 0; }
    virtual int32_t SetColor(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
    virtual int32_t GetPlayedTime(int32_t, int32_t, void*, int32_t, int32_t*) { return 0; }
    virtual int32_t GetVolume(int32_t) { return 0; }
    virtual int32_t SetVolume(int32_t, int32_t) { return 0; }
    virtual int32_t StartRecord(int32_t, const char*, int32_t) { return 0; }
    virtual int32_t StopRecord(int32_t) { return 0; }
    virtual int32_t SetFileEndCallback(int32_t, PsdkFileEndCallback, void*) { return 0; }
    virtual void SetUserData(int64_t) {}
    virtual int32_t SetIvsDraw(uint32_t, const char*) { return 0; }

    uint32_t Window() const { return window_; }

protected:
    uint32_t window_ = 0;
};

class CDecodeSoftChannel : public CDecodeChannel {
public:
    static constexpr int32_t kTypeNone = 0;
    static constexpr int32_t kTypeReduzi = 1;
    static constexpr int32_t kTypePlayCtrl = 2;
    static constexpr long kReduziSourceBuffer = 1024000;
    static constexpr long kPlayCtrlSourceBuffer = 500000;
    static constexpr long kJpegBuffer = 13500000;
    static constexpr long kBmpBuffer = 36000054;
    // Sound state.
    static constexpr int32_t kSoundNone = 0;
    static constexpr int32_t kSoundOn = 1;
    static constexpr int32_t kSoundWanted = -1;
    static constexpr int32_t kSoundStopped = 2;

    explicit CDecodeSoftChannel(int32_t port) : port_(port) {}
    ~CDecodeSoftChannel() override = default;
    CDecodeSoftChannel(const CDecodeSoftChannel&) = delete;
    CDecodeSoftChannel& operator=(const CDecodeSoftChannel&) = delete;

    void SetWindow(uint32_t window) override;
    int32_t OpenStream(int32_t index, int32_t type, int32_t realTime, const uint8_t* head, int32_t length) override;
    int32_t CloseStream(int32_t index) override;
    int32_t OpenFile(int32_t index, int32_t type, const char* path) override;
    int32_t CloseFile(int32_t index) override;
    int32_t Play(int32_t index) override;
    int32_t Stop(int32_t index) override;
    int32_t InputData(int32_t index, const uint8_t* data, int32_t length) override;
    int32_t Fast(int32_t index) override;
    int32_t Slow(int32_t index) override;
    int32_t Pause(int32_t index, int32_t on) override;
    int32_t SetPlayPos(int32_t index, float position) override;
    float GetPlayPos(int32_t index) override;
    int32_t StepForward(int32_t index) override;
    int32_t StepBack(int32_t index) override;
    int32_t GetBufferValue(int32_t index, int32_t kind) override;
    int32_t GetSourceBufferRemain(int32_t index) override;
    int32_t ResetSourceBuffer(int32_t index) override;
    int32_t ResetBuffer(int32_t index) override;
    int32_t RefreshPlay(int32_t index) override;
    int32_t PlaySound(int32_t index) override;
    int32_t StopSound(int32_t index) override;
    int32_t SnapPicture(int32_t index, const char* path, int32_t format) override;
    int32_t SetColor(int32_t index, int32_t brightness, int32_t contrast, int32_t saturation, int32_t hue) override;
    int32_t GetPlayedTime(int32_t index, int32_t kind, void* record, int32_t size, int32_t* outSize) override;
    int32_t GetVolume(int32_t index) override;
    int32_t SetVolume(int32_t index, int32_t volume) override;
    int32_t StartRecord(int32_t index, const char* path, int32_t value) override;
    int32_t StopRecord(int32_t index) override;
    int32_t SetFileEndCallback(int32_t index, PsdkFileEndCallback callback, void* user) override;
    // The base time of the second vendor's played time, at once; given while a stream is open
    // it is the next playback's too, so that stream's close keeps it.
    void SetUserData(int64_t baseTime) override;
    int32_t SetIvsDraw(uint32_t window, const char* channelKey) override;

    int32_t Opened() const { return opened_; }
    int32_t Type() const { return type_; }
    int32_t Port() const { return port_; }
    int32_t SoundState() const { return soundState_; }
    const char* OverlayChannelKey() const { return overlayKey_; }

private:
    static void OnFileIndex(long port, void* user);
    // A stream or file opened, or closed: its base time goes with it unless one was given since
    // it opened (the next playback's, given before the close reached the channel). A close with
    // nothing open changes nothing.
    void BaseTimeOpened();
    void BaseTimeClosed();

    // Set by the thread that opens the stream (the session's network thread), read by the
    // controls (pause, speed, position) from the caller's thread.
    std::atomic<int32_t> opened_{0};
    std::atomic<int32_t> type_{kTypeNone};
    int32_t port_;
    // Given on the window's thread (before a playback starts), dropped by the stream's thread.
    mutable std::mutex baseLock_;
    int64_t baseTime_ = 0;             // guarded by baseLock_
    bool baseOpen_ = false;            // guarded by baseLock_: a stream or file opened, not closed
    bool baseGivenSinceOpen_ = false;  // guarded by baseLock_
    int32_t soundState_ = kSoundNone;
    DECODE_OVERLAY overlay_{0, nullptr};
    char overlayKey_[256] = {};
};

class CDecodeChannelTable {
public:
    static constexpr int32_t kMaxChannels = 64;
    static constexpr int32_t kTalkCodecNarrow = 102;  // 8000 samples per second; others 16000

    static CDecodeChannelTable* GetInstance();

    // The channel in slot index, or none when index < 0 or index >= the channel count.
    CDecodeChannel* GetChannel(int32_t index);
    // 1, or 0 (nothing changed) when count > 64: sets the count and fills the empty slots below it.
    int32_t CreateChannels(int32_t count);
    int32_t ChannelCount() const { return count_; }
    // At exit: deletes the channels below the count, then closes and deletes the renderer.
    void Clear();

    int32_t OpenTalkAudio(int32_t port, int32_t type, int32_t codec);
    int32_t InputTalkAudio(int32_t type, int32_t length, const uint8_t* data, int32_t port);
    int32_t CloseTalkAudio(int32_t type, int32_t port);
    qellogic::CAudioRender* TalkRenderer() const { return renderer_; }

private:
    CDecodeChannelTable() = default;
    ~CDecodeChannelTable();
    void DropRenderer();

    CDecodeChannel* channels_[kMaxChannels] = {};
    int32_t count_ = 0;
    qellogic::CAudioRender* renderer_ = nullptr;
};

// Stops the sound of both SDKs.
void StopAllSound();
