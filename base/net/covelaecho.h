// The echo keep-alive probe: a client sends a 32-byte probe with a sequence number at a fixed
// interval and reports each round trip (or the interval for a missing reply); a server sends
// every probe back unchanged. Over UDP or TCP.
//
// Threads: the probe owns its socket object and is polled by its owner like one; every callback,
// its own and its listener's, runs on the owner's thread inside poll(). The socket object has a
// CThreadMutex, so other threads may use it safely.
//
// Probe packet: "OvelaEcho" (9 bytes, no terminator), the sequence number (32-bit little-endian)
// at offset 9, zero bytes to offset 32.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "base/net/itpobject.h"

class IOvelaEchoListener {
public:
    virtual ~IOvelaEchoListener() {}
    // Round trip in milliseconds, or the interval for a probe that got no reply in time.
    virtual int32_t onEchoResult(int32_t echoId, int64_t milliseconds) = 0;
    // The TCP connection was closed.
    virtual int32_t onEchoClose(int32_t echoId)
    {
        (void)echoId;
        return 0;
    }
};

class COvelaEcho : public ITPListener {
public:
    static constexpr int32_t kPacketSize = 32;
    static constexpr int32_t kReassemblySize = 1600;
    enum Role { kServer = 0, kClient = 1 };
    enum Transport { kUDP = 1, kTCP = 2 };

    // role 1 client, anything else server; transport 2 TCP, anything else UDP.
    COvelaEcho(int32_t echoId, int32_t role, int32_t transport);
    ~COvelaEcho() override;
    COvelaEcho(const COvelaEcho&) = delete;
    COvelaEcho& operator=(const COvelaEcho&) = delete;

    int32_t onData(int32_t id, int32_t connection, const char* data, int32_t length) override;
    int32_t onClose(int32_t id, int32_t connection) override;
    int32_t onConnect(int32_t id, int32_t connection, const char* address, int32_t port) override;
    int32_t onSendDataAck(int32_t id, int32_t connectionId, int32_t sendId, int32_t bytesSent) override;
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t, int32_t) override { return 0; }

    // The listener is not owned. Returns 0.
    virtual int32_t setListener(IOvelaEchoListener* listener);
    // 0; -1 below 1000 ms (the interval is then unchanged).
    virtual int32_t setInterval(int64_t milliseconds);
    // Server: the socket object's listen result; client: 0, nothing done.
    virtual int32_t listen(const char* address, int32_t port);
    // Client: the socket object's connect result; server: 0, nothing done.
    virtual int32_t connect(const char* address, int32_t port);
    // Sends a probe when the interval has passed (client), then polls the socket object:
    // 1 time-out, 0 work, -1 no socket.
    virtual int32_t poll();
    virtual int32_t setSelectTimeout(int32_t seconds, int32_t microseconds);

    // The socket object (owned by the probe), for an owner that needs its bound port.
    ITPObject* getTPObject() { return _tpObject.get(); }

private:
    struct Reassembly {
        char buffer[kReassemblySize];
        int32_t writePos = 0;
        int32_t readPos = 0;
    };

    // A packet of 32 bytes that starts with the name; prints why when it is not.
    void handlePacket(int32_t connection, const char* packet);
    char* takeBuffer();
    void giveBack(char* buffer);
    // Queues a packet buffer on the socket object; on failure the buffer is recycled.
    void sendBuffer(int32_t connection, char* buffer);

    std::unique_ptr<ITPObject> _tpObject;
    IOvelaEchoListener* listener_ = nullptr;
    int32_t echoId_;
    int64_t interval_ = 8000;
    int32_t role_;
    int32_t transport_;
    int64_t lastSendTime_ = 0;
    int32_t sentSequence_ = 0;
    int32_t answeredSequence_ = 0;
    bool sendFailing_ = false;          // the last send failed
    std::map<int32_t, char*> pending_;  // send id -> packet queued on the socket object
    std::list<char*> free_;
    std::map<int32_t, std::unique_ptr<Reassembly>> reassembly_;  // TCP: per connection
};
