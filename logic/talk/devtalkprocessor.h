// The talk processor (module 7): two-way audio with one device (talk) or one-way audio to a group
// of devices (broadcast). Per device it asks the CMS for a talk route (1618), then the media server
// named in the answer for SETUP (1904) and PLAY (1905) through an RTSP connection module of its own;
// the audio itself runs in the one CDevTalkSession it holds while a talk or broadcast runs. There
// is never more than one talk or broadcast at a time.
//
// Threads: every handler runs on the processor manager's thread; the connection modules run their
// own threads and talk to this processor only through messages.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "logic/core/processorbase.h"
#include "logic/media/rtspconnectionpool.h"
#include "logic/talk/devtalksession.h"

class CLogicMdlImp;
class CDataCenter;

enum TalkEndReason : int32_t {
    TALK_END_SERVER_GONE = 0,
    TALK_END_REMOVED = 2,
    TALK_END_BY_SERVER = 3,
    TALK_END_NO_MEMBER = 4,
};

// Results of the answers to 2102 and 2104 (beside the shared 0, 1, 2, 6).
enum TalkResult : int32_t {
    TALK_DEVICE_UNKNOWN = 8,
    TALK_NO_SERVER_PORT = 12,
    TALK_UNIT_FAILED = 13,
    TALK_CONNECTION_GONE = 14,  // the target's RTSP connection module is gone
    TALK_ALREADY_RUNNING = 20,
    TALK_CAPTURE_FAILED = 21,
    TALK_OUTPUT_FAILED = 22,
};

// Kinds of format mismatch (records::TalkRefusal's mismatch in a result 6 answer).
enum TalkMismatch : int32_t {
    TALK_MISMATCH_NONE = 0,
    TALK_MISMATCH_CODEC = 1,
    TALK_MISMATCH_BITS = 2,
    TALK_MISMATCH_RATE = 3,
};

// What the processor keeps for the running talk or broadcast beside its session.
struct TALK_REQUEST {
    int32_t requestSeq = 0;   // seq of the UI request the start answers
    int32_t adoptFormat = 0;  // the device's format is taken from the start-talk answer
    int32_t byChannel = 0;    // a talk to one channel of the device
    int32_t channel = -1;
};

class CDevTalkProcessor : public CProcessorBase {
public:
    explicit CDevTalkProcessor(CLogicMdlImp* owner);
    ~CDevTalkProcessor() override;

    // At logic module stop: every target stopped, the AMR encoder released.
    void StopAll();
    void OnModuleStop() override { StopAll(); }

    // For tests and the driver: whether a talk or broadcast runs, and its session.
    CDevTalkSession* Session() const { return session_.get(); }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request) override;
    int32_t OnNotify(const LOGIC_MESSAGE& msg) override;

private:
    int32_t HandleStartTalk(const LOGIC_MESSAGE& msg);
    int32_t HandleStopTalk(const LOGIC_MESSAGE& msg);
    int32_t HandleStartBroadcast(const LOGIC_MESSAGE& msg);
    int32_t HandleStopBroadcast(const LOGIC_MESSAGE& msg);
    int32_t HandlePauseTalk(const LOGIC_MESSAGE& msg, int32_t paused);
    void OnStartTalkResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    void OnSetupResponse(const LOGIC_MESSAGE& answer);
    void OnPlayResponse(const LOGIC_MESSAGE& answer);
    void OnOrganizationReloaded();
    void OnServerGone(const LOGIC_MESSAGE& msg);
    void OnTalkEndedByServer(const LOGIC_MESSAGE& msg);

    // 1618 for a target (records::CmsStartTalk): the device, the channel and its flag.
    void SendStartTalk(const LOGIC_MESSAGE& uiRequest, const char* deviceId, int32_t codec, int32_t channel,
                       int32_t channelFlag);
    void SendStopTalkNotice(int32_t talkNumber, int32_t channel, const char* deviceId);
    void SendRtsp(TALK_TARGET& target, int32_t code, const LOGIC_MESSAGE* uiRequest);
    void AnswerUi(const LOGIC_MESSAGE& uiRequest, int32_t result, int32_t param0, int32_t param1 = 0);
    void NotifyUi(int32_t code, const char* deviceId, int32_t result, int32_t param0);
    // A member's failure with code (the answer's status as detail): a broadcast reports it and
    // answers once all are settled; a talk answers and ends.
    void FailTarget(TALK_TARGET& target, const LOGIC_MESSAGE& uiRequest, int32_t code, int32_t detail);
    // The broadcast's answer once every member is settled; ends the session when none plays.
    void AnswerIfSettled(const LOGIC_MESSAGE& uiRequest, int32_t detail);
    // After targets were dropped: ends the session when every target has ended.
    void EndIfNoneLeft();
    void DropTarget(TALK_TARGET& target, int32_t reason);
    void StopTarget(TALK_TARGET& target);
    void EndSession();
    CDataCenter* Store() const;

    CLogicMdlImp* owner_;
    CRtspConnectionPool connections_{this};
    std::unique_ptr<CDevTalkSession> session_;
    TALK_REQUEST request_;
};
