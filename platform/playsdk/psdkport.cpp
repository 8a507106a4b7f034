#include "platform/playsdk/psdkport.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "base/log/clogger.h"
#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/containerdemux.h"
#include "platform/playsdk/ivsframes.h"
#include "platform/playsdk/mediadecoder.h"
#include "platform/playsdk/mediademux.h"
#include "platform/playsdk/picturecolour.h"
#include "platform/playsdk/yuvpixels.h"
#include "platform/surface/videosurface.h"

namespace {

constexpr size_t kFileChunk = 64 * 1024;
constexpr int kMaxSpeed = 4;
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

// The decoder's picture a planes callback on this thread is being handed, null outside one.
thread_local const DecodedPicture* handedPicture = nullptr;
// The port whose decoding thread this is, null on every other thread.
thread_local const PsdkPort* decodingPort = nullptr;

// A whole picture's unit (the bytes of an elementary stream come in pieces of any size).
bool IsPicture(const MediaUnit& unit)
{
    return unit.kind == MediaUnit::kVideo && unit.complete;
}

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

PsdkPort::PsdkPort(long port) : port_(port) {}

PsdkPort::~PsdkPort()
{
    closeFile();
    closeStream();
    std::unique_lock<std::mutex> lock(lock_);
    if (!joinRetired(lock)) {
        retired_.detach();  // destroyed from its own callback: nothing of the port is used after it
    }
}

bool PsdkPort::openStream(const uint8_t* head, size_t headSize, long sourceBuffer)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (open_ || sourceBuffer <= 0) {
        return false;
    }
    head_.assign(head, head + (head != nullptr ? headSize : 0));
    recordStart_ = CRecordStart();
    capacity_ = sourceBuffer;
    queued_ = 0;
    queue_.clear();
    open_ = true;
    return true;
}

void PsdkPort::stopDecoder(std::unique_lock<std::mutex>& lock)
{
    stopDecode_ = true;
    changed_.notify_all();
    paceWake_.notify_all();
    playing_ = false;
    if (decodeThread_.joinable()) {
        if (decodeThread_.get_id() == std::this_thread::get_id()) {
            // Asked from one of the port's own callbacks: the thread cannot join itself. It ends
            // when the callback returns (stopDecode_ stays set); the next play or close joins it.
            retired_ = std::move(decodeThread_);
            return;
        }
        std::thread thread = std::move(decodeThread_);
        lock.unlock();
        thread.join();
        lock.lock();
    }
    // On a decoding thread of this port already stopped, the stop stays asked: it must end.
    if (!joinRetired(lock) || decodingPort == this) {
        return;
    }
    stopDecode_ = false;
    forgetPending();
}

bool PsdkPort::joinRetired(std::unique_lock<std::mutex>& lock)
{
    if (!retired_.joinable()) {
        return true;
    }
    if (retired_.get_id() == std::this_thread::get_id()) {
        return false;
    }
    std::thread thread = std::move(retired_);
    lock.unlock();
    thread.join();
    lock.lock();
    return true;
}

void PsdkPort::forgetPending()
{
    // The decoding thread is gone: the units it had taken go with it.
    pending_.clear();
    pendingVideo_ = 0;
    pendingBytes_ = 0;
    discardPending_ = false;
}

void PsdkPort::releaseDecoding()
{
    decoder_.reset();
    demux_.reset();
    unit_ = MediaUnit();
    std::vector<MediaUnit>().swap(spareUnits_);
    std::deque<MediaUnit>().swap(pending_);
    std::vector<Chunk>().swap(taken_);
    std::vector<Chunk>().swap(spares_);
    std::vector<Chunk>().swap(queue_);
    std::vector<uint8_t>().swap(probe_);
    std::vector<uint8_t>().swap(probeHead_);
    std::vector<uint8_t>().swap(out_);
    std::vector<uint32_t>().swap(rgb_);
}

void PsdkPort::stopFileReader(std::unique_lock<std::mutex>& lock)
{
    stopFile_ = true;
    changed_.notify_all();
    if (fileThread_.joinable()) {
        std::thread thread = std::move(fileThread_);
        lock.unlock();
        thread.join();
        lock.lock();
    }
    stopFile_ = false;
}

bool PsdkPort::closeStream()
{
    std::unique_lock<std::mutex> lock(lock_);
    if (!open_) {
        return false;
    }
    stopFileReader(lock);
    stopDecoder(lock);
    open_ = false;
    queue_.clear();
    queued_ = 0;
    if (!decodeThread_.joinable() && !retired_.joinable()) {
        // Closed from another thread: nothing decodes any more. A decoding thread closed from its
        // own callback lets go of them itself as it ends.
        releaseDecoding();
    }
    head_.clear();
    window_ = 0;
    openMode_ = kPsdkStreamLive;
    pictureHold_ = 0;
    if (record_ != nullptr) {
        fclose(record_);
        record_ = nullptr;
    }
    return true;
}

bool PsdkPort::openFile(const std::string& path)
{
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
    if (!file) {
        QEL_LOG(LOG_WARNING, "playsdk: cannot open record file %s", path.c_str());
        return false;
    }
    uint8_t head[kPsdkHeadSize] = {};
    size_t got = fread(head, 1, sizeof head, file.get());
    fseek(file.get(), 0, SEEK_END);
    long size = ftell(file.get());
    bool hasHead = got == sizeof head && IsStreamHead(head, sizeof head);
    if (!openStream(hasHead ? head : nullptr, hasHead ? sizeof head : 0, kPsdkDefaultSourceBuffer)) {
        return false;
    }
    PsdkFileRefCallback fileRef = nullptr;
    void* fileRefUser = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        filePath_ = path;
        fileSize_ = size > 0 ? static_cast<uint64_t>(size) : 0;
        fileDataStart_ = hasHead ? sizeof head : 0;
        fileOffset_ = fileDataStart_;
        fileDone_ = false;
        stopFile_ = false;
        fileThread_ = std::thread(&PsdkPort::fileLoop, this, path, fileDataStart_);
        fileRef = fileRef_;
        fileRefUser = fileRefUser_;
    }
    if (fileRef != nullptr) {
        // The file is read as a stream: its index is ready at once.
        fileRef(port_, fileRefUser);
    }
    return true;
}

bool PsdkPort::closeFile()
{
    {
        std::unique_lock<std::mutex> lock(lock_);
        if (filePath_.empty()) {
            return false;
        }
        stopFileReader(lock);
        filePath_.clear();
    }
    closeStream();
    return true;
}

bool PsdkPort::isOpen() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return open_;
}

void PsdkPort::fileLoop(std::string path, uint64_t startOffset)
{
    pthread_setname_np(pthread_self(), "psdk-file");
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
    if (!file || fseek(file.get(), static_cast<long>(startOffset), SEEK_SET) != 0) {
        std::lock_guard<std::mutex> guard(lock_);
        fileDone_ = true;
        changed_.notify_all();
        return;
    }
    std::vector<uint8_t> chunk(kFileChunk);
    for (;;) {
        size_t got = fread(chunk.data(), 1, chunk.size(), file.get());
        std::unique_lock<std::mutex> lock(lock_);
        if (got == 0) {
            fileDone_ = true;
            changed_.notify_all();
            return;
        }
        // Waits for room in the source buffer: a file is read only as fast as it is decoded.
        changed_.wait(lock, [&] { return stopFile_ || !open_ || queued_ + static_cast<long>(got) <= capacity_; });
        if (stopFile_ || !open_) {
            return;
        }
        queue_.push_back(takeChunk(chunk.data(), got));
        queued_ += static_cast<long>(got);
        fileOffset_ += got;
        changed_.notify_all();
    }
}

void PsdkPort::setChromaOrderVU(bool vu)
{
    std::lock_guard<std::mutex> guard(lock_);
    vuOrder_ = vu;
}

bool PsdkPort::setDecodeCallback(PsdkDecodeCallback callback)
{
    std::lock_guard<std::mutex> guard(lock_);
    callback_ = callback;
    return true;
}

bool PsdkPort::setPictureCallback(PsdkPictureCallback callback, void* user)
{
    std::lock_guard<std::mutex> guard(lock_);
    planes_ = callback;
    planesUser_ = user;
    return true;
}

bool PsdkPort::setIvsCallback(PsdkIvsCallback callback, long user)
{
    std::lock_guard<std::mutex> guard(lock_);
    ivs_ = callback;
    ivsUser_ = user;
    return true;
}

bool PsdkPort::setFileEndCallback(PsdkFileEndCallback callback, void* user)
{
    std::lock_guard<std::mutex> guard(lock_);
    fileEnd_ = callback;
    fileEndUser_ = user;
    return true;
}

bool PsdkPort::play(uint32_t window)
{
    std::unique_lock<std::mutex> lock(lock_);
    if (!open_) {
        return false;
    }
    if (decodingPort == this && decodeThread_.get_id() != std::this_thread::get_id()) {
        // A decoding thread stopped from its own callback ends when the callback returns; it
        // cannot start the port again (the next thread would take the decoder it still uses).
        QEL_LOG(LOG_WARNING, "playsdk: port %ld played again from its own stopped callback", port_);
        return false;
    }
    if (!decodeThread_.joinable() && retired_.joinable()) {
        // A thread stopped from its own callback owns the decoder until it has ended.
        joinRetired(lock);
        stopDecode_ = false;
        forgetPending();
        if (!open_) {
            return false;
        }
    }
    window_ = window;
    paused_ = false;
    if (!decodeThread_.joinable()) {
        demux_.reset();
        decoder_ = std::make_unique<MediaDecoder>();
        decoder_->setRoomCallback(&PsdkPort::pictureRoomReturned, this);
        roomWaitStart_ = 0;
        probe_.clear();
        showDue_ = 0;
        droppedInRun_ = false;
        skipToKey_ = skipAfterKey_ = false;
        stopDecode_ = false;
        decodeThread_ = std::thread(&PsdkPort::decodeLoop, this);
    }
    playing_ = true;
    changed_.notify_all();
    return true;
}

bool PsdkPort::stop()
{
    std::unique_lock<std::mutex> lock(lock_);
    if (!open_) {
        return false;
    }
    stopDecoder(lock);
    return true;
}

bool PsdkPort::pause(bool on)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_) {
        return false;
    }
    paused_ = on;
    steps_ = 0;
    changed_.notify_all();
    return true;
}

bool PsdkPort::fast()
{
    std::lock_guard<std::mutex> guard(lock_);
    speed_ = std::min(speed_ + 1, kMaxSpeed);
    return open_;
}

bool PsdkPort::slow()
{
    std::lock_guard<std::mutex> guard(lock_);
    speed_ = std::max(speed_ - 1, -kMaxSpeed);
    return open_;
}

bool PsdkPort::inputData(const uint8_t* data, size_t size)
{
    if (data == nullptr && size > 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || static_cast<long>(size) > capacity_ - queued_ - pendingBytes_) {
        return false;
    }
    if (size == 0) {
        return true;
    }
    queue_.push_back(takeChunk(data, size));
    queued_ += static_cast<long>(size);
    std::vector<uint8_t> carried;
    const size_t from = recordStart_.feed(data, size, record_ != nullptr, &carried);
    if (from != CRecordStart::kNone &&
        ((!carried.empty() && fwrite(carried.data(), 1, carried.size(), record_) != carried.size()) ||
         fwrite(data + from, 1, size - from, record_) != size - from)) {
        QEL_LOG(LOG_WARNING, "playsdk: port %ld record write failed, recording ends", port_);
        fclose(record_);
        record_ = nullptr;
    }
    changed_.notify_all();
    return true;
}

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

long PsdkPort::sourceBufferRemain() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return open_ ? queued_ + pendingBytes_ : 0;
}

bool PsdkPort::resetSourceBuffer()
{
    std::lock_guard<std::mutex> guard(lock_);
    queue_.clear();
    queued_ = 0;
    if (pendingBytes_ > 0) {
        // The decoding thread drops the units it took before it decodes another.
        discardPending_ = true;
        pendingBytes_ = 0;
    }
    changed_.notify_all();
    return open_;
}

bool PsdkPort::setPlayPos(float position)
{
    std::string path;
    uint64_t offset = 0;
    {
        std::unique_lock<std::mutex> lock(lock_);
        if (filePath_.empty() || !(position >= 0.0f && position <= 1.0f)) {
            return false;
        }
        stopFileReader(lock);
        queue_.clear();
        queued_ = 0;
        uint64_t span = fileSize_ > fileDataStart_ ? fileSize_ - fileDataStart_ : 0;
        offset = fileDataStart_ + static_cast<uint64_t>(static_cast<double>(span) * position);
        fileOffset_ = offset;
        fileDone_ = false;
        path = filePath_;
        fileThread_ = std::thread(&PsdkPort::fileLoop, this, path, offset);
    }
    return true;
}

float PsdkPort::playPos() const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (filePath_.empty() || fileSize_ <= fileDataStart_) {
        return 0.0f;
    }
    uint64_t done = fileOffset_ - std::min<uint64_t>(fileOffset_, static_cast<uint64_t>(queued_));
    done = done > fileDataStart_ ? done - fileDataStart_ : 0;
    return static_cast<float>(static_cast<double>(done) / static_cast<double>(fileSize_ - fileDataStart_));
}

bool PsdkPort::setVolume(uint16_t volume)
{
    std::lock_guard<std::mutex> guard(lock_);
    volume_ = volume;
    return true;
}

uint16_t PsdkPort::volume() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return volume_;
}

bool PsdkPort::setColor(int brightness, int contrast, int saturation, int hue)
{
    std::lock_guard<std::mutex> guard(lock_);
    color_[0] = brightness;
    color_[1] = contrast;
    color_[2] = saturation;
    color_[3] = hue;
    return true;
}

bool PsdkPort::getColor(int* brightness, int* contrast, int* saturation, int* hue) const
{
    if (brightness == nullptr || contrast == nullptr || saturation == nullptr || hue == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    *brightness = color_[0];
    *contrast = color_[1];
    *saturation = color_[2];
    *hue = color_[3];
    return true;
}

bool PsdkPort::pictureSize(long* width, long* height) const
{
    if (width == nullptr || height == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (lastWidth_ <= 0) {
        return false;
    }
    *width = lastWidth_;
    *height = lastHeight_;
    return true;
}

bool PsdkPort::playSound()
{
    std::lock_guard<std::mutex> guard(lock_);
    sound_ = open_;
    return open_;
}

bool PsdkPort::stopSound()
{
    std::lock_guard<std::mutex> guard(lock_);
    sound_ = false;
    return true;
}

bool PsdkPort::soundOn() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return sound_;
}

bool PsdkPort::startRecord(const std::string& path)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_ || record_ != nullptr) {
        return false;
    }
    record_ = fopen(path.c_str(), "wb");
    if (record_ == nullptr) {
        QEL_LOG(LOG_WARNING, "playsdk: port %ld cannot create record file %s", port_, path.c_str());
        return false;
    }
    // A record file starts with the stream head so that it plays again as it was received, then
    // the input from a key frame on.
    if (!head_.empty() && fwrite(head_.data(), 1, head_.size(), record_) != head_.size()) {
        fclose(record_);
        record_ = nullptr;
        return false;
    }
    recordStart_.start();
    return true;
}

bool PsdkPort::stopRecord()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (record_ == nullptr) {
        return false;
    }
    bool ok = fclose(record_) == 0;
    record_ = nullptr;
    return ok;
}

bool PsdkPort::lastPicture(std::vector<uint8_t>* picture, int* width, int* height) const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (last_.empty()) {
        return false;
    }
    *picture = last_;
    *width = lastWidth_;
    *height = lastHeight_;
    return true;
}

uint64_t PsdkPort::decodedPictures() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return decoded_;
}

uint64_t PsdkPort::droppedPictures() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return dropped_;
}

void PsdkPort::decodeLoop()
{
    pthread_setname_np(pthread_self(), "psdk-port");
    decodingPort = this;
    decodeRun();
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_) {
        // Closed from one of this thread's callbacks: no one else touches the decoder until the
        // thread has been joined.
        releaseDecoding();
    }
}

void PsdkPort::decodeRun()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        probeHead_ = head_;
    }
    for (;;) {
        Chunk chunk;
        bool fileEnded = false;
        {
            std::unique_lock<std::mutex> lock(lock_);
            changed_.wait(lock, [&] { return stopDecode_ || !queue_.empty() || fileDone_; });
            if (stopDecode_) {
                return;
            }
            live_ = openMode_ == kPsdkStreamLive && filePath_.empty();
            if (queue_.empty()) {
                fileDone_ = false;
                fileEnded = true;
            } else if (!live_) {
                chunk = std::move(queue_.front());
                queue_.erase(queue_.begin());  // a played file's few large chunks
                queued_ -= static_cast<long>(chunk.bytes.size());
                changed_.notify_all();
            }
        }
        if (fileEnded) {
            decoder_->flush([this](const DecodedPicture& p) { deliverPicture(p); });
            PsdkFileEndCallback callback = nullptr;
            void* user = nullptr;
            {
                std::lock_guard<std::mutex> guard(lock_);
                callback = fileEnd_;
                user = fileEndUser_;
            }
            if (callback != nullptr) {
                callback(port_, user);
            }
            continue;
        }
        if (live_) {
            if (takeWaitingInput()) {
                decodePending();
            }
            continue;
        }
        const bool demuxed = feedDemux(chunk);
        spareChunk(std::move(chunk));
        while (demuxed && demux_->next(unit_)) {
            if (unit_.kind == MediaUnit::kVideo && waitForPictureRoom(false) == RoomWait::kStop) {
                return;
            }
            handleUnit(unit_);
        }
    }
}

bool PsdkPort::feedDemux(const Chunk& chunk)
{
    if (demux_) {
        demux_->push(chunk.bytes.data(), chunk.bytes.size());
        return true;
    }
    probe_.insert(probe_.end(), chunk.bytes.begin(), chunk.bytes.end());
    demux_ = ProbeMediaDemux(probeHead_.data(), probeHead_.size(), probe_.data(), probe_.size());
    if (!demux_) {
        return false;
    }
    demux_->push(probe_.data(), probe_.size());
    probe_.clear();
    probe_.shrink_to_fit();
    return true;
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
        if (discardPending_) {
            // The source buffer was reset: what was taken from it goes too.
            discardPending_ = false;
            while (!pending_.empty()) {
                spareUnit(std::move(pending_.front()));
                pending_.pop_front();
            }
            pendingVideo_ = 0;
        }
        if (queue_.empty()) {
            return true;
        }
        taken_.swap(queue_);
        // The bytes still count in the source buffer until their units are decoded.
        takenBytes = queued_;
        pendingBytes_ += queued_;
        queued_ = 0;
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
    if (!discardPending_) {
        pendingBytes_ += demuxed - takenBytes;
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
            if (!discardPending_) {
                pendingBytes_ -= static_cast<long>(unit.data.size());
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
        if (!discardPending_) {
            pendingBytes_ -= droppedBytes;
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

PsdkPort::RoomWait PsdkPort::waitForPictureRoom(bool wakeOnInput)
{
    std::unique_lock<std::mutex> lock(lock_);
    decoder_->setPictureHold(static_cast<size_t>(std::max(pictureHold_, 0)));
    for (;;) {
        // Cleared before the look at the decoder: a buffer that comes back after it wakes the wait.
        roomReturned_ = false;
        if (stopDecode_) {
            return RoomWait::kStop;
        }
        if (decoder_->pictureRoom()) {
            roomWaitStart_ = 0;
            return RoomWait::kRoom;
        }
        if (wakeOnInput && !queue_.empty()) {
            return RoomWait::kInput;
        }
        const int64_t now = steadyMs();
        if (roomWaitStart_ == 0) {
            roomWaitStart_ = now;
        } else if (now - roomWaitStart_ >= kPsdkPictureRoomWaitMs) {
            roomWaitStart_ = 0;
            return RoomWait::kRoom;
        }
        changed_.wait_for(lock, std::chrono::milliseconds(roomWaitStart_ + kPsdkPictureRoomWaitMs - now),
                          [&] { return stopDecode_ || roomReturned_ || (wakeOnInput && !queue_.empty()); });
    }
}

void PsdkPort::pictureRoomReturned(void* port)
{
    auto* self = static_cast<PsdkPort*>(port);
    std::lock_guard<std::mutex> guard(self->lock_);
    self->roomReturned_ = true;
    self->changed_.notify_all();
}

void PsdkPort::handleUnit(const MediaUnit& unit)
{
    if (unit.kind == MediaUnit::kAnalytics) {
        PsdkIvsCallback callback = nullptr;
        long user = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            callback = ivs_;
            user = ivsUser_;
        }
        if (callback != nullptr) {
            for (IvsCallbackData& call : IvsCallbacksOfFrame(port_, unit.data.data(), unit.data.size())) {
                callback(reinterpret_cast<char*>(call.buffer.data()), kIvsObjectDataType, kIvsObjectElementSize,
                         call.length, call.action, user);
            }
        }
        return;
    }
    decoder_->decode(
        unit, [this](const DecodedPicture& p) { deliverPicture(p); },
        [this](const DecodedSound& s) { deliverSound(s); });
}

void PsdkPort::deliverPicture(const DecodedPicture& picture)
{
    int w = picture.width;
    int h = picture.height;
    size_t luma = static_cast<size_t>(w) * h;
    bool vu = false;
    uint32_t window = 0;
    PsdkDecodeCallback callback = nullptr;
    PsdkPictureCallback planes = nullptr;
    void* planesUser = nullptr;
    PictureColour colour;
    {
        std::lock_guard<std::mutex> guard(lock_);
        vu = vuOrder_;
        window = window_;
        callback = callback_;
        planes = planes_;
        planesUser = planesUser_;
        colour = PictureColour{color_[0], color_[1], color_[2], color_[3]};
    }
    // A planes callback takes the decoder's picture as it is; the contiguous copy is made only
    // for the decode callback, the port's own window or a colour adjustment.
    bool contiguous = planes == nullptr || window != 0 || !colour.Neutral();
    if (contiguous) {
        out_.resize(luma * 3 / 2);
        uint8_t* dst[3] = {out_.data(), out_.data() + (vu ? luma * 5 / 4 : luma),
                           out_.data() + (vu ? luma : luma * 5 / 4)};
        for (int p = 0; p < 3; ++p) {
            int pw = p == 0 ? w : w / 2;
            int ph = p == 0 ? h : h / 2;
            for (int row = 0; row < ph; ++row) {
                memcpy(dst[p] + static_cast<size_t>(row) * pw,
                       picture.plane[p] + static_cast<size_t>(row) * picture.stride[p], static_cast<size_t>(pw));
            }
        }
        ApplyPictureColour(out_.data(), w, h, vu, colour);
    }
    int rate = picture.frameRate > 0 ? picture.frameRate : 25;
    {
        std::lock_guard<std::mutex> guard(lock_);
        lastWidth_ = w;
        lastHeight_ = h;
        ++decoded_;
        playedMs_ = picture.stampMs;
        baseUtcMs_ = demux_ ? demux_->baseTimeMs() : 0;
        if (window != 0) {
            last_ = out_;
        }
    }
    // Pictures leave at the stream's rate, as a player SDK plays them: a burst of input waits in
    // the source buffer instead of overrunning the player's ring.
    if (!pace(rate)) {
        return;
    }
    PSDK_FRAME_INFO info{w, h, static_cast<int32_t>(picture.stampMs), PSDK_FRAME_I420, rate};
    if (planes != nullptr) {
        PSDK_PICTURE_PLANES given{};
        if (contiguous) {
            given.plane[0] = out_.data();
            given.plane[1] = out_.data() + (vu ? luma * 5 / 4 : luma);
            given.plane[2] = out_.data() + (vu ? luma : luma * 5 / 4);
            given.stride[0] = w;
            given.stride[1] = given.stride[2] = w / 2;
        } else {
            for (int p = 0; p < 3; ++p) {
                given.plane[p] = picture.plane[p];
                given.stride[p] = picture.stride[p];
            }
            handedPicture = &picture;
        }
        planes(port_, &given, &info, planesUser);
        handedPicture = nullptr;
    } else if (callback != nullptr) {
        callback(port_, reinterpret_cast<char*>(out_.data()), static_cast<long>(out_.size()), &info, 0, 0);
    }
    if (window != 0) {
        show(out_, w, h);
    }
}

void PsdkPort::deliverSound(const DecodedSound& sound)
{
    PsdkDecodeCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        callback = callback_;
    }
    if (callback == nullptr || sound.count == 0) {
        return;
    }
    PSDK_FRAME_INFO info{0, 0, static_cast<int32_t>(sound.stampMs), PSDK_FRAME_PCM16, sound.sampleRate};
    callback(port_, reinterpret_cast<char*>(const_cast<int16_t*>(sound.samples)),
             static_cast<long>(sound.count * sizeof(int16_t)), &info, 0, 0);
}

bool PsdkPort::pace(int rate)
{
    int speed = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        speed = speed_;
    }
    {
        // A pause holds the next picture; a single step lets one through.
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [&] { return stopDecode_ || !paused_ || steps_ > 0; });
        if (stopDecode_) {
            return false;
        }
        if (paused_) {
            --steps_;
            showDue_ = 0;
        }
    }
    int64_t period = 1000 / std::max(rate, 1);
    period = speed >= 0 ? period >> speed : period << -speed;
    if (live_ && pendingVideo_ > kPsdkLiveCatchUpPictures) {
        period = period * 9 / 10;  // newer pictures wait: catch up with the stream
    }
    int64_t now = steadyMs();
    if (showDue_ == 0 || now - showDue_ > 1000) {
        showDue_ = now;  // the first picture, or after a stall: no burst to catch up
    }
    if (showDue_ > now) {
        std::unique_lock<std::mutex> lock(lock_);
        // A wait of its own: input arriving meanwhile does not wake it.
        paceWake_.wait_for(lock, std::chrono::milliseconds(showDue_ - now), [&] { return stopDecode_; });
        if (stopDecode_) {
            return false;
        }
    }
    showDue_ += period;
    return true;
}

void PsdkPort::show(const std::vector<uint8_t>& picture, int width, int height)
{
    bool vu = false;
    uint32_t window = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        vu = vuOrder_;
        window = window_;
    }
    auto surface = VideoSurfaceRegistry::instance().find(window);
    if (!surface) {
        return;
    }
    PsdkDrawCallback draw = nullptr;
    long drawUser = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        draw = draw_;
        drawUser = drawUser_;
    }
    auto frame = surface->acquireFrame();
    size_t lumaSize = static_cast<size_t>(width) * height;
    if (draw != nullptr) {
        // Composed at the picture's size so the callback draws over the picture.
        const uint8_t* u = picture.data() + (vu ? lumaSize * 5 / 4 : lumaSize);
        const uint8_t* v = picture.data() + (vu ? lumaSize : lumaSize * 5 / 4);
        frame->format = VideoFrame::kRgb32;
        frame->width = width;
        frame->height = height;
        frame->srcLeft = frame->srcTop = frame->srcRight = frame->srcBottom = 0;
        frame->data.resize(lumaSize * 4);
        ConvertI420ToRgb32(picture.data(), width, u, v, width / 2, width, height, frame->pixels(),
                           static_cast<size_t>(width));
        CDrawContext dc(frame->pixels(), width, height, width);
        draw(port_, &dc, drawUser);
        surface->publish(std::move(frame));
        return;
    }
    frame->format = VideoFrame::kI420;
    frame->width = width;
    frame->height = height;
    size_t luma = static_cast<size_t>(width) * height;
    frame->data.resize(luma * 3 / 2);
    memcpy(frame->data.data(), picture.data(), luma);
    memcpy(frame->data.data() + luma, picture.data() + (vu ? luma * 5 / 4 : luma), luma / 4);
    memcpy(frame->data.data() + luma * 5 / 4, picture.data() + (vu ? luma : luma * 5 / 4), luma / 4);
    surface->publish(std::move(frame));
}

bool PsdkPort::setFileRefCallback(PsdkFileRefCallback callback, void* user)
{
    std::lock_guard<std::mutex> guard(lock_);
    fileRef_ = callback;
    fileRefUser_ = user;
    return true;
}

bool PsdkPort::setDrawCallback(PsdkDrawCallback callback, long user)
{
    std::lock_guard<std::mutex> guard(lock_);
    draw_ = callback;
    drawUser_ = user;
    return true;
}

bool PsdkPort::setStreamOpenMode(long mode)
{
    std::lock_guard<std::mutex> guard(lock_);
    openMode_ = mode;
    return true;
}

bool PsdkPort::setDecoderSetting(long value)
{
    std::lock_guard<std::mutex> guard(lock_);
    decoderSetting_ = value;
    return true;
}

size_t PsdkPort::spareUnitsWithRoomFor(size_t bytes) const
{
    return static_cast<size_t>(std::count_if(spareUnits_.begin(), spareUnits_.end(), [bytes](const MediaUnit& spare) {
        return spare.data.capacity() >= bytes;
    }));
}

size_t PsdkPort::pictureBuffers() const
{
    return decoder_ ? decoder_->pictureBuffers() : 0;
}

bool PsdkPort::holdsDecoder() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return decoder_ != nullptr;
}

bool PsdkPort::setPictureHold(int pictures)
{
    if (pictures < 0) {
        return false;
    }
    std::lock_guard<std::mutex> guard(lock_);
    pictureHold_ = pictures;
    changed_.notify_all();
    return true;
}

bool PsdkPort::oneByOne()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!open_) {
        return false;
    }
    paused_ = true;
    ++steps_;
    changed_.notify_all();
    return true;
}

bool PsdkPort::refresh()
{
    std::vector<uint8_t> picture;
    int width = 0;
    int height = 0;
    if (!lastPicture(&picture, &width, &height)) {
        return false;
    }
    show(picture, width, height);
    return true;
}

long PsdkPort::bufferValue(long kind) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return kind == 1 ? queued_ + pendingBytes_ : 0;
}

int64_t PsdkPort::playedMs() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return playedMs_;
}

int64_t PsdkPort::playedUtcMs() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return baseUtcMs_ > 0 ? baseUtcMs_ + playedMs_ : 0;
}

std::shared_ptr<const HeldPicture> PsdkKeepPicture(const PSDK_PICTURE_PLANES& planes, int width, int height)
{
    const DecodedPicture* handed = handedPicture;
    if (handed == nullptr || handed->width != width || handed->height != height) {
        return nullptr;
    }
    for (int p = 0; p < 3; ++p) {
        if (handed->plane[p] != planes.plane[p] || handed->stride[p] != planes.stride[p]) {
            return nullptr;
        }
    }
    return KeepDecodedPicture(*handed);
}

namespace {
std::mutex portsLock;
std::map<std::pair<int, long>, std::unique_ptr<PsdkPort>> ports;  // guarded by portsLock
}  // namespace

void PsdkForEachPort(PsdkVendor vendor, void (*fn)(PsdkPort&))
{
    std::vector<PsdkPort*> list;
    {
        std::lock_guard<std::mutex> guard(portsLock);
        for (auto& [key, port] : ports) {
            if (key.first == static_cast<int>(vendor)) {
                list.push_back(port.get());
            }
        }
    }
    for (PsdkPort* port : list) {
        fn(*port);
    }
}

PsdkPort* PsdkFindPort(PsdkVendor vendor, long port)
{
    if (port < 0 || port >= kPsdkMaxPorts) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(portsLock);
    auto& slot = ports[{static_cast<int>(vendor), port}];
    if (!slot) {
        slot = std::make_unique<PsdkPort>(port);
        slot->setChromaOrderVU(vendor == PsdkVendor::kSecond);
    }
    return slot.get();
}
