// A department: sub-departments, devices, matrices, decoders and domains in the inherited
// collections, and its regions.
#pragma once

#include <cstdint>
#include <string>

#include "model/organization/nodetext.h"
#include "model/organization/rudnodemap.h"
#include "model/organization/rudxmlnode.h"

class RUDRegion;

class RUDDepartment : public RUDXmlNode {
public:
    explicit RUDDepartment(RUDXmlNode* parent) : RUDXmlNode(RUD_NODE_DEPARTMENT, parent) {}
    // Lets go of the regions (one reference each), then the children.
    ~RUDDepartment() override;
    RUDDepartment* Clone() const;

    // Stores region under id, holding one reference on it; a region already stored under id is
    // released and replaced. -1 for a missing or empty id or no region.
    int AddRegion(const char* id, RUDRegion* region);
    RUDRegion* FindRegion(const char* id) const;
    RUDRegion* GetFirstRegion();
    RUDRegion* GetNextRegion();

    int32_t id = 0;
    NodeText<32> type;
    NodeText<256> name;
    NodeText<128> coding;
    NodeText<32> encode;

private:
    void ReleaseRegions();

    // Holds references, not ownership: ReleaseRegions releases each region rather than
    // deleting it.
    RUDNodeMap<std::string, RUDRegion> regions_;
};
