// The questions to the local database that find what this client filed for an organisation node
// (record files, pictures): which department, device or channel to ask for, in order. Shared by
// the local record search and the picture query. No state; any thread.
#pragma once

#include <string>
#include <vector>

#include "ui/toolkit/devicetree.h"

// One question to the local database: the query mode (0 department, 1 device, 2 channel) and the
// id it selects by.
struct LocalQueryStep {
    int mode = 0;
    std::string id;
    bool operator==(const LocalQueryStep&) const = default;
};

// The questions for a node, in order: a department's sub-departments first (recursively), then the
// department itself, or with limitEquipment each of its devices; a device by its id, or with
// limitEquipment channel by channel unless it is an IPC; a channel by its id; other nodes none.
std::vector<LocalQueryStep> LocalQuerySteps(const IOrganizationView& view, IOrganizationView::Node node,
                                            bool limitEquipment);
