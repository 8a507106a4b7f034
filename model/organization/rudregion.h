// Regions of a department with their region devices and region channels. Like the controllers,
// they enter a tree only as clones and are carried through copies and merges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ov_api/ov_refcount.h"
#include "model/organization/rudnodemap.h"
#include "model/organization/rudxmlnode.h"

class RUDRegionChannel : public RUDXmlNode {
public:
    explicit RUDRegionChannel(RUDXmlNode* parent);
    RUDRegionChannel* Clone() const;

    char id[32] = {};
    int32_t value = 1;
};

class RUDRegionDevice : public RUDXmlNode {
public:
    explicit RUDRegionDevice(RUDXmlNode* parent);
    ~RUDRegionDevice() override;
    RUDRegionDevice* Clone() const;

    // Appends a channel (ids may repeat); its parent becomes this region device. -1 for none.
    int AddRegionChannel(RUDRegionChannel* channel);
    // The first channel in list order whose id equals id, or none.
    RUDRegionChannel* FindRegionChannel(const char* id) const;
    RUDRegionChannel* GetFirstRegionChannel();
    RUDRegionChannel* GetNextRegionChannel();

    char id[32] = {};
    int32_t value = 1;

private:
    std::vector<RUDRegionChannel*> regionChannels_;  // owned, in insertion order
    std::size_t cursor_ = 0;                         // == size(): at the end
};

// Reference counted: a new region has the count 0, the department that stores it holds one
// reference, and the last release deletes it.
class RUDRegion : public RUDXmlNode, public OV_IAddRefAble {
public:
    explicit RUDRegion(RUDXmlNode* parent);
    ~RUDRegion() override;
    RUDRegion* Clone() const;

    // A negative result for none or an id already present; else the device's parent becomes
    // this region.
    int AddRegionDevice(const char* id, RUDRegionDevice* device);
    RUDRegionDevice* FindRegionDevice(const char* id) const;
    RUDRegionDevice* GetFirstRegionDevice();
    RUDRegionDevice* GetNextRegionDevice();

    char id[32] = {};
    char text32[32] = {};
    char text256[256] = {};
    char text128[128] = {};
    int32_t value[3] = {};

private:
    RUDNodeMap<std::string, RUDRegionDevice> regionDevices_;
};
