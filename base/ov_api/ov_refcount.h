// Atomic counters and the reference-counted base of objects that several owners hold.
#pragma once

#include <atomic>
#include <cstdint>

// Atomic increment/decrement of a 32-bit counter; both return the new value.
int32_t OV_AtomicIncrement(std::atomic<int32_t>* counter);
int32_t OV_AtomicDecrement(std::atomic<int32_t>* counter);

// A new object starts with the count 0: whoever keeps it calls addRef once, and the last
// release destroys it. One release on an object that was never added to destroys it.
// addRef and release may be called from any thread.
class OV_IAddRefAble {
public:
    OV_IAddRefAble() = default;
    OV_IAddRefAble(const OV_IAddRefAble&) = delete;
    OV_IAddRefAble& operator=(const OV_IAddRefAble&) = delete;
    virtual ~OV_IAddRefAble() = default;

    // Returns the new count.
    virtual int32_t addRef();
    // Returns the new count, or 0 when the object was destroyed. Subclasses may return the
    // object to a pool instead of freeing it.
    virtual int32_t release();

    int32_t refCount() const { return refCount_.load(); }

protected:
    std::atomic<int32_t> refCount_{0};
};
