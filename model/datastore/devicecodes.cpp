/*
 * Turns manufacturer, device type and camera texts into small integer codes, keeping no state
 * between calls. Null and unrecognised texts both give 0, so a caller cannot tell them apart.
 */
#include "model/datastore/devicecodes.h"

#include <strings.h>

#include <cstring>

#include "base/text/textscan.h"

namespace {

bool SameNoCase(const char* text, const char* word)
{
    // The null test must come first because strcasecmp needs a real string; GetDeviceTypeCode
    // relies on it for a null type.
    return text != nullptr && strcasecmp(text, word) == 0;
}

}  // namespace

int32_t GetManufacturerCode(const char* text)
{
    if (text == nullptr)
        return 0;
    // The numeric reading goes first, so "01" counts as 1; other numbers fall through to the names
    // and end at 0.
    switch (ParseDecimal(text)) {
        case 1:
            return 1;
        case 2:
            return 2;
        case 3:
            return 0;
        default:
            break;
    }
    if (SameNoCase(text, "telvo"))
        return 1;
    if (SameNoCase(text, "hik"))
        return 2;
    return 0;
}

int32_t GetDeviceTypeCode(const char* type)
{
    struct Entry {
        const char* name;
        int32_t code;
    };
    static constexpr Entry kTypes[] = {{"IPC", 1},    {"NVS", 2},   {"MCD", 3},  {"SVR", 4},   {"7", 7},
                                       {"IVS-PC", 8}, {"IVS-V", 9}, {"ISD", 10}, {"IVS-B", 11}};
    for (const Entry& e : kTypes) {
        if (SameNoCase(type, e.name))
            return e.code;
    }
    return 0;
}

int32_t GetCameraKind(const char* text)
{
    if (text == nullptr)
        return 0;
    // Compared as text, so "02" gives 0.
    if (std::strcmp(text, "2") == 0)
        return 1;
    if (std::strcmp(text, "3") == 0)
        return 2;
    return 0;
}
