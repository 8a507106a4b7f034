#include "logic/session/servercommmdlbase.h"

#include <algorithm>
#include <cstring>

#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/deadlineclock.h"
#include "logic/core/logicmessage.h"
#include "protocol/rud/rudmessage.h"

CServerCommMdlBase::CServerCommMdlBase(int64_t sessionKey, CLogicMdlImp* logic) : sessionKey_(sessionKey), logic_(logic)
{
}

CServerCommMdlBase::~CServerCommMdlBase()
{
    parser_.reset();
    tcp_.reset();
    sentRequests_.clear();
    sentBuffers_.clear();
}

void CServerCommMdlBase::CreateConnection()
{
    tcp_ = std::make_unique<TPTCPClient>(0, this, nullptr);
    tcp_->setRecvBufferSize(kRecvBufferSize);
    parser_ = std::make_unique<CCmdStreamParser>(this, maxBodySize_);
}

void CServerCommMdlBase::SetMaxBodySize(int32_t bytes)
{
    maxBodySize_ = bytes;
    if (parser_ != nullptr)
        parser_->SetMaxBodySize(bytes);
}

void CServerCommMdlBase::AddressRequest(RUDMessageRequest* request, uint32_t sequence)
{
    OV_CopyString(request->serverAddress, serverAddress_);
    request->serverPort = serverPort_;
    request->header.sequence = sequence;
    char name[32];
    request->GetOperationName(name, sizeof(name));
    OV_FormatString(request->uri, sizeof(request->uri), "http://%s:%d/%s", serverAddress_, serverPort_, name);
}

void CServerCommMdlBase::ExpireInFlight(int64_t nowMs, int32_t timeoutMs)
{
    if (nowMs < nextExpiryCheckMs_) {
        return;
    }
    nextExpiryCheckMs_ = nowMs + kExpiryCheckMs;
    std::vector<RUD_IN_FLIGHT> expired;
    inFlight_.TakeExpired(nowMs, timeoutMs, &expired);
    for (const RUD_IN_FLIGHT& sent : expired) {
        QEL_LOG(LOG_WARNING, "no answer to operation %d with sequence %u in %d ms", sent.operation, sent.sequence,
                timeoutMs);
        GiveUp(sent, LR_TIMED_OUT);
    }
}

void CServerCommMdlBase::GiveUp(const RUD_IN_FLIGHT&, int32_t) {}

int32_t CServerCommMdlBase::PollConnection()
{
    return tcp_ != nullptr ? tcp_->poll() : -1;
}

int32_t CServerCommMdlBase::Connect(const char* address, int32_t port)
{
    if (tcp_ == nullptr) {
        return -1;
    }
    tcp_->setSelectTimeout(kConnectTimeoutSeconds, 0);
    int32_t r = tcp_->connect(address, port);
    tcp_->setSelectTimeout(0, 0);
    if (r >= 0) {
        connected_ = 1;
        OV_CopyString(serverAddress_, address);
        serverPort_ = port;
    }
    return r;
}

int32_t CServerCommMdlBase::SendRudRequest(RUDMessage* request, const LOGIC_MESSAGE* requester)
{
    QEL_ASSERT_THREAD(sessionThread_);
    OV_Ref<RUDMessage> held(request);
    request->header.id = loginId_;
    request->header.unit = kClientUnit;
    request->header.session = loginSession_;
    if (request->Encode() < 0) {
        return LR_ENCODE_FAILED;
    }
    // The TCP client would queue rows on a closed socket and drop them unsent at the next close;
    // a request that cannot go out now is refused instead.
    if (tcp_ == nullptr || tcp_->getSocket() == TP_INVALID_SOCKET) {
        return LR_QUEUE_FAILED;
    }
    // The TCP client queues a pointer to the bytes, not the bytes: it gets a copy of its own, which
    // another encoding of the request cannot change while it waits behind unwritten messages.
    const HTTPCommon& http = request->Http();
    const int32_t length = http.getTextLength();
    std::unique_ptr<char[]> text(new char[static_cast<size_t>(std::max(length, 1))]);
    std::memcpy(text.get(), http.getText(), static_cast<size_t>(std::max(length, 0)));
    const int32_t sendId = tcp_->Send(0, text.get(), length);
    if (sendId < 0) {
        return LR_QUEUE_FAILED;
    }
    sentRequests_[sendId] = SentRequest{std::move(held), std::move(text)};
    inFlight_.Add(request->header.sequence, request->header.operation, requester, DeadlineNowMs());
    return 0;
}

void CServerCommMdlBase::AddressRequest(RUDMessageRequest* request, uint32_t sequence) const
{
    OV_CopyString(request->serverAddress, serverAddress_);
    request->serverPort = serverPort_;
    request->header.sequence = sequence;
    char name[32];
    request->GetOperationName(name, sizeof(name));
    OV_FormatString(request->uri, sizeof(request->uri), "http://%s:%d/%s", serverAddress_, serverPort_, name);
}

int32_t CServerCommMdlBase::SendToServer(RUDMessageRequest* request, uint32_t sequence, const LOGIC_MESSAGE* requester)
{
    const OV_Ref<RUDMessageRequest> held(request);
    AddressRequest(request, sequence);
    return SendRudRequest(request, requester);
}

int32_t CServerCommMdlBase::SendPrebuilt(std::unique_ptr<char[]> buffer, int32_t length, uint32_t sequence,
                                         int32_t operation, const LOGIC_MESSAGE* requester)
{
    QEL_ASSERT_THREAD(sessionThread_);
    int32_t sendId = -1;
    if (tcp_ != nullptr && tcp_->getSocket() != TP_INVALID_SOCKET && buffer != nullptr && length > 0) {
        sendId = tcp_->Send(0, buffer.get(), length);
    }
    if (sendId < 0) {
        return LR_QUEUE_FAILED;
    }
    sentBuffers_[sendId] = std::move(buffer);
    if (operation != 0) {
        inFlight_.Add(sequence, operation, requester, DeadlineNowMs());
    }
    return 0;
}

int32_t CServerCommMdlBase::TakeInFlight(const RUDMessage* answer, RUD_IN_FLIGHT* entry)
{
    QEL_ASSERT_THREAD(sessionThread_);
    const int32_t r = inFlight_.Take(answer->header.sequence, answer->header.operation, entry);
    if (r == kStrayAnswer) {
        QEL_LOG(LOG_WARNING, "stray answer of operation %d with sequence %u dropped; another operation awaits it",
                answer->header.operation, answer->header.sequence);
    }
    return r;
}

void CServerCommMdlBase::DropConnectionState()
{
    if (tcp_ != nullptr) {
        tcp_->close();
    }
    // After the close: the connection no longer sends from these texts, and the rows it dropped
    // unwritten are never acknowledged.
    sentRequests_.clear();
    sentBuffers_.clear();
    std::vector<RUD_IN_FLIGHT> lost;
    inFlight_.TakeAll(&lost);
    for (const RUD_IN_FLIGHT& sent : lost) {
        QEL_LOG(LOG_WARNING, "no answer to operation %d with sequence %u: the connection is lost", sent.operation,
                sent.sequence);
        GiveUp(sent, LR_CONNECTION_LOST);
    }
}

int32_t CServerCommMdlBase::onData(int32_t, int32_t, const char* data, int32_t length)
{
    QEL_ASSERT_THREAD(sessionThread_);
    if (parser_ != nullptr) {
        parser_->Feed(data, length);
    }
    return 0;
}

int32_t CServerCommMdlBase::onClose(int32_t, int32_t)
{
    if (parser_ != nullptr) {
        parser_->Reset();
    }
    // The TCP client closes the connection after this call and drops what it had not written,
    // without a word for each: what those waited on is let go here, not kept for good.
    DropConnectionState();
    return 0;
}

int32_t CServerCommMdlBase::onConnect(int32_t, int32_t, const char*, int32_t)
{
    return 0;
}

int32_t CServerCommMdlBase::onSendDataAck(int32_t, int32_t, int32_t sendId, int32_t bytesSent)
{
    // A partly written message keeps its bytes (the rest goes later); they are given back only
    // once it is written whole.
    if (bytesSent != 0) {
        return 0;
    }
    auto request = sentRequests_.find(sendId);
    if (request != sentRequests_.end()) {
        sentRequests_.erase(request);
        return 0;
    }
    sentBuffers_.erase(sendId);
    return 0;
}

int32_t CServerCommMdlBase::onSendQueue(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

int32_t CServerCommMdlBase::onTimeout(int32_t, int32_t)
{
    return 0;
}
