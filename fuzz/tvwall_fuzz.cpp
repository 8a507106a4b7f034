// The TV-wall document arrives from the server as a file body: read it, then copy and merge
// the result as the application shell does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/organization/tvwallorganization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);  // the reader takes a C text
    TVWallOrganization org;
    org.Parse(text.c_str());
    TVWallOrganization copy;
    copy.CopyFrom(&org);
    copy.Merge(&org);
    TVWallOrganization second;
    second.Parse(text.c_str());
    second.Merge(&copy);
    return 0;
}
