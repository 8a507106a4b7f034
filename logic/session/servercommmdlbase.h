// What the CMS session and every DMS session share: the TCP connection to the server, the
// sending of RUD requests with the session's header fields, the bookkeeping of sent messages until
// the connection has written them, and the stream reader that cuts received bytes into messages.
//
// Threads: everything here runs on the session's own thread. The TCP client has no lock of its
// own; the session thread polls it, and every callback (onData, onClose, onSendDataAck,
// onTimeout) and with them the stream reader and onMessage/onLargeMessage run inside that poll.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/net/tptcpclient.h"
#include "base/ov_api/ov_refcount.h"
#include "base/utils/ov_threadchecker.h"
#include "logic/session/inflighttable.h"
#include "protocol/rud/rudmessage.h"
#include "protocol/stream/ccmdstreamparser.h"

class CLogicMdlImp;

class CServerCommMdlBase : public ITPListener, public ICmdListener {
public:
    static constexpr int32_t kRecvBufferSize = 49152;
    static constexpr int32_t kConnectTimeoutSeconds = 3;
    static constexpr int32_t kClientUnit = 7;  // OP_CLIENT
    static constexpr int32_t kMatched = CInFlightTable::kMatched;
    static constexpr int32_t kNotAwaited = CInFlightTable::kNotAwaited;
    static constexpr int32_t kStrayAnswer = CInFlightTable::kStrayAnswer;

    // key: the session's module key (0 for the CMS, the DMS key for a DMS); logic: not owned.
    CServerCommMdlBase(int64_t sessionKey, CLogicMdlImp* logic);
    // Deletes the stream reader and the TCP client, releases every request and frees every buffer
    // still waiting for the connection.
    ~CServerCommMdlBase() override;
    CServerCommMdlBase(const CServerCommMdlBase&) = delete;
    CServerCommMdlBase& operator=(const CServerCommMdlBase&) = delete;

    // Connects, waiting up to 3 s; on success (0 or more) marks the session connected and keeps
    // the server's address (up to 19 characters) and port. Returns the TCP client's result, -1
    // without a TCP client.
    int32_t Connect(const char* address, int32_t port);
    // Sets the header fields id (login id), unit (7) and session (login session), encodes and
    // queues the request; the connection holds one reference until it has written it, and the
    // in-flight table keeps it (with requester, when one waits for the answer) until its answer or
    // its time-out. The connection writes a copy of the encoded text: the caller may change, encode
    // and send the same request again at once. 0; 4 when it cannot be encoded; 5 when it cannot be queued (no
    // connection, or the queue is full): then nothing is kept. The caller sets sequence and the operation's fields and
    // keeps its own reference.
    int32_t SendRudRequest(RUDMessage* request, const LOGIC_MESSAGE* requester = nullptr);
    // Addresses a request to this session's server: its address and port, the given sequence
    // number, and the URI "http://address:port/OperationName" (kept by the encoders that write
    // no target of their own).
    void AddressRequest(RUDMessageRequest* request, uint32_t sequence) const;
    // The kept-request path of every session: addresses the request, then sends it as
    // SendRudRequest does (requester: who waits for the answer; none for a notification). Holds
    // its own reference meanwhile, so a caller may pass a request it is about to drop.
    int32_t SendToServer(RUDMessageRequest* request, uint32_t sequence, const LOGIC_MESSAGE* requester = nullptr);
    // Queues a pre-built message (a large upload) and keeps the buffer until it is written.
    // sequence/operation: the answer it awaits (operation 0: none). 0, or 5 (the buffer is freed).
    int32_t SendPrebuilt(std::unique_ptr<char[]> buffer, int32_t length, uint32_t sequence, int32_t operation,
                         const LOGIC_MESSAGE* requester = nullptr);
    // Matches a received answer to what was sent: kMatched (the sent request of that sequence
    // number had the answer's operation; entry filled and no longer in flight), kNotAwaited, or
    // kStrayAnswer (another operation's answer with a colliding number: logged, and the request
    // still awaits its own).
    int32_t TakeInFlight(const RUDMessage* answer, RUD_IN_FLIGHT* entry = nullptr);
    // The requests awaiting their answers; any thread may read it.
    size_t InFlightCount() const { return inFlight_.Size(); }

    // ITPListener
    int32_t onData(int32_t id, int32_t connection, const char* data, int32_t length) override;
    int32_t onClose(int32_t id, int32_t connection) override;
    int32_t onConnect(int32_t id, int32_t connection, const char* address, int32_t port) override;
    int32_t onSendDataAck(int32_t id, int32_t connectionId, int32_t sendId, int32_t bytesSent) override;
    int32_t onSendQueue(int32_t id, int32_t zero1, int32_t zero2, int32_t queuedRows) override;
    int32_t onTimeout(int32_t timerId, int32_t userValue) override;

    // Addresses a request to the connected server: its address and port, the target
    // "http://address:port/operation" (kept by encoders that write none of their own) and sequence.
    void AddressRequest(RUDMessageRequest* request, uint32_t sequence);
    // At most every kExpiryCheckMs: takes out what has been in flight timeoutMs or longer, logs
    // each, and gives each up with LR_TIMED_OUT (in sequence order).
    static constexpr int32_t kExpiryCheckMs = 100;
    void ExpireInFlight(int64_t nowMs, int32_t timeoutMs);

    // One poll round of the TCP client (on the session thread); -1 without one.
    int32_t PollConnection();

    // The largest body the stream reader collects (a larger Content-Length resets the stream);
    // 1 GiB unless set. Kept across reconnections.
    void SetMaxBodySize(int32_t bytes);

    int32_t IsConnected() const { return connected_; }
    const char* ServerAddress() const { return serverAddress_; }
    int32_t ServerPort() const { return serverPort_; }
    size_t SentRequestCount() const { return sentRequests_.size(); }
    size_t SentBufferCount() const { return sentBuffers_.size(); }

protected:
    // A request sent to the server that gets no answer any more: at its time-out (result
    // LR_TIMED_OUT) or when its connection goes (LR_CONNECTION_LOST). The session answers its
    // requester, when one waits, with that result; the base gives up on nothing else.
    virtual void GiveUp(const RUD_IN_FLIGHT& sent, int32_t result);
    // Made by the derived session (the DMS session in its constructor, the CMS session at its first
    // login): a TCP client with this object as listener, no lock of its own, and a receive buffer
    // of 49152 bytes; and the stream reader with this object as listener.
    void CreateConnection();
    // Closes the connection and drops what it still held: unwritten requests and buffers go, and
    // what is in flight is given up with LR_CONNECTION_LOST, since no answer can come for it any
    // more. Every close of the connection goes through here (a lost one through onClose): the TCP
    // client drops the rows it had not written without acknowledging them.
    void DropConnectionState();
    int64_t sessionKey_;
    CLogicMdlImp* logic_;                       // not owned
    std::unique_ptr<TPTCPClient> tcp_;          // owned
    std::unique_ptr<CCmdStreamParser> parser_;  // owned
    // A request handed to the connection: the connection writes from a copy of its encoded text,
    // so that its owner may fill and send the same request again before this one is written.
    struct SentRequest {
        OV_Ref<RUDMessage> request;
        std::unique_ptr<char[]> text;
    };
    std::map<int32_t, SentRequest> sentRequests_;             // send id -> the request until written
    std::map<int32_t, std::unique_ptr<char[]>> sentBuffers_;  // send id -> pre-built message
    CInFlightTable inFlight_;
    OV_ThreadChecker sessionThread_;  // sending, answers and the connection's callbacks: one thread
    int32_t connected_ = 0;
    int32_t maxBodySize_ = CCmdStreamParser::kDefaultMaxBodySize;
    char serverAddress_[20] = {};
    int32_t serverPort_ = 0;
    uint32_t loginId_ = 0;
    uint32_t loginSession_ = 0;
    int64_t nextExpiryCheckMs_ = 0;
};
