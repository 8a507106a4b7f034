// Skin values of an interface set (points, rectangles, colours) as the skin readers parse them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/toolkit/skincommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A value is read into 64 characters; the parsers see at most 63 of them.
    std::string value(reinterpret_cast<const char*>(data), size < 63 ? size : 63);
    value = value.c_str();  // a profile value ends at its first terminator
    POINT point = ParsePointText(value);
    RECT rect = ParseRectText(value);
    COLORREF color = qel::toolkit::ParseSkinColor(value);
    return (point.x ^ rect.bottom ^ static_cast<int>(color)) == 0x7FFFFFFF ? 0 : 0;
}
