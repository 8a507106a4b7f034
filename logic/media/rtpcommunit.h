// RTP receive units: one unit wraps one RTP session of a stream coming from a media server and
// hands every payload to its listener. A CRTPThread drives one CRTPServerBase that polls many
// units' sessions. The process-wide RTP port allocator and player slot table of live view live
// here too.
//
// Threads: a unit is set up (transport, listen, connect) on its owner's thread; once registered
// with a server, its listener is called on that server's CRTPThread. The allocators may be called
// from any thread (each has its own lock).
#pragma once

#include <cstdint>

#include "base/rtp/crtpserverbase.h"
#include "base/rtp/crtpsession.h"
#include "base/utils/threadbase.h"

// Receives what a unit gets. OnData runs on the receiving thread.
class IRTPCommListener {
public:
    virtual int32_t OnData(int32_t unitId, const uint8_t* data, int32_t length, CRTPPacket* packet) = 0;
    virtual int32_t OnClosed(int32_t unitId) = 0;

protected:
    ~IRTPCommListener() = default;
};

enum RtpTransport : int32_t {
    RTP_OVER_UDP = 0,
    RTP_OVER_TCP = 1,
};

class CRTPCommUnit : public IRTPListener, public IRTCPListener, public ThreadBase {
public:
    static constexpr int32_t kSocketBufferSize = 204800;

    CRTPCommUnit(int32_t unitId, IRTPCommListener* listener);
    ~CRTPCommUnit() override;

    // Replaces the RTP session with a new one for the transport; 0.
    int32_t SetTransport(int32_t transport);
    // The session (none before SetTransport); the owner listens and sets the local address on it.
    CRTPSession* Session() const { return session_; }
    // UDP: opens the local RTP (port) and RTCP (port + 1) sockets on every address; negative when
    // the port could not be had.
    int32_t Listen(int32_t port);
    // UDP: Listen on the allocator's next ports until a pair is free (another program, a second
    // client among them, may hold some), at most `tries` of them; the local address is set to the
    // port found. Returns the port, or -1 when none of the pairs tried was free.
    static constexpr int32_t kPortTries = 128;
    int32_t ListenOnFreePort(int32_t tries = kPortTries);
    // Connects to the server's ports (the two numbers of "server_port"): TCP to the first port,
    // UDP to both, with one "tunnel" packet from the local RTP port so that the server learns
    // where to send. 0 or more on success.
    int32_t Connect(const char* address, int32_t secondPort, int32_t firstPort);

    int32_t transport() const { return transport_; }
    int32_t connected() const { return connected_; }
    int32_t serverSlot() const { return serverSlot_; }
    void setServerSlot(int32_t slot) { serverSlot_ = slot; }

    // IRTPListener
    int32_t onRTPPacket(int32_t sessionId, int32_t transportId, CRTPPacket* packet) override;
    int32_t onConnect(int32_t sessionId, int32_t transportId, const char* address, int32_t port) override;
    int32_t onClose(int32_t sessionId, int32_t transportId) override;
    // IRTCPListener (RTCP is ignored)
    int32_t onRTCPPacket(int32_t, int32_t, CRTCPPacket*) override { return 0; }

    // One poll of the session when the owner runs the unit's own thread.
    int run() override;

private:
    CRTPSession* session_ = nullptr;  // owned
    int32_t serverSlot_ = -1;
    int32_t transport_ = RTP_OVER_UDP;
    const int32_t unitId_;
    IRTPCommListener* listener_;  // not owned
    int32_t connected_ = 0;
};

// Drives one receive server: one poll per pass, a 5 ms rest when the poll did nothing; a server
// without sockets idles until it has some (at most CProcessorBase::kQuietMs).
class CRTPThread : public ThreadBase {
public:
    static constexpr uint32_t kIdleMs = 5;
    explicit CRTPThread(CRTPServerBase* server, const char* name = "rtp-receive");
    ~CRTPThread() override;
    int run() override;

protected:
    void wakeForStop() override;

private:
    CRTPServerBase* server_;  // not owned
};

// The next local RTP port: 4588, 4590, ..., 65532, then 4588 again (RTCP on port + 1).
int32_t AllocRtpPort();
// For tests: the port AllocRtpPort hands out next.
void SetNextRtpPort(int32_t port);

// Player slots 36..98: the first free one is taken and returned, -1 when all 63 are taken.
constexpr int32_t kFirstPlayerSlot = 36;
constexpr int32_t kPlayerSlotCount = 63;
int32_t AllocPlayerSlot();
// Frees a slot taken by AllocPlayerSlot; other values are ignored.
void FreePlayerSlot(int32_t slot);
