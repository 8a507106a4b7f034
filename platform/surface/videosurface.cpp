#include "platform/surface/videosurface.h"

namespace qel {

std::shared_ptr<VideoFrame> VideoSurface::AcquireFrame(int width, int height)
{
    std::shared_ptr<VideoFrame> frame;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // use_count 1 under the lock: only the pool holds it, and only the pool can hand it out.
        for (auto& candidate : pool_) {
            if (candidate.use_count() == 1) {
                frame = candidate;
                break;
            }
        }
        if (!frame) {
            frame = std::make_shared<VideoFrame>();
            if (pool_.size() < kPoolSize)
                pool_.push_back(frame);
        }
    }
    if (frame->width != width || frame->height != height) {
        frame->width = width > 0 ? width : 0;
        frame->height = height > 0 ? height : 0;
        frame->stride = frame->width * 4;
        frame->pixels.assign(static_cast<size_t>(frame->stride) * frame->height, 0);
    }
    return frame;
}

void VideoSurface::Publish(std::shared_ptr<const VideoFrame> frame)
{
    std::shared_ptr<const RepaintRequest> request;
    {
        std::lock_guard<std::mutex> guard(lock_);
        newest_.swap(frame);
        request = request_;
    }
    ++published_;
    // The old frame (now in frame) is released here, outside the lock.
    if (request && !pending_.exchange(true)) {
        ++requested_;
        (*request)();
    }
}

std::shared_ptr<const VideoFrame> VideoSurface::TakeFrame()
{
    // Cleared before reading, so a frame published after the read asks for its own repaint.
    pending_.store(false);
    std::lock_guard<std::mutex> guard(lock_);
    return newest_;
}

std::shared_ptr<const VideoFrame> VideoSurface::PeekFrame() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return newest_;
}

void VideoSurface::SetRepaintRequest(RepaintRequest request)
{
    std::shared_ptr<const RepaintRequest> bound;
    bool haveFrame = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (request)
            bound = std::make_shared<const RepaintRequest>(std::move(request));
        request_ = bound;
        haveFrame = newest_ != nullptr;
    }
    pending_.store(false);
    if (bound && haveFrame && !pending_.exchange(true)) {
        ++requested_;
        (*bound)();
    }
}

void VideoSurface::SetTargetSize(int width, int height)
{
    targetSize_.store(static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 | static_cast<uint32_t>(height));
}

void VideoSurface::GetTargetSize(int* width, int* height) const
{
    uint64_t v = targetSize_.load();
    if (width)
        *width = static_cast<int>(v >> 32);
    if (height)
        *height = static_cast<int>(v & 0xFFFFFFFFu);
}

}  // namespace qel
