/*
 * Measures whether a peer answers, and how fast. The client side sends a numbered packet at each
 * interval from poll, and the server side sends the same bytes back. Answers arrive through
 * onData, which takes a UDP datagram as one packet but rebuilds packets from a TCP stream in a
 * buffer per connection. Packet buffers move between a free list and a table keyed by send id,
 * where they stay until the socket object reports the send done. The listener hears a round trip
 * time, or the full interval when an answer is missing or late.
 */
#include "base/net/covelaecho.h"

#include <cstring>

#include "base/log/clogger.h"
#include "base/net/tptcpclient.h"
#include "base/net/tptcpserver.h"
#include "base/net/tpudpclient.h"
#include "base/net/tpudpserver.h"
#include "base/ov_api/ov_os.h"

namespace {

// The probe's own log texts.
constexpr char kLogUnexpectedHead[] = "unexpected packet int COvelaEcho::onData()! head=%s ";
constexpr char kLogUnexpectedLength[] = "unexpected packet int COvelaEcho::onData()! len=%d ";
constexpr char kLogSendFailed[] = "OvelaEcho: _tpObject->Send() return < 0 ! ";
constexpr char kLogDropped[] = "warning: drop ovela-echo data, due to length-exceed. ";

constexpr char kName[] = "OvelaEcho";
// The name's length without its NUL. A packet holds the name in bytes 0 to 8 and the sequence in
// bytes 9 to 12, lowest byte first; the client leaves the rest zero.
constexpr int32_t kNameLength = 9;

int32_t readSequence(const char* packet)
{
    // Read as unsigned bytes, since a signed char of 0x80 or more would spread its sign over the
    // higher bytes. Bytes 02 01 00 00 give 258.
    const auto* p = reinterpret_cast<const uint8_t*>(packet + kNameLength);
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void writeSequence(char* packet, int32_t sequence)
{
    const auto v = static_cast<uint32_t>(sequence);
    for (int i = 0; i < 4; ++i)
        packet[kNameLength + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The name field has no NUL of its own, so it is copied out before it is logged as a string. The
// packet must hold at least kNameLength bytes.
void printHead(const char* packet)
{
    char head[kNameLength + 1];
    std::memcpy(head, packet, kNameLength);
    head[kNameLength] = '\0';
    QEL_LOG(LOG_WARNING, kLogUnexpectedHead, head);
}

}  // namespace

COvelaEcho::COvelaEcho(int32_t echoId, int32_t role, int32_t transport)
    : echoId_(echoId), role_(role), transport_(transport)
{
    const bool tcp = transport_ == kTCP;
    if (role_ == kClient) {
        if (tcp) {
            auto* client = new TPTCPClient(0, this, new CThreadMutex());
            client->setMaxSendQueue(10);
            _tpObject.reset(client);
        } else {
            _tpObject = std::make_unique<TPUDPClient>(0, this, new CThreadMutex());
        }
    } else {
        if (tcp) {
            auto* server = new TPTCPServer(0, this, new CThreadMutex());
            server->setMaxSendQueue(10);
            _tpObject.reset(server);
        } else {
            _tpObject = std::make_unique<TPUDPServer>(0, this, new CThreadMutex());
        }
    }
    _tpObject->setSelectTimeout(0, 0);
}

COvelaEcho::~COvelaEcho()
{
    // The socket object's rows point into the packet buffers: it goes first.
    _tpObject.reset();
    for (auto& entry : pending_)
        delete[] entry.second;
    for (char* buffer : free_)
        delete[] buffer;
}

int32_t COvelaEcho::setListener(IOvelaEchoListener* listener)
{
    listener_ = listener;
    return 0;
}

int32_t COvelaEcho::setInterval(int64_t milliseconds)
{
    // A refused value leaves the interval in force as it was.
    if (milliseconds < 1000)
        return -1;
    interval_ = milliseconds;
    return 0;
}

int32_t COvelaEcho::listen(const char* address, int32_t port)
{
    return role_ == kClient ? 0 : _tpObject->listen(address, port);
}

int32_t COvelaEcho::connect(const char* address, int32_t port)
{
    return role_ == kClient ? _tpObject->connect(address, port) : 0;
}

int32_t COvelaEcho::setSelectTimeout(int32_t seconds, int32_t microseconds)
{
    return _tpObject->setSelectTimeout(seconds, microseconds);
}

// A recycled buffer still holds its last packet, so the caller must fill all kPacketSize bytes.
char* COvelaEcho::takeBuffer()
{
    if (free_.empty())
        return new char[kPacketSize];
    char* buffer = free_.front();
    free_.pop_front();
    return buffer;
}

void COvelaEcho::giveBack(char* buffer)
{
    free_.push_back(buffer);
}

// Takes over the buffer: a failed send puts it back on the free list at once, a started one keeps
// it in pending_ because the socket object still points into it.
void COvelaEcho::sendBuffer(int32_t connection, char* buffer)
{
    const int32_t sendId = _tpObject->Send(connection, buffer, kPacketSize);
    if (sendId < 0) {
        giveBack(buffer);
        // A probe with no peer yet (before the login) fails at every interval: the first failure
        // of a run is a warning, the rest of the run only a debug line.
        QEL_LOG(sendFailing_ ? LOG_FINE : LOG_WARNING, "%s", kLogSendFailed);
        sendFailing_ = true;
        return;
    }
    sendFailing_ = false;
    // A send id comes round again only after two billion sends; a buffer still held under it
    // then is one whose row was dropped by a close, so it can be recycled.
    auto it = pending_.find(sendId);
    if (it != pending_.end())
        giveBack(it->second);
    pending_[sendId] = buffer;
}

int32_t COvelaEcho::poll()
{
    if (role_ == kClient) {
        const int64_t now = OV_GetMilliseconds();
        // A last send time of 0 makes the first poll send at once. The time is set before the
        // send, so a failed send also waits a full interval before the next try.
        if (lastSendTime_ == 0 || now - lastSendTime_ >= interval_) {
            lastSendTime_ = now;
            ++sentSequence_;
            char* buffer = takeBuffer();
            std::memset(buffer, 0, kPacketSize);
            std::memcpy(buffer, kName, kNameLength);
            writeSequence(buffer, sentSequence_);
            sendBuffer(0, buffer);
            // The probe just sent cannot count as missing yet, so a gap of 1 is normal. With 5
            // sent and 3 answered the gap is 2: probe 4 got no answer in time, and the whole
            // interval is reported as its result.
            if (sentSequence_ - answeredSequence_ > 1 && listener_ != nullptr)
                listener_->onEchoResult(echoId_, interval_);
        }
    }
    return _tpObject != nullptr ? _tpObject->poll() : 1;
}

void COvelaEcho::handlePacket(int32_t connection, const char* packet)
{
    if (role_ == kClient) {
        const int32_t sequence = readSequence(packet);
        // Only the newest probe can be timed, as lastSendTime_ belongs to it. With 7 sent, an
        // answer to 6 reports the full interval and leaves answeredSequence_ alone.
        if (sequence == sentSequence_) {
            answeredSequence_ = sequence;
            if (listener_ != nullptr)
                listener_->onEchoResult(echoId_, OV_GetMilliseconds() - lastSendTime_);
        } else if (listener_ != nullptr) {
            listener_->onEchoResult(echoId_, interval_);
        }
        return;
    }
    // The answer needs its own copy: the packet lies in the receiver's memory, which may be reused
    // before the send is done.
    char* buffer = takeBuffer();
    std::memcpy(buffer, packet, kPacketSize);
    sendBuffer(connection, buffer);
}

int32_t COvelaEcho::onData(int32_t, int32_t connection, const char* data, int32_t length)
{
    if (transport_ != kTCP) {
        // The length is checked first, so the name comparison stays inside the datagram.
        if (length != kPacketSize) {
            QEL_LOG(LOG_WARNING, kLogUnexpectedLength, length);
            return -1;
        }
        if (std::memcmp(data, kName, kNameLength) != 0) {
            printHead(data);
            return -1;
        }
        handlePacket(connection, data);
        return 0;
    }

    if (length <= 0)
        return 0;
    auto& slot = reassembly_[connection];
    if (!slot)
        slot = std::make_unique<Reassembly>();
    Reassembly& r = *slot;
    // Unread bytes move to the front only when the new data does not fit behind them: positions
    // 900 and 930 become 0 and 30. If even that leaves too little room, the unread and the new
    // bytes are both dropped.
    if (r.writePos + length > kReassemblySize) {
        if (r.writePos - r.readPos + length > kReassemblySize) {
            QEL_LOG(LOG_WARNING, "%s", kLogDropped);
            r.writePos = 0;
            r.readPos = 0;
            return 0;
        }
        std::memmove(r.buffer, r.buffer + r.readPos, static_cast<size_t>(r.writePos - r.readPos));
        r.writePos -= r.readPos;
        r.readPos = 0;
    }
    std::memcpy(r.buffer + r.writePos, data, static_cast<size_t>(length));
    r.writePos += length;
    // One read may bring several packets or part of one. Whole ones are handled in order, and a
    // rest shorter than a packet waits for more data. A packet with a wrong name is skipped at its
    // full size.
    while (r.writePos - r.readPos >= kPacketSize) {
        const char* packet = r.buffer + r.readPos;
        if (std::memcmp(packet, kName, kNameLength) != 0)
            printHead(packet);
        else
            handlePacket(connection, packet);
        r.readPos += kPacketSize;
    }
    return 0;
}

int32_t COvelaEcho::onSendDataAck(int32_t, int32_t, int32_t sendId, int32_t bytesSent)
{
    auto it = pending_.find(sendId);
    // The buffer is released only on a report with bytesSent 0; other reports leave it in
    // pending_, and an unknown send id is ignored.
    if (it != pending_.end() && bytesSent == 0) {
        giveBack(it->second);
        pending_.erase(it);
    }
    return 0;
}

int32_t COvelaEcho::onConnect(int32_t, int32_t connection, const char*, int32_t)
{
    if (transport_ == kTCP) {
        // A connection number may come round again, so bytes left under it must not run into the
        // new stream.
        auto& slot = reassembly_[connection];
        if (!slot)
            slot = std::make_unique<Reassembly>();
        slot->writePos = 0;
        slot->readPos = 0;
    }
    return 0;
}

int32_t COvelaEcho::onClose(int32_t, int32_t connection)
{
    // Only the receive state goes here. Buffers still in pending_ stay until their send id is
    // reported or used again, or until destruction.
    if (transport_ == kTCP)
        reassembly_.erase(connection);
    if (listener_ != nullptr)
        listener_->onEchoClose(echoId_);
    return 0;
}
