// The maker's device configuration library as the DMS session uses it: one parse call that turns
// a device's analytics rule list into fixed rule records. The rule list of this stand-in is a
// sequence of little-endian records, each checked whole before it is taken:
//
// | offset | width | field |
// |---|---|---|
// | 0 | 2 | record size in bytes: 44 + 8 x point count |
// | 2 | 1 | rule type, 1-255 |
// | 3 | 1 | enabled: 0 or 1 |
// | 4 | 32 | rule name, NUL-terminated within the field |
// | 36 | 4 | point count, at most 64 |
// | 40 | 4 | sensitivity, 0-100 |
// | 44 | 8 each | points: x, y as int32, each 0-8191 |
#pragma once

#include <cstdint>

// One parsed rule: the record size the rule store expects (6616 bytes).
struct VIDEO_ANALYSE_RULE {
    static constexpr int32_t kMaxPoints = 64;
    int32_t type;
    int32_t enabled;
    char name[32];
    int32_t sensitivity;
    int32_t pointCount;
    int32_t points[kMaxPoints][2];
    uint8_t reserved[6616 - 48 - kMaxPoints * 8];
};
static_assert(sizeof(VIDEO_ANALYSE_RULE) == 6616, "a rule record is 6616 bytes");

// The kind text of rule lists.
inline constexpr const char* kCfgVideoAnalyseRule = "VideoAnalyseRule";

// Parses length bytes of data of the given kind into out (outSize bytes): nonzero on success with
// *outLength the bytes written (whole records); 0 for another kind, a record that does not check,
// bytes left over, or more records than out holds. Never reads past length bytes.
int32_t CfgParseData(const char* kind, const char* data, int32_t length, void* out, int32_t outSize,
                     int32_t* outLength);
