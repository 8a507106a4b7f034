// Process-wide registry that turns a reference-counted object into a 32-bit handle, so it can
// travel in a 32-bit slot of a fixed record (a LOGIC_COMMAND parameter, a control argument)
// instead of a pointer cut to 32 bits.
//
// Contract: the sender adds one reference for the receiver and Puts the object; the handle goes
// into the slot. The receiver Takes the object exactly once (the handle is then gone, so a copy
// of the record that is read twice cannot release twice), reads it and releases that reference.
// A record that is dropped unread leaves its object here; Discard gives it back, and the registry
// releases whatever is left when the process ends.
//
// Threads: every operation may be called from any thread (one lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "base/ov_api/ov_refcount.h"

class OV_HandleRegistry {
public:
    static OV_HandleRegistry& Instance();

    OV_HandleRegistry() = default;
    ~OV_HandleRegistry();
    OV_HandleRegistry(const OV_HandleRegistry&) = delete;
    OV_HandleRegistry& operator=(const OV_HandleRegistry&) = delete;

    // Keeps the object with the reference the caller added for the receiver; returns its handle
    // (never 0), or 0 for a null object.
    uint32_t Put(OV_IAddRefAble* object);
    // The object of the handle, now the caller's (with its reference); null for 0, an unknown
    // handle or one already taken.
    OV_IAddRefAble* Take(uint32_t handle);
    // Takes the object as T: null (and the object released) when it is not a T.
    template <class T>
    T* TakeAs(uint32_t handle)
    {
        OV_IAddRefAble* object = Take(handle);
        T* typed = dynamic_cast<T*>(object);
        if (object != nullptr && typed == nullptr) {
            object->release();
        }
        return typed;
    }
    // Releases the object of a handle nobody will take; 0, or -1 when there is none.
    int Discard(uint32_t handle);
    size_t Count() const;

private:
    mutable std::mutex lock_;
    std::unordered_map<uint32_t, OV_IAddRefAble*> objects_;  // guarded by lock_
    uint32_t last_ = 0;                                      // guarded by lock_
};
