// Test helper: what a callback received, collected from any thread in arrival order, with a
// bounded wait for a count. Readers get copies taken under the lock, so a test may read while
// the engine's threads still deliver.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

template <typename T>
class CollectedItems {
public:
    void Add(const T& item)
    {
        std::lock_guard<std::mutex> guard(lock_);
        items_.push_back(item);
        changed_.notify_all();
    }
    // Waits at most timeoutMs until count items have arrived; whether they have.
    bool WaitFor(size_t count, int64_t timeoutMs = 30000)
    {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return items_.size() >= count; });
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return items_.size();
    }
    // A copy of item i (a default item when there is none: the caller asserts the count first).
    T At(size_t i) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return i < items_.size() ? items_[i] : T{};
    }
    // Forgets what arrived so far (a test's next phase counts afresh).
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock_);
        items_.clear();
    }
    std::vector<T> Items() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return items_;
    }
    // The items for which keep(item) holds, in arrival order.
    template <typename Pred>
    std::vector<T> Matching(Pred keep) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<T> out;
        for (const T& item : items_) {
            if (keep(item))
                out.push_back(item);
        }
        return out;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<T> items_;
};
