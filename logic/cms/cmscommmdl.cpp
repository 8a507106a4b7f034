/*
 * Drives the whole session from run(): each turn dispatches one logic message, polls the TCP
 * connection and both echo probes, then gives up requests that waited too long. A logic request
 * goes through OnRequest to the request table and out through SendAndKeep or SendFormAndKeep,
 * which record the requester under a sequence number. The server's answer enters at onMessage or
 * onLargeMessage, is paired with that record by TakeInFlight, and becomes a logic answer. A lost
 * connection goes from onClose to CallReloginProcess, whose timer repeats CheckConnection until it
 * succeeds and the relogin thread starts. connected_, reconnecting_ and the timer ids tie these
 * paths together, so they must change in step.
 */
#include "logic/cms/cmscommmdl.h"

#include <cstring>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "logic/cms/cmslogtexts.h"
#include "logic/cms/cmsoperationshelpers.h"
#include "logic/core/deadlineclock.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/records.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "protocol/clientops/grantops.h"
#include "protocol/rud/rudmessage.h"
#include "protocol/rud/rudoperationid.h"
#include "protocol/rud/rudstatus.h"
#include "protocol/session/sessionoperations.h"

using cmsops::IsIn;
using cmsops::NowSeconds;

namespace {

// One value for every session. It is atomic because it can be set from outside the session's
// thread, and run() reads it afresh each turn.
std::atomic<int32_t> g_answerTimeoutMs{CCMSCommMdl::kAnswerTimeoutMs};

}  // namespace

// The parts are built in the order the header declares them, and later ones take references to
// earlier ones: grants_ goes into serverMessages_ and requests_, requests_ into answers_. Moving a
// member in the header changes that order.
CCMSCommMdl::CCMSCommMdl(CLogicMdlImp* logic, ICmsStore* store)
    : CProcessorBase(logic, "cms"),
      CServerCommMdlBase(0, logic),
      store_(store),
      grants_(*this, logic, CMS_TIMER_GRANT),
      serverMessages_(*this, logic, store, grants_),
      requests_(*this, store, grants_),
      answers_(logic, store, requests_)
{
    // The probes carry the transport switch's own ids, so onEchoResult can pass echoId on to it
    // unchanged.
    udpEcho_ = std::make_unique<COvelaEcho>(CTransportSwitch::kUdpProbe, COvelaEcho::kClient, COvelaEcho::kUDP);
    tcpEcho_ = std::make_unique<COvelaEcho>(CTransportSwitch::kTcpProbe, COvelaEcho::kClient, COvelaEcho::kTCP);
    for (COvelaEcho* echo : {udpEcho_.get(), tcpEcho_.get()}) {
        echo->setInterval(kEchoIntervalMs);
        echo->setListener(this);
        // Zero timeouts keep the probes' polls from holding up run(), which serves the connection
        // and the messages on the same thread.
        echo->setSelectTimeout(0, 0);
    }
    parser_ = std::make_unique<CCmdStreamParser>(this);
}

// store.get() is read before the body moves the pointer; the move changes the owner, not the
// object's address, so store_ and the parts stay valid. ownedStore_ is declared ahead of the parts
// and is therefore destroyed after them.
CCMSCommMdl::CCMSCommMdl(CLogicMdlImp* logic, std::unique_ptr<ICmsStore> store) : CCMSCommMdl(logic, store.get())
{
    ownedStore_ = std::move(store);
}

void CCMSCommMdl::PostToLogic(const LOGIC_MESSAGE& msg)
{
    logic_->PutMessage(msg);
}

CCMSCommMdl::~CCMSCommMdl()
{
    // Must come first: run() uses both echo probes without a null check, and the relogin thread
    // and the probes hold pointers back to this session.
    stop();
    relogin_.reset();
    udpEcho_.reset();
    tcpEcho_.reset();
}

int CCMSCommMdl::run()
{
    const int32_t idle = DispatchOne();
    // Stays 1 while there is no TCP client, so an idle session without a connection still waits
    // below instead of spinning.
    int32_t polled = 1;
    if (tcp_ != nullptr) {
        polled = tcp_->poll();
    }
    if (idle == 1 && polled != 0) {
        // Nothing to do: wait for a message (it wakes the thread at once) or the next poll round.
        WaitForMessage(kIdlePollMs);
    }
    udpEcho_->poll();
    tcpEcho_->poll();
    ExpireInFlight(DeadlineNowMs(), g_answerTimeoutMs.load());
    return 0;
}

// Three cases: a waiting requester gets the result as its answer, a grant of the cycle goes back
// to grants_, and anything else that was sent and forgotten ends silently.
void CCMSCommMdl::GiveUp(const RUD_IN_FLIGHT& sent, int32_t result)
{
    if (sent.hasRequester) {
        LOGIC_MESSAGE answer = BuildResponse(sent.requester, result);
        // The answer is built from the request itself, which for a login or a password change
        // holds passwords.
        WipeSecrets(answer);
        AnswerMsg(answer);
    } else if (sent.operation == RUDOP_cuDeviceGrant) {
        // A grant of the cycle the server never answered, or whose connection went: its device is
        // asked for again.
        grants_.OnUnanswered(sent.sequence, result);
    }
}

void CCMSCommMdl::SetAnswerTimeoutMs(int32_t ms)
{
    g_answerTimeoutMs.store(ms > 0 ? ms : kAnswerTimeoutMs);
}

// --- connection ---------------------------------------------------------------------------

int32_t CCMSCommMdl::CheckConnection()
{
    // Routine steps of every login and reconnect check: debug lines, for the log file alone.
    QEL_LOG(LOG_FINE, "%s", cmslog::kCheckConnection);
    // Being connected already counts as success. Callers test only for a negative result.
    if (connected_ != 0) {
        QEL_LOG(LOG_FINE, "%s", cmslog::kCheckConnectionConnected);
        return 0;
    }
    QEL_LOG(LOG_FINE, "%s", cmslog::kCheckConnectionStart);
    char address[20];
    OV_CopyString(address, serverAddress_);
    const int32_t port = serverPort_;
    const int32_t r = Connect(address, port);
    // connected_ stays 0 on failure, so the reconnect timer comes back here and tries again.
    if (r < 0) {
        return r;
    }
    connected_ = 1;
    // The probes use the ports next to the server's: with serverPort_ 9000, UDP echo goes to 9001
    // and TCP echo to 9002.
    udpEcho_->connect(address, port + 1);
    // A failed TCP echo does not fail the connection; it is only retried every 5 s until
    // ConnectTcpEcho succeeds.
    if (ConnectTcpEcho() < 0 && tcp_ != nullptr) {
        tcp_->setTimer(kReconnectMs, kReconnectMs, CMS_TIMER_TCP_ECHO);
    }
    return r;
}

int32_t CCMSCommMdl::ConnectTcpEcho()
{
    // Makes repeated calls harmless: the flag falls back to 0 only when onEchoClose reports the
    // TCP probe closed.
    if (tcpEchoConnected_ != 0) {
        return 0;
    }
    // The connect alone may wait longer. The zero timeout is put back whether or not it succeeded,
    // since later polls must not block the session's thread.
    tcpEcho_->setSelectTimeout(3, 0);
    const int32_t r = tcpEcho_->connect(serverAddress_, serverPort_ + 2);
    tcpEcho_->setSelectTimeout(0, 0);
    if (r >= 0) {
        tcpEchoConnected_ = 1;
    }
    return r;
}

int32_t CCMSCommMdl::onClose(int32_t id, int32_t connection)
{
    QEL_LOG(LOG_FINE, "%s", cmslog::kOnClose);
    CServerCommMdlBase::onClose(id, connection);
    // Cleared here because CallReloginProcess returns early while a reconnection is already
    // running. OnReloginResultNotify checks this flag as well, so a connection lost during the
    // relogin is noticed.
    connected_ = 0;
    CallReloginProcess(1);
    return 0;
}

// Starts one reconnection cycle. notify is 1 for a fresh loss, which the UI is told about, and 0
// when a relogin failed and the UI already knows.
int32_t CCMSCommMdl::CallReloginProcess(int32_t notify)
{
    QEL_LOG(LOG_FINE, "%s", cmslog::kReloginProcess);
    // Stays set until ClearReconnecting(), so a second loss in the meantime cannot start a second
    // reconnect timer.
    if (reconnecting_.load() != 0) {
        QEL_LOG(LOG_FINE, "%s", cmslog::kReloginProcessBusy);
        return 0;
    }
    QEL_LOG(LOG_FINE, "%s", cmslog::kReloginProcessStart);
    reconnecting_.store(1);
    ClearLoginState();
    if (notify == 1) {
        NotifyUi(records::ConnectionState{.state = 0});
    }
    // The old relogin must not go on sending requests while the connection state is dropped.
    if (relogin_ != nullptr) {
        relogin_->stop();
    }
    if (tcp_ != nullptr) {
        DropConnectionState();
        connected_ = 0;
        tcp_->setTimer(kReconnectMs, kReconnectMs, CMS_TIMER_RECONNECT);
    }
    return 0;
}

void CCMSCommMdl::ClearLoginState()
{
    // -1 stands for no heartbeat timer. The id is valid only with the TCP client that issued it,
    // hence both tests.
    if (tcp_ != nullptr && heartbeatTimer_ != -1) {
        tcp_->killTimer(heartbeatTimer_);
    }
    heartbeatTimer_ = -1;
    heartbeatPeriodMs_.store(0);
    if (parser_ != nullptr) {
        parser_->Reset();
    }
    store_->FreeServerDocuments();
    // The grants ended with the connection: the DMS sessions and routes go, and the lists empty
    // until the UI starts the grants again after the relogin.
    if (logic_ != nullptr) {
        logic_->RemoveAllDmsSessions();
        if (logic_->GetDataCenter() != nullptr) {
            logic_->GetDataCenter()->ClearDmsRoutes();
        }
    }
    grants_.Forget();
}

int32_t CCMSCommMdl::OnReloginResultNotify(const LOGIC_MESSAGE& msg)
{
    QEL_LOG(LOG_FINE, "%s", cmslog::kReloginResult);
    // A relogin that reports success is still repeated when the connection went down meanwhile.
    if (records::ReloginResult::Read(msg).failed == 1 || connected_ == 0) {
        QEL_LOG(LOG_FINE, "%s", cmslog::kReloginResultAgain);
        CallReloginProcess(0);
    }
    return 0;
}

// Acts on the user value, not on the timer id. A result of 1 says the timer has done its work, 0
// lets it fire again.
int32_t CCMSCommMdl::onTimeout(int32_t, int32_t userValue)
{
    switch (userValue) {
        case CMS_TIMER_RECONNECT:
            QEL_LOG(LOG_FINE, "%s", cmslog::kReconnectTimer);
            if (CheckConnection() < 0) {
                return 0;
            }
            QEL_LOG(LOG_FINE, "%s", cmslog::kReconnectTimerSuccess);
            // Only the connection is back at this point; the login follows from the relogin
            // thread, which is created at the first reconnection and started again at later ones.
            NotifyUi(records::ConnectionState{.state = 1});
            if (relogin_ == nullptr) {
                relogin_ = std::make_unique<CReLoginThread>(static_cast<IReloginSession*>(this));
            }
            relogin_->start();
            return 1;
        case CMS_TIMER_HEARTBEAT:
            SendHeartbeat();
            return 0;
        case CMS_TIMER_GRANT: {
            // The pass is queued as a message to the session itself, so that it runs from the
            // dispatch like other notifications and not inside the TCP client's timer callback.
            LOGIC_MESSAGE note;
            std::memset(&note, 0, sizeof(note));
            note.id = LOT_Cms_GrantPass;
            note.kind = LK_NOTIFY;
            note.src.module = LM_CMS;
            note.dst.module = LM_CMS;
            PutMessage(note);
            return 0;
        }
        case CMS_TIMER_TCP_ECHO:
            return ConnectTcpEcho() >= 0 ? 1 : 0;
        default:
            return 0;
    }
}

// --- sending ------------------------------------------------------------------------------

void CCMSCommMdl::FillRequest(RUDMessageRequest* request)
{
    AddressRequest(request, static_cast<uint32_t>(NextSeq()));
}

int32_t CCMSCommMdl::SendAndKeep(RUDMessageRequest* request, const LOGIC_MESSAGE& msg)
{
    // Passing the message marks the entry as having a requester. SendOnly passes none, and
    // OnRudResponse then drops the answer.
    return SendToServer(request, static_cast<uint32_t>(NextSeq()), &msg);
}

int32_t CCMSCommMdl::SendOnly(RUDMessageRequest* request)
{
    return SendToServer(request, static_cast<uint32_t>(NextSeq()));
}

int32_t CCMSCommMdl::SendFormAndKeep(RUDMessageRequest* request, const char* body, int32_t length,
                                     const LOGIC_MESSAGE& msg)
{
    request->contentType = kContentOctetStream;
    // Bodies below kLargeBodySize fit in the message text and take the common path; one of exactly
    // that size already goes the long way.
    if (length < RUDMessage::kLargeBodySize) {
        request->setBody(body, length);
        request->contentLength = length;
        return SendAndKeep(request, msg);
    }
    // A long body travels outside the message text: the encoded head, then the body, in one write.
    const OV_Ref<RUDMessageRequest> held(request);
    FillRequest(request);
    // The long path does not go through SendToServer, so the login's identity is put into the
    // header here, before Encode() turns it into text.
    request->header.id = loginId_;
    request->header.unit = kClientUnit;
    request->header.session = loginSession_;
    request->contentLength = length;
    if (request->Encode() < 0) {
        return LR_ENCODE_FAILED;
    }
    // The text length counts the announced body although the text does not hold it. With a body of
    // 100000 bytes and a text length of 100400, the head is 400 bytes and the buffer 100400.
    const int32_t headLength = request->getTextLength() - length;
    const uint32_t sequence = request->header.sequence;
    const int32_t operation = request->header.operation;
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(headLength) + static_cast<size_t>(length)]);
    std::memcpy(buffer.get(), request->getText(), static_cast<size_t>(headLength));
    std::memcpy(buffer.get() + headLength, body, static_cast<size_t>(length));
    // The buffer's ownership passes on here. Sequence and operation go along because the answer is
    // matched by them, and msg because it is the one to be answered.
    if (SendPrebuilt(std::move(buffer), headLength + length, sequence, operation, &msg) != 0) {
        return LR_QUEUE_FAILED;
    }
    return 0;
}

void CCMSCommMdl::SendHeartbeat()
{
    const OV_Ref<CFLCUHeartBeatRequest> request = OV_MakeRef<CFLCUHeartBeatRequest>();
    request->id = loginId_;
    // Seconds since the login, not a time of day: a login at 1000 and a heartbeat at 1060 send 60.
    request->expires = static_cast<uint32_t>(NowSeconds() - loginTime_);
    SendOnly(request.get());
}

// --- echo probes --------------------------------------------------------------------------

int32_t CCMSCommMdl::onEchoResult(int32_t echoId, int64_t milliseconds)
{
    const CTransportSwitch::Outcome out =
        transportSwitch_.OnProbe(echoId, milliseconds, store_->MediaTransport(), store_->TcpTransportFlag());
    if (out.storeLevel) {
        store_->SetDelayLevel(out.level);
    }
    // A negative flag means no change, so the UI hears only of actual switches and not of each
    // measurement.
    if (out.newTcpFlag >= 0) {
        store_->SetTcpTransportFlag(out.newTcpFlag);
        NotifyUi(records::TransportSwitch{.tcp = out.newTcpFlag});
    }
    return 0;
}

int32_t CCMSCommMdl::onEchoClose(int32_t echoId)
{
    // Only the TCP probe keeps a connected flag; clearing it lets ConnectTcpEcho connect again.
    if (echoId == CTransportSwitch::kTcpProbe) {
        tcpEchoConnected_ = 0;
    }
    return 0;
}

// --- logic messages -----------------------------------------------------------------------

void CCMSCommMdl::NotifyUi(const auto& record)
{
    LOGIC_MESSAGE note;
    // Fields that neither the lines below nor the record's Write() set go out as zero.
    std::memset(&note, 0, sizeof(note));
    note.id = record.kCode;
    note.kind = LK_NOTIFY;
    record.Write(note);
    note.src.module = LM_CMS;
    note.dst.module = LM_UI;
    logic_->PutMessage(note);
}

void CCMSCommMdl::AnswerMsg(const LOGIC_MESSAGE& answer)
{
    logic_->PutMessage(answer);
}

void CCMSCommMdl::Answer(const LOGIC_MESSAGE& requester, int32_t result)
{
    AnswerMsg(BuildResponse(requester, result));
}

void CCMSCommMdl::SendToModule(const LOGIC_MESSAGE& request)
{
    SendRequest(nullptr, request);
}

int32_t CCMSCommMdl::StartTimer(int32_t periodMs, int32_t userValue)
{
    // Timers live in the TCP client. Without one the result is -1, the same value that marks a
    // missing heartbeat timer.
    return tcp_ != nullptr ? tcp_->setTimer(periodMs, 0, userValue) : -1;
}

void CCMSCommMdl::StopTimer(int32_t timerId)
{
    if (tcp_ != nullptr) {
        tcp_->killTimer(timerId);
    }
}

int32_t CCMSCommMdl::SendAnswer(RUDMessage* response)
{
    return SendRudRequest(response);
}

int32_t CCMSCommMdl::OnRequest(const LOGIC_MESSAGE& msg)
{
    int32_t result = 0;
    if (!requests_.Handle(msg, &result)) {
        return LR_NOT_HANDLED;
    }
    if (result != 0 && (msg.id == LOT_Cms_Login || msg.id == LOT_Cms_ChangePassword)) {
        // Answered here rather than by the framework: the answer must not carry the passwords of
        // the request back.
        LOGIC_MESSAGE answer = BuildResponse(msg, result);
        WipeSecrets(answer);
        AnswerMsg(answer);
        // 0 tells the framework there is nothing left to answer; returning result would answer the
        // requester twice.
        return 0;
    }
    return result;
}

// Moves the session to another server. The new address must be stored before CheckConnection(),
// which reads it from the members.
int32_t CCMSCommMdl::Reconnect(const char* address, int32_t port)
{
    SetCmsServerAddress(address);
    OV_CopyString(serverAddress_, address);
    serverPort_ = port;
    DropConnectionState();
    // The timer ids are forgotten rather than killed, here and in grants_, so that an old id is
    // not later used on the new connection.
    heartbeatTimer_ = -1;
    grants_.TimerGone();
    // Without this CheckConnection() would take the session for connected and return at once.
    connected_ = 0;
    CreateConnection();
    return CheckConnection();
}

int32_t CCMSCommMdl::OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE&)
{
    switch (answer.id) {
        case LOT_Cms_Login:
        case LOT_Cms_GetUserGroups:
        case LOT_Cms_GetOrganization:
        case LOT_Cms_GetTvWallOrganization:
            // Before the first reconnection there is no relogin thread, and these answers are
            // dropped.
            if (relogin_ != nullptr) {
                relogin_->Deliver(answer);
            }
            break;
        case LOT_Dms_Connect:
            grants_.OnDmsConnectAnswer(answer);
            break;
        default:
            break;
    }
    return 0;
}

int32_t CCMSCommMdl::OnNotify(const LOGIC_MESSAGE& msg)
{
    switch (msg.id) {
        case LOT_Ui_ReloginResult:
            return OnReloginResultNotify(msg);
        case LOT_Cms_StartGrants:
            grants_.Start();
            return 0;
        case LOT_Cms_GrantPass:
            grants_.Pass();
            return 0;
        case LOT_Dms_ConnectionGone:
            grants_.OnDmsGone(records::DmsConnectionGone::Read(msg).sessionKey);
            return 0;
        case LOT_Cms_StopVideo:
            requests_.SendStopVideo(msg);
            return 0;
        case LOT_Cms_StopPlayback:
            requests_.SendStopPlayBack(msg);
            return 0;
        case LOT_Cms_StopTalk:
            requests_.SendStopTalk(msg);
            return 0;
        case LOT_Cms_Logout:
            requests_.SendLogout();
            return 0;
        default:
            return 0;
    }
}

// --- server messages ----------------------------------------------------------------------

void CCMSCommMdl::OnGrantAnswer(RUDMessage* message)
{
    // A grant asked for by a requester (door controllers, alarm hosts, PE devices) answers it.
    RUD_IN_FLIGHT sent;
    // Without a matching requester the answer belongs to the grant cycle and goes on to grants_
    // below.
    if (TakeInFlight(message, &sent) == kMatched && sent.hasRequester) {
        const int32_t status = static_cast<RUDMessageResponse*>(message)->statusCode;
        LOGIC_MESSAGE answer = BuildResponse(sent.requester, IsSuccessStatus(status) ? LR_OK : LR_HTTP_STATUS);
        // The status is added only to a refusal; a granted request is answered with LR_OK alone.
        if (!IsSuccessStatus(status)) {
            records::AnswerStatus{.status = status}.Write(answer);
        }
        AnswerMsg(answer);
        return;
    }
    grants_.OnAnswer(message);
}

int CCMSCommMdl::onMessage(int32_t, int32_t, RUDMessage* message)
{
    if (message == nullptr) {
        return 0;
    }
    // Must be tested before the general branch: grants of the cycle have no requester, and
    // OnRudResponse would drop their answers.
    if (message->Kind() == RUDMessage::kResponse && message->header.operation == RUDOP_cuDeviceGrant) {
        OnGrantAnswer(message);
        return 0;
    }
    if (message->Kind() == RUDMessage::kResponse) {
        const HTTPCommon& http = message->Http();
        OnRudResponse(message, http.getBody(), http.getBodyLength());
    }
    if (message->Kind() == RUDMessage::kRequest) {
        const HTTPCommon& http = message->Http();
        serverMessages_.OnServerRequest(message, http.getBody(), http.getBodyLength());
    }
    return 0;
}

int CCMSCommMdl::onLargeMessage(int32_t, int32_t, RUDMessage* message, char* body)
{
    if (message != nullptr && message->Kind() == RUDMessage::kRequest) {
        // The body arrives beside the message here, so its length comes from the content length
        // and not from getBodyLength().
        serverMessages_.OnServerRequest(message, body, message->Http().contentLength);
        return 0;
    }
    if (message == nullptr || message->Kind() != RUDMessage::kResponse) {
        return 0;
    }
    const int32_t op = message->header.operation;
    const int32_t length = message->Http().contentLength;
    if (IsIn(op, {RUDOP_cuGetFile, RUDOP_cuQueryRecord, RUDOP_cuLoadData, RUDOP_cuQueryAlarm, RUDOP_cuRecQueryByAlarm,
                  RUDOP_cuSaveVideoTag, RUDOP_cuQueryVideoTag})) {
        OnRudResponse(message, body, length);
        return 0;
    }
    // Other long answers: only a refusal is passed on.
    const int32_t status = static_cast<RUDMessageResponse*>(message)->statusCode;
    if (IsSuccessStatus(status)) {
        // Takes the entry out, so that ExpireInFlight() does not later give up a request that was
        // answered.
        TakeInFlight(message);
        return 0;
    }
    OnRudResponse(message, body, length);
    return 0;
}

// Settles an answer in a fixed order: match it, turn a refusal into an error answer, handle the
// login here, and leave the rest to the answer reader.
void CCMSCommMdl::OnRudResponse(RUDMessage* message, const char* body, int32_t length)
{
    const int32_t op = message->header.operation;
    RUD_IN_FLIGHT sent;
    // Answers of what was sent and forgotten (logout, heartbeats, stop notices) end here.
    if (TakeInFlight(message, &sent) != kMatched || !sent.hasRequester) {
        return;
    }
    const LOGIC_MESSAGE& requester = sent.requester;
    const int32_t status = static_cast<RUDMessageResponse*>(message)->statusCode;
    if (!IsSuccessStatus(status)) {
        LOGIC_MESSAGE answer = BuildResponse(requester, LR_HTTP_STATUS);
        records::AnswerStatus{.status = status}.Write(answer);
        if (op == RUDOP_cuSaveVideoTag) {
            // A tag save's answer keeps its key where a status goes and names the status beside it.
            records::CmsSaveTagAnswer{.status = status}.Write(answer);
        }
        WipeSecrets(answer);
        AnswerMsg(answer);
        // A refused login ends the connection too, and with connected_ at 0 the next
        // CheckConnection() connects anew. The requester is a local copy in sent, so dropping the
        // state does not touch it.
        if (op == RUDOP_cuLogin && tcp_ != nullptr) {
            DropConnectionState();
            connected_ = 0;
        }
        return;
    }
    if (op == RUDOP_cuLogin) {
        OnLoginResponse(message, requester);
        return;
    }
    // Any other operation the table does not list (the function message among them) answers
    // nothing on success.
    answers_.OnAnswer(message, status, requester, body, length);
}

void CCMSCommMdl::OnLoginResponse(RUDMessage* message, const LOGIC_MESSAGE& requester)
{
    // Yields null when the message is not a login answer object, despite its operation number; the
    // requester then gets LR_BAD_ANSWER.
    auto* login = dynamic_cast<CFLCULoginResponse*>(message);
    if (login == nullptr) {
        LOGIC_MESSAGE answer = BuildResponse(requester, LR_BAD_ANSWER);
        WipeSecrets(answer);
        AnswerMsg(answer);
        return;
    }
    // Set before the heartbeat timer starts, because SendHeartbeat() reads both the id and the
    // login time.
    loginId_ = login->id;
    loginSession_ = message->header.session;
    loginTime_ = NowSeconds();
    if (tcp_ != nullptr) {
        // A second login on the same connection would otherwise leave two heartbeat timers
        // running, with the id of only one known.
        if (heartbeatTimer_ != -1) {
            tcp_->killTimer(heartbeatTimer_);
        }
        const uint32_t period = CFLCULoginResponse::HeartbeatPeriodMs(login->expires);
        heartbeatPeriodMs_.store(static_cast<int32_t>(period));
        heartbeatTimer_ = tcp_->setTimer(period, period, CMS_TIMER_HEARTBEAT);
    }
    LOGIC_MESSAGE answer = BuildResponse(requester, LR_OK);
    records::CmsLoginAnswer{.loginId = static_cast<int32_t>(loginId_)}.Write(answer);
    WipeSecrets(answer);
    AnswerMsg(answer);
}
