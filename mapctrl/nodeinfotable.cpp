#include "mapctrl/nodeinfotable.h"

int NodeInfoTable::Contains(const std::string& key)
{
    OV_Guard<OV_Mutex> guard(lock_);
    return !key.empty() && entries_.count(key) != 0 ? 0 : -1;
}

int NodeInfoTable::Set(const std::string& key, const NodeInfo& info)
{
    if (key.empty())
        return -1;
    OV_Guard<OV_Mutex> guard(lock_);
    entries_[key] = info;
    return 0;
}

int NodeInfoTable::Get(const std::string& key, NodeInfo* info)
{
    OV_Guard<OV_Mutex> guard(lock_);
    auto it = entries_.find(key);
    if (key.empty() || it == entries_.end())
        return -1;
    *info = it->second;
    return 0;
}

int NodeInfoTable::Update(const std::string& key, const NodeInfo& info)
{
    OV_Guard<OV_Mutex> guard(lock_);
    auto it = entries_.find(key);
    if (key.empty() || it == entries_.end())
        return -1;
    it->second = info;
    return 0;
}

void NodeInfoTable::Clear()
{
    OV_Guard<OV_Mutex> guard(lock_);
    entries_.clear();
}
