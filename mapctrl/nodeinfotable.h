#pragma once

#include <map>
#include <string>

#include "base/ov_api/ov_mutex.h"
#include "mapctrl/nodeinfo.h"

// Cameras' or alarm devices' information, by node key; an entry means "enabled".
class NodeInfoTable {
public:
    int Contains(const std::string& key);
    int Set(const std::string& key, const NodeInfo& info);
    int Get(const std::string& key, NodeInfo* info);
    int Update(const std::string& key, const NodeInfo& info);
    void Clear();

private:
    OV_Mutex lock_;
    std::map<std::string, NodeInfo> entries_;
};
