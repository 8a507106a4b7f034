// One running talk or broadcast: the devices (targets) taking part, the microphone capture whose
// blocks are encoded into talk frames and sent to every target over RTP, and the audio that comes
// back, played through the talk audio output of the decode-channel table. The talk processor owns
// the session, fills its targets and settings and drives each target through its states; the
// session knows nothing of the CMS or RTSP.
//
// Threads: the processor's thread creates, fills and deletes the session and opens and closes the
// targets' units; the capture thread sends (OnCapture) and the session's RTP thread receives
// (OnData). Both callbacks run under the RTP server's lock, which opening and closing a unit take
// too, so a unit is never deleted under a running callback; the destructor closes the capture and
// stops the RTP thread before it deletes anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>

#include "base/ov_api/ov_mutex.h"
#include "base/ov_api/ov_refcount.h"
#include "logic/media/rtpcommunit.h"
#include "logic/talk/talkamrencoder.h"
#include "logic/talk/talkframe.h"
#include "logic/talk/talkprebuffer.h"

enum TalkTargetState : int32_t {
    TALK_TARGET_NEW = 0,
    TALK_TARGET_SETUP_SENT = 1,  // the start-talk answer was taken, SETUP sent
    TALK_TARGET_PLAY_SENT = 2,   // SETUP answered, unit and audio open, PLAY sent
    TALK_TARGET_PLAYING = 3,
    TALK_TARGET_ENDED = 4,
};

// One device (or one channel of a device) taking part.
struct TALK_TARGET {
    char deviceId[32] = {};
    int32_t channel = -1;          // -1: the whole device
    int32_t playerType = 0;        // the device's manufacturer code: selects the talk audio output
    int64_t connectionKey = 0;     // the processor's RTSP connection module serving it; 0 none
    CRTPCommUnit* unit = nullptr;  // owned; none until SETUP has been answered
    int32_t talkNumber = 0;        // "session" of the start-talk answer; 0 none
    char rtspSession[64] = {};
    char url[512] = {};
    int32_t token = 0;
    int32_t state = TALK_TARGET_NEW;
    int32_t pendingSeq = 0;  // seq of the RTSP request waiting for its answer
};

class CDevTalkSession final : public IRTPCommListener {
public:
    static constexpr int32_t kPlaybackPort = 99;      // talk audio output for a coded talk
    static constexpr int32_t kPlaybackPortPcm = 100;  // for codec type 0

    // Starts the session's RTP thread at once.
    CDevTalkSession();
    ~CDevTalkSession();
    CDevTalkSession(const CDevTalkSession&) = delete;
    CDevTalkSession& operator=(const CDevTalkSession&) = delete;

    // Appends a new target (id copied bounded) and returns it; before the capture opens.
    TALK_TARGET* AddTarget(const char* deviceId);
    // The first target with exactly that id (or pending sequence), or none.
    TALK_TARGET* FindTarget(const char* deviceId);
    TALK_TARGET* FindTargetBySequence(int32_t seq);
    std::list<TALK_TARGET>& Targets() { return targets_; }

    // For a target in state 1 only (else -1): a unit over TCP to the server's RTP port, added to the
    // session's RTP server: 0; -1 when connecting failed (no unit); -2 when the server had no slot
    // (the unit stays with the target).
    int32_t OpenTargetUnit(TALK_TARGET* target, const char* address, int32_t rtpPort, int32_t rtcpPort);
    // Removes and deletes the target's unit, if any, once no callback uses it.
    void CloseTargetUnit(TALK_TARGET* target);
    // 0 while a target is below state 3; else 1, with *anyPlaying 1 when a target plays.
    int32_t AllSettled(int32_t* anyPlaying) const;
    int32_t GetCaptureLength() const { return TalkCaptureLength(codecType_); }

    // Opens the microphone capture with the session's format: nonzero, or 0 when it failed.
    int32_t OpenCapture();
    bool CaptureOpen() const { return captureHandle_ != 0; }
    // Sets the playback port by the codec type and opens the talk audio output for the first
    // target's player type: nonzero, or 0 when it failed.
    int32_t OpenTalkOutput();
    bool TalkOutputOpen() const { return talkOutputOpen_ != 0; }

    // The capture callback: one block, encoded and sent to every target with a unit.
    void OnCapture(uint8_t* data, int32_t length);
    // IRTPCommListener: received audio is played (not in a broadcast, nor while paused).
    int32_t OnData(int32_t unitId, const uint8_t* data, int32_t length, CRTPPacket* packet) override;
    int32_t OnClosed(int32_t) override { return 0; }

    // The audio format of the capture and the talk output; set before the capture opens.
    void SetFormat(int32_t codecType, int32_t bitsPerSample, int32_t sampleRate);
    int32_t CodecType() const { return codecType_; }
    int32_t BitsPerSample() const { return bitsPerSample_; }
    int32_t SampleRate() const { return sampleRate_; }
    // Nonzero for a broadcast, which plays nothing it receives.
    void SetBroadcast(int32_t mode) { broadcast_.store(mode); }
    int32_t Broadcast() const { return broadcast_.load(); }
    // A paused talk neither sends nor plays.
    void SetPaused(int32_t paused) { paused_.store(paused); }

    int32_t PlaybackPort() const { return playbackPort_; }
    // Frames sent since the capture opened (all targets count once per frame).
    int64_t FramesSent() const { return framesSent_.load(); }

private:
    static void CaptureThunk(uint8_t* data, int32_t length, void* user);
    void SendFrame(const uint8_t* frame, size_t length);
    void Play(uint8_t* data, size_t length);

    std::atomic<int32_t> broadcast_{0};
    int32_t codecType_ = TALK_CODEC_PCM;
    int32_t bitsPerSample_ = 8;
    int32_t sampleRate_ = 8000;
    std::atomic<int32_t> paused_{0};
    std::list<TALK_TARGET> targets_;
    OV_Ref<CThreadMutex> serverLock_;
    std::unique_ptr<CRTPServerBase> server_;
    std::unique_ptr<CRTPThread> thread_;
    int32_t captureHandle_ = 0;
    int32_t talkOutputOpen_ = 0;
    int32_t playbackPort_ = kPlaybackPort;
    std::atomic<int32_t> unitCounter_{0};
    std::unique_ptr<CTalkPrebuffer> prebuffer_;  // made with the talk output; under serverLock_
    uint8_t send_[kTalkSendBufferSize] = {};     // capture thread only
    std::atomic<int64_t> framesSent_{0};
};
