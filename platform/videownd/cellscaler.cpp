#include "platform/videownd/cellscaler.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <thread>
#include <utility>

namespace qel::videownd {

// The one thread that scales the windows' pictures ahead, in the order they came. It runs while any
// scaler lives: the first one made starts it, the last one gone stops it, and it is joined there,
// or, when the last scaler goes on the thread itself (its last queued scaling held it), by the
// next start or at the program's end. A scaling under way ends first.
// The queue holds the scalers themselves (no closure, no node per scaling), taken a batch at a
// time: a picture's scaling takes no heap once the queue has had its room.
class CellScaler::Thread {
public:
    static Thread& Instance()
    {
        static Thread thread;
        return thread;
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    void Attach()
    {
        std::lock_guard<std::mutex> life(life_);
        std::thread ended;
        {
            std::lock_guard<std::mutex> guard(lock_);
            ++users_;
            if (running_) {
                return;
            }
            ended = std::move(thread_);
        }
        // The thread the last scaler stopped from the thread itself: it is on its way out.
        if (ended.joinable()) {
            ended.join();
        }
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = false;
        running_ = true;
        thread_ = std::thread([this] { Loop(); });
    }

    void Detach()
    {
        std::unique_lock<std::mutex> guard(lock_);
        if (--users_ > 0) {
            return;
        }
        stop_ = true;
        running_ = false;
        wake_.notify_one();
        if (thread_.get_id() == std::this_thread::get_id()) {
            return;
        }
        guard.unlock();
        // No scaler is left, so nothing is queued: the thread ends once a scaling under way ends.
        std::lock_guard<std::mutex> life(life_);
        std::thread ending;
        {
            std::lock_guard<std::mutex> again(lock_);
            if (running_) {
                return;  // a new scaler started it again meanwhile, after joining this one
            }
            ending = std::move(thread_);
        }
        if (ending.joinable()) {
            ending.join();
        }
    }

    void Queue(std::shared_ptr<CellScaler> scaler)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            queue_.push_back(std::move(scaler));
        }
        wake_.notify_one();
    }

private:
    Thread() = default;
    ~Thread()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    void Loop()
    {
        pthread_setname_np(pthread_self(), "cell-scaler");
        std::vector<std::shared_ptr<CellScaler>> batch;
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            wake_.wait(guard, [this] { return stop_ || !queue_.empty(); });
            if (stop_) {
                return;
            }
            batch.swap(queue_);  // the queue goes on in the last batch's room
            guard.unlock();
            for (std::shared_ptr<CellScaler>& scaler : batch) {
                scaler->Run();
                scaler = nullptr;  // may let go of the last scaler, here
            }
            batch.clear();
            guard.lock();
        }
    }

    std::mutex life_;  // the thread's start and join; taken before lock_
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<CellScaler>> queue_;  // guarded by lock_; a scaler at most once
    int users_ = 0;                                   // scalers alive; guarded by lock_
    bool running_ = false;                            // guarded by lock_
    bool stop_ = false;                               // guarded by lock_
    std::thread thread_;                              // guarded by lock_
};

CellScaler::CellScaler(std::weak_ptr<VideoSurface> surface, std::function<void()> ready)
    : surface_(std::move(surface)), ready_(std::move(ready))
{
    Thread::Instance().Attach();
}

CellScaler::~CellScaler()
{
    Thread::Instance().Detach();
}

void CellScaler::Request()
{
    if (!QueueAhead()) {
        ready_();
    }
}

bool CellScaler::QueueAhead()
{
    const std::shared_ptr<VideoSurface> surface = surface_.lock();
    if (!ahead_.load() || !surface || !surface->visible() || surface->cardPath()) {
        return false;
    }
    if (!queued_.exchange(true)) {
        Thread::Instance().Queue(shared_from_this());
    }
    return true;
}

std::shared_ptr<ScaledPicture> CellScaler::Acquire()
{
    std::lock_guard<std::mutex> guard(lock_);
    // One that neither the window (painting it now) nor latest_ holds.
    for (auto& picture : pool_) {
        if (picture.use_count() == 1 && picture != latest_) {
            return picture;
        }
    }
    auto picture = std::make_shared<ScaledPicture>();
    if (pool_.size() < 3) {
        pool_.push_back(picture);
    }
    return picture;
}

FramePainter& CellScaler::PainterFor(int width, int height)
{
    if (painter_ && width == painterWidth_ && height == painterHeight_) {
        return *painter_;
    }
    painter_.emplace();
    painterWidth_ = width;
    painterHeight_ = height;
    // The pictures kept as room for another size, let go of here where they were made (one the
    // window holds still goes when the window lets go of it).
    std::vector<std::shared_ptr<ScaledPicture>> otherSize;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const auto kept = std::partition(pool_.begin(), pool_.end(), [&](const std::shared_ptr<ScaledPicture>& p) {
            return p->width == width && p->height == height;
        });
        otherSize.assign(std::make_move_iterator(kept), std::make_move_iterator(pool_.end()));
        pool_.erase(kept, pool_.end());
    }
    return *painter_;
}

void CellScaler::Run()
{
    // Cleared first: a picture published from here on queues the scaler again.
    queued_.store(false);
    const std::shared_ptr<VideoSurface> surface = surface_.lock();
    if (!surface) {
        return;
    }
    const int width = surface->width();
    const int height = surface->height();
    uint64_t epoch = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        epoch = epoch_;
    }
    // The newest picture, left pending: the window's paint takes it and so hears of newer ones.
    const std::shared_ptr<const VideoFrame> frame = surface->latestFrame();
    if (frame && width > 0 && height > 0 && ahead_.load() && surface->visible() && !surface->cardPath()) {
        FramePainter& painter = PainterFor(width, height);
        const std::shared_ptr<ScaledPicture> picture = Acquire();
        picture->scaledOnly = painter.scale(*frame, width, height, &picture->planes);
        picture->overlay.reset();
        if (picture->scaledOnly) {
            picture->painted = true;
            if (frame->overlay && frame->overlayWidth > 0 && frame->overlayHeight > 0) {
                picture->overlay = frame->overlay;
            }
            if (!picture->pixels.empty()) {
                std::vector<uint32_t>().swap(picture->pixels);  // a picture painted whole before
            }
        } else {
            picture->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            picture->painted = painter.paint(*frame, width, height, reinterpret_cast<uint8_t*>(picture->pixels.data()),
                                             static_cast<size_t>(width) * 4);
            if (OverlaysOfAnotherSize(*frame, width, height)) {
                painter_.reset();  // its room of the overlays' size
            }
        }
        picture->frame = frame.get();
        picture->sequence = frame->sequence;
        picture->width = width;
        picture->height = height;
        painted_.fetch_add(1);
        std::lock_guard<std::mutex> guard(lock_);
        if (epoch == epoch_) {
            latest_ = picture;
        } else if (!ahead_.load()) {
            // Released while it was scaled: no room is kept for a window that is not scaled ahead.
            std::erase(pool_, picture);
        }
    }
    ready_();
}

std::shared_ptr<const ScaledPicture> CellScaler::Latest() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return latest_;
}

void CellScaler::Forget()
{
    std::lock_guard<std::mutex> guard(lock_);
    latest_.reset();
    ++epoch_;
}

void CellScaler::Release()
{
    ahead_.store(false);
    std::vector<std::shared_ptr<ScaledPicture>> pool;
    std::shared_ptr<ScaledPicture> latest;
    {
        std::lock_guard<std::mutex> guard(lock_);
        latest.swap(latest_);
        pool.swap(pool_);
        ++epoch_;
    }
    // The pictures go here, outside the lock (a scaling under way lets go of its own at its end).
}

size_t CellScaler::HeldPictures() const
{
    std::lock_guard<std::mutex> guard(lock_);
    const bool latestPooled = latest_ == nullptr || std::find(pool_.begin(), pool_.end(), latest_) != pool_.end();
    return pool_.size() + (latestPooled ? 0 : 1);
}

}  // namespace qel::videownd
