// What the playback window and its role classes share: the text of a fixed-size record field and
// the device type of a single camera.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace playbackwnd {

constexpr int32_t kDeviceTypeIpc = 1;

inline std::string Text(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

}  // namespace playbackwnd
