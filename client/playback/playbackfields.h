// What the playback window and its role classes share: the text of a fixed-size record field.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace playbackwnd {

inline std::string Text(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

}  // namespace playbackwnd
