// Leaf nodes of a device: video channels (also a decoder's channels), alarm inputs and alarm
// outputs. Each is keyed in its owner by its zero-based number.
#pragma once

#include <cstdint>

#include "model/organization/nodetext.h"
#include "model/organization/rudxmlnode.h"

// Encoder channels use title, id, camera, desc and slotnum; decoder channels title and
// maxsplitscreen.
class RUDChannel : public RUDXmlNode {
public:
    explicit RUDChannel(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_CHANNEL, parent) {}
    // A parentless deep copy; none when memory runs out.
    RUDChannel* Clone() const;

    int32_t number = 0;  // the document's one-based "num" minus 1
    NodeText<256> title;
    NodeText<32> id;
    NodeText<32> camera;
    NodeText<256> desc;
    int32_t maxsplitscreen = 0;
    int32_t slotnum = 0;
};

class RUDAlarm : public RUDXmlNode {
public:
    explicit RUDAlarm(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_ALARM, parent) {}
    RUDAlarm* Clone() const;

    int32_t number = 0;
    NodeText<256> title;
    int32_t alertgrade = 0;
    int32_t alerttype = 0;
    NodeText<32> id;
};

class RUDAlarmout : public RUDXmlNode {
public:
    explicit RUDAlarmout(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_ALARMOUT, parent) {}
    RUDAlarmout* Clone() const;

    int32_t alertdev = 0;
    int32_t alerttype = 0;
    int32_t number = 0;
    NodeText<256> title;
    NodeText<32> id;
};
