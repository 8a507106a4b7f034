// What the CMS session's request and answer files share: the sizes of what the operations carry
// and two small helpers. Internal to logic/cms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "base/ov_api/ov_os.h"

namespace cmsops {

constexpr int32_t kMonitorSchemeLimit = 1048576;  // the writer's buffer
constexpr size_t kRecordEntrySize = 160;
constexpr size_t kTagEntrySize = 1304;
constexpr size_t kAlarmEntrySize = 4424;

inline int64_t NowSeconds()
{
    return OV_GetMilliseconds() / 1000;
}

inline bool IsIn(int32_t op, std::initializer_list<int32_t> ops)
{
    for (int32_t o : ops) {
        if (o == op) {
            return true;
        }
    }
    return false;
}

}  // namespace cmsops
