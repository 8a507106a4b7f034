/*
 * The atomic calls return the old value, so the helpers adjust it, and release decides on that
 * result without rereading the counter.
 */
#include "base/ov_api/ov_refcount.h"

int32_t OV_AtomicIncrement(std::atomic<int32_t>* counter)
{
    return counter->fetch_add(1) + 1;
}

int32_t OV_AtomicDecrement(std::atomic<int32_t>* counter)
{
    return counter->fetch_sub(1) - 1;
}

int32_t OV_IAddRefAble::addRef()
{
    return OV_AtomicIncrement(&refCount_);
}

int32_t OV_IAddRefAble::release()
{
    const int32_t count = OV_AtomicDecrement(&refCount_);
    if (count > 0)
        return count;
    delete this;
    return 0;
}
