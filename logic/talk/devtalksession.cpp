/*
 * Carries one talk's audio both ways between the local sound devices and the targets' RTP units.
 * Outgoing, a captured block passes through CaptureThunk and OnCapture, is built into one or more
 * frames in send_, and SendFrame hands each to the targets that have a unit. Incoming, OnData
 * feeds the prebuffer, whose callback Play writes to the talk output. The format and targets must
 * be in place before OpenCapture and OpenTalkOutput, which read them. The AMR encoder is shared by
 * all sessions and is started and released apart from them.
 */
#include "logic/talk/devtalksession.h"

#include <cstring>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "logic/amr/amrencode.h"
#include "logic/playback/decodechannel.h"
#include "platform/playsdk/audiocapture.h"

namespace {

// Null means no encoder is running.
std::atomic<void*> g_amrEncoder{nullptr};

// The bytes of one AMR frame's input: 160 samples of 16 bits.
constexpr int32_t kAmrInputBytes = kAmrFrameSamples * 2;

}  // namespace

void* TalkAmrEncoder()
{
    return g_amrEncoder.load();
}

void StartTalkAmrEncoder()
{
    if (g_amrEncoder.load() != nullptr) {
        return;
    }
    void* encoder = nullptr;
    if (AMR_Encode_Init(&encoder, 0) != AMR_ENCODE_OK) {
        QEL_LOG(LOG_WARNING, "talk: the AMR encoder did not start; AMR talk sends nothing");
        return;
    }
    g_amrEncoder.store(encoder);
}

// The exchange empties the global before the encoder is closed, so later blocks find null. A block
// already being encoded holds the old pointer, so captures must be closed before this call.
void ReleaseTalkAmrEncoder()
{
    void* encoder = g_amrEncoder.exchange(nullptr);
    AMR_Encode_Exit(&encoder);
}

CDevTalkSession::CDevTalkSession()
    : serverLock_(new CThreadMutex()),
      server_(std::make_unique<CRTPServerBase>(serverLock_.get(), CRTPServerBase::kModeSocketObjects)),
      thread_(std::make_unique<CRTPThread>(server_.get(), "rtp-talk"))
{
    // Started in the body, when all members hold their initial values, because OnData reads them
    // from this thread.
    thread_->start();
}

// These are plain fields that the capture thread reads without a lock, hence the rule to set them
// before the capture opens.
void CDevTalkSession::SetFormat(int32_t codecType, int32_t bitsPerSample, int32_t sampleRate)
{
    codecType_ = codecType;
    bitsPerSample_ = bitsPerSample;
    sampleRate_ = sampleRate;
}

CDevTalkSession::~CDevTalkSession()
{
    // Callbacks first: the capture's last block and the last receive are over before anything
    // they use goes.
    if (captureHandle_ != 0) {
        RDZ_CloseAudioCapture(captureHandle_);
        captureHandle_ = 0;
    }
    // The units are closed while server_ still exists, since CloseTargetUnit removes them from it.
    // The thread object goes before the server whose raw pointer it was given.
    thread_->stop();
    for (TALK_TARGET& target : targets_) {
        CloseTargetUnit(&target);
    }
    thread_.reset();
    server_.reset();
    // The output is closed by the first target's player type, so this must come before the list is
    // cleared.
    if (talkOutputOpen_ != 0 && !targets_.empty()) {
        CDecodeChannelTable::GetInstance()->CloseTalkAudio(targets_.front().playerType, playbackPort_);
    }
    targets_.clear();
}

// The list keeps its elements in place, so the returned pointer stays valid as more targets are
// added. A null id is stored as an empty one.
TALK_TARGET* CDevTalkSession::AddTarget(const char* deviceId)
{
    TALK_TARGET& target = targets_.emplace_back();
    OV_CopyStringN(target.deviceId, sizeof(target.deviceId), deviceId != nullptr ? deviceId : "",
                   sizeof(target.deviceId) - 1);
    return &target;
}

TALK_TARGET* CDevTalkSession::FindTarget(const char* deviceId)
{
    for (TALK_TARGET& target : targets_) {
        if (deviceId != nullptr && std::strcmp(target.deviceId, deviceId) == 0) {
            return &target;
        }
    }
    return nullptr;
}

// pendingSeq starts at 0, so looking up 0 would match a target that has sent no request yet.
TALK_TARGET* CDevTalkSession::FindTargetBySequence(int32_t seq)
{
    for (TALK_TARGET& target : targets_) {
        if (target.pendingSeq == seq) {
            return &target;
        }
    }
    return nullptr;
}

int32_t CDevTalkSession::OpenTargetUnit(TALK_TARGET* target, const char* address, int32_t rtpPort, int32_t rtcpPort)
{
    if (target == nullptr || target->state != TALK_TARGET_SETUP_SENT) {
        return -1;
    }
    auto* unit = new CRTPCommUnit(unitCounter_.fetch_add(1) + 1, this);
    unit->SetTransport(RTP_OVER_TCP);
    // Connecting is done before the lock is taken, so a slow server does not hold up sending and
    // receiving for the other targets.
    if (unit->Connect(address, rtcpPort, rtpPort) < 0) {
        delete unit;
        return -1;
    }
    CNewMutexGuard guard(*serverLock_);
    const int32_t slot = server_->addSession(unit->Session());
    unit->setServerSlot(slot);
    target->unit = unit;
    return slot < 0 ? -2 : 0;
}

void CDevTalkSession::CloseTargetUnit(TALK_TARGET* target)
{
    if (target == nullptr) {
        return;
    }
    CRTPCommUnit* unit = nullptr;
    {
        // Neither callback runs while the lock is held, and neither finds the unit afterwards.
        CNewMutexGuard guard(*serverLock_);
        // Clearing the pointer under the lock hides the unit from SendFrame. A unit that got no
        // slot (negative) was not added to the server, so it is just deleted.
        unit = target->unit;
        target->unit = nullptr;
        if (unit != nullptr && server_ != nullptr && unit->serverSlot() >= 0) {
            server_->removeSession(unit->serverSlot());
        }
    }
    delete unit;
}

// Relies on the order of the state values: ended (4) counts as settled. States 3 and 4 give 1 with
// *anyPlaying 1; 4 and 4 give 1 with 0; 1 and 3 give 0 and leave *anyPlaying untouched.
int32_t CDevTalkSession::AllSettled(int32_t* anyPlaying) const
{
    int32_t playing = 0;
    for (const TALK_TARGET& target : targets_) {
        if (target.state < TALK_TARGET_PLAYING) {
            return 0;
        }
        if (target.state == TALK_TARGET_PLAYING) {
            playing = 1;
        }
    }
    if (anyPlaying != nullptr) {
        *anyPlaying = playing;
    }
    return 1;
}

// Repeated calls return the handle already open; after a failure the handle stays 0, so a later
// call tries again.
int32_t CDevTalkSession::OpenCapture()
{
    if (captureHandle_ == 0) {
        captureHandle_ = RDZ_OpenAudioCapture(&CDevTalkSession::CaptureThunk, bitsPerSample_, sampleRate_,
                                              GetCaptureLength(), 0, this);
    }
    return captureHandle_;
}

int32_t CDevTalkSession::OpenTalkOutput()
{
    if (targets_.empty()) {
        return 0;
    }
    const int32_t port = codecType_ != TALK_CODEC_PCM ? kPlaybackPort : kPlaybackPortPcm;
    const int32_t opened =
        CDecodeChannelTable::GetInstance()->OpenTalkAudio(port, targets_.front().playerType, codecType_);
    // What the receive callback reads changes under its lock.
    CNewMutexGuard guard(*serverLock_);
    playbackPort_ = port;
    talkOutputOpen_ = opened;
    // Made even when the output failed to open; Play then drops what it is given.
    prebuffer_ = std::make_unique<CTalkPrebuffer>(codecType_ == TALK_CODEC_PCM,
                                                  [this](uint8_t* data, size_t length) { Play(data, length); });
    return talkOutputOpen_;
}

void CDevTalkSession::CaptureThunk(uint8_t* data, int32_t length, void* user)
{
    if (user != nullptr) {
        static_cast<CDevTalkSession*>(user)->OnCapture(data, length);
    }
}

void CDevTalkSession::SendFrame(const uint8_t* frame, size_t length)
{
    if (length == 0) {
        return;
    }
    CNewMutexGuard guard(*serverLock_);
    for (TALK_TARGET& target : targets_) {
        if (target.unit != nullptr && target.unit->Session() != nullptr) {
            target.unit->Session()->sendData(frame, static_cast<int32_t>(length));
        }
    }
    // Counts a frame once however many targets took it, even when none has a unit yet.
    framesSent_.fetch_add(1);
}

void CDevTalkSession::OnCapture(uint8_t* data, int32_t length)
{
    if (paused_.load() != 0 || data == nullptr || length <= 0) {
        return;
    }
    // The encoder is fetched anew for each block, so one started or released during the talk is
    // noticed at the next block.
    TalkEncodeSettings settings;
    settings.codecType = codecType_;
    settings.bitsPerSample = bitsPerSample_;
    settings.amrEncoder = TalkAmrEncoder();
    if (codecType_ == TALK_CODEC_AMR) {
        // An AMR frame codes 160 samples: a longer block goes out as one frame per 160 samples, so
        // that none of the captured speech is left out.
        for (int32_t at = 0; at + kAmrInputBytes <= length; at += kAmrInputBytes) {
            // With 320 input bytes per frame, a 960-byte block gives three frames, read at 0, 320
            // and 640. send_ can be reused because each frame is sent before the next is built.
            SendFrame(send_, BuildTalkFrame(settings, data + at, kAmrInputBytes, send_));
        }
        return;
    }
    SendFrame(send_, BuildTalkFrame(settings, data, static_cast<size_t>(length), send_));
}

void CDevTalkSession::Play(uint8_t* data, size_t length)
{
    if (talkOutputOpen_ == 0 || targets_.empty()) {
        return;
    }
    CDecodeChannelTable::GetInstance()->InputTalkAudio(targets_.front().playerType, static_cast<int32_t>(length), data,
                                                       playbackPort_);
}

int32_t CDevTalkSession::OnData(int32_t, const uint8_t* data, int32_t length, CRTPPacket*)
{
    // Runs inside the server's poll, under its lock.
    if (broadcast_.load() != 0 || targets_.empty() || paused_.load() != 0 || data == nullptr || length <= 0 ||
        prebuffer_ == nullptr) {
        return 0;
    }
    // The packet's payload is the session's to change for this call (8-bit PCM is shifted in place).
    prebuffer_->OnPayload(const_cast<uint8_t*>(data), static_cast<size_t>(length));
    return 0;
}
