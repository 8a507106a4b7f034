/*
 * Carries a talk or broadcast from the UI's request to its end as a chain of messages. A start
 * handler creates session_ and asks the CMS for each target's route; a usable route leads to an
 * RTSP SETUP, its good answer to PLAY, and the UI is answered from the results. The UI request
 * travels along with these steps, and its seq is compared with request_.requestSeq so that an
 * answer to an earlier start is not applied to the running one. EndSession gives everything back,
 * and a new start is refused until it has run.
 */
#include "logic/talk/devtalkprocessor.h"

#include <cstring>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/talkrecords.h"
#include "logic/core/responseobject.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "protocol/clientops2/liveops.h"

namespace {

constexpr int32_t kWholeDevice = -1;

LOGIC_MESSAGE NewMessage(int32_t code, int32_t kind, int32_t dstModule)
{
    LOGIC_MESSAGE m;
    // Zeroing the whole message first means that fields a caller leaves alone, such as result, go
    // out as 0 and not as stack garbage. This needs LOGIC_MESSAGE to stay a plain struct.
    std::memset(&m, 0, sizeof(m));
    m.id = code;
    m.kind = kind;
    m.src.module = LM_TALK;
    m.dst.module = dstModule;
    return m;
}

// Whether the device's rights grant the channel one of the talk-related rights.
bool ChannelGranted(RUD_RIGHTS* rights, int32_t channel)
{
    // One granting code is enough. A code whose slot is not found, or that has no list, is passed
    // over and the next one is tried.
    for (uint32_t code : {9001u, 9002u, 9003u}) {
        RUDRightSlot slot{};
        // The sign test keeps a negative channel from reaching the cast, which would turn -1 into
        // 4294967295. With a listSize of 4, channels 0 to 3 are looked up and channel 4 is not
        // granted.
        if (FindRightSlot(rights, code, &slot) && slot.list != nullptr && channel >= 0 &&
            static_cast<uint32_t>(channel) < slot.listSize && slot.list[channel] != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

CDevTalkProcessor::CDevTalkProcessor(CLogicMdlImp* owner) : CProcessorBase(owner, "talk"), owner_(owner) {}

CDevTalkProcessor::~CDevTalkProcessor()
{
    stop();
    // Run here, while the connections still exist, because it sends TEARDOWN and the stop-talk
    // notice for targets that still hold a talk.
    EndSession();
    connections_.Clear();
}

CDataCenter* CDevTalkProcessor::Store() const
{
    return owner_ != nullptr ? owner_->GetDataCenter() : nullptr;
}

// Tells the servers to stop but keeps session_ and the target states. StopTarget clears the RTSP
// session and talk number it has used, so the later EndSession goes over the same targets without
// sending those messages again.
void CDevTalkProcessor::StopAll()
{
    if (session_ != nullptr) {
        for (TALK_TARGET& target : session_->Targets()) {
            StopTarget(target);
        }
    }
    ReleaseTalkAmrEncoder();
}

// ---- Requests from the UI ------------------------------------------------------------------

int32_t CDevTalkProcessor::OnRequest(const LOGIC_MESSAGE& msg)
{
    // A handler that returns 0 has answered the UI itself or, for the two starts, leaves the
    // answer to a later step. Its other return values are refusals, made without calling AnswerUi.
    switch (msg.id) {
        case LOT_Talk_Start:
            return HandleStartTalk(msg);
        case LOT_Talk_Stop:
            return HandleStopTalk(msg);
        case LOT_Talk_StartBroadcast:
            return HandleStartBroadcast(msg);
        case LOT_Talk_StopBroadcast:
            return HandleStopBroadcast(msg);
        case LOT_Talk_Pause:
            return HandlePauseTalk(msg, 1);
        case LOT_Talk_Resume:
            return HandlePauseTalk(msg, 0);
        default:
            return LR_NOT_HANDLED;
    }
}

// Checks the device, creates the session with one target and asks the CMS for the route. A return
// of 0 means only that the request is under way: the UI hears the result after PLAY, or at the
// first step that fails.
int32_t CDevTalkProcessor::HandleStartTalk(const LOGIC_MESSAGE& msg)
{
    if (session_ != nullptr) {
        return TALK_ALREADY_RUNNING;
    }
    const auto start = records::TalkStart::Read(msg);
    auto device = std::make_unique<DEVICE_INFO>();
    if (Store() == nullptr || Store()->GetDeviceInfo(start.deviceId.c_str(), device.get()) != 0) {
        return TALK_DEVICE_UNKNOWN;
    }
    session_ = std::make_unique<CDevTalkSession>();
    request_ = TALK_REQUEST{};
    TALK_TARGET* target = session_->AddTarget(start.deviceId.c_str());
    // The same channel value is worked out again from the request in OnStartTalkResponse to find
    // this target, so the two rules must stay in step.
    target->channel = start.byChannel != 0 ? start.channel : kWholeDevice;
    // A by-channel request with a negative channel leaves request_.byChannel at 0, so a later
    // rights check looks at the device alone.
    if (target->channel >= 0) {
        request_.byChannel = 1;
        request_.channel = start.channel;
    }
    target->playerType = device->manufacturer;
    if (start.deviceFormat != 0) {
        // The codec is provisional here, with bits and rate left as the session has them;
        // adoptFormat makes OnStartTalkResponse replace all three with the values the CMS returns.
        session_->SetFormat(TALK_CODEC_PCM_ALT, session_->BitsPerSample(), session_->SampleRate());
        request_.adoptFormat = 1;
    } else {
        session_->SetFormat(start.codec, static_cast<int32_t>(start.bits), static_cast<int32_t>(start.sampleRate));
    }
    request_.requestSeq = msg.seq;
    SendStartTalk(msg, start.deviceId.c_str(), session_->CodecType(), start.channel, start.byChannel);
    return 0;
}

// Builds one target for each enabled device and each known channel in the stored group, and sends
// a start-talk request for each target. The UI is answered once, after all of them have settled.
int32_t CDevTalkProcessor::HandleStartBroadcast(const LOGIC_MESSAGE& msg)
{
    if (session_ != nullptr) {
        return TALK_ALREADY_RUNNING;
    }
    if (Store() == nullptr) {
        return LR_BAD_PARAM;
    }
    const auto broadcast = records::TalkBroadcast::Read(msg);
    session_ = std::make_unique<CDevTalkSession>();
    request_ = TALK_REQUEST{};
    AudioGroup group;
    Store()->GetBroadcastGroup(&group);
    auto device = std::make_unique<DEVICE_INFO>();
    for (AudioGroupDevice* member = group.GetFirstDevice(); member != nullptr; member = group.GetNextDevice()) {
        // One DEVICE_INFO buffer serves the whole loop, so what is needed from it must be copied
        // into the target before the next member is read.
        if (Store()->GetDeviceInfo(member->id, device.get()) != 0 || Store()->GetDeviceStatus(member->id) == 2) {
            continue;
        }
        // The device and its channels are added independently: an enabled member with two known
        // channels gives three targets and three requests, while a disabled one still gives its
        // two channels.
        if (member->IsEnabled() != 0) {
            TALK_TARGET* target = session_->AddTarget(member->id);
            target->playerType = device->manufacturer;
            SendStartTalk(msg, member->id, broadcast.codec, kWholeDevice, kWholeDevice);
        }
        for (AudioGroupChannel* channel = member->GetFirstChannel(); channel != nullptr;
             channel = member->GetNextChannel()) {
            CHANNEL_INFO info{};
            // A camera the store does not know is left out like an unknown device: its start-talk
            // answer could name no target, and the broadcast would never be answered.
            if (Store()->GetChannelInfo(channel->CameraId, &info) != 0) {
                QEL_LOG(LOG_WARNING, "talk: broadcast member %s is unknown; left out", channel->CameraId);
                continue;
            }
            TALK_TARGET* target = session_->AddTarget(member->id);
            target->playerType = device->manufacturer;
            target->channel = info.number;
            // The flag is nonzero in both cases, so OnStartTalkResponse matches on info.number,
            // the value just stored in the target.
            SendStartTalk(msg, info.deviceId, broadcast.codec, info.number, info.number < 0 ? -1 : 1);
        }
    }
    if (session_->Targets().empty()) {
        // Without this the empty session would stay, and the next start would be refused with
        // TALK_ALREADY_RUNNING.
        EndSession();
        return LR_BAD_PARAM;
    }
    // Later handlers tell a broadcast from a talk by Broadcast() being nonzero, so this has to be
    // set before the first start-talk answer is handled.
    session_->SetBroadcast(broadcast.group);
    session_->SetFormat(broadcast.codec, static_cast<int32_t>(broadcast.bits),
                        static_cast<int32_t>(broadcast.sampleRate));
    request_.requestSeq = msg.seq;
    return 0;
}

int32_t CDevTalkProcessor::HandleStopTalk(const LOGIC_MESSAGE& msg)
{
    // With no session the check is skipped and the stop is answered with LR_OK, so a repeated stop
    // does no harm. A running broadcast, or a talk to another device, is refused and goes on.
    if (session_ != nullptr && (session_->Broadcast() != 0 ||
                                session_->FindTarget(records::TalkTarget::Read(msg).deviceId.c_str()) == nullptr)) {
        return LR_BAD_PARAM;
    }
    EndSession();
    AnswerUi(msg, LR_OK, 0);
    return 0;
}

int32_t CDevTalkProcessor::HandleStopBroadcast(const LOGIC_MESSAGE& msg)
{
    // EndSession accepts a null session, so a stop with nothing running is answered with LR_OK
    // too.
    EndSession();
    AnswerUi(msg, LR_OK, 0);
    return 0;
}

int32_t CDevTalkProcessor::HandlePauseTalk(const LOGIC_MESSAGE& msg, int32_t paused)
{
    // The same test as for stopping: only a talk to the named device can be paused or resumed, and
    // with no session the request is answered with LR_OK and changes nothing.
    if (session_ != nullptr && (session_->Broadcast() != 0 ||
                                session_->FindTarget(records::TalkTarget::Read(msg).deviceId.c_str()) == nullptr)) {
        return LR_BAD_PARAM;
    }
    if (session_ != nullptr) {
        session_->SetPaused(paused);
    }
    AnswerUi(msg, LR_OK, 0);
    return 0;
}

// ---- Messages sent -------------------------------------------------------------------------

void CDevTalkProcessor::SendStartTalk(const LOGIC_MESSAGE& uiRequest, const char* deviceId, int32_t codec,
                                      int32_t channel, int32_t channelFlag)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Cms_StartTalk, LK_REQUEST, LM_CMS);
    // The UI request goes along as origin, so that the answer can be tied to the start that caused
    // it and the UI answered from there.
    records::CmsStartTalk{.codec = codec,
                          .channel = channel,
                          .channelFlag = channelFlag,
                          .deviceId = deviceId,
                          .origin = PushOriginalMsg(uiRequest)}
        .Write(m);
    SendRequest(nullptr, m);
}

// Sent as a notification, so nothing here waits for an answer and the talk number can be forgotten
// at once.
void CDevTalkProcessor::SendStopTalkNotice(int32_t talkNumber, int32_t channel, const char* deviceId)
{
    LOGIC_MESSAGE m = NewMessage(LOT_Cms_StopTalk, LK_NOTIFY, LM_CMS);
    records::CmsStopTalk{.talkNumber = talkNumber, .channel = channel, .deviceId = deviceId}.Write(m);
    SendRequest(nullptr, m);
}

// Sends SETUP, PLAY or TEARDOWN for one target. A null uiRequest, as for TEARDOWN, attaches no
// original request, which fits OnResponse ignoring that answer.
void CDevTalkProcessor::SendRtsp(TALK_TARGET& target, int32_t code, const LOGIC_MESSAGE* uiRequest)
{
    if (!connections_.Has(target.connectionKey)) {
        return;
    }
    LOGIC_MESSAGE m = NewMessage(code, LK_REQUEST, LM_RTSP);
    records::TalkRtspRequest request{.token = target.token, .url = target.url};
    // The server assigns the RTSP session id in its SETUP answer, so there is none to send before
    // that.
    if (code != LOT_Rtsp_Setup) {
        request.session = target.rtspSession;
    }
    if (uiRequest != nullptr) {
        request.origin = PushOriginalMsg(*uiRequest);
    }
    request.Write(m);
    const int32_t seq = connections_.Send(target.connectionKey, m);
    if (seq >= 0) {
        // The answer to SETUP or PLAY is matched to its target by this number. Each successful
        // send replaces it, and a failed one leaves the former value.
        target.pendingSeq = seq;
    }
}

void CDevTalkProcessor::AnswerUi(const LOGIC_MESSAGE& uiRequest, int32_t result, int32_t param0, int32_t param1)
{
    LOGIC_MESSAGE answer = BuildResponse(uiRequest, result);
    records::TalkAnswer{.status = param0, .mismatch = param1}.Write(answer);
    if (Parent() != nullptr) {
        Parent()->PutMessage(answer);
    }
}

// An empty deviceId is used for an event about the broadcast as a whole, as in EndIfNoneLeft.
void CDevTalkProcessor::NotifyUi(int32_t code, const char* deviceId, int32_t result, int32_t param0)
{
    LOGIC_MESSAGE m = NewMessage(code, LK_NOTIFY, LM_UI);
    records::TalkEvent{.detail = param0, .deviceId = deviceId}.Write(m);
    m.result = result;
    SendRequest(nullptr, m);
}

// ---- Answers -------------------------------------------------------------------------------

int32_t CDevTalkProcessor::OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    switch (request.id) {
        case LOT_Cms_StartTalk:
            OnStartTalkResponse(answer, request);
            break;
        case LOT_Rtsp_Setup:
            OnSetupResponse(answer);
            break;
        case LOT_Rtsp_Play:
            OnPlayResponse(answer);
            break;
        default:
            break;  // TEARDOWN answers are not waited for
    }
    return 0;
}

// Finds the target the route was asked for and moves it on to SETUP, fails it, or refuses the talk
// for its format. An answer that finds no target, or whose format is refused, ends at the bottom,
// where the CMS is told to stop the talk it opened.
void CDevTalkProcessor::OnStartTalkResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request)
{
    OV_Ref<RUDMessage> object;
    if (answer.result == LR_OK) {
        object = OV_Ref<RUDMessage>::Adopt(TakeResponseObject(answer));
    }
    const auto asked = records::CmsStartTalk::Read(request);
    const int32_t status = records::AnswerStatus::Read(answer).status;
    LOGIC_MESSAGE ui;
    if (PopOriginalMsg(records::CmsStartTalk::Read(answer).origin, &ui) != 0) {
        return;
    }
    // The cast gives null when there is no object or it has another type; both count as a failed
    // route below. The pointer looks into object, which must therefore live to the end of the
    // method.
    auto* talk = dynamic_cast<CFLCUStartTalkResponse*>(object.get());
    const int32_t channel = asked.channelFlag != 0 ? asked.channel : kWholeDevice;
    TALK_TARGET* target = nullptr;
    // If start 41 is stopped and start 42 runs, a late answer to 41 finds 42 here, gets no target
    // and has its talk stopped again.
    if (session_ != nullptr && request_.requestSeq == ui.seq) {
        // The first member of that device and channel still waiting for its route: a group may
        // hold a device and channels of it, which share the device id.
        for (TALK_TARGET& candidate : session_->Targets()) {
            if (candidate.state == TALK_TARGET_NEW && candidate.deviceId == asked.deviceId &&
                candidate.channel == channel) {
                target = &candidate;
                break;
            }
        }
    }
    if (target != nullptr) {
        if (answer.result != LR_OK || talk == nullptr) {
            FailTarget(*target, ui, RouteFailureResult(answer.result, LR_HTTP_STATUS), status);
            return;
        }
        // A broadcast is not checked against the device's format. For a talk the first difference
        // decides: with equal codecs but 16 against 8 bits, TALK_MISMATCH_BITS is reported even if
        // the rates differ too.
        int32_t mismatch = TALK_MISMATCH_NONE;
        if (session_->Broadcast() == 0) {
            if (request_.adoptFormat != 0) {
                session_->SetFormat(static_cast<int32_t>(talk->autiotype), static_cast<int32_t>(talk->audiobit),
                                    static_cast<int32_t>(talk->auSampleRate));
            } else if (session_->CodecType() != static_cast<int32_t>(talk->autiotype)) {
                // A session in TALK_CODEC_PCM accepts a device that names TALK_CODEC_PCM_ALT; the
                // reverse is a mismatch. Bits and rate are compared only when the codecs are
                // equal.
                if (!(session_->CodecType() == TALK_CODEC_PCM && talk->autiotype == TALK_CODEC_PCM_ALT)) {
                    mismatch = TALK_MISMATCH_CODEC;
                }
            } else if (session_->BitsPerSample() != static_cast<int32_t>(talk->audiobit)) {
                mismatch = TALK_MISMATCH_BITS;
            } else if (session_->SampleRate() != static_cast<int32_t>(talk->auSampleRate)) {
                mismatch = TALK_MISMATCH_RATE;
            }
        }
        if (mismatch == TALK_MISMATCH_NONE) {
            // From here on the target owns the CMS talk, and StopTarget gives it back through this
            // number.
            target->talkNumber = static_cast<int32_t>(talk->session);
            OV_CopyString(target->url, talk->url);
            target->token = static_cast<int32_t>(talk->token);
            target->state = TALK_TARGET_SETUP_SENT;
            RtspAddressList route;
            ParseRtspAddressList(talk->url, &route);
            target->connectionKey = connections_.Acquire(route);
            SendRtsp(*target, LOT_Rtsp_Setup, &ui);
            return;
        }
        // The refusal carries the device's own format, so the operator can be told what it speaks.
        LOGIC_MESSAGE refusal = BuildResponse(ui, LR_HTTP_STATUS);
        records::TalkRefusal{.status = status,
                             .mismatch = mismatch,
                             .codec = static_cast<int32_t>(talk->autiotype),
                             .bits = static_cast<int32_t>(talk->audiobit),
                             .sampleRate = static_cast<int32_t>(talk->auSampleRate)}
            .Write(refusal);
        if (Parent() != nullptr) {
            Parent()->PutMessage(refusal);
        }
        // This destroys the target, so it must not be used below. Its talkNumber was never set, so
        // EndSession sends no stop notice for it and the code that follows sends the one needed.
        EndSession();
    }
    // An answer nobody uses any more: the talk the CMS started is stopped again.
    if (answer.result == LR_OK && talk != nullptr) {
        const bool whole = asked.channel == -1 && asked.channelFlag == -1;
        SendStopTalkNotice(static_cast<int32_t>(talk->session), whole ? kWholeDevice : asked.channel,
                           asked.deviceId.c_str());
    }
}

void CDevTalkProcessor::OnSetupResponse(const LOGIC_MESSAGE& answer)
{
    LOGIC_MESSAGE ui;
    if (PopOriginalMsg(records::TalkRtspRequest::Read(answer).origin, &ui) != 0 || session_ == nullptr ||
        request_.requestSeq != ui.seq) {
        return;
    }
    // The state test beside the sequence lookup drops an answer for a target that has ended or
    // moved on in the meantime.
    TALK_TARGET* target = session_->FindTargetBySequence(answer.seq);
    if (target == nullptr || target->state != TALK_TARGET_SETUP_SENT) {
        return;
    }
    const auto setup = records::RtspSetupAnswer::Read(answer);
    int32_t code = answer.result;
    if (code == LR_OK) {
        // Stored before the checks below, so that a failure in one of them still leaves StopTarget
        // the id it needs for TEARDOWN.
        OV_CopyString(target->rtspSession, setup.session.c_str());
        int32_t rtpPort = 0;
        int32_t rtcpPort = 0;
        char serverAddress[RtspAddressList::kAddressSize] = {};
        // The first step that fails sets the code and the rest are skipped. The helpers report
        // failure differently: nonzero from ParseServerPort, false from CurrentAddress, below 0
        // from OpenTargetUnit and 0 from the two open calls. Capture is shared, so later targets
        // find it open, and the talk output is opened only for a talk.
        if (ParseServerPort(&rtcpPort, setup.serverPorts.c_str(), &rtpPort) != 0) {
            code = TALK_NO_SERVER_PORT;
        } else if (!connections_.CurrentAddress(target->connectionKey, serverAddress, sizeof(serverAddress))) {
            code = TALK_CONNECTION_GONE;
        } else if (session_->OpenTargetUnit(target, serverAddress, rtpPort, rtcpPort) < 0) {
            code = TALK_UNIT_FAILED;
        } else if (!session_->CaptureOpen() && session_->OpenCapture() == 0) {
            code = TALK_CAPTURE_FAILED;
        } else if (session_->Broadcast() == 0 && !session_->TalkOutputOpen() && session_->OpenTalkOutput() == 0) {
            code = TALK_OUTPUT_FAILED;
        }
    }
    if (code != LR_OK) {
        FailTarget(*target, ui, code, setup.status);
        return;
    }
    target->state = TALK_TARGET_PLAY_SENT;
    SendRtsp(*target, LOT_Rtsp_Play, &ui);
}

void CDevTalkProcessor::OnPlayResponse(const LOGIC_MESSAGE& answer)
{
    LOGIC_MESSAGE ui;
    if (PopOriginalMsg(records::TalkRtspRequest::Read(answer).origin, &ui) != 0 || session_ == nullptr ||
        request_.requestSeq != ui.seq) {
        return;
    }
    TALK_TARGET* target = session_->FindTargetBySequence(answer.seq);
    if (target == nullptr || target->state != TALK_TARGET_PLAY_SENT) {
        return;
    }
    const int32_t status = records::AnswerStatus::Read(answer).status;
    if (answer.result != LR_OK) {
        FailTarget(*target, ui, answer.result, status);
        return;
    }
    // Set before the settled checks below, so that they count this target as playing.
    target->state = TALK_TARGET_PLAYING;
    if (session_->Broadcast() != 0) {
        AnswerIfSettled(ui, status);
        return;
    }
    // A talk (or a broadcast handled as one) answers once every member plays.
    if (session_->AllSettled(nullptr) != 0) {
        AnswerUi(ui, LR_OK, status);
    }
}

// May destroy the session, directly for a talk or through AnswerIfSettled for a broadcast. The
// target reference is then dead, so callers return at once.
void CDevTalkProcessor::FailTarget(TALK_TARGET& target, const LOGIC_MESSAGE& uiRequest, int32_t code, int32_t detail)
{
    target.state = TALK_TARGET_ENDED;
    if (session_->Broadcast() != 0) {
        NotifyUi(LOT_Ui_TalkMemberFailed, target.deviceId, code, detail);
        AnswerIfSettled(uiRequest, detail);
        return;
    }
    AnswerUi(uiRequest, code, detail);
    EndSession();
}

void CDevTalkProcessor::AnswerIfSettled(const LOGIC_MESSAGE& uiRequest, int32_t detail)
{
    int32_t anyPlaying = 0;
    if (session_ == nullptr || session_->AllSettled(&anyPlaying) == 0) {
        return;
    }
    // With three members of which two failed and one plays, the answer is LR_OK, the failures
    // having been reported one by one. If all three failed it is LR_BAD_PARAM and the session
    // ends. The detail is that of the member that settled last.
    AnswerUi(uiRequest, anyPlaying != 0 ? LR_OK : LR_BAD_PARAM, detail);
    if (anyPlaying == 0) {
        EndSession();
    }
}

// ---- Notifications -------------------------------------------------------------------------

int32_t CDevTalkProcessor::OnNotify(const LOGIC_MESSAGE& msg)
{
    switch (msg.id) {
        case LOT_Talk_RightsChanged:
            OnOrganizationReloaded();
            break;
        case LOT_Talk_ServerNotice:
            OnServerGone(msg);
            break;
        case LOT_Talk_ServerEvent:
            OnTalkEndedByServer(msg);
            break;
        default:
            break;
    }
    return 0;
}

// Ends one target on this side: state, UI event and audio unit. It needs a live session and sends
// nothing to the servers; that is StopTarget's part, run right after or at EndSession. The target
// stays in the list, so callers can go on looping over it.
void CDevTalkProcessor::DropTarget(TALK_TARGET& target, int32_t reason)
{
    target.state = TALK_TARGET_ENDED;
    NotifyUi(LOT_Ui_TalkEnded, target.deviceId, LR_OK, reason);
    session_->CloseTargetUnit(&target);
}

void CDevTalkProcessor::EndIfNoneLeft()
{
    if (session_ == nullptr) {
        return;
    }
    for (const TALK_TARGET& target : session_->Targets()) {
        if (target.state != TALK_TARGET_ENDED) {
            return;
        }
    }
    // The members' own events were sent by DropTarget. A broadcast gets one more for the whole,
    // while for a talk the event of its single target is enough.
    if (session_->Broadcast() != 0) {
        NotifyUi(LOT_Ui_TalkEnded, "", LR_OK, TALK_END_NO_MEMBER);
    }
    EndSession();
}

void CDevTalkProcessor::OnOrganizationReloaded()
{
    if (session_ == nullptr) {
        return;
    }
    auto device = std::make_unique<DEVICE_INFO>();
    auto rights = std::make_unique<RUD_RIGHTS>();
    for (TALK_TARGET& target : session_->Targets()) {
        if (target.state == TALK_TARGET_ENDED) {
            continue;
        }
        // The order matters: rights is read only after GetDeviceRights has filled it. Since
        // byChannel is set only by a talk, broadcast targets are judged by the device's rights and
        // not by channel.
        const bool stays = Store()->GetDeviceInfo(target.deviceId, device.get()) == 0 &&
                           Store()->GetDeviceRights(target.deviceId, rights.get()) == 0 && rights->hasRights != 0 &&
                           (request_.byChannel == 0 || ChannelGranted(rights.get(), request_.channel));
        if (!stays) {
            DropTarget(target, TALK_END_REMOVED);
            StopTarget(target);
        }
    }
    // Called after the loop because it may free the session whose targets the loop walks through.
    EndIfNoneLeft();
}

void CDevTalkProcessor::OnServerGone(const LOGIC_MESSAGE& msg)
{
    if (session_ == nullptr) {
        return;
    }
    RtspAddressList route;
    ParseRtspAddressList(records::ServerNotice::Read(msg).addresses.c_str(), &route);
    const int64_t key = connections_.FindMatching(route);
    // Key 0 means that none of the pool's connections matches the server's addresses, so no target
    // is affected.
    if (key == 0) {
        return;
    }
    // Goes through all targets, as several may use the same connection. TEARDOWN and the stop-talk
    // notice are not sent here but left to EndSession.
    for (TALK_TARGET& target : session_->Targets()) {
        if (target.connectionKey == key && target.state != TALK_TARGET_ENDED) {
            DropTarget(target, TALK_END_SERVER_GONE);
        }
    }
    EndIfNoneLeft();
}

void CDevTalkProcessor::OnTalkEndedByServer(const LOGIC_MESSAGE& msg)
{
    if (session_ == nullptr) {
        return;
    }
    const std::string deviceId = records::TalkServerEvent::Read(msg).deviceId;
    for (TALK_TARGET& target : session_->Targets()) {
        if (target.state != TALK_TARGET_ENDED && target.deviceId == deviceId) {
            DropTarget(target, TALK_END_BY_SERVER);
            // One event ends one target. Where a broadcast holds a device and its channels under
            // one id, the first that has not ended is taken and the others play on.
            break;
        }
    }
    EndIfNoneLeft();
}

// ---- Ending --------------------------------------------------------------------------------

void CDevTalkProcessor::StopTarget(TALK_TARGET& target)
{
    if (target.rtspSession[0] != '\0' && connections_.Has(target.connectionKey)) {
        SendRtsp(target, LOT_Rtsp_Teardown, nullptr);
    }
    // Cleared only after the send, because SendRtsp copies the id into the request. Together with
    // the zeroed talkNumber this makes a second call for the same target send nothing.
    target.rtspSession[0] = '\0';
    if (target.talkNumber != 0) {
        SendStopTalkNotice(target.talkNumber, target.channel, target.deviceId);
        target.talkNumber = 0;
    }
}

// Can be called at any time, also with no session. request_ keeps its old values; late answers are
// turned away because session_ is null or, after a new start, because the seq differs.
void CDevTalkProcessor::EndSession()
{
    if (session_ != nullptr) {
        for (TALK_TARGET& target : session_->Targets()) {
            StopTarget(target);
        }
        session_.reset();
    }
    // Comes last because the TEARDOWN messages above go out through these connections.
    connections_.Clear();
}
