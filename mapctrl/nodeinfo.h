// What the map control keeps per enabled camera or alarm device, as its host hands it over with
// SetNodeInfo: the host passes the record's address (pointer-wide) and the control copies it.
// Host and control are built from this one header.
#pragma once

#include <cstdint>
#include <string>

struct NodeInfo {
    std::string strName;   // display name: tooltip and label
    int32_t lType = 0;     // above 0: replaces a camera's own type for its icon, blinking and events
    int32_t lState = 0;    // 2: marked (alarm mark, no blinking); 3 while blinking (set by the control)
    std::string strExtra;  // kept with the node
};
