/*
 * Carries requests from the message queue to stream proxies over TCP and turns what the proxies
 * send back into answers and notices. OnRequest finds the connection object for an address,
 * numbers the request and sends it as a framed text message. Stream requests are then kept under
 * that number until a reply bearing it comes up through onData, Append, Handle and Reply, or until
 * they time out. Camera operations are answered as soon as their bytes are queued. The run loop
 * drives both directions by dispatching one message and then polling the connected devices.
 */
#include "logic/proxy/proxyprocessor.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>

#include "base/ov_api/ov_string.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/ptzrecords.h"

namespace {

// In force just for the connect itself; Connect sets the select timeout back to 0 right
// afterwards.
constexpr int32_t kConnectSeconds = 5;
// The wait of an idle run pass while a proxy is connected, and so roughly how late arriving bytes
// may be noticed.
constexpr uint32_t kProxyIdleMs = 10;
// Characters of a value, without the terminating zero; an unsigned 32-bit decimal number needs ten
// at most.
constexpr size_t kFieldLimit = 31;

// Shifting an unsigned copy gives the same bytes on any host and for negative values too: 300
// (0x12C) is written as 2C 01 00 00.
void WriteLE32(char* out, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
}

int32_t ReadLE32(const char* in)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        // The cast to uint8_t comes first because a signed char of 0xFF would widen to 0xFFFFFFFF
        // and overwrite the higher bytes.
        v |= static_cast<uint32_t>(static_cast<uint8_t>(in[i])) << (8 * i);
    }
    return static_cast<int32_t>(v);
}

char DirectionLetter(int32_t direction)
{
    switch (direction) {
        case kPtzUp:
            return 'U';
        case kPtzDown:
            return 'D';
        case kPtzLeft:
            return 'L';
        case kPtzRight:
            return 'R';
        default:
            return '\0';
    }
}

char LensLetter(int32_t code)
{
    // Indexed by the distance from kPtzZoomIn, so the six lens codes must stay consecutive and in
    // the order of these letters.
    static constexpr char kLetters[] = {'T', 'N', 'O', 'W', 'F', 'C'};
    return code >= kPtzZoomIn && code <= kPtzIrisClose ? kLetters[code - kPtzZoomIn] : '\0';
}

}  // namespace

// New bytes go behind the unfinished rest of earlier calls, and the loop then walks over the whole
// messages with "at". The body pointer given to the handler points into buffer_, has no
// terminating zero and is good only during the call, because the rest is moved to the front
// afterwards.
int32_t CProxyReceiveBuffer::Append(const char* data, int32_t length, const Handler& handler)
{
    // Filling the buffer exactly is allowed: with 65000 bytes waiting, 536 more fit and 537 do
    // not.
    if (length < 0 || fill_ + length > kProxyBufferSize) {
        fill_ = 0;
        return -1;
    }
    std::memcpy(buffer_ + fill_, data, static_cast<size_t>(length));
    fill_ += length;
    int32_t at = 0;
    while (fill_ - at >= kProxyHeadSize) {
        const int32_t bodyLength = ReadLE32(buffer_ + at + 4);
        // A length that no buffer could ever complete is corrupt input, not a message to wait for.
        if (bodyLength < 0 || bodyLength > kProxyBufferSize - kProxyHeadSize) {
            fill_ = 0;
            return -1;
        }
        // The unfinished message stays for the next call: a head announcing 40 bytes needs 72 in
        // total, so with 50 present it waits for 22 more.
        if (fill_ - at < kProxyHeadSize + bodyLength) {
            break;
        }
        // A longer body is passed over but still counted in "at", which keeps the next head
        // aligned. The limit is strict so that Handle's 256-byte copy keeps a zero at its end.
        if (bodyLength < kProxyMaxHandledBody) {
            // One byte of the type is handed on, so a type field of 272 (0x110) would arrive as
            // 16.
            handler(static_cast<uint8_t>(buffer_[at]), buffer_ + at + kProxyHeadSize, bodyLength);
        }
        at += kProxyHeadSize + bodyLength;
    }
    if (at > 0) {
        // Source and target can overlap when the rest is longer than what was consumed, hence
        // memmove and not memcpy.
        std::memmove(buffer_, buffer_ + at, static_cast<size_t>(fill_ - at));
        fill_ -= at;
    }
    return 0;
}

bool ProxyField(const char* body, const char* name, uint32_t* value)
{
    // The body must be zero-terminated, and the first place where the name occurs is the one that
    // counts.
    const char* found = std::strstr(body, name);
    if (found == nullptr) {
        return false;
    }
    const char* colon = std::strchr(found, ':');
    const char* end = std::strstr(found, "\r\n");
    // A colon behind the line end belongs to a later line: in "Sequence\r\nResult:0\r\n" the field
    // Sequence has no value.
    if (colon == nullptr || end == nullptr || colon > end) {
        return false;
    }
    char text[kFieldLimit + 1] = {};
    // The text between colon and line end is copied so that strtoul sees just this value. Leading
    // blanks are skipped, and "-1" comes out as 4294967295, which Handle casts back to -1.
    OV_CopyStringN(text, sizeof(text), colon + 1, static_cast<size_t>(end - colon - 1));
    *value = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    return true;
}

std::vector<char> BuildProxyMessage(int32_t type, const char* body, int32_t length)
{
    std::vector<char> message(static_cast<size_t>(kProxyHeadSize + length), '\0');
    WriteLE32(message.data(), type);
    WriteLE32(message.data() + 4, length);
    // A heartbeat passes a null body with length 0, and memcpy must not be given a null pointer.
    if (length > 0) {
        std::memcpy(message.data() + kProxyHeadSize, body, static_cast<size_t>(length));
    }
    return message;
}

// ---- CProxyDevice --------------------------------------------------------------------------------

CProxyDevice::CProxyDevice(CProxyProcessor* processor, const char* address, int32_t port)
    : processor_(processor), port_(port), client_(std::make_unique<TPTCPClient>(this, 0))
{
    OV_CopyString(address_, address);
    client_->setRecvBufferSize(kSocketReceiveBuffer);
}

CProxyDevice::~CProxyDevice()
{
    // Members are destroyed in reverse order of declaration, which would free sent_ and receive_
    // before client_. Resetting the client first means it is gone before the bytes it was given to
    // send.
    client_.reset();
}

int32_t CProxyDevice::Connect()
{
    // Lets the send methods call Connect each time: it costs nothing on a live connection and
    // reopens one that onClose marked as lost.
    if (connected_ != 0) {
        return 0;
    }
    client_->setSelectTimeout(kConnectSeconds, 0);
    const int32_t result = client_->connect(address_, port_);
    client_->setSelectTimeout(0, 0);
    if (result < 0) {
        return -1;
    }
    connected_ = 1;
    // The timer belongs to this connection; onClose kills it and the next Connect sets a new one.
    heartbeatTimer_ = client_->setTimer(kHeartbeatMs, kHeartbeatMs, 0);
    return 0;
}

int32_t CProxyDevice::Send(int32_t type, const char* body, int32_t length)
{
    std::vector<char> message = BuildProxyMessage(type, body, length);
    // The client gets a pointer into the vector. Moving the vector into sent_ below keeps the same
    // heap block, so that pointer stays valid.
    const int32_t sendId = client_->Send(0, message.data(), static_cast<int32_t>(message.size()));
    if (sendId < 0) {
        return LR_QUEUE_FAILED;
    }
    // The bytes stay alive until the client reports them sent.
    sent_[sendId] = std::move(message);
    return 0;
}

// A result of 0 means that the request was queued; whether the proxy grants the stream is learned
// later in Handle.
int32_t CProxyDevice::TakeStream(int32_t channel, int32_t rightLevel, int32_t sequence)
{
    if (Connect() != 0) {
        return LR_PROXY_UNREACHABLE;
    }
    char body[256];
    // At most 70 characters: 29 of labels, 8 of line ends and three numbers of up to 11 each.
    const int n = OV_FormatString(body, sizeof(body), "Sequence:%d\r\nCameraID:%d\r\nRightLevel:%d\r\n\r\n", sequence,
                                  channel, rightLevel);
    return Send(PROXY_TAKE_STREAM, body, n);
}

int32_t CProxyDevice::ReleaseStream(int32_t channel, int32_t sequence)
{
    if (Connect() != 0) {
        return LR_PROXY_UNREACHABLE;
    }
    char body[256];
    const int n = OV_FormatString(body, sizeof(body), "Sequence:%d\r\nCameraID:%d\r\n\r\n", sequence, channel);
    return Send(PROXY_RELEASE_STREAM, body, n);
}

// The body carries the value, the direction letter and a fixed "a": value 5 with kPtzDown becomes
// "Operate:5Da".
int32_t CProxyDevice::Operate(int32_t channel, int32_t direction, int32_t value, int32_t sequence)
{
    if (Connect() != 0) {
        return LR_PROXY_UNREACHABLE;
    }
    char body[256];
    OV_FormatString(body, sizeof(body), "Sequence:%d\r\nCameraID:%d\r\nOperate:%d%ca\r\n\r\n", sequence, channel, value,
                    DirectionLetter(direction));
    // An unknown direction leaves a zero byte in the letter's place: the body ends there.
    return Send(PROXY_OPERATE, body, static_cast<int32_t>(std::strlen(body)));
}

// Unlike the other requests this one does not connect, so the caller must have called Connect
// successfully. A code outside the lens range ends the body right after "Operate:".
int32_t CProxyDevice::OperateLens(int32_t channel, int32_t code, int32_t sequence)
{
    char body[256];
    OV_FormatString(body, sizeof(body), "Sequence:%d\r\nCameraID:%d\r\nOperate:%ca\r\n\r\n", sequence, channel,
                    LensLetter(code));
    return Send(PROXY_OPERATE, body, static_cast<int32_t>(std::strlen(body)));
}

int32_t CProxyDevice::Poll()
{
    return connected_ != 0 ? client_->poll() : 1;
}

int32_t CProxyDevice::onData(int32_t, int32_t, const char* data, int32_t length)
{
    return receive_.Append(data, length, [this](int32_t type, const char* body, int32_t n) { Handle(type, body, n); });
}

void CProxyDevice::Handle(int32_t type, const char* body, int32_t length)
{
    // In the receive buffer the next message may follow directly, so the body is copied into a
    // zeroed array where the string searches of ProxyField stop at its end.
    char text[kProxyMaxHandledBody] = {};
    std::memcpy(text, body, static_cast<size_t>(length));
    // A removal is sent by the proxy on its own account and is passed on without looking for a
    // Sequence line.
    if (type == PROXY_CHANNEL_REMOVED) {
        uint32_t channel = 0;
        if (ProxyField(text, "RemoveChn", &channel)) {
            processor_->ChannelRemoved(address_, port_, channel);
        }
        return;
    }
    if (type != PROXY_REPLY) {
        return;
    }
    uint32_t sequence = 0;
    if (!ProxyField(text, "Sequence", &sequence)) {
        return;
    }
    uint32_t result = 0;
    uint32_t channel = 0;
    const bool haveResult = ProxyField(text, "Result", &result);
    const bool haveChannel = ProxyField(text, "RealplayChn", &channel);
    const auto signedChannel = static_cast<int32_t>(channel);
    // Success needs both a Result of 0 and a channel other than -1.
    if (haveResult && result == 0 && haveChannel && signedChannel != -1) {
        processor_->Reply(sequence, LR_OK, signedChannel);
    } else {
        // The channel is passed on with a refusal only if the proxy gave a nonzero Result:
        // "Result:5" with "RealplayChn:3" reports 3, while "Result:0" without a channel reports
        // -1.
        processor_->Reply(sequence, LR_PROXY_REFUSED, haveResult && result != 0 && haveChannel ? signedChannel : -1);
    }
}

int32_t CProxyDevice::onClose(int32_t, int32_t)
{
    connected_ = 0;
    // The client drops what it had not written without acknowledging it: closed first, so that
    // it sends from none of these bytes, they go here instead of being kept for good.
    client_->close();
    sent_.clear();
    // -1 stands for no timer, so a close without a running timer kills nothing.
    if (heartbeatTimer_ >= 0) {
        client_->killTimer(heartbeatTimer_);
    }
    heartbeatTimer_ = -1;
    return 0;
}

int32_t CProxyDevice::onSendDataAck(int32_t, int32_t, int32_t sendId, int32_t bytes)
{
    // A nonzero count leaves the bytes in sent_, since the client may still have to write from
    // them.
    if (bytes == 0) {
        sent_.erase(sendId);
    }
    return 0;
}

int32_t CProxyDevice::onTimeout(int32_t timerId, int32_t)
{
    if (timerId == heartbeatTimer_ && connected_ != 0) {
        // A heartbeat is the bare 32-byte head. Its result is not looked at; the timer brings the
        // next one after 40 seconds.
        Send(PROXY_HEARTBEAT, nullptr, 0);
    }
    return 0;
}

// ---- CProxyProcessor -----------------------------------------------------------------------------

CProxyProcessor::CProxyProcessor(CProcessorBase* parent) : CProcessorBase(parent, "proxy") {}

CProxyProcessor::~CProxyProcessor()
{
    // The thread is stopped before the map is cleared because run walks through devices_.
    stop();
    devices_.clear();
}

// The address fills the upper 32 bits and the port the lower ones, so two proxies on one host get
// different keys.
int64_t CProxyProcessor::KeyOf(const char* address, int32_t proxyPort)
{
    const uint32_t ip = inet_addr(address);
    return static_cast<int64_t>(static_cast<uint64_t>(ip) << 32) + static_cast<int64_t>(proxyPort);
}

// The map owns the device and keeps it until the processor is destroyed, even after its connection
// closes, so the returned pointer outlives the request. Device port 8000 is looked up as proxy
// port 8001.
CProxyDevice* CProxyProcessor::DeviceOf(const std::string& address, int32_t port, bool create)
{
    const int32_t proxyPort = port + 1;
    const int64_t key = KeyOf(address.c_str(), proxyPort);
    auto it = devices_.find(key);
    if (it != devices_.end()) {
        return it->second.get();
    }
    if (!create) {
        return nullptr;
    }
    auto device = std::make_unique<CProxyDevice>(this, address.c_str(), proxyPort);
    CProxyDevice* raw = device.get();
    devices_[key] = std::move(device);
    return raw;
}

// Two copies are stored: the untouched request, and a pending one whose seq is the number sent to
// the proxy and whose origin leads back to the first. It runs after a successful send, so a failed
// request leaves nothing behind, and no reply can overtake it because replies are read on this
// same thread.
int32_t CProxyProcessor::Keep(const LOGIC_MESSAGE& msg, int32_t sequence)
{
    LOGIC_MESSAGE pending = msg;
    pending.seq = sequence;
    records::ProxyStream kept = records::ProxyStream::Read(pending);
    kept.origin = PushOriginalMsg(msg);
    kept.Write(pending);
    StorePending(pending);
    return 0;
}

int32_t CProxyProcessor::OnRequest(const LOGIC_MESSAGE& msg)
{
    switch (msg.id) {
        case LOT_Proxy_TakeStream: {
            const auto take = records::ProxyStream::Read(msg);
            CProxyDevice* device = DeviceOf(take.address, take.port, true);
            const int32_t sequence = sequence_.fetch_add(1) + 1;
            const int32_t result = device->TakeStream(take.channel, static_cast<int32_t>(take.rightLevel), sequence);
            return result != 0 ? result : Keep(msg, sequence);
        }
        case LOT_Proxy_ReleaseStream: {
            const auto release = records::ProxyStream::Read(msg);
            // No connection object is created for a release: a proxy that was not contacted before
            // is reported as unknown.
            CProxyDevice* device = DeviceOf(release.address, release.port, false);
            if (device == nullptr) {
                return LR_PROXY_UNKNOWN;
            }
            const int32_t sequence = sequence_.fetch_add(1) + 1;
            const int32_t result = device->ReleaseStream(release.channel, sequence);
            return result != 0 ? result : Keep(msg, sequence);
        }
        case LOT_Proxy_Operate: {
            const auto operate = records::ProxyOperate::Read(msg);
            CProxyDevice* device = DeviceOf(operate.address, operate.port, true);
            const int32_t sequence = sequence_.fetch_add(1) + 1;
            const int32_t result = device->Operate(operate.channel, static_cast<int32_t>(operate.code),
                                                   static_cast<int32_t>(operate.value), sequence);
            if (result != 0) {
                return result;
            }
            // Nothing is kept for an operation, so a reply bearing its sequence finds no pending
            // entry and is dropped in Reply.
            Parent()->PutMessage(BuildResponse(msg, LR_OK));
            return 0;
        }
        case LOT_Proxy_OperateLens: {
            const auto operate = records::ProxyOperate::Read(msg);
            CProxyDevice* device = DeviceOf(operate.address, operate.port, true);
            const int32_t sequence = sequence_.fetch_add(1) + 1;
            // OperateLens relies on this call, as it does not connect by itself.
            if (device->Connect() != 0) {
                return LR_PROXY_UNREACHABLE;
            }
            const int32_t result = device->OperateLens(operate.channel, static_cast<int32_t>(operate.code), sequence);
            if (result != 0) {
                return result;
            }
            Parent()->PutMessage(BuildResponse(msg, LR_OK));
            return 0;
        }
        default:
            return LR_NOT_HANDLED;
    }
}

void CProxyProcessor::Reply(uint32_t sequence, int32_t result, int32_t channel)
{
    LOGIC_MESSAGE pending;
    if (TakePending(static_cast<int32_t>(sequence), &pending) != 0) {
        return;
    }
    Answer(pending, result, channel);
}

void CProxyProcessor::OnPendingTimeout(const LOGIC_MESSAGE& pending)
{
    Answer(pending, LR_TIMED_OUT, 0);
}

void CProxyProcessor::Answer(const LOGIC_MESSAGE& pending, int32_t result, int32_t channel)
{
    LOGIC_MESSAGE request;
    if (PopOriginalMsg(records::ProxyStream::Read(pending).origin, &request) != 0) {
        return;
    }
    LOGIC_MESSAGE answer = BuildResponse(request, result);
    // The status slot carries the proxy's channel here, not an error code; a timeout puts 0 there.
    records::AnswerStatus{.status = channel}.Write(answer);
    if (Parent() != nullptr) {
        Parent()->PutMessage(answer);
    }
}

void CProxyProcessor::ChannelRemoved(const char* address, int32_t proxyPort, uint32_t channel)
{
    LOGIC_MESSAGE m;
    std::memset(&m, 0, sizeof(m));
    m.id = LOT_Proxy_ChannelRemoved;
    m.kind = LK_NOTIFY;
    m.src.module = LM_PROXY;
    m.dst.module = LM_LIVE_VIEW;
    // Live view knows the device by its own port, so the step of one made in DeviceOf is undone:
    // 8001 becomes 8000.
    records::ProxyChannelRemoved{.port = proxyPort - 1, .channel = static_cast<int32_t>(channel), .address = address}
        .Write(m);
    if (Parent() != nullptr) {
        Parent()->PutMessage(m);
    }
}

int CProxyProcessor::run()
{
    // One message per pass, so a long queue cannot keep the sockets from being polled.
    const bool empty = DispatchOne() != 0;
    bool idle = true;
    bool polling = false;
    for (auto& [key, device] : devices_) {
        if (device->connected()) {
            polling = true;
            if (device->Poll() == 0) {
                idle = false;
            }
        }
    }
    if (empty && idle) {
        // Devices connect on this thread, so with none connected only a message brings work.
        WaitForMessage(polling ? kProxyIdleMs : kQuietMs);
    }
    return 0;
}
