// The analytics frames of a stream as the decoder hands them to its analytics callback. A frame's
// payload is a list of elements (platform/stream: 16-bit type, 16-bit length, value); the decoder
// knows two:
//
// | type | value |
// |---|---|
// | 1 | one tracked object, 232 bytes: int32 id at 0, 10 entries of int16 centre x, centre y, half |
// |   | width, half height (1/1024 of the picture) at 8, int32 valid entries at 88, int32 state at 92 |
// |   | (3 gone, 4 not active, other active); the other bytes are the device's |
// | 2 | none: every tracked object of the channel is gone |
//
// Each run of object elements becomes one callback of data type 3 (the port as an int32, then the
// objects one after the other; element size 232; length the objects' bytes; fifth value 1), a
// clear element one callback of fifth value 2 with no object. Elements of other types or sizes,
// and frames whose elements do not fill the payload exactly, are passed over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint16_t kIvsElementObject = 1;
inline constexpr uint16_t kIvsElementClear = 2;
inline constexpr long kIvsObjectDataType = 3;
inline constexpr long kIvsObjectElementSize = 232;
inline constexpr long kIvsActionUpdate = 1;
inline constexpr long kIvsActionClear = 2;

// One call of the analytics callback.
struct IvsCallbackData {
    long action = kIvsActionUpdate;
    std::vector<uint8_t> buffer;  // the port, then the objects
    long length = 0;              // the objects' bytes (buffer holds 4 more)
};

// The calls one analytics frame payload makes, in order.
std::vector<IvsCallbackData> IvsCallbacksOfFrame(long port, const uint8_t* payload, size_t size);
