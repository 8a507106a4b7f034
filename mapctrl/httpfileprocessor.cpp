/*
 * Downloads over one TCP connection with two sides at work. A caller's Start parses the URL, opens
 * the connection if there is none, sends a numbered GET and returns the number. The worker thread
 * polls the client through run; received bytes enter the parser through onData and come back as
 * onBody and onMessageEnd, which pass them to the file listener. The number travels as the
 * request's cseq and is read back from the answer's, so the listener can match the two.
 */
#include "mapctrl/httpfileprocessor.h"

#include <arpa/inet.h>

#include <cstring>

#include "base/net/httprequest.h"
#include "base/net/tptcpclient.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"

namespace {

constexpr int kIdleSleepMs = 5;
constexpr size_t kMaxHostLength = 16;
constexpr size_t kMaxPortLength = 10;

}  // namespace

// Members initialize in the order of their declaration, so clientLock_ exists before client_ takes
// its raw pointer, and it outlives the client.
HTTPFileProcessor::HTTPFileProcessor(IHTTPFileListener* listener, int listenerId)
    : ThreadBase(0, "picture-fetch"),
      parser_(1, this),
      listener_(listener),
      listenerId_(listenerId),
      clientLock_(new CThreadMutex),
      client_(std::make_unique<TPTCPClient>(1, this, clientLock_.get()))
{
}

HTTPFileProcessor::~HTTPFileProcessor()
{
    // The worker goes first because run uses client_; the client goes before the pending requests
    // because it was handed pointers to their text.
    stop();
    client_.reset();
    ReleasePending();
}

void HTTPFileProcessor::ReleasePending()
{
    std::lock_guard<std::mutex> guard(pendingLock_);
    for (auto& entry : pending_)
        entry.second->release();
    pending_.clear();
}

int HTTPFileProcessor::ParseUrl(const char* url, char* host, size_t hostSize, int* port)
{
    if (url == nullptr)
        return -1;
    const char* slashes = std::strstr(url, "//");
    if (slashes == nullptr)
        return -1;
    const char* hostBegin = slashes + 2;
    const char* colon = std::strchr(hostBegin, ':');
    if (colon == nullptr || static_cast<size_t>(colon - hostBegin) > kMaxHostLength)
        return -1;
    const char* slash = std::strchr(colon + 1, '/');
    if (slash == nullptr || static_cast<size_t>(slash - colon - 1) > kMaxPortLength)
        return -1;
    OV_CopyStringN(host, hostSize, hostBegin, static_cast<size_t>(colon - hostBegin));
    char portText[kMaxPortLength + 1] = {};
    OV_CopyStringN(portText, sizeof(portText), colon + 1, static_cast<size_t>(slash - colon - 1));
    *port = OV_Atoi(portText);
    return 0;
}

int HTTPFileProcessor::NextSequence()
{
    std::lock_guard<std::mutex> guard(sequenceLock_);
    // After 65535 comes 1: 0 is never handed out, as onClose uses it for the connection as a
    // whole.
    if (sequence_ == 65535)
        sequence_ = 0;
    return ++sequence_;
}

int HTTPFileProcessor::Start(const char* url)
{
    char host[kMaxHostLength + 1] = {};
    int port = 0;
    // ParseUrl refuses a null URL, so it has to run before strlen.
    if (ParseUrl(url, host, sizeof(host), &port) != 0 || std::strlen(url) > kMaxUrlLength)
        return -1;
    {
        // Held over both the check and the connect, so two concurrent first calls cannot each open
        // a connection.
        std::lock_guard<std::mutex> guard(connectLock_);
        if (connected_) {
            if (std::strcmp(host, host_) != 0 || port != port_)
                return -4;
        } else {
            // Addresses only: a name is never resolved.
            in_addr address{};
            if (inet_pton(AF_INET, host, &address) != 1 || port <= 0 || port > 65535)
                return -2;
            client_->setSelectTimeout(kConnectTimeoutSeconds, 0);
            const int32_t socket = client_->connect(host, port);
            client_->setSelectTimeout(0, 0);
            if (socket < 0)
                return -2;
            OV_CopyString(host_, host);
            port_ = port;
            connected_ = true;
            start();
        }
    }
    const int sequence = NextSequence();
    HTTPRequest* request = new HTTPRequest();
    request->addRef();
    request->method = kMethodGet;
    request->setProtocol(kProtocolHttp);
    OV_CopyString(request->uri, url);
    OV_FormatString(request->cseq, sizeof(request->cseq), "%d", sequence);
    OV_FormatString(request->host, sizeof(request->host), "%s:%d", host, port);
    request->encode();
    // The lock stays held from Send until the request is in the table; otherwise the worker could
    // report the send as finished first, find no entry and leave the request unreleased.
    clientLock_->lock();
    const int32_t sendId = client_->Send(0, request->getText(), request->getTextLength());
    if (sendId >= 0) {
        std::lock_guard<std::mutex> guard(pendingLock_);
        pending_[sendId] = request;
    }
    clientLock_->unlock();
    if (sendId < 0) {
        request->release();
        return -2;
    }
    return sequence;
}

int HTTPFileProcessor::run()
{
    if (!connected_ || client_->poll() != 0)
        OV_Sleep(kIdleSleepMs);
    return 0;
}

int HTTPFileProcessor::onBody(int, int sequence, const char* data, int length, int64_t contentLength)
{
    return listener_->onData(listenerId_, sequence, data, length, contentLength);
}

int HTTPFileProcessor::onMessageEnd(int, int sequence, int status)
{
    // Any status outside 200 to 299 becomes code 1, including the 400 the parser reports for
    // framing it could not read.
    if (IsHttpSuccess(status))
        return listener_->onComplete(listenerId_, sequence);
    return listener_->onError(listenerId_, sequence, 1);
}

int32_t HTTPFileProcessor::onData(int32_t, int32_t, const char* data, int32_t length)
{
    return parser_.Feed(data, length);
}

int32_t HTTPFileProcessor::onClose(int32_t, int32_t)
{
    // A body that runs to the close ends here, before the close itself is reported.
    parser_.Close();
    // After a body that ran to the close, the listener gets onComplete first and then this call.
    listener_->onError(listenerId_, 0, 2);
    connected_ = false;
    return 0;
}

int32_t HTTPFileProcessor::onSendDataAck(int32_t, int32_t, int32_t sendId, int32_t bytesSent)
{
    if (bytesSent != 0)
        return 0;
    std::lock_guard<std::mutex> guard(pendingLock_);
    // One report settles every request up to sendId: with 4, 5 and 7 pending, 5 releases 4 and 5
    // and keeps 7. The map is sorted, so the loop can stop at the first larger key.
    for (auto it = pending_.begin(); it != pending_.end() && it->first <= sendId;) {
        it->second->release();
        it = pending_.erase(it);
    }
    return 0;
}
