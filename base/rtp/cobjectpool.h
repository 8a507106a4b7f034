// A pool of reference-counted objects: free objects wait in a first-in first-out queue for reuse,
// so a stream of packets or send rows allocates almost nothing once it runs.
#pragma once

#include <cstdint>
#include <vector>

#include "base/ov_api/ov_mutex.h"

// T must offer setPool(CObjectPool<T>*) and return itself through put() when its last reference
// goes. get() and put() may be called from any thread (the queue has its own lock).
template <class T>
class CObjectPool {
public:
    static constexpr int32_t kDefaultLimit = 10000;
    using Factory = T* (*)();

    explicit CObjectPool(Factory factory, int32_t limit = kDefaultLimit) : factory_(factory), limit_(limit) {}
    ~CObjectPool()
    {
        CNewMutexGuard guard(lock_);
        while (count_ > 0)
            delete pop();
    }
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // A free object, or a new one bound to this pool. Its count is 0: the caller adds the first
    // reference.
    T* get()
    {
        {
            CNewMutexGuard guard(lock_);
            if (count_ > 0)
                return pop();
        }
        T* object = factory_();
        object->setPool(this);
        return object;
    }

    // Takes back an object whose count reached 0; keeps it while fewer than the limit are free,
    // deletes it otherwise.
    void put(T* object)
    {
        {
            CNewMutexGuard guard(lock_);
            if (count_ < limit_) {
                push(object);
                return;
            }
        }
        delete object;
    }

    int32_t freeCount()
    {
        CNewMutexGuard guard(lock_);
        return count_;
    }

private:
    // The free objects form a ring that grows only when it is full, so objects cycling through
    // the pool cost no allocation.
    void push(T* object)
    {
        if (count_ == static_cast<int32_t>(ring_.size())) {
            std::vector<T*> bigger(ring_.empty() ? 16 : ring_.size() * 2);
            for (int32_t i = 0; i < count_; ++i)
                bigger[static_cast<size_t>(i)] = ring_[static_cast<size_t>((head_ + i) % count_)];
            ring_.swap(bigger);
            head_ = 0;
        }
        ring_[static_cast<size_t>((head_ + count_) % static_cast<int32_t>(ring_.size()))] = object;
        ++count_;
    }
    T* pop()
    {
        T* object = ring_[static_cast<size_t>(head_)];
        head_ = (head_ + 1) % static_cast<int32_t>(ring_.size());
        --count_;
        return object;
    }

    Factory factory_;
    int32_t limit_;
    CThreadMutex lock_;
    std::vector<T*> ring_;  // guarded by lock_: count_ free objects from head_ on
    int32_t head_ = 0;
    int32_t count_ = 0;
};
