// CStreamReader: cuts a container stream that arrives in arbitrary pieces into frames.
//
// The reader never trusts a length: a header is checked in full (magic, version, size, kind,
// codec, payload limit) before its length is used, and an owner that takes the frames out after
// each Feed makes it hold at most one unfinished frame. Strict readers stop for good at the first bad header (Next()
// returns Error from then on); resynchronising readers skip bytes up to the next valid header instead, which is what a
// scan that starts in the middle of a file needs.
//
// Not thread-safe: one owner feeds and reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/stream/streamframe.h"

namespace qelstream {

enum class ReadResult {
    Frame,
    NeedMore,
    Error,
};

class CStreamReader {
public:
    enum class Mode { Strict, Resync };

    explicit CStreamReader(Mode mode = Mode::Strict, bool expectHead = false);

    // Appends bytes. False (and nothing taken) once the reader is in error.
    bool Feed(const uint8_t* data, size_t length);
    // The next frame; its payload points into the reader and stays valid until the next Feed or Next.
    ReadResult Next(FrameView* out);
    // At the end of the input: true when no partial frame (or head) is left over.
    bool Finish() const { return !error_ && pending() == 0; }

    bool HasHead() const { return haveHead_; }
    const StreamHead& Head() const { return head_; }
    bool Failed() const { return error_; }
    // Bytes skipped while resynchronising.
    uint64_t Skipped() const { return skipped_; }
    size_t pending() const { return buffer_.size() - start_; }

private:
    void Compact();

    Mode mode_;
    bool expectHead_;
    bool haveHead_ = false;
    bool error_ = false;
    StreamHead head_;
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;  // first byte not yet handed out
    uint64_t skipped_ = 0;
};

}  // namespace qelstream
