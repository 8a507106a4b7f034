// A pool of reference-counted objects: free objects wait in a first-in first-out queue for reuse,
// so a stream of packets or send rows allocates almost nothing once it runs.
#pragma once

#include <cstdint>
#include <deque>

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
        for (T* object : free_)
            delete object;
        free_.clear();
    }
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // A free object, or a new one bound to this pool. Its count is 0: the caller adds the first
    // reference.
    T* get()
    {
        {
            CNewMutexGuard guard(lock_);
            if (!free_.empty()) {
                T* object = free_.front();
                free_.pop_front();
                return object;
            }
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
            if (static_cast<int32_t>(free_.size()) < limit_) {
                free_.push_back(object);
                return;
            }
        }
        delete object;
    }

    int32_t freeCount()
    {
        CNewMutexGuard guard(lock_);
        return static_cast<int32_t>(free_.size());
    }

private:
    Factory factory_;
    int32_t limit_;
    CThreadMutex lock_;
    std::deque<T*> free_;  // guarded by lock_
};
