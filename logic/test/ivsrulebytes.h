// Test data for the analytics code: fields written into byte buffers in the device's (host)
// order, and a rule set as a device sends it.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace ivstest {

using Bytes = std::vector<uint8_t>;

inline void PutInt(Bytes& b, size_t offset, int32_t v)
{
    std::memcpy(b.data() + offset, &v, 4);
}

inline void PutShort(Bytes& b, size_t offset, int16_t v)
{
    std::memcpy(b.data() + offset, &v, 2);
}

// One enabled region rule (kind 4) named `name`, over the whole picture.
inline Bytes RegionRule(const char* name)
{
    Bytes r(8 + 4276);
    PutInt(r, 0, 4);
    PutInt(r, 4, 4276);
    std::memcpy(r.data() + 8, name, std::strlen(name));
    r[8 + 32] = 1;
    PutInt(r, 8 + 556, 3);
    PutInt(r, 8 + 568, 8192);
    PutInt(r, 8 + 580, 8192);
    return r;
}

}  // namespace ivstest
