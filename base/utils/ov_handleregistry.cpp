/*
 * Keeps object pointers in a map under increasing 32-bit handles. Put stores the caller's
 * reference without adding one, and Take hands it back while removing the entry, so each reference
 * has one owner at a time.
 */
#include "base/utils/ov_handleregistry.h"

OV_HandleRegistry& OV_HandleRegistry::Instance()
{
    static OV_HandleRegistry registry;
    return registry;
}

OV_HandleRegistry::~OV_HandleRegistry()
{
    for (auto& entry : objects_) {
        entry.second->release();
    }
}

uint32_t OV_HandleRegistry::Put(OV_IAddRefAble* object)
{
    if (object == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Skip 0 and handles still in use after the counter wraps.
    do {
        ++last_;
    } while (last_ == 0 || objects_.count(last_) != 0);
    objects_.emplace(last_, object);
    return last_;
}

OV_IAddRefAble* OV_HandleRegistry::Take(uint32_t handle)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = objects_.find(handle);
    if (it == objects_.end()) {
        return nullptr;
    }
    OV_IAddRefAble* object = it->second;
    // Lookup and removal share one lock, so of two threads taking the same handle only one gets
    // the object.
    objects_.erase(it);
    return object;
}

int OV_HandleRegistry::Discard(uint32_t handle)
{
    OV_IAddRefAble* object = Take(handle);
    if (object == nullptr) {
        return -1;
    }
    // Take has already let go of lock_, so an object destroyed here may itself use the registry.
    object->release();
    return 0;
}

size_t OV_HandleRegistry::Count() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return objects_.size();
}
