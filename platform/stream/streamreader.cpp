/*
 * Collects incoming bytes in one buffer and cuts frames from it without copying their payload.
 * Feed appends, and Next parses at start_ and moves it past what was handed out; when a stream
 * head is expected, it must be decoded first. Once error_ is set, both calls refuse for good.
 */
#include "platform/stream/streamreader.h"

namespace qelstream {

CStreamReader::CStreamReader(Mode mode, bool expectHead) : mode_(mode), expectHead_(expectHead) {}

// Called only from Feed, because moving bytes inside Next would invalidate the payload it returns.
// With 100 bytes buffered, a start_ of 50 triggers the move and 49 does not.
void CStreamReader::Compact()
{
    // Drop what was handed out once it is the larger part, so the buffer stays about one frame.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
}

bool CStreamReader::Feed(const uint8_t* data, size_t length)
{
    if (error_) {
        return false;
    }
    Compact();
    buffer_.insert(buffer_.end(), data, data + length);
    return true;
}

ReadResult CStreamReader::Next(FrameView* out)
{
    if (error_) {
        return ReadResult::Error;
    }
    if (expectHead_ && !haveHead_) {
        if (pending() < kStreamHeadSize) {
            return ReadResult::NeedMore;
        }
        // A bad head ends a Resync reader too; skipping applies to frames only.
        if (!DecodeStreamHead(buffer_.data() + start_, pending(), &head_)) {
            error_ = true;
            return ReadResult::Error;
        }
        haveHead_ = true;
        start_ += kStreamHeadSize;
    }
    for (;;) {
        size_t consumed = 0;
        const ParseResult r = ParseFrame(buffer_.data() + start_, pending(), out, &consumed);
        if (r == ParseResult::Frame) {
            start_ += consumed;
            return ReadResult::Frame;
        }
        if (r == ParseResult::NeedMore) {
            return ReadResult::NeedMore;
        }
        if (mode_ == Mode::Strict) {
            error_ = true;
            return ReadResult::Error;
        }
        // Searches from 1 because the bytes at 0 were just refused, so each turn of the loop moves
        // on.
        const size_t at = FindFrameHeader(buffer_.data() + start_, pending(), 1);
        skipped_ += at;
        start_ += at;
        if (pending() == 0) {
            return ReadResult::NeedMore;
        }
    }
}

}  // namespace qelstream
