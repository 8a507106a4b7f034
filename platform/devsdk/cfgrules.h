// The maker's device configuration library as the DMS session uses it: one parse call that turns a
// device's analytics rule list into the rule records the overlay reads (int32 rule type, int32 data
// length, then the rule data: the name at 0, the enable byte at 32 and the kind's own fields at their
// offsets, every other byte zero).
//
// The rule list of this stand-in is a sequence of little-endian records, each checked whole before
// it is taken:
//
// | offset | width | field |
// |---|---|---|
// | 0 | 2 | record size in bytes: 40 + the pieces with their 4-byte heads |
// | 2 | 2 | rule type, 1-65535 |
// | 4 | 1 | enabled: 0 or 1 |
// | 5 | 32 | rule name, NUL-terminated within the field |
// | 37 | 2 | rule data length, 33-6616 |
// | 39 | 1 | number of pieces |
// | 40 | ... | pieces: uint16 offset, uint16 size, then size bytes placed at that offset of the rule data; each
// |   |   | lies after the enable byte and inside the rule data |
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest rule data a record carries, and the room the parse is given per announced rule.
inline constexpr int32_t kCfgRuleDataSize = 6616;
inline constexpr int32_t kCfgRuleHeadSize = 8;  // type and data length before each parsed rule's data
inline constexpr int32_t kCfgRuleNameSize = 32;

// The kind text of rule lists.
inline constexpr const char* kCfgVideoAnalyseRule = "VideoAnalyseRule";

// Parses length bytes of data of the given kind into out (outSize bytes): nonzero on success with
// *outLength the bytes written (whole rule records, one after the other); 0 for another kind, a
// record that does not check, bytes left over, or more than out holds. Never reads past length bytes.
int32_t CfgParseData(const char* kind, const char* data, int32_t length, void* out, int32_t outSize,
                     int32_t* outLength);

// One field of a rule's data in a rule list: bytes at an offset.
struct CfgRulePiece {
    uint16_t offset = 0;
    std::vector<uint8_t> bytes;
};

// Little-endian int32 values as a piece's bytes.
std::vector<uint8_t> CfgInts(const std::vector<int32_t>& values);

// A rule list record of the layout above (for the simulated devices and tests); the caller keeps the
// values in range.
std::string CfgRuleRecord(int32_t type, bool enabled, const std::string& name, int32_t dataLength,
                          const std::vector<CfgRulePiece>& pieces);
