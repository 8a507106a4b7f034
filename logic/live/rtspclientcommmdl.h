// The connection to one media server: an RTSP client over TCP with its own thread. Its owner
// (live view, playback, talk) posts SETUP, PLAY, PAUSE and TEARDOWN (1904-1907) straight into its
// queue; each becomes an RTSP request numbered by CSeq, and the matching response comes back to
// the owner's queue as the answer. The module connects on demand to the best of up to four
// addresses (the one sharing the longest address prefix with the CMS first) and keeps the
// connection alive with OPTIONS every 40 seconds.
//
// Threads: all RTSP I/O, callbacks and requests run on the module's own thread.
#pragma once

#include <cstdint>
#include <memory>

#include "base/rtsp/rtspclient.h"
#include "logic/core/processorbase.h"

// The next key of an RTSP connection module (first 1), shared by live view, playback and talk.
int32_t NextRtspConnectionKey();

// Clock of the keep-alive (seconds); tests install their own (null: the system's).
using RtspKeepAliveClock = int64_t (*)();
void SetRtspKeepAliveClock(RtspKeepAliveClock clock);

// The addresses of a "|"-separated list of up to four RTSP URLs (a media route), as a connection
// module's SetAddresses and Matches take them: a URL that is missing or whose host does not fit
// leaves an empty address and port 0; a fifth and later URL is ignored.
struct RtspAddressList {
    RtspAddressList() = default;
    RtspAddressList(const RtspAddressList&) = delete;
    RtspAddressList& operator=(const RtspAddressList&) = delete;

    char address[4][20] = {};
    int32_t port[4] = {};
    const char* addr[4] = {address[0], address[1], address[2], address[3]};
};
void ParseRtspAddressList(const char* text, RtspAddressList* out);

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

    int64_t Key() const { return key_; }
    const char* CurrentAddress() const { return currentAddress_; }
    int32_t CurrentPort() const { return currentPort_; }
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

    int64_t key_;
    std::unique_ptr<CRTSPClient> client_;
    int32_t connected_ = 0;
    char currentAddress_[20] = {};
    int32_t currentPort_ = 0;
    char addresses_[kAddressCount][20] = {};
    int32_t ports_[kAddressCount] = {};
    int32_t order_[kAddressCount] = {-1, -1, -1, -1};
    int64_t lastKeepAlive_ = 0;
};
