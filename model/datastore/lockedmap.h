// One keyed table of the data store with its own lock: every operation holds the lock for its
// whole run and nothing else, and values go in and out as copies.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/ov_api/ov_mutex.h"

template <typename Key, typename Value>
class CLockedMap {
public:
    using Map = std::map<Key, Value, std::less<>>;

    CLockedMap() = default;
    CLockedMap(const CLockedMap&) = delete;
    CLockedMap& operator=(const CLockedMap&) = delete;

    // Inserts or overwrites.
    void Set(const Key& key, const Value& value)
    {
        OV_Guard<OV_Mutex> guard(lock_);
        map_[key] = value;
    }
    // Inserts when absent; false (the kept value stays) when present.
    bool Insert(const Key& key, const Value& value)
    {
        OV_Guard<OV_Mutex> guard(lock_);
        return map_.emplace(key, value).second;
    }
    // 0 and a copy, or -1 with out untouched.
    template <typename K>
    int Get(const K& key, Value* out) const
    {
        OV_Guard<OV_Mutex> guard(lock_);
        auto it = map_.find(key);
        if (it == map_.end())
            return -1;
        *out = it->second;
        return 0;
    }
    // The value, or fallback when absent.
    template <typename K>
    Value GetOr(const K& key, const Value& fallback) const
    {
        OV_Guard<OV_Mutex> guard(lock_);
        auto it = map_.find(key);
        return it == map_.end() ? fallback : it->second;
    }
    // 0 when removed, -1 when absent. What the entry held is freed after the lock is released.
    template <typename K>
    int Remove(const K& key)
    {
        std::optional<Value> dropped;
        OV_Guard<OV_Mutex> guard(lock_);
        auto it = map_.find(key);
        if (it == map_.end())
            return -1;
        dropped.emplace(std::move(it->second));
        map_.erase(it);
        return 0;
    }
    // Runs change on the value of key (inserted as init when absent) under the lock.
    template <typename F>
    void Update(const Key& key, const Value& init, F change)
    {
        OV_Guard<OV_Mutex> guard(lock_);
        auto it = map_.try_emplace(key, init).first;
        change(it->second);
    }
    // Runs change on the value of key when present: 0, or -1 when absent.
    template <typename K, typename F>
    int Modify(const K& key, F change)
    {
        OV_Guard<OV_Mutex> guard(lock_);
        auto it = map_.find(key);
        if (it == map_.end())
            return -1;
        change(it->second);
        return 0;
    }
    void Clear()
    {
        Map old;
        {
            OV_Guard<OV_Mutex> guard(lock_);
            old.swap(map_);
        }
    }
    Map Snapshot() const
    {
        OV_Guard<OV_Mutex> guard(lock_);
        return map_;
    }
    // Replaces the caller's map by a copy of the table; nothing when it is the table itself.
    void CopyTo(Map* out) const
    {
        OV_Guard<OV_Mutex> guard(lock_);
        if (out != &map_)
            *out = map_;
    }
    // Runs fn(map) under the lock, for operations of several steps.
    template <typename F>
    auto With(F fn)
    {
        OV_Guard<OV_Mutex> guard(lock_);
        return fn(map_);
    }

private:
    mutable OV_Mutex lock_;
    Map map_;
};
