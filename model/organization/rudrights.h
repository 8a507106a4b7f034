// The operator's rights on a device, a matrix, a decoder or a controller, as the organisation
// document grants them: a flag per right code and, for most codes, one byte per channel or point.
#pragma once

#include <cstdint>

// Entry n-1 of a list stands for number n; 1 grants the right for that number.
struct RUD_RIGHTS {
    int32_t hasRights;  // 1 when the rights text had at least one entry
    int32_t right9001;  // live view
    int32_t right9003;
    int32_t right9004;  // PTZ
    int32_t right9002;  // playback
    int32_t right9005;
    int32_t right9006;
    int32_t right9007;
    int32_t right9008;
    int32_t right9009;  // the second right live view and playback may require
    int32_t right9010;
    int32_t right9021;  // record download
    int32_t right9023;
    int32_t right9022;
    uint8_t list9001[256];
    uint8_t list9002[256];
    uint8_t list9003[256];
    uint8_t list9004[256];
    uint8_t list9007[256];
    uint8_t list9008[32];
    uint8_t list9009[256];
    uint8_t list9010[256];
    uint8_t list9021[256];
    uint8_t list9022[256];
    int32_t right9101;
    uint8_t list9101[256];
};
static_assert(sizeof(RUD_RIGHTS) == 14 * 4 + 9 * 256 + 32 + 4 + 256, "RUD_RIGHTS keeps its record layout");

// Sets every flag and list entry to 0.
void InitRights(RUD_RIGHTS* record);
// Grants in target everything granted in source (flags and list entries OR-ed); revokes nothing.
void MergeRights(RUD_RIGHTS* target, const RUD_RIGHTS* source);

// Where one right code lives in the record: its flag and its list (none for a flag-only code).
struct RUDRightSlot {
    int32_t* flag;
    uint8_t* list;
    uint32_t listSize;
};
// The slot of a known right code; false (slot untouched) for a code the record does not hold.
bool FindRightSlot(RUD_RIGHTS* record, uint32_t code, RUDRightSlot* slot);

// The same slot for reading a record.
struct RUDRightView {
    const int32_t* flag;
    const uint8_t* list;
    uint32_t listSize;
};
bool FindRightSlot(const RUD_RIGHTS* record, uint32_t code, RUDRightView* slot);
