// The organisation document arrives from the management server: read it, then copy and merge
// the tree as the data store does, so every node the reader made is walked, cloned and freed.
#include <cstddef>
#include <cstdint>

#include "model/organization/organizationmerge.h"
#include "model/organization/rudorganization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RUDOrganization org;
    org.Parse(reinterpret_cast<const char*>(data), size);
    RUDOrganization resident;
    resident.CopyFrom(&org);
    MergeOrganization(&resident, &org);
    RUDOrganization empty;
    MergeOrganization(&empty, &org);
    return 0;
}
