/*
 * Turns the messages that run() dispatches into numbered RTSP requests and brings the replies back
 * to the parent. OnRequest builds and sends a request, then files a pending copy and a deadline
 * under its CSeq. client_->poll() delivers replies to onResponse, which takes both away again;
 * ExpireUnanswered does the same for entries whose deadline has passed. Connecting happens inside
 * OnRequest, so run() polls only once a request has opened the connection. The clock, the answer
 * time-out and the last good address index are process-wide atomics shared by the modules.
 */
#include "logic/media/rtspclientcommmdl.h"

#include <atomic>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/deadlineclock.h"
#include "logic/core/records/records.h"
#include "logic/text/logictext.h"

namespace {

std::atomic<int32_t> g_connectionCounter{0};
// The index (0-3) of the address that last connected, shared by every module; -1 when none.
std::atomic<int32_t> g_lastGoodIndex{-1};
std::atomic<RtspKeepAliveClock> g_clock{nullptr};
std::atomic<int64_t> g_answerTimeoutMs{kDefaultRtspAnswerTimeoutMs};

// Longest wait of a pass that found neither a message nor network input; it bounds how late a
// reply is noticed.
constexpr uint32_t kRtspIdleMs = 10;
constexpr size_t kUrlLimit = 255;

int64_t NowSeconds()
{
    const RtspKeepAliveClock clock = g_clock.load();
    return clock != nullptr ? clock() : static_cast<int64_t>(std::time(nullptr));
}

void FormatClock(char* out, int size, int64_t seconds)
{
    const OV_DateTime t = OV_ToLocalTime(seconds * 1000);
    OV_FormatString(out, size, "%04d%02d%02dT%02d%02d%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace

void SetRtspAnswerTimeoutMs(int64_t ms)
{
    g_answerTimeoutMs.store(ms);
}

int32_t NextRtspConnectionKey()
{
    // fetch_add returns the old value, so the first key is 1 and 0 stays free to mean "no
    // connection" in the pool.
    return g_connectionCounter.fetch_add(1) + 1;
}

void SetRtspKeepAliveClock(RtspKeepAliveClock clock)
{
    g_clock.store(clock);
}

void CRTSPClientCommMdl::ResetLastGoodIndex()
{
    g_lastGoodIndex.store(-1);
}

// Packs keyHigh into the upper 32 bits and keyLow into the lower: low 5 and high 1 give
// 4294967301. The cast of keyLow to uint32_t keeps a negative value from sign-extending over the
// upper half.
CRTSPClientCommMdl::CRTSPClientCommMdl(int32_t keyLow, int32_t keyHigh, CProcessorBase* parent)
    : CProcessorBase(parent, "rtsp-conn"),
      key_(static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(keyHigh)) << 32) |
                                static_cast<uint32_t>(keyLow))),
      client_(std::make_unique<CRTSPClient>(this, keyLow))
{
}

CRTSPClientCommMdl::~CRTSPClientCommMdl()
{
    // The thread must end first, because run() uses client_ until then.
    stop();
    client_.reset();
}

// Fills order_ by repeatedly picking the lowest remaining rank, the absolute octet difference to
// the CMS address. Ranks 5, 2, -1, -1 give the order 1, 0, -1, -1. The CMS address is read here
// once, so a later change of it does not reorder this module.
void CRTSPClientCommMdl::SetAddresses(const char* const addresses[kAddressCount], const int32_t ports[kAddressCount])
{
    int32_t rank[kAddressCount];
    char cms[64];
    GetCmsServerAddress(cms, sizeof(cms));
    for (int32_t i = 0; i < kAddressCount; ++i) {
        std::memset(addresses_[i], 0, sizeof(addresses_[i]));
        OV_CopyString(addresses_[i], addresses[i] != nullptr ? addresses[i] : "");
        ports_[i] = ports[i];
        rank[i] = addresses_[i][0] == '\0' ? -1 : std::abs(CompareAddressOctets(addresses_[i], cms));
        order_[i] = -1;
    }
    for (int32_t position = 0; position < kAddressCount; ++position) {
        int32_t best = -1;
        for (int32_t i = 0; i < kAddressCount; ++i) {
            // The strict comparison leaves equal ranks in slot order.
            if (rank[i] >= 0 && (best < 0 || rank[i] < rank[best])) {
                best = i;
            }
        }
        if (best < 0) {
            break;
        }
        order_[position] = best;
        // Marks the slot as used; empty slots start with the same -1 and so are never picked.
        rank[best] = -1;
    }
}

int32_t CRTSPClientCommMdl::Matches(const char* const addresses[kAddressCount],
                                    const int32_t ports[kAddressCount]) const
{
    // Compares slot by slot, so the same addresses in another order do not match. A null address
    // equals an empty one.
    for (int32_t i = 0; i < kAddressCount; ++i) {
        if (ports_[i] != ports[i] || std::strcmp(addresses_[i], addresses[i] != nullptr ? addresses[i] : "") != 0) {
            return 0;
        }
    }
    return 1;
}

int32_t CRTSPClientCommMdl::ConnectOne(const char* address, int32_t port)
{
    if (address == nullptr || address[0] == '\0' || port == 0) {
        return -1;
    }
    // The three-second limit covers the connect alone. It goes back to zero before the result is
    // examined, so a failed attempt does not leave it set either.
    client_->setSelectTimeout(kConnectSeconds, 0);
    const int32_t result = client_->connect(address, port);
    client_->setSelectTimeout(0, 0);
    if (result < 0) {
        return -1;
    }
    connected_ = 1;
    // A reconnect passes currentAddress_ itself, and a buffer must not be copied onto itself.
    if (address != currentAddress_) {
        OV_CopyString(currentAddress_, address);
    }
    currentPort_ = port;
    // Counts the keep-alive interval from the connect, so the first OPTIONS is due 40 seconds
    // later.
    lastKeepAlive_ = NowSeconds();
    return 0;
}

int32_t CRTSPClientCommMdl::EnsureConnected()
{
    if (connected_ != 0) {
        return 0;
    }
    // currentPort_ stays set after the first success, so a reconnect goes to that same address
    // only and does not walk the list again.
    if (currentPort_ != 0) {
        return ConnectOne(currentAddress_, currentPort_);
    }
    int32_t tried = -1;
    // The shared value is a slot number and is applied to this module's own list. An empty slot
    // makes ConnectOne fail at once, which clears the value and leads to the ranked order.
    const int32_t lastGood = g_lastGoodIndex.load();
    if (lastGood >= 0 && lastGood < kAddressCount) {
        if (ConnectOne(addresses_[lastGood], ports_[lastGood]) == 0) {
            return 0;
        }
        tried = lastGood;
        g_lastGoodIndex.store(-1);
    }
    for (int32_t position = 0; position < kAddressCount; ++position) {
        const int32_t i = order_[position];
        // Skipping the slot tried above saves a second wait for the same address.
        if (i < 0 || i == tried || (ports_[i] == 0 && addresses_[i][0] == '\0')) {
            continue;
        }
        if (ConnectOne(addresses_[i], ports_[i]) == 0) {
            g_lastGoodIndex.store(i);
            return 0;
        }
    }
    return -1;
}

int32_t CRTSPClientCommMdl::OnRequest(const LOGIC_MESSAGE& msg)
{
    // One number serves as the CSeq on the wire and as the key of both the pending copy and the
    // deadline; that is how a reply finds its request.
    const int32_t seq = NextSeq();
    OV_Ref<CRTSPRequestPdu> pdu = OV_MakeRef<CRTSPRequestPdu>();
    HTTPRequest* request = pdu->getRequest();
    const records::RtspRequest asked = records::RtspRequest::Read(msg);
    OV_CopyStringN(request->rtspSession, sizeof(request->rtspSession), asked.session.c_str(), 63);
    OV_FormatString(request->cseq, sizeof(request->cseq), "%lu", static_cast<unsigned long>(seq));
    char url[512];
    // Going through uint32_t keeps the token within 32 bits: -1 is written as 4294967295.
    OV_FormatString(url, sizeof(url), "%s?token=%lu", asked.url.c_str(),
                    static_cast<unsigned long>(static_cast<uint32_t>(asked.token)));
    OV_CopyStringN(request->uri, sizeof(request->uri), url, kUrlLimit);
    switch (msg.id) {
        case LOT_Rtsp_Setup:
            request->method = kMethodSetup;
            // A local port asks for UDP with that port and the next one, so 7000 gives
            // client_port=7000-7001; zero selects the QKTP transport.
            if (asked.localPort != 0) {
                OV_FormatString(request->transport, sizeof(request->transport), "RTP/AVP/UDP;unicast;client_port=%d-%d",
                                asked.localPort, asked.localPort + 1);
            } else {
                OV_CopyString(request->transport, "RTP/AVP/QKTP;unicast");
            }
            break;
        case LOT_Rtsp_Play: {
            request->method = kMethodPlay;
            const records::RtspPlayRange range = records::RtspPlayRange::Read(msg);
            const int64_t start = range.start;
            const int64_t end = range.end;
            // Mode 1 needs both ends and sends no Range if either is zero. Mode 2 sends none at
            // all. Other modes give a byte offset, so start 0 becomes "byte=0-".
            if (range.mode == 1) {
                if (start != 0 && end != 0) {
                    char from[32];
                    char to[32];
                    FormatClock(from, sizeof(from), start);
                    FormatClock(to, sizeof(to), end);
                    OV_FormatString(request->range, sizeof(request->range), "clock=%s-%s", from, to);
                }
            } else if (range.mode != 2) {
                OV_FormatString(request->range, sizeof(request->range), "byte=%llu-",
                                static_cast<unsigned long long>(start));
            }
            break;
        }
        case LOT_Rtsp_Pause:
            request->method = kMethodPause;
            break;
        case LOT_Rtsp_Teardown:
            request->method = kMethodTeardown;
            break;
        default:
            // Leaves before EnsureConnected, so an unknown code never opens a connection.
            return LR_NOT_HANDLED;
    }
    if (EnsureConnected() != 0) {
        return LR_RTSP_NOT_CONNECTED;
    }
    if (client_->send(0, pdu.get()) < 0) {
        return LR_QUEUE_FAILED;
    }
    // Filed only after a successful send, so the failure returns above have nothing to undo. The
    // reply cannot overtake this, because poll() runs later on the same thread.
    LOGIC_MESSAGE pending = msg;
    pending.seq = seq;
    // The copy carries the handle of the kept original, whose own sequence number the CSeq would
    // otherwise replace.
    records::KeptRequest{.origin = PushOriginalMsg(msg)}.Write(pending);
    StorePending(pending);
    deadlines_[seq] = DeadlineNowMs() + g_answerTimeoutMs.load();
    return 0;
}

void CRTSPClientCommMdl::ExpireUnanswered(int64_t nowMs)
{
    for (auto it = deadlines_.begin(); it != deadlines_.end();) {
        if (nowMs < it->second) {
            ++it;
            continue;
        }
        const int32_t seq = it->first;
        // erase returns the next entry, which keeps the loop valid while it removes.
        it = deadlines_.erase(it);
        LOGIC_MESSAGE pending;
        LOGIC_MESSAGE request;
        if (TakePending(seq, &pending) != 0 ||
            PopOriginalMsg(records::KeptRequest::Read(pending).origin, &request) != 0) {
            continue;
        }
        QEL_LOG(LOG_WARNING, "rtsp %s:%d: no answer to CSeq %d", currentAddress_, currentPort_, seq);
        LOGIC_MESSAGE answer = BuildResponse(request, LR_RTSP_STATUS);
        records::RtspAnswerFrom{.connection = key_}.Write(answer);
        records::AnswerStatus{.status = 0}.Write(answer);  // no status: the server never answered
        if (Parent() != nullptr) {
            Parent()->PutMessage(answer);
        }
    }
}

int32_t CRTSPClientCommMdl::onClose(int32_t, int32_t)
{
    // Requests already sent keep their deadlines and end through the time-out; the next request
    // reconnects.
    connected_ = 0;
    return 0;
}

int32_t CRTSPClientCommMdl::onResponse(int32_t, int32_t, CRTSPPdu* pdu)
{
    HTTPCommon* message = pdu != nullptr ? pdu->getMessage() : nullptr;
    // The cast to HTTPResponse below relies on this type check.
    if (message == nullptr || message->getMessageType() != 2) {
        return -1;
    }
    char* end = nullptr;
    const unsigned long cseq = std::strtoul(message->cseq, &end, 10);
    LOGIC_MESSAGE pending;
    // Rejects a CSeq without digits and one that is not pending, such as the reply to a keep-alive
    // or one arriving after its time-out.
    if (end == message->cseq || TakePending(static_cast<int32_t>(cseq), &pending) != 0) {
        return -1;
    }
    deadlines_.erase(static_cast<int32_t>(cseq));
    LOGIC_MESSAGE request;
    if (PopOriginalMsg(records::KeptRequest::Read(pending).origin, &request) != 0) {
        return -1;
    }
    const auto* response = static_cast<HTTPResponse*>(message);
    // Built from the owner's original message, not from the pending copy, whose seq is the CSeq.
    LOGIC_MESSAGE answer = BuildResponse(request, LR_OK);
    records::RtspAnswerFrom{.connection = key_}.Write(answer);
    // Only 200 to 299 counts as success; a 454 gives LR_RTSP_STATUS with status 454.
    if (response->statusCode < 200 || response->statusCode > 299) {
        answer.result = LR_RTSP_STATUS;
        records::AnswerStatus{.status = response->statusCode}.Write(answer);
    } else if (request.id == LOT_Rtsp_Setup) {
        records::RtspSetupResult{.session = records::Bounded(message->rtspSession, sizeof(message->rtspSession)),
                                 .transport = records::Bounded(message->transport, sizeof(message->transport))}
            .Write(answer);
    } else if (request.id == LOT_Rtsp_Play) {
        records::RtspPlayResult{.rtpInfo = records::Bounded(message->rtpInfo, sizeof(message->rtpInfo))}.Write(answer);
    }
    if (Parent() != nullptr) {
        Parent()->PutMessage(answer);
    }
    return 0;
}

// One pass handles at most one queued message, then polls, sends a due keep-alive and expires old
// requests. It sleeps only if both queue and socket had nothing, so a backlog is worked off
// without delay.
int CRTSPClientCommMdl::run()
{
    const bool empty = DispatchOne() != 0;
    bool idle = true;
    if (client_ != nullptr && connected_ != 0) {
        idle = client_->poll() != 0;
        const int64_t now = NowSeconds();
        // connected_ is tested again because poll() may have run onClose.
        if (connected_ != 0 && now - lastKeepAlive_ >= kKeepAliveSeconds) {
            // Set before the send, so a failed keep-alive is tried again after 40 seconds and not
            // on each pass.
            lastKeepAlive_ = now;
            OV_Ref<CRTSPRequestPdu> options = OV_MakeRef<CRTSPRequestPdu>();
            HTTPRequest* request = options->getRequest();
            request->method = kMethodOptions;
            OV_CopyString(request->uri, "*");
            OV_FormatString(request->cseq, sizeof(request->cseq), "%lu", static_cast<unsigned long>(NextSeq()));
            if (client_->send(0, options.get()) < 0) {
                QEL_LOG(LOG_WARNING, "rtsp %s:%d: keep-alive not sent", currentAddress_, currentPort_);
            }
        }
    }
    // Stands outside the connected check, so requests also expire after the connection has closed.
    if (!deadlines_.empty()) {
        ExpireUnanswered(DeadlineNowMs());
    }
    if (empty && idle) {
        WaitForMessage(kRtspIdleMs);
    }
    return 0;
}
