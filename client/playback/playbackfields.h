// What the playback window and its role classes share: the text of a fixed-size record field, a
// text put into one, and a text without its blanks around it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/ov_api/ov_string.h"

namespace playbackwnd {

inline std::string Text(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// The text into the field, cut to fit with its terminator.
template <size_t N>
void Copy(char (&field)[N], const std::string& text)
{
    OV_CopyStringN(field, N, text.c_str(), std::min(text.size(), N - 1));
}

// The text without its leading and trailing blanks (spaces, tabs, line ends).
inline std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace playbackwnd
