// The player's ring of pictures: its depth, the decoded pictures put into it (by reference or
// copied), their pacing by the frame tick to the windows, and snapshots of the picture due.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "base/log/clogger.h"
#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_path.h"
#include "platform/playsdk/playm4.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/reduzi.h"
#include "platform/surface/framesequence.h"
#include "platform/surface/videosurface.h"
#include "player/caudiothread.h"
#include "player/cbuffermanager.h"
#include "player/cmyplayerimp.h"
#include "player/pictureops.h"

namespace {

constexpr int kMaxDepth = 150;

int modelDepth(int model)
{
    if (model == 1) {
        return 15;
    }
    if (model == 2) {
        return 8;
    }
    if (model > 100) {
        return model - 100;
    }
    return -1;
}

// A 4:2:0 picture given by the SDK's planes (Y, U, V) and strides.
I420Planes GivenPlanes(const uint8_t* const plane[3], const int32_t stride[3])
{
    I420Planes planes;
    for (int p = 0; p < 3; ++p) {
        planes.plane[p] = plane[p];
        planes.stride[p] = stride[p];
    }
    return planes;
}

// The held picture's planes with the end of each one's buffer.
I420Planes HeldPlanes(const HeldPicture& held)
{
    I420Planes planes;
    for (int p = 0; p < 3; ++p) {
        planes.plane[p] = held.plane(p);
        planes.stride[p] = held.stride(p);
        planes.end[p] = held.end(p);
    }
    return planes;
}

// The held picture's planes, when they hold the picture within its buffer; none else (the
// picture is then copied).
I420Planes PlanesOf(const HeldPicture& held)
{
    const I420Planes planes = HeldPlanes(held);
    return planes.holds(held.width(), held.height()) ? planes : I420Planes();
}

}  // namespace

int CMyPlayerImp::recreateRing(int n)
{
    if (n < 0) {
        return -1;
    }
    depth_ = n <= 1 ? 2 : std::min(n, kMaxDepth);
    available_ = 0;
    writeIndex_ = 0;
    readIndex_ = 0;
    lastSlot_ = -1;
    passedSlot_ = -1;
    ring_.clear();
    spares_.clear();
    holdPictures();
    try {
        ring_.reserve(static_cast<size_t>(depth_));
        // A slot's bytes are sized when its first picture is written: a new ring touches no
        // picture memory before the first picture can be shown.
        for (int i = 0; i < depth_; ++i) {
            auto frame = std::make_shared<VideoFrame>();
            frame->format = VideoFrame::kI420;
            ring_.push_back(RingPicture{std::move(frame), nullptr});
        }
    } catch (const std::bad_alloc&) {
        ring_.clear();
        ring_.shrink_to_fit();
    }
    return 0;
}

std::shared_ptr<VideoFrame> CMyPlayerImp::writableFrame(std::shared_ptr<VideoFrame> slot)
{
    if (slot && slot.use_count() == 1) {
        return slot;  // no surface holds it
    }
    // A surface still shows the slot's frame: the slot takes a spare nobody holds, or a new one.
    constexpr size_t kMaxSpares = 4;
    std::shared_ptr<VideoFrame> frame;
    for (auto it = spares_.begin(); it != spares_.end(); ++it) {
        if (it->use_count() == 1) {
            frame = std::move(*it);
            spares_.erase(it);
            break;
        }
    }
    if (slot && spares_.size() < kMaxSpares) {
        spares_.push_back(std::move(slot));
    }
    if (!frame) {
        frame = std::make_shared<VideoFrame>();
    }
    return frame;
}

bool CMyPlayerImp::waiting(int slot) const
{
    return (slot - readIndex_ + depth_) % depth_ < available_;
}

void CMyPlayerImp::keepNewestOnly()
{
    while (available_ > 1) {
        // The decoder's picture goes back at once rather than when its slot is written again.
        ring_[static_cast<size_t>(readIndex_)].decoded.reset();
        readIndex_ = (readIndex_ + 1) % depth_;
        --available_;
    }
    if (available_ > 0 && passedSlot_ >= 0 && !waiting(passedSlot_)) {
        ring_[static_cast<size_t>(passedSlot_)].decoded.reset();  // the newest serves snapshots now
    }
}

void CMyPlayerImp::passDue()
{
    const int passed = readIndex_;
    --available_;
    readIndex_ = (readIndex_ + 1) % depth_;
    // The slot passed before this one is free unless the port wrote a new picture into it; the
    // windows' frames keep their own references to what they show.
    if (passedSlot_ >= 0 && passedSlot_ != passed && !waiting(passedSlot_)) {
        ring_[static_cast<size_t>(passedSlot_)].decoded.reset();
    }
    passedSlot_ = passed;
}

bool CMyPlayerImp::makeContiguous(RingPicture& slot)
{
    if (!slot.decoded) {
        return true;
    }
    const HeldPicture& held = *slot.decoded;
    const size_t size = static_cast<size_t>(held.width()) * held.height() * 3 / 2;
    try {
        slot.frame = writableFrame(std::move(slot.frame));
        slot.frame->data.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    VideoFrame& frame = *slot.frame;
    frame.format = VideoFrame::kI420;
    frame.width = held.width();
    frame.height = held.height();
    frame.sequence = NextFrameSequence();
    HeldPlanes(held).CopyContiguous(held.width(), held.height(), frame.data.data());
    slot.decoded.reset();
    return true;
}

int CMyPlayerImp::setModel(int model)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (model != model_) {
        model_ = model;
        int depth = modelDepth(model);
        if (depth >= 0) {
            recreateRing(depth);
        }
    }
    return 0;
}

int CMyPlayerImp::setBufferSize(int frames)
{
    if (frames < 0) {
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return recreateRing(frames);
}

int CMyPlayerImp::snapPicture(const char* path, int format)
{
    if (path == nullptr) {
        return -1;
    }
    std::vector<char> picture;
    int width = 0;
    int height = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (ring_.empty() || width_ <= 0 || height_ <= 0) {
            return -1;
        }
        if (available_ > 0 || lastSlot_ >= 0) {
            const RingPicture& slot = ring_[static_cast<size_t>(available_ > 0 ? readIndex_ : lastSlot_)];
            if (slot.decoded) {
                picture.resize(static_cast<size_t>(slot.decoded->width()) * slot.decoded->height() * 3 / 2);
                HeldPlanes(*slot.decoded)
                    .CopyContiguous(slot.decoded->width(), slot.decoded->height(),
                                    reinterpret_cast<uint8_t*>(picture.data()));
            } else {
                picture.assign(slot.frame->data.begin(), slot.frame->data.end());
            }
            if (provider_ == OVELA_PROVIDER_PLAYCTRL && frameType_ == PSDK_FRAME_I420) {
                // The ring holds U before V; the second vendor's files take V first, as it decodes.
                size_t luma = static_cast<size_t>(width_) * height_;
                std::swap_ranges(picture.begin() + static_cast<std::ptrdiff_t>(luma),
                                 picture.begin() + static_cast<std::ptrdiff_t>(luma * 5 / 4),
                                 picture.begin() + static_cast<std::ptrdiff_t>(luma * 5 / 4));
            }
        } else {
            picture.assign(frameSize_, 0);  // a ring made before any picture holds zeros
        }
        width = width_;
        height = height_;
    }
    std::string file = OV_NativePath(path);
    OV_MakeFolderOf(file);
    long size = static_cast<long>(picture.size());
    int written = 0;
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        written = format == OVELA_PIC_JPEG ? RDZ_ConvertToJpegFile(picture.data(), width, height, 3, 100, file.c_str())
                                           : RDZ_ConvertToBmpFile(picture.data(), size, width, height, 0, file.c_str());
    } else if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        written = format == OVELA_PIC_JPEG
                      ? PlayM4_ConvertToJpegFile(picture.data(), size, width, height, 3, file.c_str())
                      : PlayM4_ConvertToBmpFile(picture.data(), size, width, height, 3, file.c_str());
    }
    return written != 0 ? 0 : -1;
}

void CMyPlayerImp::onDecodedFrame(long port, char* data, long size, PSDK_FRAME_INFO* info, long, long)
{
    if (info == nullptr || data == nullptr || size <= 0) {
        return;
    }
    CMyPlayerImp* player = CBufferManager::instance()->find(port);
    if (player != nullptr) {
        player->decoded(data, size, *info);
    }
}

void CMyPlayerImp::onDecodedPlanes(long port, const PSDK_PICTURE_PLANES* planes, PSDK_FRAME_INFO* info, void*)
{
    if (info == nullptr || planes == nullptr) {
        return;
    }
    CMyPlayerImp* player = CBufferManager::instance()->find(port);
    if (player != nullptr) {
        player->decodedPlanes(*planes, *info);
    }
}

void CMyPlayerImp::decoded(char* data, long size, const PSDK_FRAME_INFO& info)
{
    if ((info.width == 0 && info.height == 0) || info.type == PSDK_FRAME_PCM8 || info.type == PSDK_FRAME_PCM16) {
        int rate = info.rate != 0 ? info.rate : 16000;
        int bits = info.type == PSDK_FRAME_PCM8 ? 8 : 16;
        CAudioThread::instance()->pushPcm(port_, reinterpret_cast<const uint8_t*>(data), static_cast<int>(size), rate,
                                          bits);
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    if (provider_ == OVELA_PROVIDER_PLAYCTRL && playCtrlPlaying_.load() && info.type == PSDK_FRAME_I420 &&
        info.width > 0 && info.height > 0) {
        size_t luma = static_cast<size_t>(info.width) * info.height;
        if (static_cast<size_t>(size) >= luma * 3 / 2) {
            // The second vendor's contiguous pictures carry V before U.
            adjustColour(bytes, bytes + luma, bytes + luma * 5 / 4, luma);
        }
    }
    storePicture(
        info, static_cast<size_t>(size),
        [&](uint8_t* slot) {
            if (provider_ == OVELA_PROVIDER_PLAYCTRL && frameType_ == PSDK_FRAME_I420) {
                // The second vendor's pictures carry V before U; the ring keeps Y, U, V so that a
                // shown frame goes to the windows as it is.
                size_t luma = static_cast<size_t>(width_) * height_;
                memcpy(slot, data, luma);
                memcpy(slot + luma, data + luma * 5 / 4, luma / 4);
                memcpy(slot + luma * 5 / 4, data + luma, luma / 4);
            } else {
                memcpy(slot, data, frameSize_);
            }
        },
        [] { return std::shared_ptr<const HeldPicture>(); });
}

void CMyPlayerImp::decodedPlanes(const PSDK_PICTURE_PLANES& planes, const PSDK_FRAME_INFO& info)
{
    if (info.type != PSDK_FRAME_I420 || info.width <= 0 || info.height <= 0 || info.width > OVELA_MAX_PICTURE_SIDE ||
        info.height > OVELA_MAX_PICTURE_SIDE) {
        return;
    }
    size_t luma = static_cast<size_t>(info.width) * info.height;
    // A picture whose colour is adjusted is the player's own copy; any other may stay the decoder's.
    bool adjusted =
        provider_ == OVELA_PROVIDER_PLAYCTRL && playCtrlPlaying_.load() &&
        (brightness_.load() != 64 || contrast_.load() != 64 || saturation_.load() != 64 || hue_.load() != 64);
    storePicture(
        info, luma * 3 / 2,
        [&](uint8_t* slot) {
            // The decoder's planes go straight into the slot: the one copy of the picture.
            GivenPlanes(planes.plane, planes.stride).CopyContiguous(info.width, info.height, slot);
            if (provider_ == OVELA_PROVIDER_PLAYCTRL && playCtrlPlaying_.load()) {
                // The same turn as on the second vendor's contiguous pictures (V handed first).
                adjustColour(slot, slot + luma * 5 / 4, slot + luma, luma);
            }
        },
        [&] {
            // Called under the player lock: a turned picture is made from the player's own copy.
            std::shared_ptr<const HeldPicture> held;
            if (!adjusted && rotation_ == 0) {
                held = PsdkKeepPicture(planes, info.width, info.height);
            }
            return held && PlanesOf(*held) ? held : nullptr;
        });
}

void CMyPlayerImp::adjustColour(uint8_t* luma, uint8_t* first, uint8_t* second, size_t lumaSize) const
{
    int b = brightness_.load(), c = contrast_.load(), s = saturation_.load(), h = hue_.load();
    ColourFormula f = ColourFromPanel(b, c, s, h);
    if (b != 64 || c != 64) {
        AdjustLuma(luma, lumaSize, f.brightness, f.contrast);
    }
    if (s != 64 || h != 64) {
        AdjustChroma(first, second, lumaSize / 4, f.saturation, f.hue);
    }
}

template <typename Fill, typename Keep>
void CMyPlayerImp::storePicture(const PSDK_FRAME_INFO& info, size_t size, const Fill& fill, const Keep& keep)
{
    bool rateChanged = false;
    bool bufferFilled = false;
    bool wakeTimer = false;
    int depth = 0;
    int available = 0;
    int rate = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        bool changed = false;
        if (info.type == PSDK_FRAME_I420 || info.type == PSDK_FRAME_YUV422) {
            if (info.width <= 0 || info.height <= 0 || info.width > OVELA_MAX_PICTURE_SIDE ||
                info.height > OVELA_MAX_PICTURE_SIDE) {
                return;
            }
            size_t frameSize = info.type == PSDK_FRAME_I420 ? static_cast<size_t>(info.width) * info.height * 3 / 2
                                                            : static_cast<size_t>(info.width) * info.height * 2;
            if (info.width != width_ || info.height != height_ || frameSize != frameSize_) {
                width_ = info.width;
                height_ = info.height;
                frameSize_ = frameSize;
                frameType_ = info.type;
                changed = true;
            }
            // A new rate only retimes the frame timer (below): the pictures buffered so far
            // are still good, and dropping them on every change would keep the ring from
            // filling when the decoder's rate guess moves.
            if (info.rate != rate_) {
                rate_ = info.rate;
                rateChanged = true;
            }
            if (ring_.empty() || changed) {
                int modelDepthValue = modelDepth(model_);
                if (modelDepthValue >= 0) {
                    recreateRing(modelDepthValue);
                } else if (!ring_.empty() && changed) {
                    recreateRing(depth_);
                }
            }
            if (!ring_.empty() && available_ < depth_ && size == frameSize_) {
                RingPicture& slot = ring_[static_cast<size_t>(writeIndex_)];
                // The decoder's picture is kept by reference where it can be: nothing is copied,
                // and the windows get frames that refer to its planes.
                std::shared_ptr<const HeldPicture> held = keep();
                if (held) {
                    slot.decoded = std::move(held);
                } else {
                    try {
                        slot.frame = writableFrame(std::move(slot.frame));
                        slot.frame->data.resize(frameSize_);
                    } catch (const std::bad_alloc&) {
                        // The slot stays unwritten (a moved-out slot is made again on the next write).
                        QEL_LOG(LOG_WARNING, "player: port %ld has no memory for a picture, it is dropped", port_);
                        return;
                    }
                    slot.decoded.reset();
                    VideoFrame& frame = *slot.frame;
                    frame.format = VideoFrame::kI420;
                    frame.width = width_;
                    frame.height = height_;
                    frame.sequence = NextFrameSequence();
                    fill(frame.data.data());
                }
                // The newest picture stays in its slot until a newer one has replaced it as the
                // newest, so the slot serves as the last-picture copy without copying it again.
                lastSlot_ = writeIndex_;
                ++available_;
                writeIndex_ = (writeIndex_ + 1) % depth_;
                if (timerHidden_) {
                    // No window shows pictures: the newest is kept for the moment one shows again.
                    keepNewestOnly();
                }
                // The pre-buffer is full: the frame tick starts from here rather than at its
                // next due time, so the first picture does not wait up to a period more.
                bufferFilled = preBuffering_ && available_ == depth_ / 2;
                if (timerIdle_ && !(preBuffering_ && available_ < depth_ / 2)) {
                    timerIdle_ = false;
                    wakeTimer = !bufferFilled;  // a full pre-buffer restarts the timer below
                }
            }
        }
        depth = depth_;
        available = available_;
        rate = rate_;
    }
    if (depth >= 8 && rate > 0) {
        int interval = available >= depth - depth / 4 ? 900 / rate : 1000 / rate;
        bool retime = false;
        {
            std::lock_guard<std::recursive_mutex> guard(lock_);
            if (interval != interval_) {
                interval_ = interval;
                retime = true;
            }
        }
        if (retime) {
            timer_.setInterval(interval);
        }
    }
    if (rateChanged && rate >= 1 && rate <= 250) {
        timer_.setInterval(1000 / rate);
    }
    if (bufferFilled) {
        timer_.restart();
    } else if (wakeTimer) {
        timer_.wake();
    }
}

void CMyPlayerImp::onFrameTimer(TIMER_ITEM* item, void* user, int late)
{
    static_cast<CMyPlayerImp*>(user)->frameTick(late, item);
}

void CMyPlayerImp::frameTick(int late, TIMER_ITEM* item)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (ring_.empty() || available_ <= 0 || (preBuffering_ && available_ < depth_ / 2)) {
        // Nothing to show: the timer rests (an idle player costs no wake-ups) until a picture
        // arrives; its due times stay on their grid of periods meanwhile.
        if (item != nullptr) {
            item->idle = true;
            timerIdle_ = true;
            timerHidden_ = false;
        }
        return;
    }
    preBuffering_ = false;
    if (item != nullptr && !windowCanShow()) {
        // No playing window shows pictures (all hidden, of no size or paused, or none): the timer
        // rests until one shows (windowShown), while decoding goes on and the ring keeps only the
        // newest picture, which is then shown at once; pacing resumes from there, nothing late.
        keepNewestOnly();
        item->idle = true;
        timerIdle_ = false;
        timerHidden_ = true;
        return;
    }
    RingPicture& slot = ring_[static_cast<size_t>(readIndex_)];
    // A picture kept by reference goes to the windows as a frame that refers to its planes (while
    // no window can show it, the renderers would show nothing of it); only a turned one is copied.
    std::shared_ptr<VideoFrame> shown;
    if (late == 0 && frameType_ == PSDK_FRAME_I420 && (!slot.decoded || windowCanShow())) {
        if (slot.decoded && rotation_ == 0) {
            const I420Planes planes = PlanesOf(*slot.decoded);
            try {
                shown = std::allocate_shared<VideoFrame>(PoolAllocator<VideoFrame>(referenceFrames_));
                shown->referTo(slot.decoded, planes, slot.decoded->width(), slot.decoded->height());
                shown->sequence = NextFrameSequence();
            } catch (const std::bad_alloc&) {
                shown.reset();
            }
        } else if (makeContiguous(slot)) {
            shown = slot.frame;
        }
    }
    if (shown) {
        if (rotation_ != 0) {
            const std::shared_ptr<VideoFrame>& picture = slot.frame;
            // A turned copy: the ring's frame stays as it came for snapshots.
            auto turned = std::make_shared<VideoFrame>();
            turned->format = VideoFrame::kI420;
            turned->width = rotation_ == 1 || rotation_ == 3 ? height_ : width_;
            turned->height = rotation_ == 1 || rotation_ == 3 ? width_ : height_;
            turned->sequence = NextFrameSequence();
            turned->data.assign(picture->data.size(), 0);
            RotatePicture(picture->data.data(), width_, height_, rotation_, turned->data.data());
            shown = std::move(turned);
        }
        // Every window's surface gets this frame by reference; it is not written again.
        bool regionSet = region_.right != 0 && region_.bottom != 0;
        SetFrameSource(*shown, regionSet ? &region_ : nullptr);
        for (auto& entry : windows_) {
            if (entry->state != 1 || !entry->renderer) {
                continue;
            }
            entry->width = width_;
            entry->height = height_;
            PLAY_WND_INFO* osd = entry->osd && !entry->osd->empty() ? entry.get() : nullptr;
            entry->renderer->renderFrame(shown, regionSet ? &region_ : nullptr, osd);
        }
    }
    passDue();
}

CMyPlayerImp::Pacing CMyPlayerImp::pacing()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return Pacing{depth_, available_, interval_, preBuffering_, !ring_.empty(),
                  width_, height_,    rate_,     timerIdle_,    timerHidden_};
}
