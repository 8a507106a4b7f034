// The video tag entry (1304 bytes) of "cuQueryVideoTag" answers and "cuSaveVideoTag" requests, and
// the tag-type entry (264 bytes) of the "cuQueryVideoTagType" list. Little-endian; the bodies are
// lists of them (entrylist.h). Texts are read with EntryText.
#pragma once

#include <cstddef>
#include <cstdint>

struct VIDEO_TAG_ENTRY {
    uint32_t type;  // a tag kind; the tag search skips entries that are negative as signed 32-bit
    uint32_t id;
    char department[32];
    char devid[32];
    char cameraid[32];
    uint32_t source;
    uint32_t recordType;
    uint64_t videoTime;  // seconds since 1970
    uint64_t createTime;
    uint32_t userId;
    uint8_t reserved[4];  // aligns modifyTime
    uint64_t modifyTime;
    uint32_t modifyUser;
    char subject[128];
    char content[256];
    char comment1[256];
    char comment2[256];
    char comment3[256];
    uint32_t tagTypeId;
};
static_assert(sizeof(VIDEO_TAG_ENTRY) == 1304, "the tag entry is 1304 bytes on the wire");
static_assert(offsetof(VIDEO_TAG_ENTRY, source) == 104 && offsetof(VIDEO_TAG_ENTRY, videoTime) == 112 &&
                  offsetof(VIDEO_TAG_ENTRY, userId) == 128 && offsetof(VIDEO_TAG_ENTRY, modifyTime) == 136 &&
                  offsetof(VIDEO_TAG_ENTRY, subject) == 148 && offsetof(VIDEO_TAG_ENTRY, comment3) == 1044 &&
                  offsetof(VIDEO_TAG_ENTRY, tagTypeId) == 1300,
              "tag entry offsets");

struct VIDEO_TAG_TYPE_ENTRY {
    int32_t id;
    char name[260];
};
static_assert(sizeof(VIDEO_TAG_TYPE_ENTRY) == 264, "the tag-type entry is 264 bytes on the wire");
