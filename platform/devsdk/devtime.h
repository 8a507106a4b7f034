// Local date and time records of the device SDKs, to and from seconds since 1970.
#pragma once

#include <cstdint>

namespace devsdk {

// Seconds since 1970 of a local date and time, or -1 when it is not a date.
int64_t LocalSeconds(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute, uint32_t second);
void LocalDate(int64_t seconds, uint32_t* year, uint32_t* month, uint32_t* day, uint32_t* hour, uint32_t* minute,
               uint32_t* second);

}  // namespace devsdk
