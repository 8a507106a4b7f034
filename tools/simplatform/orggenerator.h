// Plain organisation documents for the simulated CMS: one "Organization" per user group with
// departments, devices and channels, as the client's organisation reader expects them.
#pragma once

#include <cstdint>
#include <string>

struct OrgShape {
    int32_t departments = 2;
    int32_t devicesPerDepartment = 3;
    int32_t channelsPerDevice = 4;
};

// The document of one group. Ids are unique per group: departments "<group><nn>", devices
// "dev<group>_<n>", channels "ch<group>_<n>_<c>".
std::string GenerateOrganisationXml(uint32_t groupId, const OrgShape& shape);
