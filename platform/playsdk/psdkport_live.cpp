// A port's live stream: the input chunks and decoded units it keeps for their buffers, and the
// drop of stale pictures before they are decoded.
#include <algorithm>
#include <deque>
#include <vector>

#include "base/log/clogger.h"
#include "platform/playsdk/mediademux.h"
#include "platform/playsdk/psdkport.h"

namespace {

// Decoded input chunks kept for the next input: a live stream's chunks cost no allocation, also
// for the packets of a key frame that arrive before the decoding thread takes them. They are made
// with room for a whole network packet at least, so that one fits the packets of any size and none
// is small enough for the decoding thread's own cache of small blocks (which would take the
// receiving thread's heap into its own when it frees one, and leave the receiving thread's heap to
// grow).
constexpr size_t kMaxSpareChunks = 32;
constexpr size_t kMaxSpareChunkBytes = 256 * 1024;
constexpr size_t kMinChunkBytes = 2048;
// Decoded units of a live stream kept for their buffers: enough for the few a steady stream has
// in flight. Each buffer grows to the largest unit it held (a key frame), so more spares would hold
// a key frame's bytes each, more of them the further a burst reached, for as long as the port lives.
// The spares are kept in order of their room (spareUnit()).
constexpr size_t kMaxSpareUnits = 8;

// A whole picture's unit (the bytes of an elementary stream come in pieces of any size).
bool IsPicture(const MediaUnit& unit)
{
    return unit.kind == MediaUnit::kVideo && unit.complete;
}

}  // namespace

PsdkPort::Chunk PsdkPort::takeChunk(const uint8_t* data, size_t size)
{
    Chunk chunk;
    if (!spares_.empty()) {
        chunk = std::move(spares_.back());
        spares_.pop_back();
    }
    if (chunk.bytes.capacity() < size) {
        chunk.bytes.reserve(std::max(size, kMinChunkBytes));
    }
    chunk.bytes.assign(data, data + size);
    return chunk;
}

void PsdkPort::spareChunk(Chunk&& chunk)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (spares_.size() < kMaxSpareChunks && chunk.bytes.capacity() <= kMaxSpareChunkBytes) {
        spares_.push_back(std::move(chunk));
    }
}

void PsdkPort::spareUnit(MediaUnit&& unit)
{
    // In order of room, the largest last: the next unit takes the largest buffer, so a key frame
    // lands in a buffer that held one before, and a buffer grows only when more units are in
    // flight than buffers have held a key frame. Full, the smallest goes.
    const size_t room = unit.data.capacity();
    if (room > MediaUnit::kMostRoom) {
        return;
    }
    auto at = std::upper_bound(spareUnits_.begin(), spareUnits_.end(), room,
                               [](size_t bytes, const MediaUnit& spare) { return bytes < spare.data.capacity(); });
    if (spareUnits_.size() >= kMaxSpareUnits) {
        if (at == spareUnits_.begin()) {
            return;  // less room than any spare: it goes
        }
        const auto place = at - spareUnits_.begin();
        spareUnits_.erase(spareUnits_.begin());
        at = spareUnits_.begin() + (place - 1);
    }
    spareUnits_.insert(at, std::move(unit));
}

bool PsdkPort::takeWaitingInput()
{
    long takenBytes = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopDecode_) {
            return false;
        }
        if (playback_.source.discardPending) {
            // The source buffer was reset: what was taken from it goes too.
            playback_.source.discardPending = false;
            while (!pending_.empty()) {
                spareUnit(std::move(pending_.front()));
                pending_.pop_front();
            }
            pendingVideo_ = 0;
        }
        if (playback_.source.queue.empty()) {
            return true;
        }
        taken_.swap(playback_.source.queue);
        // The bytes still count in the source buffer until their units are decoded.
        takenBytes = playback_.source.queued;
        playback_.source.pendingBytes += playback_.source.queued;
        playback_.source.queued = 0;
    }
    long demuxed = 0;
    for (Chunk& chunk : taken_) {
        if (feedDemux(chunk)) {
            for (;;) {
                MediaUnit unit;
                if (!spareUnits_.empty()) {
                    unit = std::move(spareUnits_.back());
                    spareUnits_.pop_back();
                }
                if (!demux_->next(unit)) {
                    spareUnit(std::move(unit));
                    break;
                }
                demuxed += static_cast<long>(unit.data.size());
                pendingVideo_ += IsPicture(unit) ? 1 : 0;
                pending_.push_back(std::move(unit));
            }
        }
        spareChunk(std::move(chunk));
    }
    taken_.clear();
    std::lock_guard<std::mutex> guard(lock_);
    // From here on the units' own bytes count (frame headers and a unit's part still in the demux
    // or the probe are not counted: the room is theirs again).
    if (!playback_.source.discardPending) {
        playback_.source.pendingBytes += demuxed - takenBytes;
    }
    changed_.notify_all();
    return !stopDecode_;
}

void PsdkPort::decodePending()
{
    while (!pending_.empty()) {
        dropStaleUnits();
        if (pending_.empty()) {
            return;  // all went: the next key frame is waited for
        }
        const MediaUnit& next = pending_.front();
        if (next.kind == MediaUnit::kVideo && !(skipToKey_ && IsPicture(next) && !next.key)) {
            // A picture waits for a buffer of the decoder's; what comes meanwhile is taken, and
            // what is stale by then dropped, before it waits on.
            const RoomWait wait = waitForPictureRoom(true);
            if (wait == RoomWait::kStop) {
                return;
            }
            if (wait == RoomWait::kInput) {
                if (!takeWaitingInput()) {
                    return;
                }
                continue;
            }
        }
        MediaUnit unit = std::move(pending_.front());
        pending_.pop_front();
        pendingVideo_ -= IsPicture(unit) ? 1 : 0;
        // After a drop to the next key frame the pictures before it cannot be decoded.
        bool skipped = false;
        if (IsPicture(unit)) {
            if (unit.key) {
                skipToKey_ = skipAfterKey_;
                skipAfterKey_ = false;
            } else {
                skipped = skipToKey_;
            }
        }
        {
            // Being decoded (or skipped), it waits no longer.
            std::lock_guard<std::mutex> guard(lock_);
            if (!playback_.source.discardPending) {
                playback_.source.pendingBytes -= static_cast<long>(unit.data.size());
            }
            dropped_ += skipped ? 1 : 0;
        }
        if (!skipped) {
            handleUnit(unit);
        }
        spareUnit(std::move(unit));
        // What came meanwhile joins the pending units, so the next unit is chosen knowing it.
        if (!takeWaitingInput()) {
            return;
        }
    }
}

void PsdkPort::dropStaleUnits()
{
    size_t newestKey = 0;
    size_t picturesBeforeKey = 0;
    size_t pictures = 0;
    bool haveKey = false;
    int rate = 0;
    for (size_t i = 0; i < pending_.size(); ++i) {
        const MediaUnit& unit = pending_[i];
        if (!IsPicture(unit)) {
            continue;
        }
        if (unit.key) {
            newestKey = i;
            picturesBeforeKey = pictures;
            haveKey = true;
        }
        ++pictures;
        rate = unit.frameRate > 0 ? unit.frameRate : rate;
    }
    const int64_t period = 1000 / (rate > 0 ? rate : 25);
    if (static_cast<int64_t>(pendingVideo_) * period <= kPsdkLiveLagMs) {
        return;
    }
    // The units before the newest key frame go. When no key frame waits, or the pictures from the
    // newest one on still span more than the lag, the pictures after it go too and those that come
    // are skipped until the next key frame: the window shows a current picture again from there.
    // Analytics elements stay, in their order: the overlay they build up is not tied to the
    // pictures dropped.
    const bool toNextKey = !haveKey || static_cast<int64_t>(pictures - picturesBeforeKey) * period > kPsdkLiveLagMs;
    if (toNextKey) {
        skipAfterKey_ = haveKey;
        skipToKey_ = !haveKey;
    }
    const auto dropped = [&](size_t i) { return haveKey ? (i < newestKey || (toNextKey && i > newestKey)) : true; };
    long droppedBytes = 0;
    uint64_t droppedPictures = 0;
    std::deque<MediaUnit> kept;
    for (size_t i = 0; i < pending_.size(); ++i) {
        MediaUnit& unit = pending_[i];
        if (!dropped(i) || unit.kind == MediaUnit::kAnalytics) {
            kept.push_back(std::move(unit));
            continue;
        }
        droppedBytes += static_cast<long>(unit.data.size());
        if (IsPicture(unit)) {
            ++droppedPictures;
            --pendingVideo_;
        }
        spareUnit(std::move(unit));
    }
    pending_.swap(kept);
    // The key frame is shown at once; the stream's pace starts again from it.
    showDue_ = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!playback_.source.discardPending) {
            playback_.source.pendingBytes -= droppedBytes;
        }
        dropped_ += droppedPictures;
        changed_.notify_all();
    }
    if (!droppedInRun_) {
        droppedInRun_ = true;
        QEL_LOG(LOG_INFO, "playsdk: port %ld fell behind its live stream: pictures are dropped to its newest key frame",
                port_);
    }
}

size_t PsdkPort::spareUnitsWithRoomFor(size_t bytes) const
{
    return static_cast<size_t>(std::count_if(spareUnits_.begin(), spareUnits_.end(), [bytes](const MediaUnit& spare) {
        return spare.data.capacity() >= bytes;
    }));
}
