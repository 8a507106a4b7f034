#include "client/shell/tvwalllinks.h"

int CTvWallLinks::Add(const TVWALL_LINK_ENTRY& entry)
{
    std::lock_guard lock(lock_);
    const int key = ++lastKey_;
    links_[key] = entry;
    return key;
}

std::map<int, TVWALL_LINK_ENTRY> CTvWallLinks::All()
{
    std::lock_guard lock(lock_);
    return links_;
}

void CTvWallLinks::Remove(int key)
{
    std::lock_guard lock(lock_);
    links_.erase(key);
}
