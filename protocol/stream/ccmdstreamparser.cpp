#include "protocol/stream/ccmdstreamparser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "base/net/httpresponse.h"
#include "protocol/rud/rudmessage.h"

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

bool CCmdStreamParser::TakeMessages()
{
    const uint32_t generation = generation_;
    int pos = 0;
    bool taken = false;
    while (pos < used_ && pending_ == nullptr && skip_ == 0) {
        const char* at = stream_.get() + pos;
        const int remaining = used_ - pos;
        int result = INT_MIN;
        RUDMessage* message = RUDMessage::CreateFromPacket(at, remaining, &result);
        if (message == nullptr) {
            const bool touched = result != INT_MIN;
            int advance = 0;
            if (DropUndecodable(at, remaining, result, touched, &advance)) {
                pos += advance;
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
            return true;
        }
        StartLargeBody(message);
        if (pending_ == nullptr) {
            ParseError(2);  // no memory for the body: the stream cannot be followed
            if (generation != generation_)
                return false;
            used_ = 0;
            stream_[0] = '\0';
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
}
