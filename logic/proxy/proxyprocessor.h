// The stream proxy client (module 9): one TCP connection per stream proxy (the device's address
// at the device's port + 1) speaking a 32-byte binary head followed by text lines. Live view asks
// it to take a camera's stream (the proxy answers with the channel it publishes it on) and to
// release it; PTZ passes operations through it. Replies are matched by their Sequence line.
//
// Threads: requests, replies, timers and socket callbacks all run on the processor's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/net/tptcpclient.h"
#include "logic/core/processorbase.h"

// Message types of the proxy protocol.
enum ProxyMessageType : int32_t {
    PROXY_TAKE_STREAM = 1,
    PROXY_RELEASE_STREAM = 2,
    PROXY_CHANNEL_REMOVED = 3,
    PROXY_HEARTBEAT = 4,
    PROXY_OPERATE = 6,
    PROXY_REPLY = 16,
};

constexpr int32_t kProxyHeadSize = 32;
constexpr int32_t kProxyBufferSize = 65536;
constexpr int32_t kProxyMaxHandledBody = 256;

// The receive side of one connection: whole messages are cut out of the bytes as they arrive.
class CProxyReceiveBuffer {
public:
    // (first byte of the type, body, body length): a message whose body is below 256 bytes.
    using Handler = std::function<void(int32_t type, const char* body, int32_t length)>;
    // Appends and hands on every whole message: 0; -1 when the bytes did not fit (the buffer is
    // then emptied) or a head carried a body length that can never fit (negative or beyond the
    // buffer): such a stream is corrupt and everything buffered is dropped.
    int32_t Append(const char* data, int32_t length, const Handler& handler);
    int32_t Fill() const { return fill_; }

private:
    char buffer_[kProxyBufferSize];
    int32_t fill_ = 0;
};

// The value of "Name:value\r\n" in a body as an unsigned decimal number; false when the name, its
// colon or the line end is missing.
bool ProxyField(const char* body, const char* name, uint32_t* value);

// Builds a message: the 32-byte head (type, body length, zeros) and the body.
std::vector<char> BuildProxyMessage(int32_t type, const char* body, int32_t length);

class CProxyProcessor;

class CProxyDevice : public ITPListener {
public:
    static constexpr int64_t kHeartbeatMs = 40000;
    static constexpr int32_t kSocketReceiveBuffer = 49152;

    CProxyDevice(CProxyProcessor* processor, const char* address, int32_t port);
    ~CProxyDevice() override;

    int32_t Connect();
    int32_t TakeStream(int32_t channel, int32_t rightLevel, int32_t sequence);
    int32_t ReleaseStream(int32_t channel, int32_t sequence);
    int32_t Operate(int32_t channel, int32_t direction, int32_t value, int32_t sequence);
    int32_t OperateLens(int32_t channel, int32_t code, int32_t sequence);
    // One poll when connected: 0 when something was done, else nonzero.
    int32_t Poll();
    bool connected() const { return connected_ != 0; }
    // Messages handed to the connection and not yet written whole.
    size_t UnwrittenCount() const { return sent_.size(); }

    int32_t onData(int32_t id, int32_t connection, const char* data, int32_t length) override;
    int32_t onClose(int32_t id, int32_t connection) override;
    int32_t onConnect(int32_t, int32_t, const char*, int32_t) override { return 0; }
    int32_t onSendDataAck(int32_t id, int32_t connectionId, int32_t sendId, int32_t bytes) override;
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t timerId, int32_t userValue) override;

private:
    int32_t Send(int32_t type, const char* body, int32_t length);
    void Handle(int32_t type, const char* body, int32_t length);

    CProxyProcessor* processor_;
    char address_[16] = {};
    int32_t port_;
    int32_t connected_ = 0;
    int32_t heartbeatTimer_ = -1;
    std::unique_ptr<TPTCPClient> client_;
    std::map<int32_t, std::vector<char>> sent_;  // by send id, until the bytes are out
    CProxyReceiveBuffer receive_;
};

class CProxyProcessor : public CProcessorBase {
public:
    explicit CProxyProcessor(CProcessorBase* parent);
    ~CProxyProcessor() override;
    int run() override;

    // A reply of a proxy: answers the kept request of that sequence.
    void Reply(uint32_t sequence, int32_t result, int32_t channel);
    // A channel removed by the proxy at (address, proxy port).
    void ChannelRemoved(const char* address, int32_t proxyPort, uint32_t channel);

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;
    // A proxy that never replied: the kept request is answered LR_TIMED_OUT.
    void OnPendingTimeout(const LOGIC_MESSAGE& pending) override;

private:
    // Answers the kept request of a pending entry with result and channel.
    void Answer(const LOGIC_MESSAGE& pending, int32_t result, int32_t channel);
    static int64_t KeyOf(const char* address, int32_t proxyPort);
    CProxyDevice* DeviceOf(const std::string& address, int32_t port, bool create);
    int32_t Keep(const LOGIC_MESSAGE& msg, int32_t sequence);

    std::map<int64_t, std::unique_ptr<CProxyDevice>> devices_;
    std::atomic<int32_t> sequence_{0};
};
