// Re-entrant locks: the plain OV_Mutex with its scoped OV_Guard, and the reference-counted
// CNewMutex interface that socket objects and pools take.
#pragma once

#include <cstdint>
#include <mutex>
#include <new>

#include "base/ov_api/ov_refcount.h"

// A plain re-entrant lock. Destroying it twice (an explicit destruction followed by the
// destructor) deletes the underlying lock once.
class OV_Mutex {
public:
    OV_Mutex();
    ~OV_Mutex();
    OV_Mutex(const OV_Mutex&) = delete;
    OV_Mutex& operator=(const OV_Mutex&) = delete;

    int lock();
    int unlock();
    // True when the lock was taken without waiting.
    bool tryLock() { return cs().try_lock(); }

private:
    std::recursive_mutex& cs() { return *std::launder(reinterpret_cast<std::recursive_mutex*>(storage_)); }

    alignas(std::recursive_mutex) unsigned char storage_[sizeof(std::recursive_mutex)];
    int32_t destroyed_ = 0;
};

// Holds a lock for the lifetime of a block. The owner state (0 held, -1 released) makes sure
// a guard never unlocks twice.
template <class M>
class OV_Guard {
public:
    explicit OV_Guard(M& mutex) : mutex_(&mutex), ownerState_(0) { mutex_->lock(); }
    virtual ~OV_Guard()
    {
        if (ownerState_ != -1) {
            ownerState_ = -1;
            mutex_->unlock();
        }
    }
    OV_Guard(const OV_Guard&) = delete;
    OV_Guard& operator=(const OV_Guard&) = delete;

    int32_t ownerState() const { return ownerState_; }

private:
    M* mutex_;
    int32_t ownerState_;
};

// Reference-counted lock interface. An object given a lock calls addRef once and release once
// in its own destructor, so a lock made with new and handed to one object dies with it.
class CNewMutex : public OV_IAddRefAble {
public:
    virtual int32_t lock() = 0;
    virtual int32_t unlock() = 0;
};

// A real re-entrant lock. Must not be held by anyone when destroyed.
class CThreadMutex : public CNewMutex {
public:
    int32_t lock() override;
    int32_t unlock() override;

private:
    std::recursive_mutex cs_;
};

// A lock that does nothing, for objects used from one thread only.
class CNullMutex : public CNewMutex {
public:
    int32_t lock() override { return 0; }
    int32_t unlock() override { return 0; }
};

// Scoped holder for a CNewMutex (the same never-twice rule as OV_Guard).
using CNewMutexGuard = OV_Guard<CNewMutex>;
