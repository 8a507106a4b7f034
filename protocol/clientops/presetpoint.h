// The preset record: the unit of the preset answer's body, and what the data store keeps of a
// camera's presets. A plain record header, free of the message classes.
#pragma once

#include <cstdint>

// One preset of a camera.
struct PRESET_POINT {
    uint8_t point;      // preset number
    uint8_t unused[3];  // zero when the client builds a record
    char name[32];      // zero-terminated
};
static_assert(sizeof(PRESET_POINT) == 36, "PRESET_POINT is a 36-byte wire record");
