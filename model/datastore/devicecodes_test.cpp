/*
 * Checks the three text-to-code functions against tables of inputs and expected codes, and passes
 * null to each of them.
 */
#include "model/datastore/devicecodes.h"

#include <gtest/gtest.h>

#include <utility>

TEST(DeviceCodes, ManufacturerTextsAndNumbers)
{
    // "01" gets its code from the numeric reading, while "other" and the empty text match neither
    // a number nor a name.
    const std::pair<const char*, int32_t> cases[] = {{"1", 1},   {"2", 2},     {"3", 0}, {"TelVo", 1}, {"HIK", 2},
                                                     {"hik", 2}, {"other", 0}, {"", 0},  {"01", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(GetManufacturerCode(c.first), c.second) << c.first;
    EXPECT_EQ(GetManufacturerCode(nullptr), 0);
}

TEST(DeviceCodes, DeviceTypesIgnoreCase)
{
    // "IVS" and "IPC " with its trailing blank expect 0: the whole text must match, without
    // prefixes or trimming.
    const std::pair<const char*, int32_t> types[] = {{"ipc", 1},    {"NVS", 2},    {"mcd", 3},   {"SVR", 4},
                                                     {"7", 7},      {"ivs-pc", 8}, {"IVS-V", 9}, {"isd", 10},
                                                     {"IVS-B", 11}, {"IVS", 0},    {"", 0},      {"IPC ", 0}};
    for (const auto& t : types)
        EXPECT_EQ(GetDeviceTypeCode(t.first), t.second) << t.first;
    EXPECT_EQ(GetDeviceTypeCode(nullptr), 0);
}

TEST(DeviceCodes, CameraKindIsExact)
{
    EXPECT_EQ(GetCameraKind("2"), 1);
    EXPECT_EQ(GetCameraKind("3"), 2);
    // A leading zero matters here, unlike for manufacturers.
    EXPECT_EQ(GetCameraKind("02"), 0);
    EXPECT_EQ(GetCameraKind(nullptr), 0);
}
