// One HTTP GET of a file over a TCP connection of its own: parses the URL, connects, sends the
// request and reports the body and the end of the answer to its file listener. After the first
// connection a worker thread polls the socket; every listener call runs on that thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "base/net/itpobject.h"
#include "base/ov_api/ov_mutex.h"
#include "base/ov_api/ov_refcount.h"
#include "base/utils/threadbase.h"
#include "mapctrl/httpstreamparser.h"

class HTTPRequest;
class TPTCPClient;

class IHTTPFileListener {
public:
    virtual ~IHTTPFileListener() = default;
    // A piece of the body; contentLength is the announced length of the whole body, -1 when the
    // answer announced none.
    virtual int onData(int listenerId, int sequence, const char* data, int length, int64_t contentLength) = 0;
    // The answer ended with a status from 200 to 299.
    virtual int onComplete(int listenerId, int sequence) = 0;
    // code 1: the answer ended with another status; code 2: the connection closed.
    virtual int onError(int listenerId, int sequence, int code) = 0;
};

class HTTPFileProcessor : public ThreadBase, public IHTTPStreamListener, public ITPListener {
public:
    // The longest URL sent: it travels whole as the request target, never cut.
    static constexpr int kMaxUrlLength = 255;
    static constexpr int kConnectTimeoutSeconds = 5;

    HTTPFileProcessor(IHTTPFileListener* listener, int listenerId);
    ~HTTPFileProcessor() override;

    // Sends a GET of the URL ("scheme://a.b.c.d:port/path"): its sequence number (1 to 65535), -1
    // bad URL, -2 no connection, -4 connected to another server.
    int Start(const char* url);

    int run() override;

    int onBody(int parserId, int sequence, const char* data, int length, int64_t contentLength) override;
    int onMessageEnd(int parserId, int sequence, int status) override;

    int32_t onData(int32_t id, int32_t connection, const char* data, int32_t length) override;
    int32_t onClose(int32_t id, int32_t connection) override;
    int32_t onConnect(int32_t, int32_t, const char*, int32_t) override { return 0; }
    int32_t onSendDataAck(int32_t id, int32_t connectionId, int32_t sendId, int32_t bytesSent) override;
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t, int32_t) override { return 0; }

    // Host (at most 16 characters, dotted IPv4) and port of a URL: 0, or -1 when it does not parse.
    static int ParseUrl(const char* url, char* host, size_t hostSize, int* port);

private:
    int NextSequence();
    void ReleasePending();

    HTTPStreamParser parser_;
    IHTTPFileListener* listener_;
    int listenerId_;
    // The client's lock, taken before the pending table's (the order of the worker's poll).
    OV_Ref<CNewMutex> clientLock_;
    std::unique_ptr<TPTCPClient> client_;
    char host_[17] = {};
    int port_ = 0;
    std::atomic<bool> connected_{false};
    std::mutex pendingLock_;
    std::map<int32_t, HTTPRequest*> pending_;  // one reference each, until sent
    std::mutex sequenceLock_;
    int sequence_ = 0;
    std::mutex connectLock_;
};
