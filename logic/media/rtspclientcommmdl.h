// The connection to one media server: an RTSP client over TCP with its own thread. Its owner
// (live view, playback, talk) posts SETUP, PLAY, PAUSE and TEARDOWN (1904-1907) straight into its
// queue; each becomes an RTSP request numbered by CSeq, and the matching response comes back to
// the owner's queue as the answer. The module connects on demand to the best of up to four
// addresses (the one sharing the longest address prefix with the CMS first) and keeps the
// connection alive with OPTIONS every 40 seconds. A request the media server leaves unanswered is
// answered by the module itself after the answer time-out, as a failed request (result 11, status
// 0), so that no stream waits for ever on a silent server.
//
// Threads: all RTSP I/O, callbacks and requests run on the module's own thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "base/rtsp/rtspclient.h"
#include "logic/core/processorbase.h"
#include "logic/media/rtspaddresslist.h"

// The next key of an RTSP connection module (first 1), shared by live view, playback and talk.
int32_t NextRtspConnectionKey();

// Clock of the keep-alive (seconds); tests install their own (null: the system's).
using RtspKeepAliveClock = int64_t (*)();
void SetRtspKeepAliveClock(RtspKeepAliveClock clock);

// How long a request waits for the media server's answer (milliseconds, default
// kDefaultRtspAnswerTimeoutMs); tests shorten it. Any thread; applies to requests sent after it.
constexpr int64_t kDefaultRtspAnswerTimeoutMs = 30000;
void SetRtspAnswerTimeoutMs(int64_t ms);

class CRTSPClientCommMdl : public IRTSPListener, public CProcessorBase {
public:
    static constexpr int32_t kAddressCount = 4;
    static constexpr int64_t kKeepAliveSeconds = 40;
    static constexpr int32_t kConnectSeconds = 3;

    CRTSPClientCommMdl(int32_t keyLow, int32_t keyHigh, CProcessorBase* parent);
    ~CRTSPClientCommMdl() override;

    // The four addresses (up to 19 characters each; empty when unused) and their ports, ranked
    // into the connect order. Before the thread starts.
    void SetAddresses(const char* const addresses[kAddressCount], const int32_t ports[kAddressCount]);
    // 1 when all four addresses and ports equal the module's, else 0.
    int32_t Matches(const char* const addresses[kAddressCount], const int32_t ports[kAddressCount]) const;
    void SetAddresses(const RtspAddressList& list) { SetAddresses(list.addr, list.port); }
    int32_t Matches(const RtspAddressList& list) const { return Matches(list.addr, list.port); }

    int64_t Key() const { return key_; }
    const char* CurrentAddress() const { return currentAddress_; }
    int32_t ConnectOrder(int32_t position) const { return order_[position]; }
    // For tests: forgets the address that last connected for every module.
    static void ResetLastGoodIndex();

    int run() override;

    // IRTSPListener
    int32_t onConnect(int32_t, int32_t, const char*, int32_t) override { return 0; }
    int32_t onClose(int32_t, int32_t) override;
    int32_t onSetup(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onAnnounce(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onTeardown(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onOptions(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onDescribe(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onPlay(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onPause(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onRecord(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onGetParameter(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onSetParameter(int32_t, int32_t, CRTSPPdu*) override { return 0; }
    int32_t onResponse(int32_t id, int32_t socket, CRTSPPdu* pdu) override;

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& msg) override;

private:
    // 0 when connected (or connected now), else -1.
    int32_t EnsureConnected();
    int32_t ConnectOne(const char* address, int32_t port);
    // Answers every request sent longer than the answer time-out ago as failed.
    void ExpireUnanswered(int64_t nowMs);

    int64_t key_;
    std::unique_ptr<CRTSPClient> client_;
    int32_t connected_ = 0;
    char currentAddress_[20] = {};
    int32_t currentPort_ = 0;
    char addresses_[kAddressCount][20] = {};
    int32_t ports_[kAddressCount] = {};
    int32_t order_[kAddressCount] = {-1, -1, -1, -1};
    int64_t lastKeepAlive_ = 0;
    std::map<int32_t, int64_t> deadlines_;  // by CSeq: when the unanswered request times out (ms)
};
