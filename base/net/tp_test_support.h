// Test support for the socket objects: a listener that records every callback (with the depth of
// the object's lock at the time), a lock that counts its depth, and bounded poll loops.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/net/itpobject.h"
#include "base/ov_api/ov_os.h"

// A re-entrant lock that knows how deep its owner holds it.
class DepthMutex : public CNewMutex {
public:
    int32_t lock() override
    {
        cs_.lock();
        ++depth_;
        return 0;
    }
    int32_t unlock() override
    {
        --depth_;
        cs_.unlock();
        return 0;
    }
    int depth() const { return depth_; }

private:
    std::recursive_mutex cs_;
    int depth_ = 0;
};

struct TPEvent {
    std::string kind;  // "data", "close", "connect", "ack", "timeout"
    int32_t connection = 0;
    int32_t value = 0;   // bytes (data, ack), port (connect), user value (timeout)
    int32_t sendId = 0;  // ack
    std::string text;    // data bytes, peer address
    int lockDepth = -1;
};

class RecordingListener : public ITPListener {
public:
    int32_t onData(int32_t, int32_t connection, const char* data, int32_t length) override
    {
        events.push_back({"data", connection, length, 0, std::string(data, static_cast<size_t>(length)), depth()});
        received[connection].append(data, static_cast<size_t>(length));
        return dataHook ? dataHook(connection, data, length) : 0;
    }
    int32_t onClose(int32_t, int32_t connection) override
    {
        events.push_back({"close", connection, 0, 0, "", depth()});
        return closeHook ? closeHook(connection) : 0;
    }
    int32_t onConnect(int32_t, int32_t connection, const char* address, int32_t port) override
    {
        events.push_back({"connect", connection, port, 0, address, depth()});
        lastConnection = connection;
        return connectAnswer;
    }
    int32_t onSendDataAck(int32_t, int32_t connectionId, int32_t sendId, int32_t bytes) override
    {
        events.push_back({"ack", connectionId, bytes, sendId, "", depth()});
        return ackHook ? ackHook(connectionId, sendId, bytes) : 0;
    }
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t timerId, int32_t userValue) override
    {
        events.push_back({"timeout", timerId, userValue, 0, "", depth()});
        return timeoutAnswer;
    }

    int count(const std::string& kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
    int depth() const { return lock != nullptr ? lock->depth() : -1; }

    std::vector<TPEvent> events;
    std::map<int32_t, std::string> received;
    int32_t connectAnswer = 0;
    int32_t timeoutAnswer = 0;
    int32_t lastConnection = 0;
    DepthMutex* lock = nullptr;  // when set, callbacks record its depth
    std::function<int32_t(int32_t, const char*, int32_t)> dataHook;
    std::function<int32_t(int32_t)> closeHook;
    std::function<int32_t(int32_t, int32_t, int32_t)> ackHook;
};

// Polls the objects (and runs `step`) until `done` holds or the time is up; true when done.
inline bool PollUntil(std::initializer_list<ITPObject*> objects, const std::function<bool()>& done,
                      int timeoutMs = 30000, const std::function<void()>& step = nullptr)
{
    const int64_t until = OV_GetMilliseconds() + timeoutMs;
    while (OV_GetMilliseconds() < until) {
        for (ITPObject* o : objects)
            o->poll();
        if (step)
            step();
        if (done())
            return true;
        OV_Sleep(1);
    }
    return done();
}

// A port on 127.0.0.1 where nothing listens (bound and closed at once).
inline int32_t UnusedLoopbackPort(int type = SOCK_STREAM)
{
    const int s = ::socket(AF_INET, type, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    socklen_t len = sizeof(sa);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(s);
    return ntohs(sa.sin_port);
}
