#include "base/rtsp/rtspclient.h"

#include <cstring>
#include <vector>

#include "base/log/ov_dailylogger.h"

namespace {

// Position of the first empty line within the bytes (NULs included), or -1.
int32_t findHeaderEnd(const char* data, int32_t length)
{
    const void* p = memmem(data, static_cast<size_t>(length), "\r\n\r\n", 4);
    return p == nullptr ? -1 : static_cast<int32_t>(static_cast<const char*>(p) - data);
}

}  // namespace

CRTSPClient::CRTSPClient(IRTSPListener* listener, int32_t id)
    : transport_(new TPTCPClient(id, this, new CThreadMutex())),
      listener_(listener),
      buffer_(new CRTSPBuffer()),
      pendingLock_(OV_MakeRef<CThreadMutex>())
{
}

CRTSPClient::~CRTSPClient()
{
    transport_.reset();
    {
        CNewMutexGuard guard(*pendingLock_);
        pending_.clear();
    }
}

int32_t CRTSPClient::send(int32_t connectionId, CRTSPPdu* pdu)
{
    if (pdu == nullptr)
        return -1;
    HTTPCommon* message = pdu->getMessage();
    if (message == nullptr)
        return -2;
    message->encode();
    // A Content-Length set by hand beyond the body counts bytes the text does not hold.
    if (message->getTextLength() > HTTPCommon::kTextSize)
        return -1;
    const int32_t sendId = transport_->Send(connectionId, message->getText(), message->getTextLength());
    if (sendId < 0)
        return sendId;
    OV_Ref<CRTSPPdu> held(pdu);
    CNewMutexGuard guard(*pendingLock_);
    pending_[sendId] = std::move(held);
    return sendId;
}

int32_t CRTSPClient::connect(const char* address, int32_t port)
{
    return transport_->connect(address, port);
}

int32_t CRTSPClient::close()
{
    return transport_->close();
}

int32_t CRTSPClient::close(int32_t)
{
    return transport_->close();
}

int32_t CRTSPClient::poll()
{
    return transport_->poll();
}

int32_t CRTSPClient::setSelectTimeout(int32_t seconds, int32_t microseconds)
{
    return transport_->setSelectTimeout(seconds, microseconds);
}

int32_t CRTSPClient::getPendingCount()
{
    CNewMutexGuard guard(*pendingLock_);
    return static_cast<int32_t>(pending_.size());
}

int32_t CRTSPClient::onSendDataAck(int32_t, int32_t, int32_t sendId, int32_t bytes)
{
    // A partial send releases nothing: the transport still sends from the message's text.
    if (bytes != 0)
        return 0;
    std::vector<OV_Ref<CRTSPPdu>> done;  // released outside the lock
    {
        CNewMutexGuard guard(*pendingLock_);
        auto it = pending_.find(sendId);
        if (it == pending_.end())
            return 0;
        // Send ids wrap from 2147418111 to 1: only ids at most 1000 below are older sends.
        for (auto e = pending_.lower_bound(sendId - 1000); e != it;) {
            done.push_back(std::move(e->second));
            e = pending_.erase(e);
        }
        done.push_back(std::move(it->second));
        pending_.erase(it);
    }
    return 0;
}

int32_t CRTSPClient::onConnect(int32_t id, int32_t connection, const char* address, int32_t port)
{
    return listener_ != nullptr ? listener_->onConnect(id, connection, address, port) : 0;
}

int32_t CRTSPClient::onClose(int32_t id, int32_t connection)
{
    return listener_ != nullptr ? listener_->onClose(id, connection) : 0;
}

int32_t CRTSPClient::onData(int32_t id, int32_t connection, const char* data, int32_t length)
{
    if (data == nullptr || length <= 0)
        return 0;
    // The rest of an over-long body is skipped as it arrives.
    if (bodyToSkip_ > 0) {
        const int32_t skip = bodyToSkip_ < length ? static_cast<int32_t>(bodyToSkip_) : length;
        bodyToSkip_ -= skip;
        data += skip;
        length -= skip;
        if (length == 0)
            return 0;
    }
    if (buffer_->append(data, length) != 0) {
        OV_GetLogger()->log(__FILE__, __LINE__, 1, "rtsp pdu len too large, drop!");
        return 0;
    }
    parseBuffered(id, connection);
    return 0;
}

void CRTSPClient::parseBuffered(int32_t id, int32_t socket)
{
    while (buffer_->getDataLength() > 0) {
        const char* text = buffer_->getReadPointer();
        const int32_t length = buffer_->getDataLength();
        int consumed = 0;
        HTTPCommon* message = HTTPCommon::createFromText(text, length, &consumed, 0);
        if (message == nullptr) {
            // A complete header block that does not parse would stop every message behind it:
            // drop it. An incomplete one waits for more bytes.
            const int32_t end = findHeaderEnd(text, length);
            if (end < 0)
                return;
            buffer_->consume(end + 4);
            continue;
        }
        if (message->bodyLength < message->contentLength) {
            if (message->bodyLength < HTTPCommon::kBodySize) {
                delete message;  // the body is still arriving
                return;
            }
            // A declared body beyond 8192 bytes: deliver the message with its first 8192 and skip
            // the rest of the body, here and as it arrives.
            const int32_t rest = message->contentLength - message->bodyLength;
            const int32_t here = length - consumed < rest ? length - consumed : rest;
            consumed += here;
            bodyToSkip_ = rest - here;
        }
        buffer_->consume(consumed);
        OV_Ref<CRTSPPdu> pdu;
        if (message->getMessageType() == 1)
            pdu = OV_MakeRef<CRTSPRequestPdu>(static_cast<HTTPRequest*>(message));
        else
            pdu = OV_MakeRef<CRTSPResponsePdu>(static_cast<HTTPResponse*>(message));
        dispatch(id, socket, pdu.get());
    }
}

void CRTSPClient::dispatch(int32_t id, int32_t socket, CRTSPPdu* pdu)
{
    if (listener_ == nullptr)
        return;
    switch (pdu->getMessage()->method) {
        case kMethodOptions:
            listener_->onOptions(id, socket, pdu);
            break;
        case kMethodDescribe:
            listener_->onDescribe(id, socket, pdu);
            break;
        case kMethodAnnounce:
            listener_->onAnnounce(id, socket, pdu);
            break;
        case kMethodSetup:
            listener_->onSetup(id, socket, pdu);
            break;
        case kMethodPlay:
            listener_->onPlay(id, socket, pdu);
            break;
        case kMethodPause:
            listener_->onPause(id, socket, pdu);
            break;
        case kMethodTeardown:
            listener_->onTeardown(id, socket, pdu);
            break;
        case kMethodGetParameter:
            listener_->onGetParameter(id, socket, pdu);
            break;
        case kMethodSetParameter:
            listener_->onSetParameter(id, socket, pdu);
            break;
        case kMethodRecord:
            listener_->onRecord(id, socket, pdu);
            break;
        default:
            listener_->onResponse(id, socket, pdu);
            break;
    }
}
