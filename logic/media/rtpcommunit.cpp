/*
 * Receives RTP streams and passes their payloads to a listener. A unit needs SetTransport first,
 * since that creates the session Listen and Connect work on; packets then come back through
 * onRTPPacket. The session is driven either by the unit's own thread or by a CRTPThread polling a
 * server it was added to. Port and slot numbers come from process-wide tables, each behind its own
 * lock.
 */
#include "logic/media/rtpcommunit.h"

#include <cstring>

#include "base/log/clogger.h"
#include "base/ov_api/ov_mutex.h"
#include "base/ov_api/ov_os.h"
#include "logic/core/processorbase.h"

namespace {

constexpr int32_t kFirstRtpPort = 4588;
// Exclusive: the counter wraps on reaching it, so 65532 is the last port handed out before 4588
// comes round again.
constexpr int32_t kLastRtpPortLimit = 65534;
constexpr uint32_t kUnitIdleMs = 10;
constexpr int32_t kTcpConnectSeconds = 5;
constexpr uint8_t kTunnelPayload[] = {'t', 'u', 'n', 'n', 'e', 'l'};
// Comes out as 0x80 in the second header byte, which in RTP is the marker bit with payload type 0.
constexpr int32_t kTunnelPayloadType = 128;

OV_Mutex& PortLock()
{
    static OV_Mutex lock;
    return lock;
}
int32_t g_nextRtpPort = kFirstRtpPort;  // guarded by PortLock()

OV_Mutex& SlotLock()
{
    static OV_Mutex lock;
    return lock;
}
int32_t g_playerSlots[kPlayerSlotCount] = {};  // 1 taken; guarded by SlotLock()

}  // namespace

CRTPCommUnit::CRTPCommUnit(int32_t unitId, IRTPCommListener* listener)
    : ThreadBase(0, "rtp-unit"), unitId_(unitId), listener_(listener)
{
}

CRTPCommUnit::~CRTPCommUnit()
{
    // The thread must end before the session goes, as run() uses it, and while this class's run()
    // is still in place.
    stop();
    delete session_;
}

int32_t CRTPCommUnit::SetTransport(int32_t transport)
{
    // Pointers obtained earlier from Session() dangle after this.
    delete session_;
    session_ = new CRTPSession(unitId_, CRTPSession::kRoleReceiver, nullptr, transport);
    session_->setRTPListener(this);
    session_->setRTCPListener(this);
    session_->setSelectTimeout(0, 0);
    session_->setSocketBufferSize(1, kSocketBufferSize);
    session_->setSocketBufferSize(2, kSocketBufferSize);
    transport_ = transport;
    return 0;
}

int32_t CRTPCommUnit::Listen(int32_t port)
{
    if (session_ == nullptr) {
        return -1;
    }
    return session_->listen("0.0.0.0", port);
}

// Each failed try uses up a pair of the shared allocator. With the first five pairs held
// elsewhere, the sixth try returns the starting port + 10.
int32_t CRTPCommUnit::ListenOnFreePort(int32_t tries)
{
    int32_t result = -1;
    int32_t port = 0;
    for (int32_t attempt = 0; attempt < tries; ++attempt) {
        port = AllocRtpPort();
        result = Listen(port);
        if (result >= 0) {
            session_->setLocalAddress("0.0.0.0", port);
            return port;
        }
        QEL_LOG(LOG_FINE, "RTP listen failed at: %d, ret=%d", port, result);
    }
    QEL_LOG(LOG_WARNING, "RTP listen failed: no free port among %d tried, the last %d (ret=%d)", tries, port, result);
    return -1;
}

// Note the order: the second port comes before the first. TCP ignores secondPort; UDP requires it,
// and with firstPort below 1 connects RTCP only, sends no tunnel packet and still succeeds.
int32_t CRTPCommUnit::Connect(const char* address, int32_t secondPort, int32_t firstPort)
{
    if (session_ == nullptr) {
        return -1;
    }
    int32_t result = 0;
    if (transport_ == RTP_OVER_TCP) {
        if (firstPort < 1) {
            return -1;
        }
        // The longer timeout covers the connect alone and is put back before the result is judged,
        // so a failure does not leave it set.
        session_->setSelectTimeout(kTcpConnectSeconds, 0);
        result = session_->connect(address, firstPort);
        session_->setSelectTimeout(0, 0);
    } else {
        if (secondPort < 1) {
            return -1;
        }
        result = session_->connectRTCP(address, secondPort);
        if (result < 0) {
            return result;
        }
        if (firstPort > 0) {
            result = session_->connectRTP(address, firstPort);
            if (result < 0) {
                return result;
            }
            CRTPPacket* packet = getRTPPacketPool()->get();
            // This reference covers filling and queueing the packet; after release() it must not
            // be touched here.
            packet->addRef();
            packet->setPayloadType(kTunnelPayloadType);
            packet->setPayload(kTunnelPayload, static_cast<int32_t>(sizeof(kTunnelPayload)));
            session_->sendPacket(packet);
            packet->release();
            // Sends the queued packet at once: the server starts only after it.
            session_->process();
        }
    }
    if (result >= 0) {
        connected_ = 1;
    }
    return result;
}

int32_t CRTPCommUnit::onRTPPacket(int32_t, int32_t, CRTPPacket* packet)
{
    if (packet == nullptr) {
        return -1;
    }
    int32_t length = 0;
    const uint8_t* payload = packet->getPayload(&length);
    return listener_->OnData(unitId_, payload, length, packet);
}

int32_t CRTPCommUnit::onConnect(int32_t, int32_t, const char*, int32_t)
{
    return 0;
}

int32_t CRTPCommUnit::onClose(int32_t, int32_t)
{
    // Cleared before the call, so a listener that asks connected() already sees 0.
    connected_ = 0;
    return listener_->OnClosed(unitId_);
}

int CRTPCommUnit::run()
{
    if (session_ == nullptr || connected_ == 0 || session_->process() != 0) {
        OV_Sleep(kUnitIdleMs);
    }
    return 0;
}

CRTPThread::CRTPThread(CRTPServerBase* server, const char* name) : ThreadBase(0, name), server_(server) {}

CRTPThread::~CRTPThread()
{
    stop();
}

int CRTPThread::run()
{
    if (server_ == nullptr) {
        return -1;
    }
    // A poll that returns 0 is followed by the next pass at once; when idleWithoutSockets()
    // returns true, the sleep is skipped.
    if (server_->poll() != 0 && !server_->idleWithoutSockets(CProcessorBase::kQuietMs)) {
        OV_Sleep(kIdleMs);
    }
    return 0;
}

void CRTPThread::wakeForStop()
{
    if (server_ != nullptr) {
        server_->wake();
    }
}

int32_t AllocRtpPort()
{
    OV_Guard<OV_Mutex> guard(PortLock());
    const int32_t port = g_nextRtpPort;
    g_nextRtpPort += 2;
    if (g_nextRtpPort >= kLastRtpPortLimit) {
        g_nextRtpPort = kFirstRtpPort;
    }
    return port;
}

void SetNextRtpPort(int32_t port)
{
    // Taken as it is, without a check for range or evenness.
    OV_Guard<OV_Mutex> guard(PortLock());
    g_nextRtpPort = port;
}

int32_t AllocPlayerSlot()
{
    OV_Guard<OV_Mutex> guard(SlotLock());
    for (int32_t i = 0; i < kPlayerSlotCount; ++i) {
        if (g_playerSlots[i] == 0) {
            g_playerSlots[i] = 1;
            return i + kFirstPlayerSlot;
        }
    }
    return -1;
}

void FreePlayerSlot(int32_t slot)
{
    OV_Guard<OV_Mutex> guard(SlotLock());
    // Slot 40 is index 4; 35 gives -1 and 99 gives 63, both outside the table.
    const int32_t index = slot - kFirstPlayerSlot;
    if (index >= 0 && index < kPlayerSlotCount) {
        g_playerSlots[index] = 0;
    }
}
