// The electronic-map documents the simulated CMS serves (cuGetFile type 3, and type 5 for a
// domain): made for the generated organisation, with their pictures named on the picture server.
#pragma once

#include <cstdint>
#include <string>

#include "tools/simplatform/orggenerator.h"

// The site of group 1: a root map "Campus" (image 1) with the first device's channels, the
// sub-map "Building A" (2) with the second device's, and inside it "Floor 2" (3) with the third's;
// a door on the campus and the domain link 7. Pictures "campus.jpg", "building-a.jpg" and
// "floor-2.jpg" from http://ADDRESS:PICTUREPORT/maps/.
std::string GenerateMapDocument(const OrgShape& shape, const std::string& address, int32_t picturePort);

// The document of the domain "007": one map "Branch office" (picture "branch.jpg") with one camera.
// Empty for any other domain.
std::string GenerateDomainMapDocument(const std::string& domain, const std::string& address, int32_t picturePort);

// The id of channel c (from 1) of device n (from 1) of group 1 as the generated organisation names it.
std::string GeneratedChannelId(const OrgShape& shape, int32_t device, int32_t channel);
