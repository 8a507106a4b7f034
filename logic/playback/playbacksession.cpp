/*
 * Takes a recorded stream's blocks from a media server or a device and either writes them to a
 * download file or feeds them to a decoder. Downloads are written on the thread that delivers the
 * data, while playback blocks go through a queue that the session's own thread empties into the
 * decode channel. While a seek is unanswered, server packets are held, then sorted into old and
 * new by sequence number. The file, the feeding counters and the decoder's opening are guarded by
 * lock_, the held packets by holdLock_, and starting and stopping the thread by threadLock_. A
 * resumed download must be scanned or primed before its first block arrives, because that block is
 * already compared with the cut point.
 */
#include "logic/playback/playbacksession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_os.h"
#include "logic/playback/decodechannel.h"
#include "platform/stream/streamframe.h"

namespace {

constexpr int32_t kBufferedFrames = 3;  // GetBufferValue kind: frames waiting in the decoder
constexpr uint32_t kWaitMs = 100;       // a refused push waits this long before the next try
constexpr uint32_t kIdleMs = 10;
constexpr int32_t kProgressEvery = 10;  // passes, and written blocks
constexpr int32_t kPartNameTries = 1000;

// Shared by all sessions and read again for each block about to be written, so a new limit also
// applies to downloads already running.
std::atomic<int64_t> g_partLimit{CPlaybackSession::kDefaultPartLimit};

}  // namespace

// Zero or a negative value brings back the default limit.
void SetDownloadPartLimit(int64_t bytes)
{
    g_partLimit.store(bytes > 0 ? bytes : CPlaybackSession::kDefaultPartLimit);
}

int64_t DownloadPartLimit()
{
    return g_partLimit.load();
}

// A direct session gets no RTP unit: its data comes through OnPlaybackData and its end through
// OnPlaybackPos. A null id is kept as an empty string.
CPlaybackSession::CPlaybackSession(int32_t sessionId, const char* id, int32_t makerType, int32_t download,
                                   int32_t direct)
    : ThreadBase(0, "playback"),
      sessionId_(sessionId),
      id_(id != nullptr ? id : ""),
      makerType_(makerType),
      download_(download),
      direct_(direct),
      queue_(kBlockLimit, kSpareBlocks)
{
    if (direct == 0) {
        unit_ = std::make_unique<CRTPCommUnit>(sessionId, this);
    }
    slicer_.SetMakerType(makerType);
}

// The thread ends first, then the unit, which was given this session as its receiver, and then the
// queue and file go. A file still open here was not finished, since DealDataFinished closes it and
// sets fd_ to -1; so deleteFile_ cannot remove a completed download. Just the current part is
// deleted, and parts finished earlier stay.
CPlaybackSession::~CPlaybackSession()
{
    CPlaybackSession::stop();
    unit_.reset();
    queue_.Clear();
    std::lock_guard<std::mutex> guard(lock_);
    if (fd_ >= 0) {
        CloseFile();
        if (deleteFile_) {
            const std::string path = FolderPath(currentName_);
            if (::unlink(path.c_str()) == 0) {
                QEL_LOG(LOG_INFO, "playback: the partial download %s was deleted", path.c_str());
            }
        }
    }
}

std::string CPlaybackSession::RtspSession() const
{
    std::lock_guard<std::mutex> guard(rtspLock_);
    return rtspSession_;
}

void CPlaybackSession::SetRtspSession(const char* session)
{
    std::lock_guard<std::mutex> guard(rtspLock_);
    rtspSession_ = session != nullptr ? session : "";
}

// Folder "/rec" and name "a.mp4" give "/rec/a.mp4", as does "/rec/". An empty folder leaves the
// name alone, without a leading slash.
std::string CPlaybackSession::FolderPath(const std::string& name) const
{
    if (folder_.empty() || folder_.back() == '/') {
        return folder_ + name;
    }
    return folder_ + "/" + name;
}

// Several callers hold lock_ here, among them run, DealDownload and DealDataFinished. The listener
// must therefore not call stop, ResetForSeek or another method that takes lock_ from inside the
// event, or it would wait for itself.
void CPlaybackSession::Raise(int32_t event, int64_t value)
{
    if (listener_ != nullptr) {
        listener_->OnPlaybackEvent(event, this, value);
    }
}

// ---- sources --------------------------------------------------------------------------------

int32_t CPlaybackSession::OnData(int32_t, const uint8_t* data, int32_t length, CRTPPacket* packet)
{
    // A packet that is stored or dropped counts as handled, so the unit gets 0.
    if (HeldBack(data, length, packet)) {
        return 0;
    }
    return Deliver(data, length, packet != nullptr && packet->getMarker() != 0);
}

// An empty delivery has two meanings: with the RTP marker it just raises an event, without it the
// stream has ended.
int32_t CPlaybackSession::Deliver(const uint8_t* data, int32_t length, bool marker)
{
    if (length > 0 && data != nullptr) {
        return DealNetData(data, length);
    }
    if (marker) {
        Raise(PBE_EMPTY_MARKER, 0);
        return 0;
    }
    DealDataFinished();
    return 0;
}

namespace {

// RTP sequence numbers wrap: a is before b when it lies less than half the range behind.
bool SequenceBefore(uint16_t a, uint16_t b)
{
    // With a = 65535 and b = 2 the difference is 65533, which is -3 as a signed 16-bit value, so a
    // is before b. Equal numbers give 0, so the first new packet itself does not count as old.
    return static_cast<int16_t>(static_cast<uint16_t>(a - b)) < 0;
}

}  // namespace

// Returns true when the caller must not deliver the packet, whether it was stored for later or
// dropped.
bool CPlaybackSession::HeldBack(const uint8_t* data, int32_t length, CRTPPacket* packet)
{
    std::lock_guard<std::mutex> guard(holdLock_);
    if (holding_) {
        // Empty packets are held too, with size 0, so that a marker or the end of the stream keeps
        // its place behind the data before it.
        const size_t size = length > 0 && data != nullptr ? static_cast<size_t>(length) : 0;
        // At the limit the newest packet is dropped and those already held stay, until the seek is
        // answered.
        if (heldBytes_ + size > kMaxHeldBytes) {
            QEL_LOG(LOG_WARNING, "playback: session %d holds too much while its seek is unanswered", sessionId_);
            return true;
        }
        HeldPacket held;
        held.bytes.assign(data, data + size);
        held.hasSequence = packet != nullptr;
        held.sequence = packet != nullptr ? packet->getSequence() : 0;
        held.marker = packet != nullptr && packet->getMarker() != 0;
        heldBytes_ += size;
        held_.push_back(std::move(held));
        return true;
    }
    // Data without a packet has no sequence number and passes the fence.
    if (fenced_ && packet != nullptr) {
        if (SequenceBefore(packet->getSequence(), fence_)) {
            return true;  // sent before the server moved
        }
        // The fence falls with the first new packet. Left standing, it would take packets more
        // than half the number range later for old ones.
        fenced_ = false;
    }
    return false;
}

// Each call needs its own ReleaseSeekHold, since the hold ends when the count of unanswered seeks
// is back at 0. A fence left from an earlier seek no longer applies.
void CPlaybackSession::HoldForSeek()
{
    std::lock_guard<std::mutex> guard(holdLock_);
    holding_ = true;
    ++seeksUnanswered_;
    fenced_ = false;
}

// Delivers or drops what was held, in order of arrival. KeepAll delivers everything, KeepFrom
// starts at the packet numbered first, and any other value drops all of it.
void CPlaybackSession::ReleaseSeekHold(SeekRelease how, uint16_t first)
{
    {
        // Of several seeks in a row only the last one's answer says which packets are new.
        std::lock_guard<std::mutex> guard(holdLock_);
        // After two seeks the first answer lowers the count from 2 to 1 and returns with the hold
        // in place; the second lowers it to 0 and goes on.
        if (seeksUnanswered_ > 0 && --seeksUnanswered_ > 0) {
            return;
        }
    }
    bool seenNew = false;
    for (;;) {
        std::vector<HeldPacket> batch;
        {
            std::lock_guard<std::mutex> guard(holdLock_);
            if (held_.empty()) {
                // Nothing more held: what comes from now on is delivered as it comes.
                holding_ = false;
                heldBytes_ = 0;
                // If no held packet was new, the old ones may still be on their way, so the fence
                // goes on sorting them out in HeldBack.
                fenced_ = how == SeekRelease::KeepFrom && !seenNew;
                fence_ = first;
                return;
            }
            // The batch is taken out so that delivery runs without holdLock_: Deliver can wait
            // long for room in the queue. holding_ stays set meanwhile, so packets arriving now
            // join the next batch instead of overtaking this one.
            batch.swap(held_);
            heldBytes_ = 0;
        }
        for (const HeldPacket& p : batch) {
            // Once one packet is found to be new, all held after it are kept without comparing,
            // including those that have no sequence number.
            const bool keep =
                how == SeekRelease::KeepAll ||
                (how == SeekRelease::KeepFrom && (seenNew || (p.hasSequence && !SequenceBefore(p.sequence, first))));
            if (!keep) {
                continue;
            }
            seenNew = true;
            Deliver(p.bytes.data(), static_cast<int32_t>(p.bytes.size()), p.marker);
        }
    }
}

// Here an empty block is ignored and does not end the stream. The data also bypasses the seek
// hold, which works on OnData alone.
int32_t CPlaybackSession::OnPlaybackData(int32_t, const uint8_t* data, int32_t length)
{
    if (length <= 0 || data == nullptr) {
        return 0;
    }
    return DealNetData(data, length) < 0 ? -1 : 0;
}

void CPlaybackSession::OnPlaybackPos(int32_t, int32_t, int32_t position)
{
    if (position == kPositionFinished) {
        DealDataFinished();
    }
}

// Only the event is raised; the stream is not ended and a download file stays open as unfinished.
void CPlaybackSession::OnDeviceDisconnect(int32_t reason)
{
    if (reason == kDisconnectReasonLost) {
        Raise(PBE_DEVICE_DISCONNECTED, 0);
    }
}

// ---- thread ---------------------------------------------------------------------------------

void CPlaybackSession::StartThread()
{
    std::lock_guard<std::mutex> guard(threadLock_);
    // Called for every played block, so a running thread is left alone. Once stop has set the
    // flag, a late block cannot start the thread again.
    if (stopFlag_.load() != 0 || state() == kRunning) {
        return;
    }
    if (state() == kStopping) {
        ThreadBase::stop();  // it ended by itself: join it before it starts again
    }
    ThreadBase::start();
}

bool CPlaybackSession::stop()
{
    // Set before anything is waited for: it releases a source waiting in DealPlayback for room in
    // the queue, and a StartThread waiting for threadLock_ then finds it set.
    stopFlag_.store(1);
    bool stopped = false;
    {
        std::lock_guard<std::mutex> guard(threadLock_);
        stopped = ThreadBase::stop();
    }
    // Taken after the thread has ended, because run needs lock_ itself; holding it while waiting
    // for the thread could block both.
    std::lock_guard<std::mutex> guard(lock_);
    // Clearing decoderOpened_ makes a second stop, such as the destructor's, leave the channel
    // alone.
    if (download_ == 0 && decoderOpened_ != 0) {
        if (CDecodeChannel* channel = CDecodeChannelTable::GetInstance()->GetChannel(source_.windowIndex)) {
            channel->Stop(source_.windowIndex);
            channel->CloseStream(source_.windowIndex);
        }
        decoderOpened_ = 0;
    }
    return stopped;
}

// One pass of the feeding thread: wait out a seek, report progress, offer one block to the
// decoder, and let a paused source go on. It returns -1 without a channel or after the stream has
// been played out, else 0.
int CPlaybackSession::run()
{
    CDecodeChannel* channel = CDecodeChannelTable::GetInstance()->GetChannel(source_.windowIndex);
    if (channel == nullptr) {
        return -1;
    }
    // After ResetForSeek nothing is fed until the decoder's source buffer has run empty, so that
    // data from the new position does not mix with the old.
    if (seekWait_.load() != 0) {
        if (channel->GetSourceBufferRemain(source_.windowIndex) > 0) {
            OV_Sleep(kIdleMs);
            return 0;
        }
        seekWait_.store(0);
    }
    bool fedBlock = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (++passCounter_ % kProgressEvery == 0) {
            // What the decoder has used up: with a base of 1000000, 500000 bytes fed and 20000
            // still in its buffer, the position is 1480000.
            const int64_t position =
                static_cast<int64_t>(fed_) + positionBase_ - channel->GetSourceBufferRemain(source_.windowIndex);
            if (position >= lastReported_ + kProgressStep) {
                lastReported_ = position;
                Raise(PBE_PROGRESS, position);
            }
        }
        const uint32_t size = queue_.PeekSize();
        if (size > 0) {
            // The block leaves the queue after the decoder has accepted it. A refused one stays at
            // the front, is not counted in fed_, and is offered again on a later pass.
            if (channel->InputData(source_.windowIndex, queue_.PeekData(), static_cast<int32_t>(size)) != 0) {
                fed_ += size;
                queue_.PopBlock();
                fedBlock = true;
            }
        } else if (ended_.load() != 0 && channel->GetSourceBufferRemain(source_.windowIndex) == 0 &&
                   channel->GetBufferValue(source_.windowIndex, kBufferedFrames) == 0) {
            // Raised when the queue, the source buffer and the decoder's waiting frames are all
            // empty, so the last pictures are not cut off.
            Raise(PBE_FINISHED, 0);
            return -1;
        }
    }
    if (!fedBlock) {
        OV_Sleep(kIdleMs);
    }
    // Asked without lock_ held. paused_ is cleared only if the listener agrees, so a refused
    // request is repeated on the next pass.
    if (paused_.load() != 0 && queue_.Level() == CPlaybackDataQueue::kLevelLow && listener_ != nullptr &&
        listener_->PauseSource(this, 0) > 0) {
        paused_.store(0);
    }
    return 0;
}

// ---- data -----------------------------------------------------------------------------------

int32_t CPlaybackSession::DealNetData(const uint8_t* data, int32_t length)
{
    if (data == nullptr || length <= 0) {
        return 0;
    }
    return download_ != 0 ? DealDownload(data, length) : DealPlayback(data, length);
}

// A block goes through up to four steps: finding the cut of a resumed file, taking off the vendor
// head, changing to a new part, and writing. Every path returns 0, including those that drop the
// block.
int32_t CPlaybackSession::DealDownload(const uint8_t* data, int32_t length)
{
    std::lock_guard<std::mutex> guard(lock_);
    // No file is open before OpenDownloadFile, after the end, or when the next part could not be
    // opened; such data is dropped.
    if (fd_ < 0) {
        QEL_LOG(LOG_FINE, "CPlaybackSession::DealNetData error data");
        return 0;
    }
    const uint8_t* at = data;
    int32_t count = length;
    // A block the slicer cut holds stream data only (for the vendor's streams, no head in front).
    bool cut = false;
    // The newest head is remembered because each new part has to begin with one.
    if (makerType_ == kMakerVendor && length >= kHeadSize) {
        std::memcpy(streamHead_, data, kHeadSize);
        haveHead_ = true;
    }
    std::vector<uint8_t> kept;
    if (resumeMode_ != 0) {
        int32_t tail = 0;
        int32_t found = CSliceFrameAnalyse::kNotFound;
        if (slicer_.CutsAtFirstFrame()) {
            // The file holds no key frame: the stream goes on at the file's first frame, found by
            // its header in what has come so far.
            KeepForResume(data, length);
            if (CutFrameStart() < resumeCarry_.size()) {
                found = 0;
            }
        } else {
            found = slicer_.Analyse(length, data, &tail);
            // Without an analyser no cut can be found, so nothing is collected and the stream is
            // simply appended to the file.
            if (found != CSliceFrameAnalyse::kNoAnalyser) {
                KeepForResume(data, length);
            }
        }
        if (found == CSliceFrameAnalyse::kNotFound) {
            QEL_LOG(LOG_FINEST, "CPlaybackSession::DealNetData  Analyse data throw away");
            // Replayed data the file already holds is still data received: progress shows that
            // the download is alive while the source catches up with the cut.
            received_.fetch_add(static_cast<uint64_t>(length));
            Raise(PBE_PROGRESS, static_cast<int64_t>(received_.load()));
            return 0;
        }
        resumeMode_ = 0;
        if (found != CSliceFrameAnalyse::kNoAnalyser) {
            // The file ends with what it held when it was interrupted: it is cut where the same
            // frame starts, so that nothing is written twice and no unfinished frame stays.
            const int64_t offset = slicer_.ResumeOffset();
            QEL_LOG(LOG_FINE, "playback: resuming %s at byte %lld of %lld", currentName_.c_str(),
                    static_cast<long long>(offset), static_cast<long long>(written_));
            // For a file of 1000000 bytes and an offset of 950000, the last 50000 bytes go and
            // written_ becomes 950000, so the part limit counts the real size. A negative offset
            // leaves the file as it is.
            if (offset >= 0 && ::ftruncate(fd_, offset) == 0) {
                ::lseek(fd_, 0, SEEK_END);
                written_ = offset;
            }
            // The stream goes on at the cut frame's header, which may lie in a block dropped before.
            const size_t start = CutFrameStart();
            if (start < resumeCarry_.size()) {
                kept.assign(resumeCarry_.begin() + static_cast<std::ptrdiff_t>(start), resumeCarry_.end());
            } else if (tail > 0) {
                // Used when the header is not in the carry: the last tail bytes of this block are
                // taken, at most the whole block.
                kept.assign(data + (length - std::min(tail, length)), data + length);
            }
            resumeCarry_.clear();
            resumeCarry_.shrink_to_fit();
            if (kept.empty()) {
                return 0;
            }
            at = kept.data();
            count = static_cast<int32_t>(kept.size());
            cut = true;  // stream data only: no head in front
        }
    }
    if (makerType_ == kMakerVendor) {
        if (!cut) {
            if (count < kHeadSize) {
                QEL_LOG(LOG_FINE, "CPlaybackSession::DealNetData error data");
                return 0;
            }
            at += kHeadSize;
            count -= kHeadSize;
        }
        if (firstBlock_ != 0) {
            firstBlock_ = 0;
            // A continued file already begins with its head.
            struct stat st {};
            if (haveHead_ && ::fstat(fd_, &st) == 0 && st.st_size == 0) {
                WriteAll(streamHead_, kHeadSize);
                written_ += kHeadSize;
            }
        }
    }
    if (count <= 0) {
        return 0;
    }
    // With a limit of 1000000 and 990000 written, a block of 10000 already goes into a new part.
    // Blocks are not split between two parts.
    if (written_ + count >= DownloadPartLimit()) {
        if (StartNewFilePart() < 0) {
            return 0;
        }
        if (makerType_ == kMakerVendor && haveHead_) {
            WriteAll(streamHead_, kHeadSize);
            written_ += kHeadSize;
        }
    }
    QEL_LOG(LOG_FINEST, "CPlaybackSession::DealNetData");
    if (WriteAll(at, static_cast<size_t>(count)) != 0) {
        QEL_LOG(LOG_SEVERE, "playback: writing %s failed: %s", FolderPath(currentName_).c_str(), std::strerror(errno));
        return 0;
    }
    written_ += count;
    // written_ starts again with each part, while received_ runs on over the whole download and is
    // what progress reports.
    received_.fetch_add(static_cast<uint64_t>(count));
    if (++eventCounter_ % kProgressEvery == 0) {
        Raise(PBE_PROGRESS, static_cast<int64_t>(received_.load()));
    }
    return 0;
}

// Gathers the stream without vendor heads in one piece, so that a frame header split between two
// blocks can still be found.
void CPlaybackSession::KeepForResume(const uint8_t* data, int32_t length)
{
    const int32_t skip = makerType_ == kMakerVendor ? kHeadSize : 0;
    if (length <= skip) {
        return;
    }
    resumeCarry_.insert(resumeCarry_.end(), data + skip, data + length);
    // Trimming waits until twice the size is passed, so the buffer's contents are not moved for
    // every block.
    if (resumeCarry_.size() > 2 * kResumeCarry) {
        resumeCarry_.erase(resumeCarry_.begin(),
                           resumeCarry_.begin() + static_cast<std::ptrdiff_t>(resumeCarry_.size() - kResumeCarry));
    }
}

// Returns the cut frame's offset in the carry, or the carry's size if it is not there, which the
// callers test for.
size_t CPlaybackSession::CutFrameStart() const
{
    const uint32_t sequence = slicer_.CutFrameSequence();
    const int64_t seconds = slicer_.CutFrameSeconds();
    const bool anyFrame = slicer_.CutsAtFirstFrame();
    size_t found = resumeCarry_.size();
    size_t at = 0;
    while ((at = qelstream::FindFrameHeader(resumeCarry_.data(), resumeCarry_.size(), at)) < resumeCarry_.size()) {
        qelstream::FrameHeader h;
        if (qelstream::DecodeFrameHeader(resumeCarry_.data() + at, resumeCarry_.size() - at, &h) !=
            qelstream::ParseResult::Frame) {
            ++at;
            continue;
        }
        // A first-frame cut must match to the millisecond. Otherwise a video key frame of the same
        // sequence and second is enough: 12345678 ms matches second 12345.
        const bool cutFrame = anyFrame ? h.sequence == sequence && h.timeMs == slicer_.CutFrameMs()
                                       : h.kind == qelstream::FrameKind::Video && h.keyFrame() &&
                                             h.sequence == sequence && h.timeMs / 1000 == seconds;
        if (cutFrame) {
            found = at;  // the last one: a stream may pass the same frame again after a restart
        }
        ++at;
    }
    return found;
}

// Opens the decoder on the first block, then queues the data for run. Blocks of other maker types
// are dropped.
int32_t CPlaybackSession::DealPlayback(const uint8_t* data, int32_t length)
{
    CDecodeChannel* channel = CDecodeChannelTable::GetInstance()->GetChannel(source_.windowIndex);
    if (channel == nullptr) {
        return -1;
    }
    const uint8_t* at = data;
    int32_t count = length;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (makerType_ == kMakerOwn) {
            if (firstBlock_ != 0) {
                firstBlock_ = 0;
                // Set before opening, so that stop also closes a channel whose opening or start
                // failed.
                decoderOpened_ = 1;
                if (channel->OpenStream(source_.windowIndex, CDecodeSoftChannel::kTypeReduzi, 0, nullptr, 0) == 0 ||
                    channel->Play(source_.windowIndex) == 0) {
                    Raise(PBE_DECODER_NOT_OPENED, 0);
                }
            }
        } else if (makerType_ == kMakerVendor) {
            if (length < kHeadSize) {
                return 0;
            }
            if (firstBlock_ != 0) {
                firstBlock_ = 0;
                decoderOpened_ = 1;
                // The vendor's decoder is opened with the head of the first block; the heads of
                // all blocks are then left out of the queued data.
                if (channel->OpenStream(source_.windowIndex, CDecodeSoftChannel::kTypePlayCtrl, 0, data, kHeadSize) ==
                        0 ||
                    channel->Play(source_.windowIndex) == 0) {
                    Raise(PBE_DECODER_NOT_OPENED, 0);
                }
            }
            at += kHeadSize;
            count -= kHeadSize;
        } else {
            return 0;
        }
    }
    if (count > 0) {
        // A full queue holds the source's thread here. lock_ is released by now, since run needs
        // it to take blocks out.
        while (queue_.Push(at, static_cast<uint32_t>(count)) == 0) {
            if (stopFlag_.load() != 0) {
                return 0;
            }
            OV_Sleep(kWaitMs);
        }
    }
    received_.fetch_add(static_cast<uint64_t>(length));
    StartThread();
    // paused_ is set only when the listener accepts, so the request is made again with the next
    // block if it was refused. run lifts the pause at the low level.
    if (paused_.load() == 0 && queue_.Level() == CPlaybackDataQueue::kLevelHigh && listener_ != nullptr &&
        listener_->PauseSource(this, 1) > 0) {
        paused_.store(1);
    }
    return 0;
}

// Repeated ends raise nothing until ResetForSeek clears ended_. A download's file is closed before
// its events, so the listener finds it complete.
void CPlaybackSession::DealDataFinished()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (ended_.load() == 0) {
        if (download_ != 0) {
            if (fd_ >= 0) {
                QEL_LOG(LOG_FINE, "CPlaybackSession::DealDataFinished");
                CloseFile();
            }
            Raise(PBE_DOWNLOAD_DONE, 0);
            written_ = 0;
            Raise(PBE_FINISHED, 0);
        } else {
            Raise(PBE_STREAM_ENDED, 0);
            // A running thread raises the finish itself once everything is played out; without one
            // it has to be raised here.
            if (state() != kRunning) {
                Raise(PBE_FINISHED, 0);
            }
        }
    }
    ended_.store(1);
}

// Empties the decoder and the queue and starts the counts again. Returns 2 if the stream had
// already ended, else 1. A bytePosition of 0 leaves the progress base unchanged. If the thread has
// ended, the next played block starts it again.
int32_t CPlaybackSession::ResetForSeek(uint32_t bytePosition)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (CDecodeChannel* channel = CDecodeChannelTable::GetInstance()->GetChannel(source_.windowIndex)) {
        channel->ResetBuffer(source_.windowIndex);
    }
    queue_.Clear();
    written_ = 0;
    received_.store(0);
    fed_ = 0;
    const int32_t result = ended_.load() != 0 ? 2 : 1;
    ended_.store(0);
    if (bytePosition != 0) {
        positionBase_ = bytePosition;
        lastReported_ = bytePosition;
    }
    seekWait_.store(1);
    return result;
}

// ---- download file --------------------------------------------------------------------------

int32_t CPlaybackSession::WriteAll(const uint8_t* data, size_t length)
{
    // write may take less than asked: if 1000 of 4096 bytes are taken, the loop goes on with the
    // other 3096. An interrupted call is repeated, and a result of 0 counts as failure so that the
    // loop cannot run forever.
    while (length > 0) {
        const ssize_t n = ::write(fd_, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return -1;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return 0;
}

// Callers hold lock_. Calling it again is harmless, as fd_ is -1 after the first time.
void CPlaybackSession::CloseFile()
{
    if (fd_ >= 0) {
        ::fsync(fd_);  // a finished part is on disk before anything else happens
        ::close(fd_);
        fd_ = -1;
    }
}

// With append, writes go to the file's end, also after a resume has cut it shorter. Without it, an
// existing file makes the call fail with -1.
int32_t CPlaybackSession::OpenDownloadFile(int32_t append)
{
    std::lock_guard<std::mutex> guard(lock_);
    CloseFile();
    const std::string path = FolderPath(currentName_);
    QEL_LOG(LOG_FINE, "CPlaybackSession::OpenDownloadFile");
    // The first download into a new folder makes it (a restarted one too, should it be gone).
    OV_MakeFolderOf(path);
    // A new download never replaces a file of the same name.
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (append != 0 ? O_APPEND : O_EXCL);
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0) {
        QEL_LOG(LOG_SEVERE, "playback: cannot open the download file %s: %s", path.c_str(), std::strerror(errno));
        return -1;
    }
    return 0;
}

void CPlaybackSession::SetDownloadPath(const char* folder, const char* nameTemplate)
{
    folder_ = folder != nullptr ? folder : "";
    nameTemplate_ = nameTemplate != nullptr ? nameTemplate : "";
    const size_t dot = nameTemplate_.rfind('.');
    // "clip.v2.mp4" splits into "clip.v2" and ".mp4". A dot in first place does not start an
    // extension, and a name without one becomes the base only if none was set before.
    if (dot != std::string::npos && dot != 0) {
        baseName_ = nameTemplate_.substr(0, dot);
        extension_ = nameTemplate_.substr(dot);
    } else if (baseName_.empty()) {
        baseName_ = nameTemplate_;
    }
}

void CPlaybackSession::SetSpanTimes(int64_t start, int64_t end)
{
    spanStart_ = start;
    spanEnd_ = end;
    reportStart_ = start;
    reportEnd_ = end;
    partStart_ = 0;
    partEnd_ = 0;
}

// Must run before data arrives, as it takes no lock. On success written_ starts at the file's
// size, so the part limit includes what is already there; on failure resuming is off and -1 is
// returned.
int32_t CPlaybackSession::ScanExistingFile(const char* path)
{
    slicer_.SetMakerType(makerType_);
    int64_t last = 0;
    int32_t sequence = 0;
    if (slicer_.ScanFile(&last, &sequence, path) != 0) {
        resumeMode_ = 0;
        return -1;
    }
    lastFrameTime_ = last;
    lastFrameSequence_ = sequence;
    written_ = slicer_.FileSize();
    resumeMode_ = 1;
    if (slicer_.KeepCutInFile()) {
        QEL_LOG(LOG_INFO, "playback: %s begins after the cut time; the stream goes on at its first key frame", path);
    }
    return 0;
}

// Sets up the same cut from a sequence and time already known, without reading the file; written_
// is not touched.
void CPlaybackSession::PrimeResume(int32_t frameSequence, int64_t lastFrameTime)
{
    slicer_.SetMakerType(makerType_);
    slicer_.Prime(frameSequence, lastFrameTime);
    lastFrameTime_ = lastFrameTime;
    lastFrameSequence_ = frameSequence;
    resumeMode_ = 1;
}

// Called with lock_ held. Returns 1 with the new part open, or -1 with no file open, after which
// DealDownload drops further blocks.
int32_t CPlaybackSession::StartNewFilePart()
{
    CloseFile();
    written_ = 0;
    int64_t seconds = static_cast<int64_t>(std::time(nullptr));
    std::string name;
    for (int32_t attempt = 0; attempt < kPartNameTries && fd_ < 0; ++attempt, ++seconds) {
        char number[32];
        std::snprintf(number, sizeof(number), "_%d", static_cast<int32_t>(seconds));
        // Base "clip", second 1700000000 and ".mp4" give "clip_1700000000.mp4"; if that exists,
        // "clip_1700000001.mp4" is tried.
        name = baseName_ + number + extension_;
        // A name already on disk (two parts within one second) moves on to the next second.
        fd_ = ::open(FolderPath(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Other errors, such as a missing folder, would come back for every name, so trying ends.
        if (fd_ < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        QEL_LOG(LOG_SEVERE, "playback: cannot open the next part %s: %s", FolderPath(name).c_str(),
                std::strerror(errno));
        return -1;
    }
    // The names change only after the open succeeded, and before the event, so that the listener
    // finds the finished part in previousName_ and the new one in currentName_.
    previousName_ = currentName_;
    currentName_ = name;
    partStart_ = spanStart_;
    partEnd_ = spanEnd_;
    reportStart_ = spanStart_;
    reportEnd_ = spanEnd_;
    Raise(PBE_PART_DONE, 0);
    return 1;
}
