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

// One reference to a reference-counted object, released when the holder goes. OV_Ref(p) adds a
// reference of its own; OV_Ref<T>::Adopt(p) takes over one the caller already added. Copies add a
// reference, moves hand it over. Not thread-safe itself (the count is): one thread uses a holder.
template <class T>
class OV_Ref {
public:
    OV_Ref() = default;
    explicit OV_Ref(T* object) : object_(object)
    {
        if (object_ != nullptr) {
            object_->addRef();
        }
    }
    // Takes over a reference the caller holds (no addRef).
    static OV_Ref Adopt(T* object)
    {
        OV_Ref ref;
        ref.object_ = object;
        return ref;
    }
    OV_Ref(const OV_Ref& other) : OV_Ref(other.object_) {}
    OV_Ref(OV_Ref&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
    // A holder of a derived class hands its reference over to a holder of its base.
    template <class U>
    OV_Ref(OV_Ref<U>&& other) noexcept : object_(other.detach())
    {
    }
    OV_Ref& operator=(OV_Ref other) noexcept
    {
        T* held = object_;
        object_ = other.object_;
        other.object_ = held;
        return *this;
    }
    ~OV_Ref() { reset(); }

    // Releases the reference held, if any.
    void reset()
    {
        T* held = object_;
        object_ = nullptr;
        if (held != nullptr) {
            held->release();
        }
    }
    // Gives the reference to the caller, who releases it once.
    T* detach()
    {
        T* held = object_;
        object_ = nullptr;
        return held;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

// A new object held from its first line: OV_MakeRef<CFLCULoginRequest>() (count 1, the holder's).
template <class T, class... Args>
OV_Ref<T> OV_MakeRef(Args&&... args)
{
    return OV_Ref<T>(new T(static_cast<Args&&>(args)...));
}
