/*
 * Keeps track of frame boundaries in a stream that arrives in pieces, and writes recordings that
 * begin at a video key frame. CRecordFile::feed hands a piece to CRecordStart::feed, which walks
 * it with CStreamFrameWalk and returns the offset to write from. Between pieces the walker
 * remembers either a cut header in held_ or the payload still to skip in payloadLeft_, not both at
 * once. Pieces must therefore be fed in order and without gaps, also while nothing is recorded.
 */
#include "platform/stream/streamframewalk.h"

#include <algorithm>

#include "platform/stream/streamframe.h"

namespace {

constexpr size_t kHeader = qelstream::kFrameHeaderSize;

}  // namespace

// Needs a full header at data; walk calls it only where FindFrameHeader stopped and 32 bytes are
// present. The kind is tested as well as the flag, since an audio frame can carry the key flag
// too.
bool CStreamFrameWalk::enter(const uint8_t* data)
{
    qelstream::FrameHeader header;
    qelstream::DecodeFrameHeader(data, kHeader, &header);
    payloadLeft_ = header.length;
    if (header.kind == qelstream::FrameKind::Video) {
        videoSeen_ = true;
        ++videoFrames_;
    }
    return header.kind == qelstream::FrameKind::Video && header.keyFrame();
}

size_t CStreamFrameWalk::walk(const uint8_t* data, size_t size, bool wantKeyFrame, std::vector<uint8_t>* carried)
{
    size_t found = kNone;
    if (carried != nullptr)
        carried->clear();
    size_t at = 0;
    if (!held_.empty()) {
        // A header begun in an earlier piece: it ends in this one, or it was none.
        std::vector<uint8_t> joined = held_;
        // held_ is shorter than a header, so at most 31 more bytes complete it and the rest of the
        // piece need not be copied.
        joined.insert(joined.end(), data, data + std::min(size, kHeader));
        size_t start = qelstream::FindFrameHeader(joined.data(), joined.size(), 0);
        // Possible only for a piece shorter than a header. With 10 bytes held and 5 new ones,
        // held_ grows to 15 and the walk waits again.
        if (start < held_.size() && joined.size() - start < kHeader) {
            // Still cut: the whole piece belongs to it.
            held_.assign(joined.begin() + static_cast<std::ptrdiff_t>(start), joined.end());
            return kNone;
        }
        if (start < held_.size()) {
            // enter must stay on the left of the condition: it sets payloadLeft_ and the counters
            // even when no key frame is wanted.
            if (enter(joined.data() + start) && wantKeyFrame) {
                found = 0;
                if (carried != nullptr)
                    carried->assign(held_.begin() + static_cast<std::ptrdiff_t>(start), held_.end());
            }
            // The part of the header that lies in this piece is stepped over: with 10 bytes held
            // from start on, the payload begins at offset 22.
            at = kHeader - (held_.size() - start);
        }
        held_.clear();
    }
    while (at < size) {
        if (payloadLeft_ > 0) {
            const size_t skip = static_cast<size_t>(std::min<uint64_t>(payloadLeft_, size - at));
            payloadLeft_ -= skip;
            at += skip;
            continue;
        }
        at = qelstream::FindFrameHeader(data, size, at);
        if (at >= size)
            break;
        // A key frame cut here is reported by the call that completes its header, as offset 0 with
        // these bytes in carried.
        if (size - at < kHeader) {
            held_.assign(data + at, data + size);
            break;
        }
        if (enter(data + at) && wantKeyFrame && found == kNone)
            found = at;
        at += kHeader;
    }
    return found;
}

size_t CRecordStart::feed(const uint8_t* data, size_t size, bool recording, std::vector<uint8_t>* carried)
{
    const bool wanted = recording && waiting_;
    // Walks before looking at recording, so that the frame boundaries stay known between
    // recordings.
    const size_t keyFrame = walk_.walk(data, size, wanted, carried);
    if (!recording)
        return kNone;
    if (!wanted)
        return 0;
    if (keyFrame != kNone)
        waiting_ = false;
    return keyFrame;
}

bool CRecordFile::start(const std::string& path)
{
    if (file_ != nullptr)
        return false;
    file_.reset(fopen(path.c_str(), "wb"));
    if (file_ == nullptr)
        return false;
    headPending_ = true;
    start_.start();
    return true;
}

bool CRecordFile::writeHead(const uint8_t* head, size_t size)
{
    if (file_ == nullptr)
        return false;
    headPending_ = false;
    if (size > 0 && fwrite(head, 1, size, file_.get()) != size) {
        stop();
        return false;
    }
    return true;
}

bool CRecordFile::stop()
{
    if (file_ == nullptr)
        return false;
    // release comes first so that the unique_ptr does not close the file a second time. fclose
    // writes out buffered bytes, so a full disk may show only here.
    return fclose(file_.release()) == 0;
}

bool CRecordFile::feed(const uint8_t* data, size_t size, const uint8_t* head, size_t headSize)
{
    std::vector<uint8_t> carried;
    // An offset other than kNone comes back only while recording, so file_ is set in the code
    // below. The order written is head, carried header bytes, then the piece.
    const size_t from = start_.feed(data, size, file_ != nullptr, &carried);
    if (from == CRecordStart::kNone)
        return true;
    bool ok = true;
    if (headPending_) {
        ok = headSize == 0 || fwrite(head, 1, headSize, file_.get()) == headSize;
        headPending_ = false;
    }
    ok = ok && (carried.empty() || fwrite(carried.data(), 1, carried.size(), file_.get()) == carried.size());
    ok = ok && fwrite(data + from, 1, size - from, file_.get()) == size - from;
    if (!ok)
        stop();
    return ok;
}
