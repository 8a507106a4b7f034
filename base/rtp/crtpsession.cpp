/*
 * Carries one RTP session over UDP, with RTCP beside it, or over a framed TCP stream. Outgoing
 * packets wait in sendQueue_ and leave at the pace of kPacingMs, driven by process() or by the
 * server's serve calls; over TCP they then stay in inFlight_ until onSendDataAck. Incoming
 * datagrams are read straight into pooled packets, whereas TCP bytes arrive through onData and are
 * cut into packets by drainStream. Listeners are called from within these paths, so they may
 * replace transports or close a stream while a loop is running.
 */
#include "base/rtp/crtpsession.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "base/log/ov_dailylogger.h"
#include "base/net/tptcpclient.h"
#include "base/net/tptcpserver.h"
#include "base/net/tpudpclient.h"
#include "base/net/tpudpserver.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"

namespace {

// The framing length goes low byte first, whatever the host's order, unlike the RTP header fields.
// 116 is written as 116, 0, 0, 0.
void writeLE32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Each byte is widened to 32 unsigned bits before the shift; as an int, a top byte of 128 or more
// would overflow.
uint32_t readLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool usableEndpoint(const char* address, int32_t port)
{
    return address != nullptr && address[0] != '\0' && port >= 1;
}

// Reads a datagram without blocking; the byte count, or -1.
int32_t receiveDatagram(TPSocket s, uint8_t* into, int32_t size, sockaddr_in* from)
{
    // In and out: recvfrom needs the size of the address buffer on entry.
    socklen_t len = sizeof(*from);
    // MSG_DONTWAIT is what ends a drain: with nothing queued the call fails at once, where a
    // blocking read would hold up all sessions of the pass. An empty datagram gives 0, not -1.
    const ssize_t n =
        ::recvfrom(s, into, static_cast<size_t>(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(from), &len);
    return n < 0 ? -1 : static_cast<int32_t>(n);
}

}  // namespace

// lastReport_ starts at the current time, so the first automatic report comes a full interval
// after construction.
CRTPSession::CRTPSession(int32_t sessionId, int32_t reportRole, CNewMutex* lock, int32_t mode)
    : sessionId_(sessionId),
      reportRole_(reportRole),
      mode_(mode),
      lock_(lock != nullptr ? lock : new CNullMutex()),
      lastReport_(OV_GetMilliseconds())
{
    lock_->addRef();
}

CRTPSession::~CRTPSession()
{
    lock_->lock();
    // The transports go first: they were given this session as their listener, so they must be
    // gone before the state that their callbacks use.
    rtpClient_.reset();
    rtcpClient_.reset();
    rtpServer_.reset();
    rtcpServer_.reset();
    remoteBuffer_.reset();
    localBuffer_.reset();
    // The queue and inFlight_ hold one reference for each packet, given back here for whatever was
    // not sent or acknowledged.
    for (CRTPPacket* packet : sendQueue_)
        packet->release();
    sendQueue_.clear();
    for (auto& entry : inFlight_)
        entry.second->release();
    inFlight_.clear();
    // Unlocked before the release, because giving up the last reference may end the mutex.
    lock_->unlock();
    lock_->release();
}

void CRTPSession::setRTPListener(IRTPListener* listener)
{
    CNewMutexGuard guard(*lock_);
    rtpListener_ = listener;
}

void CRTPSession::setRTCPListener(IRTCPListener* listener)
{
    CNewMutexGuard guard(*lock_);
    rtcpListener_ = listener;
}

// Kind 1 is the send size and 2 the receive size; another kind changes nothing and still returns
// 0. The sizes are used by replaceTransport, so existing transports keep theirs.
int32_t CRTPSession::setSocketBufferSize(int32_t kind, int32_t size)
{
    CNewMutexGuard guard(*lock_);
    if (kind == 1)
        sendBufferSize_ = size;
    else if (kind == 2)
        recvBufferSize_ = size;
    return 0;
}

int32_t CRTPSession::setSelectTimeout(int32_t seconds, int32_t microseconds)
{
    CNewMutexGuard guard(*lock_);
    timeoutSeconds_ = seconds;
    timeoutMicroseconds_ = microseconds;
    // Unlike the buffer sizes, the time-out also reaches transports that exist already.
    for (ITPObject* t : {rtpClient_.get(), rtcpClient_.get(), rtpServer_.get(), rtcpServer_.get()})
        if (t != nullptr)
            t->setSelectTimeout(seconds, microseconds);
    return 0;
}

int32_t CRTPSession::setLocalAddress(const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    // An unusable address or port leaves the earlier setting in place, and the result is 0 all the
    // same. The stored pair is used by later connects.
    if (address != nullptr && address[0] != '\0' && port > 0) {
        OV_CopyString(localAddress_, address, sizeof(localAddress_));
        localPort_ = port;
    }
    return 0;
}

// The session keeps ownership. The pointer is good until the transport is replaced, so look it up
// again after anything that may call a listener.
ITPObject* CRTPSession::getTransport(int32_t transportId) const
{
    switch (transportId) {
        case kRTPClient:
            return rtpClient_.get();
        case kRTCPClient:
            return rtcpClient_.get();
        case kRTPServer:
            return rtpServer_.get();
        case kRTCPServer:
            return rtcpServer_.get();
        default:
            return nullptr;
    }
}

// Takes ownership of fresh. The old transport is closed first, so that its port is free when the
// caller opens the new one.
void CRTPSession::replaceTransport(std::unique_ptr<ITPObject>& slot, ITPObject* fresh)
{
    if (slot) {
        slot->close();
        slot.reset();
    }
    // Settings are applied before the caller listens or connects, so the socket is opened with
    // them in place.
    fresh->setSocketBufferSize(1, sendBufferSize_);
    fresh->setSocketBufferSize(2, recvBufferSize_);
    fresh->setSelectTimeout(timeoutSeconds_, timeoutMicroseconds_);
    slot.reset(fresh);
}

// With a local address set, the offset keeps the RTP and RTCP sockets apart: local port 5000 gives
// 5000 for RTP and 5001 for RTCP.
int32_t CRTPSession::connectClient(ITPObject* client, const char* address, int32_t port, int32_t localPortOffset)
{
    if (localAddress_[0] != '\0' && localPort_ > 0)
        return client->connectFrom(localAddress_, localPort_ + localPortOffset, address, port);
    return client->connect(address, port);
}

// Over UDP two servers are opened, RTP on port and RTCP on port + 1 (5004 and 5005). If the RTP
// one fails, an RTCP server from before is left as it was.
int32_t CRTPSession::listen(const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    if (!usableEndpoint(address, port))
        return -1;
    OV_CopyString(listenAddress_, address, sizeof(listenAddress_));
    listenPort_ = port;
    if (mode_ == kModeTCP) {
        auto* server = new TPTCPServer(kRTPServer, this, nullptr);
        server->setMaxSendQueue(kMaxQueue);
        replaceTransport(rtpServer_, server);
        return rtpServer_->listen(address, port);
    }
    replaceTransport(rtpServer_, new TPUDPServer(kRTPServer, this, nullptr));
    const int32_t result = rtpServer_->listen(address, port);
    if (result < 0)
        return result;
    replaceTransport(rtcpServer_, new TPUDPServer(kRTCPServer, this, nullptr));
    return rtcpServer_->listen(address, port + 1);
}

int32_t CRTPSession::connect(const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    if (!usableEndpoint(address, port))
        return -1;
    OV_CopyString(remoteAddress_, address, sizeof(remoteAddress_));
    remotePort_ = port;
    if (mode_ == kModeTCP) {
        // One client per session; one closed after a framing fault is replaced by a clean one.
        if (rtpClient_ && !remoteFaulted_)
            return -1;
        // A client found here is a faulted one about to be replaced. The flag has
        // serveSocketObjects ask the server for a rebuild, since the socket changes.
        if (rtpClient_)
            transportsChanged_ = true;
        // The fault mark and the leftover bytes belong to the old stream. Kept, the mark would
        // make onData ignore everything from the new one.
        remoteFaulted_ = false;
        remoteBuffer_.reset();
        auto* client = new TPTCPClient(kRTPClient, this, nullptr);
        client->setMaxSendQueue(kMaxQueue);
        client->setRecvBufferSize(recvBufferSize_ + recvBufferSize_ / 2);
        replaceTransport(rtpClient_, client);
        return connectClient(client, address, port, 0);
    }
    replaceTransport(rtpClient_, new TPUDPClient(kRTPClient, this, nullptr));
    const int32_t result = connectClient(rtpClient_.get(), address, port, 0);
    if (result < 0)
        return result;
    replaceTransport(rtcpClient_, new TPUDPClient(kRTCPClient, this, nullptr));
    return connectClient(rtcpClient_.get(), address, port + 1, 1);
}

// Over TCP this opens nothing. It confirms the peer that onConnect recorded, and a session without
// a client sends only after that. The address is compared as text, so it must be spelled as it was
// reported.
int32_t CRTPSession::connectRTP(const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    if (mode_ == kModeTCP) {
        if (havePeer_ && address != nullptr && std::strcmp(address, peerAddress_) == 0 && port == peerPort_) {
            peerConfirmed_ = true;
            return 0;
        }
        return -1;
    }
    if (!usableEndpoint(address, port))
        return -1;
    OV_CopyString(remoteAddress_, address, sizeof(remoteAddress_));
    remotePort_ = port;
    replaceTransport(rtpClient_, new TPUDPClient(kRTPClient, this, nullptr));
    return connectClient(rtpClient_.get(), address, port, 0);
}

int32_t CRTPSession::connectRTCP(const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    if (mode_ == kModeTCP || !usableEndpoint(address, port))
        return -1;
    replaceTransport(rtcpClient_, new TPUDPClient(kRTCPClient, this, nullptr));
    // The port is the RTCP port itself, with no 1 added as in connect(); the offset of 1 applies
    // to the local port.
    return connectClient(rtcpClient_.get(), address, port, 1);
}

// Yields 0 to 65534: after 65534 the counter reaches 65535 and is turned into 0 before it is
// returned.
uint16_t CRTPSession::nextSequence()
{
    ++sequence_;
    if (sequence_ >= 65535)
        sequence_ = 0;
    return sequence_;
}

// Decides whether a packet may be queued: 0 yes, -1 no RTP transport, -2 TCP queue full. A full
// TCP queue refuses the new data, whereas UDP drops its whole backlog and goes on with the new.
// The check is made once per call, so one large sendData can pass the limit.
int32_t CRTPSession::checkQueue()
{
    if (mode_ == kModeTCP) {
        if (static_cast<int32_t>(sendQueue_.size()) >= kMaxQueue)
            return -2;
    } else if (static_cast<int32_t>(sendQueue_.size()) > kMaxQueue) {
        OV_GetLogger()->log(__FILE__, __LINE__, 1, "rtp buffer exceed ,clean all.");
        for (CRTPPacket* packet : sendQueue_)
            packet->release();
        sendQueue_.clear();
    }
    if (!rtpClient_ && !rtpServer_)
        return -1;
    return 0;
}

// Cuts the payload into packets with consecutive sequence numbers and one common timestamp. The
// timestamp counts calls, not time, so a receiver can tell by it which packets belong together.
int32_t CRTPSession::sendData(const uint8_t* payload, int32_t length)
{
    CNewMutexGuard guard(*lock_);
    const int32_t check = checkQueue();
    if (check != 0)
        return check;
    if (length <= 0 || payload == nullptr)
        return -1;
    ++timestamp_;
    CRTPPacketPool* pool = getRTPPacketPool();
    int32_t offset = 0;
    while (offset < length) {
        CRTPPacket* packet = pool->get();
        // This reference belongs to the queue. It is given back after a UDP send, or over TCP once
        // the send is acknowledged.
        packet->addRef();
        packet->setMarker(0);
        packet->setPayloadType(kPayloadType);
        packet->setSSRC(0);
        packet->setTimestamp(timestamp_);
        packet->setSequence(nextSequence());
        // Has to come before the header length is read: the extension makes the header grow from
        // 12 to 20 bytes, which leaves less room for payload.
        if (mode_ == kModeTCP) {
            packet->setExtension(1);
            packet->setExtensionProfile(1);
            packet->setExtensionLength(1);
        }
        const int32_t header = packet->getHeaderLength();
        const int32_t room = kMaxPacketSize - header;
        const int32_t take = length - offset < room ? length - offset : room;
        packet->setPayload(payload + offset, take);
        // The length covers header and payload: 20 + 96 gives 116. drainStream uses it to find the
        // end of the packet.
        if (mode_ == kModeTCP)
            writeLE32(packet->getExtensionData(), static_cast<uint32_t>(header + take));
        offset += take;
        sendQueue_.push_back(packet);
    }
    return 0;
}

// Queues the packet as it is, with a reference of the queue's own. Over TCP the packet must
// already carry the framing extension, as nothing adds it later.
int32_t CRTPSession::sendPacket(CRTPPacket* packet)
{
    CNewMutexGuard guard(*lock_);
    const int32_t check = checkQueue();
    if (check != 0)
        return check;
    if (packet == nullptr)
        return -1;
    packet->addRef();
    sendQueue_.push_back(packet);
    return 0;
}

int32_t CRTPSession::process()
{
    CNewMutexGuard guard(*lock_);
    return mode_ == kModeTCP ? processTCP() : processUDP();
}

// Sends at most one packet per interval. due tells that the interval had passed with something to
// send, while the result tells whether the datagram went out whole.
bool CRTPSession::pacedSendUDP(bool* due)
{
    *due = false;
    if (sendQueue_.empty() || !rtpClient_)
        return false;
    const int64_t now = OV_GetMilliseconds();
    if (now - lastPacedSend_ < kPacingMs)
        return false;
    *due = true;
    // Moved on before the send, so that a failing socket is tried again at the pacing rate and not
    // in every pass.
    lastPacedSend_ = now;
    CRTPPacket* packet = sendQueue_.front();
    const int32_t bytes = packet->getHeaderLength() + packet->getPayloadLength();
    const int32_t sent = rtpClient_->rawSend(0, reinterpret_cast<const char*>(packet->getBuffer()), bytes);
    // The packet stays at the front and is the next to be tried.
    if (sent != bytes)
        return false;
    ++packetsSent_;
    octetsSent_ += static_cast<uint32_t>(bytes);
    sendQueue_.pop_front();
    packet->release();
    return true;
}

// True means that a datagram was taken off the socket, even one that is then discarded. A drain
// thus continues past malformed input.
bool CRTPSession::receiveRTP(ITPObject* transport, int32_t transportId)
{
    const TPSocket s = transport->getSocket();
    if (s == TP_INVALID_SOCKET)
        return false;
    CRTPPacket* packet = getRTPPacketPool()->get();
    // Held for the duration of the listener's call; a listener that keeps the packet needs a
    // reference of its own.
    packet->addRef();
    sockaddr_in from{};
    const int32_t n = receiveDatagram(s, packet->getBuffer(), packet->getCapacity(), &from);
    if (n <= 0) {
        packet->release();
        return false;
    }
    // A datagram shorter than the header it announces (CSRC list, extension) is no packet.
    const int32_t header = packet->getHeaderLength();
    // 12 bytes are the fixed header. A 13-byte datagram that announces one CSRC entry needs a
    // 16-byte header and is dropped.
    if (n >= 12 && n >= header && rtpListener_ != nullptr) {
        packet->setPayloadLength(n - header);
        if (packet->getSequence() > highestSequence_)
            highestSequence_ = packet->getSequence();
        // onConnect is raised when the sender differs from the one before, not for each datagram.
        // Address and port are compared in network order; the port is converted for the listener
        // alone.
        if (transportId == kRTPServer &&
            (from.sin_addr.s_addr != rtpSenderAddress_ || from.sin_port != rtpSenderPort_)) {
            rtpSenderAddress_ = from.sin_addr.s_addr;
            rtpSenderPort_ = from.sin_port;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
            rtpListener_->onConnect(sessionId_, kRTPServer, text, ntohs(from.sin_port));
        }
        onRTPPacket(sessionId_, transportId, packet);
    }
    packet->release();
    return true;
}

bool CRTPSession::receiveRTCP(ITPObject* transport, int32_t transportId)
{
    const TPSocket s = transport->getSocket();
    if (s == TP_INVALID_SOCKET)
        return false;
    sockaddr_in from{};
    const int32_t n = receiveDatagram(s, rtcpDatagram_, sizeof(rtcpDatagram_), &from);
    if (n < 0)
        return false;
    // The datagram has been read by now, so a session without a listener does not keep its socket
    // ready for ever.
    if (rtcpListener_ == nullptr)
        return true;
    if (transportId == kRTCPServer &&
        (from.sin_addr.s_addr != rtcpSenderAddress_ || from.sin_port != rtcpSenderPort_)) {
        rtcpSenderAddress_ = from.sin_addr.s_addr;
        rtcpSenderPort_ = from.sin_port;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof(text));
        rtcpListener_->onConnect(sessionId_, kRTCPServer, text, ntohs(from.sin_port));
    }
    CRTCPPacketPool* pool = getRTCPPacketPool();
    int32_t offset = 0;
    // One datagram can hold several RTCP packets. An 8-byte report followed by a 20-byte
    // description is handed on in two steps, at offsets 0 and 8, and the walk ends at 28.
    while (offset < n) {
        CRTCPPacket* packet = pool->get();
        packet->addRef();
        packet->setData(rtcpDatagram_ + offset, n - offset);
        // The length field is at least one word, so the walk always moves on.
        offset += packet->getLength();
        onRTCPPacket(sessionId_, transportId, packet);
        packet->release();
    }
    return true;
}

// Reports need an RTCP client, as they are sent through it.
void CRTPSession::reportIfDue()
{
    if (!rtcpClient_)
        return;
    const int64_t now = OV_GetMilliseconds();
    if (now - lastReport_ < kReportIntervalMs)
        return;
    if (reportRole_ == kRoleSender)
        sendReport(true);
    else if (reportRole_ == kRoleReceiver)
        sendReport(false);
    // Moved on whatever the role or the outcome, so a failed report waits for the next interval.
    lastReport_ = now;
}

// Sends at once; the schedule of the automatic reports is not shifted by it.
int32_t CRTPSession::sendSenderReport()
{
    CNewMutexGuard guard(*lock_);
    return sendReport(true);
}

int32_t CRTPSession::sendReceiverReport()
{
    CNewMutexGuard guard(*lock_);
    return sendReport(false);
}

// Joins a report and a source description in one datagram. Returns -1 outside UDP mode, without an
// RTCP client, or when the datagram did not go out whole.
int32_t CRTPSession::sendReport(bool senderReport)
{
    if (mode_ != kModeUDP || !rtcpClient_)
        return -1;
    CRTCPPacket report(senderReport ? CRTCPPacket::kSR : CRTCPPacket::kRR);
    report.setVersion(2);
    report.setSSRC(0);
    if (senderReport) {
        RTCP_SENDER_INFO info{0, 0, timestamp_, packetsSent_, octetsSent_};
        report.setSenderInfo(&info);
        packetsSent_ = 0;
        octetsSent_ = 0;
    }
    RTCP_REPORT_BLOCK block{};
    if (!senderReport)
        block.highestSequence = highestSequence_;
    report.addReportBlock(1, &block);

    CRTCPPacket sdes(CRTCPPacket::kSDES);
    sdes.setVersion(2);
    RTCP_SDES_CHUNK chunk{};
    chunk.ssrc = static_cast<uint32_t>(sessionId_);
    chunk.itemType = 3;
    // Six letters and the closing zero byte.
    chunk.itemLength = 7;
    OV_CopyString(chunk.itemText, "vextal", sizeof(chunk.itemText));
    sdes.addSDESChunk(1, &chunk);

    // Room for both packets at their default size.
    uint8_t datagram[2 * CRTCPPacket::kDefaultSize];
    const int32_t first = report.getLength();
    const int32_t second = sdes.getLength();
    std::memcpy(datagram, report.getBuffer(), static_cast<size_t>(first));
    std::memcpy(datagram + first, sdes.getBuffer(), static_cast<size_t>(second));
    const int32_t total = first + second;
    const int32_t sent = rtcpClient_->rawSend(0, reinterpret_cast<const char*>(datagram), total);
    return sent == total ? 0 : -1;
}

// Takes at most one datagram from each socket per call, RTP included, unlike the draining in
// serveReadable.
int32_t CRTPSession::processUDP()
{
    bool work = false;
    bool due = false;
    if (pacedSendUDP(&due))
        work = true;

    // Remembered so that the loop below can notice a transport that was replaced during the pass.
    ITPObject* const order[4] = {rtpServer_.get(), rtpClient_.get(), rtcpServer_.get(), rtcpClient_.get()};
    OV_FdSet& readSet = readSet_;
    readSet.zero();
    for (ITPObject* t : order)
        if (t != nullptr && t->getSocket() != TP_INVALID_SOCKET)
            readSet.add(t->getSocket());
    if (readSet.count() > 0 && OV_Select(&readSet, nullptr, nullptr, timeoutSeconds_, timeoutMicroseconds_) > 0) {
        const int32_t ids[4] = {kRTPServer, kRTPClient, kRTCPServer, kRTCPClient};
        for (int i = 0; i < 4; ++i) {
            // A listener may replace transports; look each one up again.
            ITPObject* t = getTransport(ids[i]);
            // A replaced transport waits for the next call: readSet describes the old socket,
            // whose number the new one may have been given.
            if (t == nullptr || t != order[i] || !readSet.isSet(t->getSocket()))
                continue;
            // The first two entries of the order are the RTP transports, the other two RTCP.
            const bool received = i < 2 ? receiveRTP(t, ids[i]) : receiveRTCP(t, ids[i]);
            if (received)
                work = true;
        }
    }
    reportIfDue();
    return work ? 0 : 1;
}

// Moves the front packet from the queue to inFlight_. False means that nothing moved: the queue is
// empty, no peer can be sent to yet, or the transport refused, in which case the packet stays in
// front and the order is kept.
bool CRTPSession::handOverFrontTCP()
{
    if (sendQueue_.empty())
        return false;
    CRTPPacket* packet = sendQueue_.front();
    const char* bytes = reinterpret_cast<const char*>(packet->getBuffer());
    const int32_t length = packet->getHeaderLength() + packet->getPayloadLength();
    int32_t sendId = -1;
    // An own client comes first; the accepted connection is used only in its absence and after
    // connectRTP has confirmed the peer.
    if (rtpClient_)
        sendId = rtpClient_->Send(packet->getSequence(), bytes, length);
    else if (rtpServer_ && peerConfirmed_)
        sendId = rtpServer_->Send(peerConnection_, bytes, length);
    else
        return false;
    if (sendId < 0)
        return false;
    sendQueue_.pop_front();
    // A send id can come round again while its earlier packet is still listed. That packet's
    // reference is given back, as overwriting the entry would lose it.
    auto old = inFlight_.find(sendId);
    if (old != inFlight_.end())
        old->second->release();
    inFlight_[sendId] = packet;
    return true;
}

int32_t CRTPSession::processTCP()
{
    bool work = false;
    const int64_t now = OV_GetMilliseconds();
    // One packet per interval here, whereas serveSocketObjects hands over as many as the transport
    // takes.
    if (!sendQueue_.empty() && now - lastPacedSend_ >= kPacingMs) {
        lastPacedSend_ = now;
        if (handOverFrontTCP())
            work = true;
    }
    for (int32_t id : {kRTPServer, kRTCPServer, kRTPClient, kRTCPClient}) {
        ITPObject* t = getTransport(id);
        if (t != nullptr && t->poll() == 0)
            work = true;
    }
    return work ? 0 : 1;
}

int32_t CRTPSession::onRTPPacket(int32_t, int32_t transportId, CRTPPacket* packet)
{
    return rtpListener_ != nullptr ? rtpListener_->onRTPPacket(sessionId_, transportId, packet) : 0;
}

int32_t CRTPSession::onRTCPPacket(int32_t sessionId, int32_t transportId, CRTCPPacket* packet)
{
    return rtcpListener_ != nullptr ? rtcpListener_->onRTCPPacket(sessionId, transportId, packet) : 0;
}

// Collects stream bytes, which arrive without regard to packet borders. Returns 0 in all cases;
// after a framing fault the bytes of that direction are ignored until the fault mark is cleared.
int32_t CRTPSession::onData(int32_t transportId, int32_t connection, const char* data, int32_t length)
{
    CNewMutexGuard guard(*lock_);
    if (mode_ != kModeTCP || data == nullptr)
        return 0;
    int32_t offset = 0;
    while (offset < length) {
        const int32_t chunk = length - offset < kMaxTCPChunk ? length - offset : kMaxTCPChunk;
        // Chosen anew for each chunk, because a listener called by drainStream may have changed
        // the fault marks or the buffers.
        std::unique_ptr<CFIFOBuffer>* slot = nullptr;
        if (transportId == kRTPClient && !remoteFaulted_)
            slot = &remoteBuffer_;
        else if (transportId == kRTPServer && !localFaulted_)
            slot = &localBuffer_;
        else
            return 0;
        if (!*slot)
            slot->reset(new CFIFOBuffer());
        CFIFOBuffer* buffer = slot->get();
        if (buffer->write(data + offset, chunk) != 0) {
            if (transportId == kRTPClient)
                OV_GetLogger()->log(__FILE__, __LINE__, 1, "warning: _remoteRTPBuffer->AddData() failed!!\n");
            else
                OV_GetLogger()->log(__FILE__, __LINE__, 1, "warning: _localRTPBuffer->AddData() failed!!\n");
        }
        offset += chunk;
        // The stream has ended, so the rest of the data belongs to nothing.
        if (!drainStream(buffer, transportId, connection))
            break;
    }
    return 0;
}

// Hands on as many whole packets as the buffer holds. True means that the rest must wait for more
// bytes; false means that the stream was dropped or emptied and the caller must stop.
bool CRTPSession::drainStream(CFIFOBuffer* buffer, int32_t transportId, int32_t connection)
{
    while (buffer->getLength() >= kTCPHeaderLength) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(buffer->getData());
        // The low four bits count CSRC entries of 4 bytes each. With none the extension begins at
        // 12 and the header is 20 bytes long; with two it is 20 and 28.
        const int32_t extension = 12 + 4 * (p[0] & 0x0F);
        const int32_t header = extension + 8;
        if (buffer->getLength() < header)
            return true;
        // Matches what sendData writes: extension bit set, profile 1, and a length of one word,
        // both in network order.
        const bool framed = (p[0] & 0x10) != 0 && p[extension] == 0 && p[extension + 1] == 1 && p[extension + 2] == 0 &&
                            p[extension + 3] == 1;
        const uint32_t total = readLE32(p + extension + 4);
        // A total smaller than the header cannot be right. A total of 0 would also consume nothing
        // and keep the loop running for ever.
        if (!framed || total < static_cast<uint32_t>(header)) {
            framingFault(transportId, connection);
            return false;
        }
        if (static_cast<uint32_t>(buffer->getLength()) < total)
            return true;
        CRTPPacket* packet = getRTPPacketPool()->get();
        packet->addRef();
        // A framed packet larger than a pooled one is consumed and handed on without payload.
        if (total <= static_cast<uint32_t>(packet->getCapacity())) {
            std::memcpy(packet->getBuffer(), p, total);
            // The header length is read from the copied bytes, so the copy has to come first.
            packet->setPayloadLength(static_cast<int32_t>(total) - packet->getHeaderLength());
        }
        if (rtpListener_ != nullptr)
            onRTPPacket(sessionId_, transportId, packet);
        packet->release();
        // The listener may have closed the stream (and emptied the buffer) meanwhile.
        if (buffer->consume(static_cast<int32_t>(total)) != 0)
            return false;
    }
    return true;
}

void CRTPSession::framingFault(int32_t transportId, int32_t connection)
{
    OV_GetLogger()->log(__FILE__, __LINE__, 1, "wrong protocol: extenstion detection fault while over TCP! \n");
    // The stream cannot be resynchronised: drop it so that the owner hears onClose and can open
    // the stream again, instead of reporting the same bytes on every later arrival.
    CFIFOBuffer* buffer = transportId == kRTPClient ? remoteBuffer_.get() : localBuffer_.get();
    // Emptied but not deleted, because drainStream and onData are still working with this buffer.
    if (buffer != nullptr)
        buffer->consume(buffer->getLength());
    if (transportId == kRTPClient) {
        // Marked before the close, so that data handed in while closing is ignored.
        remoteFaulted_ = true;
        if (rtpClient_) {
            rtpClient_->close();
            transportsChanged_ = true;
        }
    } else if (transportId == kRTPServer) {
        localFaulted_ = true;
        if (rtpServer_)
            rtpServer_->closeConnection(connection);
    }
    // onData holds the lock here and onClose takes it again, so a real mutex must allow the same
    // thread to lock twice.
    onClose(transportId, connection);
}

int32_t CRTPSession::onClose(int32_t, int32_t)
{
    CNewMutexGuard guard(*lock_);
    if (mode_ != kModeTCP || rtpListener_ == nullptr)
        return 0;
    // The listener is told kRTPServer for either direction; onConnect does the same.
    return rtpListener_->onClose(sessionId_, kRTPServer);
}

int32_t CRTPSession::onConnect(int32_t transportId, int32_t connection, const char* address, int32_t port)
{
    CNewMutexGuard guard(*lock_);
    if (mode_ != kModeTCP)
        return 0;
    if (transportId != kRTPClient && transportId != kRTPServer) {
        OV_GetLogger()->log(__FILE__, __LINE__, 1, "onConnect wtf? \n");
        return 0;
    }
    // The first peer stays the session's peer, and a later one is answered with -1. An outgoing
    // connection counts as the peer too.
    if (havePeer_)
        return -1;
    havePeer_ = true;
    OV_CopyString(peerAddress_, address != nullptr ? address : "", sizeof(peerAddress_));
    peerPort_ = port;
    peerConnection_ = connection;
    return rtpListener_ != nullptr ? rtpListener_->onConnect(sessionId_, kRTPServer, address, port) : 0;
}

// Ends the life of a packet in inFlight_. A bytes value other than 0 is taken as a partial send:
// the packet stays listed and is not counted.
int32_t CRTPSession::onSendDataAck(int32_t, int32_t, int32_t sendId, int32_t bytes)
{
    CNewMutexGuard guard(*lock_);
    if (mode_ != kModeTCP)
        return 0;
    auto it = inFlight_.find(sendId);
    if (it == inFlight_.end()) {
        OV_GetLogger()->log(__FILE__, __LINE__, 1, "what the ??\n");
        return 0;
    }
    if (bytes != 0) {
        OV_GetLogger()->log(__FILE__, __LINE__, 1, "warning : RTP over TCP, send partial!!\n");
        return 0;
    }
    CRTPPacket* packet = it->second;
    // Counted on acknowledgement, so the report counters do not include what is still in flight.
    ++packetsSent_;
    octetsSent_ += static_cast<uint32_t>(packet->getHeaderLength() + packet->getPayloadLength());
    inFlight_.erase(it);
    packet->release();
    return 0;
}

bool CRTPSession::serveDueUDP()
{
    CNewMutexGuard guard(*lock_);
    bool due = false;
    // The result is dropped on purpose: the server wants to know that a packet was due, which also
    // holds when the send failed.
    pacedSendUDP(&due);
    return due;
}

void CRTPSession::serveReadable(ITPObject* transport, int32_t transportId, bool rtp)
{
    if (rtp) {
        // Ends when a read finds nothing more. RTCP gets a single read, and what remains keeps its
        // socket ready for the next pass.
        while (receiveRTP(transport, transportId)) {
        }
    } else {
        receiveRTCP(transport, transportId);
    }
}

void CRTPSession::serveReport()
{
    CNewMutexGuard guard(*lock_);
    reportIfDue();
}

void CRTPSession::serveSocketObjects(int32_t& readyCount, OV_FdSet* readReady, OV_FdSet* writeReady, int32_t& work,
                                     int32_t& changed)
{
    CNewMutexGuard guard(*lock_);
    const int64_t now = OV_GetMilliseconds();
    if (now - lastPacedSend_ >= kPacingMs) {
        lastPacedSend_ = now;
        // Empties the queue as far as the transport accepts, so pacing here limits how often the
        // queue is handed over and not the number of packets.
        while (handOverFrontTCP())
            ++work;
    }
    for (int32_t id : {kRTPServer, kRTCPServer, kRTPClient, kRTCPClient}) {
        ITPObject* t = getTransport(id);
        if (t != nullptr)
            work += t->handleFdSets(readyCount, readReady, writeReady, changed);
    }
    // Passes a replaced or closed client on to the server once, which then rebuilds its sets after
    // the session loop.
    if (transportsChanged_) {
        transportsChanged_ = false;
        changed = 1;
    }
}
