/*
 * Locks built on a recursive mutex placed in raw storage, so its destructor has to be called by
 * hand.
 */
#include "base/ov_api/ov_mutex.h"

OV_Mutex::OV_Mutex()
{
    new (storage_) std::recursive_mutex();
}

OV_Mutex::~OV_Mutex()
{
    // The flag keeps that destructor from running twice.
    if (destroyed_ == 0) {
        destroyed_ = 1;
        cs().~recursive_mutex();
    }
}

int OV_Mutex::lock()
{
    cs().lock();
    return 0;
}

int OV_Mutex::unlock()
{
    cs().unlock();
    return 0;
}

int32_t CThreadMutex::lock()
{
    cs_.lock();
    return 0;
}

int32_t CThreadMutex::unlock()
{
    cs_.unlock();
    return 0;
}
