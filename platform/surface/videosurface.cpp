/*
 * Passes pictures from rendering threads to a window's painter, keeping only the newest. A
 * renderer fills a frame from acquireFrame and gives it to publish, which stores it and may ask
 * for a repaint; the painter then collects it with takeFrame. Frames, hooks and the pool are
 * guarded by lock_, and hooks run after it is released.
 */
#include "platform/surface/videosurface.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/surface/framesequence.h"

namespace {
constexpr size_t kPoolSize = 3;
}

uint64_t NextFrameSequence()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1) + 1;
}

VideoSurface::VideoSurface(int width, int height) : width_(width), height_(height) {}

// Hooks are copied under the lock and called outside it, so a hook may call watchShown or setSize
// without blocking on itself. Only a step from hidden to visible calls them: 0 x 0 to 704 x 576
// does, 704 x 576 to 352 x 288 does not.
template <typename Change>
void VideoSurface::changeVisibility(const Change& change)
{
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const bool wasVisible = visible();
        change();
        if (!wasVisible && visible()) {
            for (const auto& [id, hook] : shownHooks_) {
                hooks.push_back(hook);
            }
        }
    }
    for (const auto& hook : hooks) {
        hook();
    }
}

void VideoSurface::setSize(int width, int height)
{
    changeVisibility([&] {
        width_.store(width);
        height_.store(height);
    });
}

void VideoSurface::setShown(bool shown)
{
    changeVisibility([&] { shown_.store(shown); });
}

uint64_t VideoSurface::watchShown(std::function<void()> hook)
{
    std::lock_guard<std::mutex> guard(lock_);
    shownHooks_.emplace_back(++lastShownHook_, std::move(hook));
    return lastShownHook_;
}

void VideoSurface::unwatchShown(uint64_t id)
{
    std::lock_guard<std::mutex> guard(lock_);
    shownHooks_.erase(
        std::remove_if(shownHooks_.begin(), shownHooks_.end(), [id](const auto& entry) { return entry.first == id; }),
        shownHooks_.end());
}

void VideoSurface::setCardPath(bool available, std::string reason)
{
    std::lock_guard<std::mutex> guard(lock_);
    cardPath_ = available;
    cardPathReason_ = std::move(reason);
}

bool VideoSurface::cardPath() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return cardPath_;
}

std::string VideoSurface::cardPathReason() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return cardPathReason_;
}

std::shared_ptr<VideoFrame> VideoSurface::acquireFrame()
{
    std::lock_guard<std::mutex> guard(lock_);
    // A pooled frame that nobody else holds (the painter may still hold the latest one).
    for (auto& frame : pool_) {
        // A count of 1 means that only the pool holds the frame. No painter can gain a reference
        // meanwhile, as takeFrame needs the same lock.
        if (frame.use_count() == 1 && frame != latest_) {
            frame->owner.reset();  // a contiguous frame again
            frame->held = I420Planes();
            frame->overlay.reset();
            frame->overlayWidth = frame->overlayHeight = 0;
            return frame;
        }
    }
    auto frame = std::make_shared<VideoFrame>();
    // When all three pooled frames are in use, the new one stays outside the pool and is freed
    // with its last holder.
    if (pool_.size() < kPoolSize) {
        pool_.push_back(frame);
    }
    return frame;
}

void VideoSurface::publish(std::shared_ptr<VideoFrame> frame)
{
    std::shared_ptr<const std::function<void()>> hook;
    {
        std::lock_guard<std::mutex> guard(lock_);
        latest_ = std::move(frame);
        // The flag is raised only when a hook is set. Of two publishes before a takeFrame, the
        // second calls no hook and its picture replaces the first.
        if (repaint_ && !repaintPending_.exchange(true)) {
            hook = repaint_;
        }
    }
    published_.fetch_add(1);
    if (hook) {
        (*hook)();
    }
}

std::shared_ptr<const VideoFrame> VideoSurface::takeFrame()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Cleared under the lock that publish takes, so a picture is either returned here or raises a
    // new request.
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
    repaint_ = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    // A request left pending by the old hook would otherwise keep the new one from being called.
    repaintPending_.store(false);
}

void VideoSurface::detach()
{
    setRepaintHook(nullptr);
}

VideoSurfaceRegistry& VideoSurfaceRegistry::instance()
{
    // Built on first use, which C++ makes thread-safe. The first surface handle is 0x10001, and
    // the first bitmap handle 0x20001, because the table counts up before it assigns.
    static VideoSurfaceRegistry registry;
    return registry;
}

BitmapRegistry& BitmapRegistry::instance()
{
    static BitmapRegistry registry;
    return registry;
}
