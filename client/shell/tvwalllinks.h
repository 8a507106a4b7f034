// The alarm TV-wall links in progress, by key in the order added: added by the alarm processor,
// ended by the main window's timer. Any thread; guarded by lock_.
#pragma once

#include <map>
#include <mutex>

#include "client/shell/clientconfigrecords.h"

class CTvWallLinks {
public:
    // The key (the first is 1).
    int Add(const TVWALL_LINK_ENTRY& entry);
    std::map<int, TVWALL_LINK_ENTRY> All();
    void Remove(int key);

private:
    std::mutex lock_;
    std::map<int, TVWALL_LINK_ENTRY> links_;
    int lastKey_ = 0;
};
