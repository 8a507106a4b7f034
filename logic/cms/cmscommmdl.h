// The client's one session with the central management server (logic module 4): the TCP
// connection, login and heartbeats, two echo probes that measure the network and switch the media
// transport to TCP when it turns bad, reconnection every 5 s after a loss and the relogin that
// follows, and the CMS operations: logic requests in, RUD requests out, RUD answers matched back
// to the requests they answer.
//
// Threads: everything runs on the session's own thread (its dispatch, the TCP client's poll with
// every callback and timer, both echo polls) except CReLoginThread, which only numbers its
// requests from the session's counter, keeps them in the session's pending map and posts them
// through the logic module. The session logs through the process's logger (base/log) with the
// texts of cmslogtexts.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/net/covelaecho.h"
#include "logic/cms/cmsanswers.h"
#include "logic/cms/cmsgrants.h"
#include "logic/cms/cmslink.h"
#include "logic/cms/cmsrequests.h"
#include "logic/cms/cmsservermessages.h"
#include "logic/cms/cmsstore.h"
#include "logic/cms/reloginthread.h"
#include "logic/core/deadlines.h"
#include "logic/core/processorbase.h"
#include "logic/session/servercommmdlbase.h"
#include "logic/session/transportswitch.h"

class RUDMessage;
class RUDMessageRequest;

// Timer user values of the session.
enum CmsTimer : int32_t {
    CMS_TIMER_RECONNECT = 1001,
    CMS_TIMER_HEARTBEAT = 1002,
    CMS_TIMER_GRANT = 1003,
    CMS_TIMER_TCP_ECHO = 1004,
};

// The coordinator: connection, login state, heartbeats, echo probes, reconnection and the matching
// of answers; its parts: the request table (CCmsRequestTable), the answer reader
// (CCmsAnswerReader), the device grants (CCmsGrants) and the server's own requests
// (CCmsServerMessages), which reach it through ICmsLink.
class CCMSCommMdl : public IOvelaEchoListener,
                    public CProcessorBase,
                    public CServerCommMdlBase,
                    private ICmsLink,
                    private IReloginSession {
public:
    static constexpr int32_t kEchoIntervalMs = 2000;
    static constexpr int32_t kReconnectMs = 5000;
    static constexpr int32_t kGrantPeriodMs = CCmsGrants::kPassMs;
    // A request whose answer has not come this long after it was sent is answered with
    // LR_TIMED_OUT (longer than the UI's own waits, which end first; the order of the deadlines
    // after it: logic/core/deadlines.h).
    static constexpr int32_t kAnswerTimeoutMs = kServerAnswerTimeoutMs;
    static constexpr uint32_t kIdlePollMs = 10;  // longest idle wait between two polls of the sockets

    // logic: the logic module (parent and router, not owned). store: not null, not owned, outlives
    // the session.
    CCMSCommMdl(CLogicMdlImp* logic, ICmsStore* store);
    // The same with a store the session owns (deleted with the session, before the data store).
    CCMSCommMdl(CLogicMdlImp* logic, std::unique_ptr<ICmsStore> store);
    ~CCMSCommMdl() override;

    // IOvelaEchoListener
    int32_t onEchoResult(int32_t echoId, int64_t milliseconds) override;
    int32_t onEchoClose(int32_t echoId) override;

    // ThreadBase: dispatch one message, poll the connection and both echo probes.
    int run() override;

    // ITPListener (the connection's): loss of the connection and the session's timers.
    int32_t onClose(int32_t id, int32_t connection) override;
    int32_t onTimeout(int32_t timerId, int32_t userValue) override;

    // ICmdListener: RUD messages from the server.
    int onMessage(int32_t connectionId, int32_t socket, RUDMessage* message) override;
    int onLargeMessage(int32_t connectionId, int32_t socket, RUDMessage* message, char* body) override;

    int32_t CheckConnection();
    int32_t CallReloginProcess(int32_t notify);
    int32_t OnReloginResultNotify(const LOGIC_MESSAGE& msg);

    ICmsStore* Store() { return store_; }
    CLogicMdlImp* Logic() { return logic_; }
    // The answer time-out of every session (ms); 0 or less puts kAnswerTimeoutMs back.
    static void SetAnswerTimeoutMs(int32_t ms);
    // The program folder (with its trailing "/") where the file-server list "filesvr.xml" goes.
    static void SetProgramFolder(const char* folder) { CCmsAnswerReader::SetProgramFolder(folder); }

    // State for the tests and the driver (read on any thread; set on the session thread).
    int32_t HeartbeatPeriodMs() const { return heartbeatPeriodMs_.load(); }
    void ClearReconnecting() override { reconnecting_.store(0); }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request) override;
    int32_t OnNotify(const LOGIC_MESSAGE& msg) override;

private:
    // Common request path: fill target and sequence, send, and on success keep the requester's
    // message and a pending entry under the request's sequence. The handler's result.
    int32_t SendAndKeep(RUDMessageRequest* request, const LOGIC_MESSAGE& msg) override;
    // Sends and forgets (notifications): the answer is dropped.
    int32_t SendOnly(RUDMessageRequest* request) override;
    // A form body of dataLength bytes through the large-body path (see SendLargeForm).
    int32_t SendFormAndKeep(RUDMessageRequest* request, const char* body, int32_t length,
                            const LOGIC_MESSAGE& msg) override;
    void SendToModule(const LOGIC_MESSAGE& request) override;
    int32_t StartTimer(int32_t periodMs, int32_t userValue) override;
    void StopTimer(int32_t timerId) override;
    uint32_t ClientId() const override { return loginId_; }
    int32_t SendAnswer(RUDMessage* response) override;
    int32_t Reconnect(const char* address, int32_t port) override;
    void FillRequest(RUDMessageRequest* request);
    void Answer(const LOGIC_MESSAGE& requester, int32_t result);
    void AnswerMsg(const LOGIC_MESSAGE& answer);
    // A notification to the UI carrying one record (its code the record's).
    void NotifyUi(const auto& record);
    static void WipeSecrets(LOGIC_MESSAGE& answer) { CCmsRequestTable::WipeSecrets(answer); }
    int32_t ConnectTcpEcho();
    void ClearLoginState();
    // A request the server will not answer (timed out, or its connection lost): its requester is
    // answered with the result; a grant of the cycle is asked for again.
    void GiveUp(const RUD_IN_FLIGHT& sent, int32_t result) override;
    void SendHeartbeat();

    // Response path: each answer matched to what was sent; a refusal answers its requester with
    // the status, the login's answer starts the heartbeats, the others go to the answer reader.
    void OnRudResponse(RUDMessage* message, const char* largeBody, int32_t largeLength);
    // A grant answer: to its requester when one waits, else to the grants.
    void OnGrantAnswer(RUDMessage* message);
    void OnLoginResponse(RUDMessage* message, const LOGIC_MESSAGE& requester);

    // What the relogin thread is handed (IReloginSession).
    int32_t UserGroupCount() override { return store_->UserGroupCount(); }
    uint32_t UserGroupAt(int32_t index) override { return store_->UserGroupAt(index); }
    int32_t NextRequestSeq() override { return NextSeq(); }
    void KeepPending(const LOGIC_MESSAGE& request) override { StorePending(request); }
    void PostToLogic(const LOGIC_MESSAGE& msg) override;
    void PostToSession(const LOGIC_MESSAGE& msg) override { PutMessage(msg); }

public:
    // What the time synchronisation does with the offset it measured (seconds to add to the local
    // clock): by default it is only kept (ClockOffsetSeconds); the client never sets the machine's
    // clock itself. A host that may set it installs a hook (null: none).
    using ClockOffsetHook = CCmsServerMessages::ClockOffsetHook;
    static void SetClockOffsetHook(ClockOffsetHook hook) { CCmsServerMessages::SetClockOffsetHook(hook); }
    // The last offset measured, and whether one was.
    static int64_t ClockOffsetSeconds() { return CCmsServerMessages::ClockOffsetSeconds(); }
    static bool HasClockOffset() { return CCmsServerMessages::HasClockOffset(); }
    // A DMS moved (function message 71): the connection with exactly the addresses of the list
    // after the first "|" of text goes, and its devices are asked for again.
    void OnDmsMoved(const char* text) { grants_.OnDmsMoved(text); }
    // The grant cycle's devices to ask for and grants awaiting answers; any thread may read them.
    size_t ToGrantCount() const { return grants_.ToGrantCount(); }
    size_t PendingGrantCount() const { return grants_.PendingCount(); }

private:
    std::unique_ptr<ICmsStore> ownedStore_;  // when the session owns its store
    ICmsStore* store_;
    CCmsGrants grants_;
    CCmsServerMessages serverMessages_;
    CCmsRequestTable requests_;
    CCmsAnswerReader answers_;
    int64_t loginTime_ = 0;
    int32_t heartbeatTimer_ = -1;
    std::unique_ptr<CReLoginThread> relogin_;
    std::unique_ptr<COvelaEcho> udpEcho_;
    std::unique_ptr<COvelaEcho> tcpEcho_;
    int32_t tcpEchoConnected_ = 0;
    CTransportSwitch transportSwitch_;
    std::atomic<int32_t> reconnecting_{0};
    std::atomic<int32_t> heartbeatPeriodMs_{0};
};
