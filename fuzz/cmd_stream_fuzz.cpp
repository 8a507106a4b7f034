// The stream reader takes the received bytes of a server connection in pieces of any size. Besides
// running it, this target checks it against a plain reference reader that asks the packet factory
// about everything buffered after every piece: both must deliver the same messages, bodies and
// parse errors in the same order.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/net/httpresponse.h"
#include "protocol/rud/rudmessage.h"
#include "protocol/stream/ccmdstreamparser.h"

namespace {

// What a reader delivers, one line per call.
class Recorder : public ICmdListener {
public:
    int onMessage(int32_t, int32_t, RUDMessage* m) override
    {
        // Bodies from kLargeBodySize up must arrive through onLargeMessage, so one seen here is a
        // failure in itself, whatever the logs say.
        if (m->Http().contentLength >= RUDMessage::kLargeBodySize)
            __builtin_trap();
        // The body length is raised to at least 0 because a negative one would become a huge
        // size_t.
        log += "m " + std::to_string(m->Kind()) + " " + std::to_string(m->header.operation) + " " +
               std::to_string(m->header.sequence) + " " + std::to_string(m->Http().contentLength) + " " +
               std::string(m->Http().body, static_cast<size_t>(std::max(m->Http().bodyLength, 0))) + "\n";
        return 0;
    }
    int onLargeMessage(int32_t, int32_t, RUDMessage* m, char* body) override
    {
        const int n = m->Http().contentLength;
        // A large body must be followed by a NUL that contentLength does not count.
        if (body[n] != '\0')
            __builtin_trap();
        log += "L " + std::to_string(m->header.operation) + " " + std::string(body, static_cast<size_t>(n)) + "\n";
        return 0;
    }
    int onParseError(int32_t, int32_t, int32_t code) override
    {
        log += "e " + std::to_string(code) + "\n";
        return 0;
    }
    std::string log;
};

// The reference: every piece is appended, then the factory is asked about all buffered bytes from
// the front, message after message.
class ReferenceReader {
public:
    ReferenceReader(ICmdListener* listener, int maxBodySize)
        : listener_(listener), stream_(new char[CCmdStreamParser::kStreamSize + 1]), maxBodySize_(maxBodySize)
    {
    }
    ~ReferenceReader()
    {
        // Input may end in the middle of a large body; the reference held for it is given back
        // here.
        if (pending_ != nullptr)
            pending_->release();
    }
    // Each round does one of three things: fill the pending large body, discard the rest of a
    // dropped packet's body, or buffer a piece and parse. The first two must come first, as their
    // bytes are not the start of a message.
    void Feed(const char* data, int n)
    {
        while (n > 0) {
            if (pending_ != nullptr) {
                // With contentLength 100 and 30 collected, 90 new bytes give 70 to the body; it is
                // delivered and the other 20 go round the loop as new input.
                const int take = std::min(pending_->Http().contentLength - collected_, n);
                body_.append(data, static_cast<size_t>(take));
                collected_ += take;
                data += take;
                n -= take;
                if (collected_ < pending_->Http().contentLength)
                    return;
                Deliver();
                continue;
            }
            if (skip_ > 0) {
                const int take = static_cast<int>(std::min<int64_t>(skip_, n));
                skip_ -= take;
                data += take;
                n -= take;
                continue;
            }
            const int piece = std::min(n, CCmdStreamParser::kFeedPiece);
            // When the piece does not fit, the buffered bytes are thrown away and the piece starts
            // an empty buffer.
            if (used_ + piece >= CCmdStreamParser::kStreamSize) {
                listener_->onParseError(0, 0, 2);
                used_ = 0;
            }
            std::memcpy(stream_.get() + used_, data, static_cast<size_t>(piece));
            used_ += piece;
            stream_[used_] = '\0';
            data += piece;
            n -= piece;
            Take();
        }
    }

private:
    void Take()
    {
        int pos = 0;
        bool taken = false;
        while (pos < used_ && pending_ == nullptr && skip_ == 0) {
            const char* at = stream_.get() + pos;
            const int remaining = used_ - pos;
            // INT_MIN marks a result the factory did not write; Drop and the error code below both
            // depend on that difference.
            int result = INT_MIN;
            RUDMessage* message = RUDMessage::CreateFromPacket(at, remaining, &result);
            if (message == nullptr) {
                const bool touched = result != INT_MIN;
                int advance = 0;
                if (Drop(at, remaining, result, touched, &advance)) {
                    pos += advance;
                    listener_->onParseError(0, 0, 1);
                    continue;
                }
                // The unread bytes stay buffered and are tried again after the next piece. Code 1
                // is reported only if this call already took a message and the factory left the
                // result alone; otherwise it is 3.
                listener_->onParseError(0, 0, taken && !touched ? 1 : 3);
                break;
            }
            // This reference is matched by one release: after onMessage, on the oversize path, in
            // Deliver, or in the destructor.
            message->addRef();
            pos += result;
            taken = true;
            const int contentLength = message->Http().contentLength;
            if (contentLength < RUDMessage::kLargeBodySize) {
                listener_->onMessage(0, 0, message);
                message->release();
                continue;
            }
            if (contentLength > maxBodySize_) {
                message->release();
                listener_->onParseError(0, 0, 2);
                used_ = 0;
                return;
            }
            pending_ = message;
            // The message may already hold the front of its body; the bytes from pos on continue
            // it. If the body is still short after that, pending_ ends the loop and Feed collects
            // the rest.
            body_.assign(message->Http().body,
                         static_cast<size_t>(std::min(message->Http().bodyLength, contentLength)));
            collected_ = static_cast<int>(body_.size());
            const int take = std::min(contentLength - collected_, used_ - pos);
            body_.append(stream_.get() + pos, static_cast<size_t>(take));
            collected_ += take;
            pos += take;
            if (collected_ == contentLength)
                Deliver();
        }
        const int left = used_ - pos;
        // The regions can overlap, hence memmove. With pos 0 the bytes are already in place.
        if (left > 0 && pos > 0)
            std::memmove(stream_.get(), stream_.get() + pos, static_cast<size_t>(left));
        used_ = left;
        stream_[used_] = '\0';
    }
    // Decides whether a packet the factory refused can be passed over. False keeps the bytes for
    // another try; true sets how far to advance and, for a body not fully here, how much to skip
    // later.
    bool Drop(const char* at, int remaining, int result, bool touched, int* advance)
    {
        if (touched && result != -1)
            return false;
        const int end = HTTPFindHeaderEnd(at, remaining);
        if (end <= 0)
            return false;
        const int header = end + 4;
        auto probe = std::make_unique<HTTPResponse>();
        probe->decode(at, header);
        const int contentLength = std::max(probe->contentLength, 0);
        const int available = remaining - header;
        // With result -1 the packet is dropped only once its whole body, or kLargeBodySize bytes
        // of it, is buffered.
        if (touched && available < std::min(contentLength, RUDMessage::kLargeBodySize))
            return false;
        // Everything buffered goes and skip_ stays 0, so the next bytes are parsed as a new
        // message.
        if (contentLength > maxBodySize_) {
            *advance = remaining;
            return true;
        }
        // If the result was untouched, a 500-byte body with 200 bytes present advances past the
        // header and those 200, and leaves 300 in skip_.
        const int take = std::min(contentLength, available);
        *advance = header + take;
        skip_ = contentLength - take;
        return true;
    }
    void Deliver()
    {
        RUDMessage* message = pending_;
        // The state is cleared before the listener runs and the body moves to a local string. The
        // message is released only after the call that uses it.
        pending_ = nullptr;
        collected_ = 0;
        std::string body;
        body.swap(body_);
        listener_->onLargeMessage(0, 0, message, body.data());
        message->release();
    }

    ICmdListener* listener_;
    std::unique_ptr<char[]> stream_;
    int used_ = 0;
    std::string body_;
    int collected_ = 0;
    RUDMessage* pending_ = nullptr;
    // Never non-zero while pending_ is set, since the loop in Take stops at either.
    int64_t skip_ = 0;
    int maxBodySize_;
};

}  // namespace

// The first byte chooses the piece size; a small body limit keeps large bodies reachable.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Gives 1 to 64: a first byte of 0 or 64 means single bytes, 63 means pieces of 64.
    const int piece = 1 + data[0] % 64;
    Recorder ours;
    Recorder reference;
    {
        // Both readers need the same limit, or they would differ on which bodies are too large.
        // The recorders are declared outside this block so that they outlive the readers.
        CCmdStreamParser parser(&ours, 1 << 20);
        ReferenceReader plain(&reference, 1 << 20);
        const char* bytes = reinterpret_cast<const char*>(data) + 1;
        int left = static_cast<int>(size) - 1;
        while (left > 0) {
            const int n = left < piece ? left : piece;
            parser.Feed(bytes, n);
            plain.Feed(bytes, n);
            bytes += n;
            left -= n;
        }
    }
    // Each log is one string in call order, so a swapped, missing or extra call shows as well as a
    // changed body.
    if (ours.log != reference.log)
        __builtin_trap();
    return 0;
}
