#include "protocol/stream/ccmdstreamparser.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/net/httpresponse.h"
#include "protocol/rud/rudmessage.h"

namespace {

// Once a body of this size or more has been handed over, the body buffer's pages go back to the
// kernel (the buffer itself stays allocated and is written afresh by the next large message).
constexpr int kReleasePagesFrom = 1048576;

// Gives the whole pages among length bytes at buffer back to the kernel; the memory stays ours
// and reads as zeros until written again.
void ReleasePages(char* buffer, size_t length)
{
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + length) & ~(page - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace

int ICmdListener::onMessage(int32_t, int32_t, RUDMessage*)
{
    return 0;
}
int ICmdListener::onLargeMessage(int32_t, int32_t, RUDMessage*, char*)
{
    return 0;
}
int ICmdListener::onParseError(int32_t, int32_t, int32_t)
{
    return 0;
}

CCmdStreamParser::CCmdStreamParser(ICmdListener* listener, int maxBodySize)
    : listener_(listener), stream_(new char[kStreamSize + 1]), maxBodySize_(maxBodySize)
{
    stream_[0] = '\0';
}

CCmdStreamParser::~CCmdStreamParser()
{
    if (pending_ != nullptr)
        pending_->release();
}

void CCmdStreamParser::Reset()
{
    ++generation_;
    used_ = 0;
    ForgetFront();
    stream_[0] = '\0';
    collected_ = 0;
    skip_ = 0;
    if (RUDMessage* m = pending_) {
        pending_ = nullptr;
        m->release();
    }
}

void CCmdStreamParser::ParseError(int32_t code)
{
    if (listener_ != nullptr)
        listener_->onParseError(connectionId_, socket_, code);
}

void CCmdStreamParser::Feed(const char* data, int n)
{
    const uint32_t generation = generation_;
    while (n > 0 && data != nullptr) {
        if (pending_ != nullptr) {
            const int want = pending_->Http().contentLength - collected_;
            const int take = std::min(want, n);
            std::memcpy(body_.get() + collected_, data, static_cast<size_t>(take));
            collected_ += take;
            data += take;
            n -= take;
            if (collected_ < pending_->Http().contentLength)
                return;
            DeliverLargeBody();
            if (generation != generation_)
                return;
            continue;
        }
        if (skip_ > 0) {
            const int take = static_cast<int>(std::min<int64_t>(skip_, n));
            skip_ -= take;
            data += take;
            n -= take;
            continue;
        }
        // Larger chunks are taken as the connection's reads would bring them.
        const int piece = std::min(n, kFeedPiece);
        if (used_ + piece >= kStreamSize) {
            ParseError(2);
            if (generation != generation_)
                return;
            used_ = 0;
            ForgetFront();
        }
        std::memcpy(stream_.get() + used_, data, static_cast<size_t>(piece));
        used_ += piece;
        stream_[used_] = '\0';
        data += piece;
        n -= piece;
        if (!TakeMessages())
            return;
    }
}

namespace {

// The factory's test of a start line: after leading white space, within the first 1023 bytes of
// the header block, "HTTP" (a response), "GET" or "POST" (a request).
bool IsRudStartLine(const char* at, int headerLength)
{
    const int window = std::min(headerLength, 1023);
    int i = 0;
    while (i < window &&
           (at[i] == ' ' || at[i] == '\t' || at[i] == '\r' || at[i] == '\n' || at[i] == '\b' || at[i] == '\f'))
        ++i;
    auto startsWith = [&](const char* word, int n) { return window - i >= n && std::memcmp(at + i, word, n) == 0; };
    return startsWith("HTTP", 4) || startsWith("GET", 3) || startsWith("POST", 4);
}

}  // namespace

void CCmdStreamParser::ForgetFront()
{
    scanned_ = 0;
    headerEnd_ = -1;
    blocked_ = false;
    rudStart_ = false;
    frontLength_ = 0;
}

int CCmdStreamParser::FrontHeaderEnd(int pos)
{
    if (headerEnd_ > 0)
        return headerEnd_;
    if (blocked_)
        return -1;
    const char* at = stream_.get() + pos;
    const int remaining = used_ - pos;
    const int from = std::max(scanned_ - 3, 0);  // a blank line may straddle the last stop
    const char* start = at + from;
    const size_t span = static_cast<size_t>(std::max(remaining - from, 0));
    const char* blank = HTTPFindBlankLine(start, span);
    const size_t clean = blank != nullptr ? static_cast<size_t>(blank - start) : span;
    if (std::memchr(start, '\0', clean) != nullptr) {
        blocked_ = true;  // the factory reads no further than a NUL
        return -1;
    }
    if (blank == nullptr) {
        scanned_ = remaining;
        return -1;
    }
    const int end = static_cast<int>(blank - at);
    if (end == 0) {
        blocked_ = true;  // a blank line at the start is no header block
        return -1;
    }
    headerEnd_ = end;
    rudStart_ = IsRudStartLine(at, end + 4);
    frontLength_ = rudStart_ ? HTTPHeaderContentLength(at, end + 4) : 0;
    return end;
}

bool CCmdStreamParser::TakeMessages()
{
    const uint32_t generation = generation_;
    int pos = 0;
    bool taken = false;
    while (pos < used_ && pending_ == nullptr && skip_ == 0) {
        const char* at = stream_.get() + pos;
        const int remaining = used_ - pos;
        const int end = FrontHeaderEnd(pos);
        if (end < 0) {
            ParseError(taken ? 1 : 3);  // not even a header block yet
            if (generation != generation_)
                return false;
            break;
        }
        if (rudStart_ && frontLength_ < RUDMessage::kLargeBodySize && remaining - (end + 4) < frontLength_) {
            ParseError(3);  // a small body still arriving: no message object until it is whole
            if (generation != generation_)
                return false;
            break;
        }
        int result = INT_MIN;
        RUDMessage* message = RUDMessage::CreateFromPacket(at, remaining, &result);
        if (message == nullptr) {
            const bool touched = result != INT_MIN;
            int advance = 0;
            if (DropUndecodable(at, remaining, result, touched, &advance)) {
                pos += advance;
                ForgetFront();
                ParseError(1);
                if (generation != generation_)
                    return false;
                continue;
            }
            if (generation != generation_)
                return false;
            ParseError(taken && !touched ? 1 : 3);
            if (generation != generation_)
                return false;
            break;
        }
        message->addRef();
        message->Kind();
        pos += result;
        ForgetFront();
        taken = true;
        const int contentLength = message->Http().contentLength;
        if (contentLength < RUDMessage::kLargeBodySize) {
            if (listener_ != nullptr)
                listener_->onMessage(connectionId_, socket_, message);
            message->release();
            if (generation != generation_)
                return false;
            continue;
        }
        if (contentLength > maxBodySize_) {
            // A peer's Content-Length must not drive the allocation: give up on the stream.
            message->release();
            ParseError(2);
            if (generation != generation_)
                return false;
            used_ = 0;
            stream_[0] = '\0';
            ForgetFront();
            return true;
        }
        StartLargeBody(message);
        if (pending_ == nullptr) {
            ParseError(2);  // no memory for the body: the stream cannot be followed
            if (generation != generation_)
                return false;
            used_ = 0;
            stream_[0] = '\0';
            ForgetFront();
            return true;
        }
        const int take = std::min(contentLength - collected_, used_ - pos);
        std::memcpy(body_.get() + collected_, stream_.get() + pos, static_cast<size_t>(take));
        collected_ += take;
        pos += take;
        if (collected_ == contentLength) {
            DeliverLargeBody();
            if (generation != generation_)
                return false;
        }
    }
    const int left = used_ - pos;
    if (left > 0 && pos > 0)
        std::memmove(stream_.get(), stream_.get() + pos, static_cast<size_t>(left));
    used_ = left;
    stream_[used_] = '\0';
    return true;
}

bool CCmdStreamParser::DropUndecodable(const char* at, int remaining, int factoryResult, bool factoryTouched,
                                       int* advance)
{
    if (factoryTouched && factoryResult != -1)
        return false;  // -2: a patient decoder waits for its body
    const int end = HTTPFindHeaderEnd(at, remaining);
    if (end <= 0)
        return false;  // not even a header block yet
    const int header = end + 4;
    std::unique_ptr<HTTPResponse> probe(new (std::nothrow) HTTPResponse());
    if (probe == nullptr)
        return false;
    probe->decode(at, header);
    const int contentLength = std::max(probe->contentLength, 0);
    const int available = remaining - header;
    if (factoryTouched && available < std::min(contentLength, RUDMessage::kLargeBodySize))
        return false;  // a strict decoder refuses a body that has not fully arrived yet
    if (contentLength > maxBodySize_) {
        *advance = remaining;
        return true;
    }
    const int take = std::min(contentLength, available);
    *advance = header + take;
    skip_ = contentLength - take;
    return true;
}

void CCmdStreamParser::StartLargeBody(RUDMessage* message)
{
    const int contentLength = message->Http().contentLength;
    if (bodyCapacity_ < contentLength) {
        bodyCapacity_ = contentLength;
        body_.reset();
    }
    if (body_ == nullptr)
        body_.reset(new (std::nothrow) char[static_cast<size_t>(bodyCapacity_) + 1]);
    if (body_ == nullptr) {
        message->release();
        return;
    }
    const int already = std::min(message->Http().bodyLength, contentLength);
    std::memcpy(body_.get(), message->Http().body, static_cast<size_t>(already));
    collected_ = already;
    pending_ = message;
}

void CCmdStreamParser::DeliverLargeBody()
{
    RUDMessage* message = pending_;
    const int contentLength = message->Http().contentLength;
    pending_ = nullptr;
    collected_ = 0;
    body_[contentLength] = '\0';
    if (listener_ != nullptr)
        listener_->onLargeMessage(connectionId_, socket_, message, body_.get());
    message->release();
    // The buffer stays for the next large message, but not its pages: an organisation's body of
    // tens of MB would otherwise stay resident for the whole session once it has been read.
    if (contentLength >= kReleasePagesFrom && body_ != nullptr)
        ReleasePages(body_.get(), static_cast<size_t>(contentLength) + 1);
}
