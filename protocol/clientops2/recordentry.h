// The record entry of the record queries ("cuQueryRecord", "cuRecQueryByAlarm"): 160 bytes,
// little-endian; an answer's body is a list of them (entrylist.h). Texts are read with EntryText.
#pragma once

#include <cstddef>
#include <cstdint>

struct RECORD_FILE_ENTRY {
    uint8_t source;  // 1 All, 2 Device, 3 Center
    uint8_t type;    // 1 All, 2 Alarm, 3 Motion, 4 timeManual, 5 Card, 6 normal, 7 Video Lose, 8 Video Cover
    uint8_t reserved1[2];
    uint32_t beginTime;  // seconds since 1970
    uint32_t endTime;
    char fileName[64];
    int32_t fileLength;  // KB; the record list skips entries of length 0
    uint8_t reserved2[4];
    uint32_t ssId;  // ssId, diskId and handle go back in cuStartPlayBack
    char diskId[32];
    uint32_t handle;
    char deviceId[32];
    uint32_t channelNo;
};
static_assert(sizeof(RECORD_FILE_ENTRY) == 160, "the record entry is 160 bytes on the wire");
static_assert(offsetof(RECORD_FILE_ENTRY, beginTime) == 4 && offsetof(RECORD_FILE_ENTRY, fileName) == 12 &&
                  offsetof(RECORD_FILE_ENTRY, fileLength) == 76 && offsetof(RECORD_FILE_ENTRY, ssId) == 84 &&
                  offsetof(RECORD_FILE_ENTRY, diskId) == 88 && offsetof(RECORD_FILE_ENTRY, handle) == 120 &&
                  offsetof(RECORD_FILE_ENTRY, deviceId) == 124 && offsetof(RECORD_FILE_ENTRY, channelNo) == 156,
              "record entry offsets");
