#include "client/serial/keyframequeue.h"

#include <algorithm>
#include <iterator>

#include "client/serial/serialkeyboard.h"

CKeyFrameQueue::PushResult CKeyFrameQueue::Push(KeyFrame frame, const std::function<bool()>& stopping)
{
    std::unique_lock<std::mutex> guard(lock_);
    while (frames_.size() >= capacity_) {
        if (stopping())
            return PushResult::kStopped;
        room_.wait(guard);
    }
    frames_.push_back(std::move(frame));
    if (coalescing_ && frames_.back().code == kKeyEnter)
        CoalesceTail();
    if (drainDue_)
        return PushResult::kQueued;
    drainDue_ = true;
    return PushResult::kDrainDue;
}

void CKeyFrameQueue::CoalesceTail()
{
    // The newest command: from the last layout key to the Enter just queued.
    const auto isLayoutKey = [](const KeyFrame& f) { return f.code == kKeyLayout; };
    const auto newest = std::find_if(frames_.rbegin(), frames_.rend(), isLayoutKey);
    if (newest == frames_.rend())
        return;
    const size_t newestAt = frames_.size() - 1 - static_cast<size_t>(std::distance(frames_.rbegin(), newest));
    const std::vector<KeyFrame> command(frames_.begin() + static_cast<std::ptrdiff_t>(newestAt), frames_.end());
    if (newestAt == 0 || !CSerialKeyboard::IsLayoutCommand(command))
        return;
    // The one before it must end right where the newest begins, and be whole.
    const auto older = std::find_if(frames_.rbegin() + static_cast<std::ptrdiff_t>(frames_.size() - newestAt),
                                    frames_.rend(), isLayoutKey);
    if (older == frames_.rend())
        return;
    const size_t olderAt = frames_.size() - 1 - static_cast<size_t>(std::distance(frames_.rbegin(), older));
    const std::vector<KeyFrame> previous(frames_.begin() + static_cast<std::ptrdiff_t>(olderAt),
                                         frames_.begin() + static_cast<std::ptrdiff_t>(newestAt));
    if (!CSerialKeyboard::IsLayoutCommand(previous))
        return;
    // Nothing queued before it may change where the keys act (the lock and exit keys open the
    // popup, whose field would take the digits).
    for (size_t i = 0; i < olderAt; ++i) {
        if (frames_[i].code == kKeyLock || frames_[i].code == kKeyExit)
            return;
    }
    frames_.erase(frames_.begin() + static_cast<std::ptrdiff_t>(olderAt),
                  frames_.begin() + static_cast<std::ptrdiff_t>(newestAt));
    ++coalesced_;
    room_.notify_all();
}

std::vector<KeyFrame> CKeyFrameQueue::Take(size_t max, bool* more)
{
    std::vector<KeyFrame> taken;
    {
        std::lock_guard<std::mutex> guard(lock_);
        const size_t n = std::min(max, frames_.size());
        taken.assign(std::make_move_iterator(frames_.begin()),
                     std::make_move_iterator(frames_.begin() + static_cast<std::ptrdiff_t>(n)));
        frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(n));
        drainDue_ = !frames_.empty();
        if (more != nullptr)
            *more = drainDue_;
    }
    room_.notify_all();
    return taken;
}

void CKeyFrameQueue::Wake()
{
    // Under the lock: a Push that found stopping() false is waiting by now.
    std::lock_guard<std::mutex> guard(lock_);
    room_.notify_all();
}

void CKeyFrameQueue::SetCoalescing(bool on)
{
    std::lock_guard<std::mutex> guard(lock_);
    coalescing_ = on;
}

size_t CKeyFrameQueue::Size() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return frames_.size();
}

uint64_t CKeyFrameQueue::Coalesced() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return coalesced_;
}
