// One RTP stream with its RTCP, over UDP (an RTP and an RTCP socket pair) or over a TCP
// connection of its own on which every RTP packet carries a header extension with its length.
//
// Threads: the session owns no thread. Its owner calls process() in a loop on one thread, or puts
// it into a CRTPServerBase that polls many sessions; every listener call runs on that thread.
// Every operation holds the session's lock; sendData/sendPacket may come from another thread when
// the lock given at construction is a real one (CThreadMutex).
//
// TCP framing: X set, extension profile 1, extension length 1 word; the word holds the packet's
// total length (header, extension and payload) as a 32-bit little-endian value.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "base/net/itpobject.h"
#include "base/rtp/crtcppacket.h"
#include "base/rtp/crtppacket.h"
#include "base/rtp/fifobuffer.h"

class CRTPServerBase;

// Receives the RTP packets of a session. A packet is valid for the call only; a listener that
// keeps it adds a reference.
class IRTPListener {
public:
    virtual ~IRTPListener() {}
    virtual int32_t onRTPPacket(int32_t sessionId, int32_t transportId, CRTPPacket* packet) = 0;
    // A new UDP sender on the RTP server socket, or the TCP peer (port in host order).
    virtual int32_t onConnect(int32_t sessionId, int32_t transportId, const char* address, int32_t port) = 0;
    // The TCP connection is gone.
    virtual int32_t onClose(int32_t, int32_t) { return 0; }
};

class IRTCPListener {
public:
    virtual ~IRTCPListener() {}
    virtual int32_t onRTCPPacket(int32_t sessionId, int32_t transportId, CRTCPPacket* packet) = 0;
    virtual int32_t onConnect(int32_t sessionId, int32_t transportId, const char* address, int32_t port) = 0;
};

class CRTPSession : public ITPListener {
public:
    enum TransportId { kRTPClient = 100, kRTCPClient = 101, kRTPServer = 102, kRTCPServer = 103 };
    enum Mode { kModeUDP = 0, kModeTCP = 1 };
    enum Role { kRoleSender = 1, kRoleReceiver = 2 };

    static constexpr int32_t kMaxQueue = 50;
    static constexpr int32_t kMaxPacketSize = 1472;
    static constexpr int32_t kPayloadType = 97;
    static constexpr int64_t kPacingMs = 10;
    static constexpr int64_t kReportIntervalMs = 5000;
    static constexpr int32_t kTCPHeaderLength = 20;
    static constexpr int32_t kMaxTCPChunk = 257024;

    // Role 1 sends sender reports, 2 receiver reports, other values none. The lock (one reference
    // taken) defaults to a CNullMutex of the session's own.
    CRTPSession(int32_t sessionId, int32_t reportRole, CNewMutex* lock, int32_t mode);
    ~CRTPSession() override;
    CRTPSession(const CRTPSession&) = delete;
    CRTPSession& operator=(const CRTPSession&) = delete;

    void setRTPListener(IRTPListener* listener);
    void setRTCPListener(IRTCPListener* listener);
    // Kind 1 send buffer, 2 receive buffer, for transports created afterwards; 0.
    int32_t setSocketBufferSize(int32_t kind, int32_t size);
    // Stored and applied at once to every existing transport; 0.
    int32_t setSelectTimeout(int32_t seconds, int32_t microseconds);
    // With a non-empty address and a port above 0 the client transports bind to it (RTP on the
    // port, RTCP on port + 1); 0.
    int32_t setLocalAddress(const char* address, int32_t port);

    // UDP: RTP server on the port, then RTCP server on port + 1. TCP: a TCP server on the port.
    // The socket object's result; -1 for an empty address or a port below 1.
    int32_t listen(const char* address, int32_t port);
    // UDP: RTP client to the port, then RTCP client to port + 1. TCP: the one TCP client (-1 when
    // it already exists). -1 for an empty address or a port below 1.
    int32_t connect(const char* address, int32_t port);
    // UDP: replaces the RTP client. TCP: confirms the first peer (0) or refuses (-1).
    int32_t connectRTP(const char* address, int32_t port);
    // UDP only: replaces the RTCP client; -1 in TCP mode.
    int32_t connectRTCP(const char* address, int32_t port);

    // Cuts the payload into packets of at most 1472 bytes (one timestamp, consecutive sequence
    // numbers) and queues them: 0; -1 without an RTP transport or for length <= 0; -2 when a TCP
    // queue already holds 50 (a UDP queue above 50 is emptied first).
    int32_t sendData(const uint8_t* payload, int32_t length);
    // Queues a ready packet with a reference of its own; results as sendData.
    int32_t sendPacket(CRTPPacket* packet);
    // One pass: 1 when nothing happened, 0 when a packet went or came or a transport worked.
    int32_t process();

    int32_t onData(int32_t transportId, int32_t connection, const char* data, int32_t length) override;
    int32_t onClose(int32_t transportId, int32_t connection) override;
    int32_t onConnect(int32_t transportId, int32_t connection, const char* address, int32_t port) override;
    int32_t onSendDataAck(int32_t transportId, int32_t connectionId, int32_t sendId, int32_t bytes) override;
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t, int32_t) override { return 0; }
    virtual int32_t onRTPPacket(int32_t sessionId, int32_t transportId, CRTPPacket* packet);
    virtual int32_t onRTCPPacket(int32_t sessionId, int32_t transportId, CRTCPPacket* packet);

    int32_t getMode() const { return mode_; }
    // Transports by id (100-103), or null; for owners that look at their sockets.
    ITPObject* getTransport(int32_t transportId) const;
    uint16_t getHighestSequence() const { return highestSequence_; }
    int32_t getQueuedCount() const { return static_cast<int32_t>(sendQueue_.size()); }
    int32_t getInFlightCount() const { return static_cast<int32_t>(inFlight_.size()); }

    // The reports (UDP only): one compound datagram from the RTCP client; 0, or -1 when the send
    // fails or there is no RTCP client.
    int32_t sendSenderReport();
    int32_t sendReceiverReport();

    // One pass of the receive server that serves the session (CRTPServerBase), on its polling
    // thread. Raw mode: the front packet sent when it is due (true when one was due, whether or
    // not its datagram went out whole), a ready socket read (an RTP socket drained, an RTCP socket
    // one datagram; without the lock, as the listeners are called), the report sent when it is
    // due. Socket-object mode: the packets paced out handed to the transport and the transports'
    // ready sockets handled (work counts what was done; changed is set when the transports
    // changed). Each takes the session's lock itself, but serveReadable.
    bool serveDueUDP();
    void serveReadable(ITPObject* transport, int32_t transportId, bool rtp);
    void serveReport();
    void serveSocketObjects(int32_t& readyCount, OV_FdSet* readReady, OV_FdSet* writeReady, int32_t& work,
                            int32_t& changed);

private:
    uint16_t nextSequence();
    // The common queue and transport checks of sendData and sendPacket: 0 to go on.
    int32_t checkQueue();
    // Replaces a transport (the old one closed and deleted) with a new one carrying the settings.
    void replaceTransport(std::unique_ptr<ITPObject>& slot, ITPObject* fresh);
    int32_t connectClient(ITPObject* client, const char* address, int32_t port, int32_t localPortOffset);

    // UDP steps shared with the receive server. All need the session's lock unless noted.
    // Sends the front packet when it is due; *due tells whether one was due. True when it went whole.
    bool pacedSendUDP(bool* due);
    // Receives one datagram on an RTP socket into a pooled packet; false when the receive failed
    // or returned nothing. The packet is handed on when a listener is set.
    bool receiveRTP(ITPObject* transport, int32_t transportId);
    // Receives one datagram on an RTCP socket and hands on every RTCP packet in it.
    bool receiveRTCP(ITPObject* transport, int32_t transportId);
    // Sends the report by role when the interval has passed and an RTCP client exists.
    void reportIfDue();
    int32_t sendReport(bool senderReport);
    int32_t processUDP();
    int32_t processTCP();
    // TCP: hands the front packet to the transport; true when it moved into the in-flight map.
    bool handOverFrontTCP();
    // TCP: takes whole framed packets out of the stream buffer; false after a framing fault.
    bool drainStream(CFIFOBuffer* buffer, int32_t transportId, int32_t connection);
    void framingFault(int32_t transportId, int32_t connection);

    const int32_t sessionId_;
    const int32_t reportRole_;
    const int32_t mode_;
    CNewMutex* lock_;  // one reference held

    IRTPListener* rtpListener_ = nullptr;  // not owned
    IRTCPListener* rtcpListener_ = nullptr;

    // Owned transports, guarded by lock_.
    std::unique_ptr<ITPObject> rtpClient_;
    std::unique_ptr<ITPObject> rtcpClient_;
    std::unique_ptr<ITPObject> rtpServer_;
    std::unique_ptr<ITPObject> rtcpServer_;

    char localAddress_[32] = {};
    int32_t localPort_ = 0;
    char remoteAddress_[32] = {};
    int32_t remotePort_ = 0;
    char listenAddress_[32] = {};
    int32_t listenPort_ = 0;

    std::deque<CRTPPacket*> sendQueue_;        // one reference each
    std::map<int32_t, CRTPPacket*> inFlight_;  // TCP, by send id; one reference each
    uint16_t sequence_ = 0;
    uint32_t timestamp_ = 0;
    int64_t lastPacedSend_ = 0;

    uint32_t packetsSent_ = 0;
    uint32_t octetsSent_ = 0;
    uint16_t highestSequence_ = 0;
    int64_t lastReport_;

    uint32_t rtpSenderAddress_ = 0;  // network order
    uint16_t rtpSenderPort_ = 0;
    uint32_t rtcpSenderAddress_ = 0;
    uint16_t rtcpSenderPort_ = 0;
    char peerAddress_[32] = {};  // the first TCP peer
    int32_t peerPort_ = 0;
    int32_t peerConnection_ = 0;
    bool havePeer_ = false;
    bool peerConfirmed_ = false;

    int32_t sendBufferSize_ = 32768;
    int32_t recvBufferSize_ = 32768;
    int32_t timeoutSeconds_ = 0;
    int32_t timeoutMicroseconds_ = 1;

    std::unique_ptr<CFIFOBuffer> remoteBuffer_;  // the RTP client's stream
    std::unique_ptr<CFIFOBuffer> localBuffer_;   // the RTP server's stream
    // A stream with a framing fault is closed; what still arrives on it is ignored.
    bool remoteFaulted_ = false;
    bool localFaulted_ = false;
    // A transport's socket was closed by the session itself; a receive server rebuilds its sets.
    bool transportsChanged_ = false;
    uint8_t rtcpDatagram_[2048];
    OV_FdSet readSet_;  // what a UDP pass waits on; kept so that a pass allocates nothing
};
