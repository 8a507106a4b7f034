// The RTSP client transport: RTSP/1.0 requests and responses over one TCP connection to a media
// server. Outgoing PDUs are encoded and queued on the TCP client and kept alive until their bytes
// have left; received bytes are gathered in a CRTSPBuffer, cut into messages and handed to the
// IRTSPListener operation chosen by the message's method. The transport neither numbers requests
// nor matches responses: the listener does that by CSeq.
//
// Threads: the owner polls the client on its thread; every listener call runs there. send() may
// come from another thread (the pending sends have their own lock, the TCP client a CThreadMutex).
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/net/itpobject.h"
#include "base/net/tptcpclient.h"
#include "base/rtsp/rtspbuffer.h"
#include "base/rtsp/rtsppdu.h"

// Receives what the RTSP transport has to report. The PDU is valid for the call; a listener that
// keeps it adds a reference. Results of the message operations are ignored.
class IRTSPListener {
public:
    virtual ~IRTSPListener() {}
    virtual int32_t onConnect(int32_t id, int32_t connection, const char* address, int32_t port) = 0;
    virtual int32_t onClose(int32_t id, int32_t connection) = 0;
    virtual int32_t onSetup(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    virtual int32_t onAnnounce(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    virtual int32_t onTeardown(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    virtual int32_t onOptions(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    virtual int32_t onDescribe(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    virtual int32_t onPlay(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    virtual int32_t onPause(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    virtual int32_t onRecord(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    virtual int32_t onGetParameter(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    virtual int32_t onSetParameter(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
    // Every response, and requests without an operation of their own (REDIRECT, HTTP, SIP).
    virtual int32_t onResponse(int32_t id, int32_t socket, CRTSPPdu* pdu) = 0;
};

// The transport interface of the RTSP session logic.
class CRTSPBase {
public:
    virtual ~CRTSPBase() {}
    virtual int32_t send(int32_t connectionId, CRTSPPdu* pdu) = 0;
    virtual int32_t connect(const char* address, int32_t port) = 0;
    virtual int32_t close() = 0;
    // The connection id is ignored: a client has one connection.
    virtual int32_t close(int32_t connectionId) = 0;
    virtual int32_t poll() = 0;
};

class CRTSPClient : public CRTSPBase, public ITPListener {
public:
    CRTSPClient(IRTSPListener* listener, int32_t id);
    ~CRTSPClient() override;
    CRTSPClient(const CRTSPClient&) = delete;
    CRTSPClient& operator=(const CRTSPClient&) = delete;

    // The TCP client's send id (0 or more); -1 for a null PDU, -2 for a PDU without a message,
    // -1 for a message too long for its text; else the TCP client's negative result. The PDU is
    // held until the transport reports its bytes sent.
    int32_t send(int32_t connectionId, CRTSPPdu* pdu) override;
    // The TCP client's connect (it waits at most the select time-out).
    int32_t connect(const char* address, int32_t port) override;
    int32_t close() override;
    int32_t close(int32_t connectionId) override;
    // 1 idle, 0 work, negative on error, as the TCP client returns.
    int32_t poll() override;
    int32_t setSelectTimeout(int32_t seconds, int32_t microseconds);

    int32_t onData(int32_t id, int32_t connection, const char* data, int32_t length) override;
    int32_t onClose(int32_t id, int32_t connection) override;
    int32_t onConnect(int32_t id, int32_t connection, const char* address, int32_t port) override;
    int32_t onSendDataAck(int32_t id, int32_t connectionId, int32_t sendId, int32_t bytes) override;
    int32_t onSendQueue(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int32_t onTimeout(int32_t, int32_t) override { return 0; }

    int32_t getPendingCount();
    TPTCPClient* getTransport() { return transport_.get(); }

private:
    // Cuts the buffered bytes into messages and hands them on.
    void parseBuffered(int32_t id, int32_t socket);
    void dispatch(int32_t id, int32_t socket, CRTSPPdu* pdu);

    std::unique_ptr<TPTCPClient> transport_;
    IRTSPListener* listener_;  // not owned
    std::unique_ptr<CRTSPBuffer> buffer_;
    std::map<int32_t, OV_Ref<CRTSPPdu>> pending_;  // by send id; guarded by pendingLock_
    OV_Ref<CNewMutex> pendingLock_;
    // Body bytes of a message delivered with its first 8192 body bytes that are still to be
    // skipped as they arrive. Polling thread only.
    int64_t bodyToSkip_ = 0;
};
