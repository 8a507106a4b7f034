// A port's decoding side: the decoding thread, the decoder's pictures and sound handed to the
// callbacks at the stream's pace, and the port's own window.
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/log/clogger.h"
#include "platform/playsdk/cdrawcontext.h"
#include "platform/playsdk/ivsframes.h"
#include "platform/playsdk/mediadecoder.h"
#include "platform/playsdk/mediademux.h"
#include "platform/playsdk/picturecolour.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/yuvpixels.h"
#include "platform/surface/videosurface.h"

namespace {

// The decoder's picture a planes callback on this thread is being handed, null outside one.
thread_local const DecodedPicture* handedPicture = nullptr;

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

thread_local const PsdkPort* PsdkPort::decodingPort_ = nullptr;

void PsdkPort::decodeLoop()
{
    pthread_setname_np(pthread_self(), "psdk-port");
    decodingPort_ = this;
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
        probeHead_ = playback_.head;
    }
    for (;;) {
        Chunk chunk;
        bool fileEnded = false;
        {
            std::unique_lock<std::mutex> lock(lock_);
            changed_.wait(lock, [&] { return stopDecode_ || !playback_.source.queue.empty() || playback_.fileDone; });
            if (stopDecode_) {
                return;
            }
            live_ = playback_.settings.openMode == kPsdkStreamLive && playback_.filePath.empty();
            if (playback_.source.queue.empty()) {
                playback_.fileDone = false;
                fileEnded = true;
            } else if (!live_) {
                chunk = std::move(playback_.source.queue.front());
                playback_.source.queue.erase(playback_.source.queue.begin());  // a played file's few large chunks
                playback_.source.queued -= static_cast<long>(chunk.bytes.size());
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

PsdkPort::RoomWait PsdkPort::waitForPictureRoom(bool wakeOnInput)
{
    std::unique_lock<std::mutex> lock(lock_);
    decoder_->setPictureHold(static_cast<size_t>(std::max(playback_.settings.pictureHold, 0)));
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
        if (wakeOnInput && !playback_.source.queue.empty()) {
            return RoomWait::kInput;
        }
        const int64_t now = steadyMs();
        if (roomWaitStart_ == 0) {
            roomWaitStart_ = now;
        } else if (now - roomWaitStart_ >= kPsdkPictureRoomWaitMs) {
            roomWaitStart_ = 0;
            return RoomWait::kRoom;
        }
        changed_.wait_for(lock, std::chrono::milliseconds(roomWaitStart_ + kPsdkPictureRoomWaitMs - now), [&] {
            return stopDecode_ || roomReturned_ || (wakeOnInput && !playback_.source.queue.empty());
        });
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
        handling_ = &unit;
        notePlayed();
        return;
    }
    handling_ = &unit;
    decoder_->decode(
        unit, [this](const DecodedPicture& p) { deliverPicture(p); },
        [this](const DecodedSound& s) { deliverSound(s); });
    notePlayed();
}

void PsdkPort::notePlayed()
{
    std::lock_guard<std::mutex> guard(lock_);
    notePlayedLocked();
}

void PsdkPort::notePlayedLocked()
{
    const MediaUnit* unit = std::exchange(handling_, nullptr);
    // Stopped or closed meanwhile: the unit is not the port's playback's any more.
    if (unit != nullptr && !stopDecode_ && !playback_.record.played(*unit)) {
        QEL_LOG(LOG_WARNING, "playsdk: port %ld record write failed, recording ends", port_);
    }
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
        window = playback_.window;
        callback = callback_;
        planes = planes_;
        planesUser = planesUser_;
        colour = playback_.settings.colour;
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
        if (stopDecode_) {
            return;  // stopped (or closed) meanwhile: the picture is not the port's playback's any more
        }
        playback_.lastWidth = w;
        playback_.lastHeight = h;
        ++decoded_;
    }
    {
        // Pictures leave at the stream's rate, as a player SDK plays them: a burst of input waits
        // in the source buffer instead of overrunning the player's ring.
        std::unique_lock<std::mutex> lock(lock_);
        if (!pace(rate, lock)) {
            return;
        }
        // Shown from here on, with the played time, the picture for snapshots and the recording
        // (a paused port shows the picture before the one it holds), all at once for a caller.
        playback_.playedMs = picture.stampMs;
        playback_.baseUtcMs = demux_ ? demux_->baseTimeMs() : 0;
        if (window != 0) {
            playback_.last = out_;
        }
        notePlayedLocked();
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

bool PsdkPort::pace(int rate, std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        // A pause holds the next picture; a single step lets one through.
        changed_.wait(lock, [&] { return stopDecode_ || !playback_.paused || playback_.steps > 0; });
        if (stopDecode_) {
            return false;
        }
        if (playback_.paused) {
            --playback_.steps;
            showDue_ = 0;
        }
        int64_t period = PsdkPicturePeriodMs(rate, playback_.speed);
        if (live_ && pendingVideo_ > kPsdkLiveCatchUpPictures) {
            period = period * 9 / 10;  // newer pictures wait: catch up with the stream
        }
        const int64_t now = steadyMs();
        if (showDue_ == 0 || now - showDue_ > 1000) {
            showDue_ = now;  // the first picture, or after a stall: no burst to catch up
        }
        if (showDue_ > now) {
            // A wait of its own: input arriving meanwhile does not wake it, a pause does.
            paceWake_.wait_for(lock, std::chrono::milliseconds(showDue_ - now),
                               [&] { return stopDecode_ || playback_.paused; });
            if (stopDecode_) {
                return false;
            }
            if (playback_.paused) {
                continue;  // paused before it was due: the picture shown at the pause stays
            }
        }
        showDue_ += period;
        return true;
    }
}

void PsdkPort::show(const std::vector<uint8_t>& picture, int width, int height)
{
    bool vu = false;
    uint32_t window = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        vu = vuOrder_;
        window = playback_.window;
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

bool PsdkPort::lastPicture(std::vector<uint8_t>* picture, int* width, int* height) const
{
    std::lock_guard<std::mutex> guard(lock_);
    if (playback_.last.empty()) {
        return false;
    }
    *picture = playback_.last;
    *width = playback_.lastWidth;
    *height = playback_.lastHeight;
    return true;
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
