#include "platform/surface/videosurface.h"

namespace {
constexpr size_t kPoolSize = 3;
}

VideoSurface::VideoSurface(int width, int height) : width_(width), height_(height) {}

void VideoSurface::setSize(int width, int height)
{
    width_.store(width);
    height_.store(height);
}

std::shared_ptr<VideoFrame> VideoSurface::acquireFrame()
{
    std::lock_guard<std::mutex> guard(lock_);
    // A pooled frame that nobody else holds (the painter may still hold the newest one).
    for (auto& frame : pool_)
        if (frame.use_count() == 1 && frame != latest_)
            return frame;
    auto frame = std::make_shared<VideoFrame>();
    if (pool_.size() < kPoolSize)
        pool_.push_back(frame);
    return frame;
}

void VideoSurface::publish(std::shared_ptr<VideoFrame> frame)
{
    std::function<void()> hook;
    std::shared_ptr<VideoFrame> previous;
    {
        std::lock_guard<std::mutex> guard(lock_);
        previous = std::move(latest_);
        latest_ = std::move(frame);
        if (repaint_ && !repaintPending_.exchange(true))
            hook = repaint_;
    }
    published_.fetch_add(1);
    if (hook)
        hook();
}

std::shared_ptr<const VideoFrame> VideoSurface::takeFrame()
{
    std::lock_guard<std::mutex> guard(lock_);
    repaintPending_.store(false);
    return latest_;
}

std::shared_ptr<const VideoFrame> VideoSurface::latestFrame() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return latest_;
}

void VideoSurface::setRepaintHook(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(lock_);
    repaint_ = std::move(hook);
    repaintPending_.store(false);
}

void VideoSurface::detach()
{
    setRepaintHook(nullptr);
}

VideoSurfaceRegistry& VideoSurfaceRegistry::instance()
{
    static VideoSurfaceRegistry registry;
    return registry;
}

uint32_t VideoSurfaceRegistry::add(std::shared_ptr<VideoSurface> surface)
{
    if (!surface)
        return 0;
    std::lock_guard<std::mutex> guard(lock_);
    uint32_t handle = ++last_;
    surfaces_.emplace_back(handle, std::move(surface));
    return handle;
}

std::shared_ptr<VideoSurface> VideoSurfaceRegistry::find(uint32_t handle) const
{
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& [h, surface] : surfaces_)
        if (h == handle)
            return surface;
    return nullptr;
}

int VideoSurfaceRegistry::remove(uint32_t handle)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = surfaces_.begin(); it != surfaces_.end(); ++it) {
        if (it->first == handle) {
            surfaces_.erase(it);
            return 0;
        }
    }
    return -1;
}
