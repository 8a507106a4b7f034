// The analytics data the overlay is filled from, read from the bytes devices supply: the rule set of
// a channel, the decoder's object elements and the objects and track of an analytics alarm. Every
// offset, count and length in the bytes is checked against the bytes actually given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "logic/ivs/drawrule.h"

using IvsRuleMap = std::map<std::string, std::unique_ptr<CDrawRule>>;

// Walks count records (int32 type, int32 data length, data) from the start of buffer. Records of the
// 14 rule kinds with at least the kind's least record size left in the buffer become rules; disabled
// rules and later rules of a name already taken are dropped. The walk stops at the end of the buffer,
// at a record head that does not fit, or at a negative data length.
IvsRuleMap ParseIvsRuleSet(int32_t count, const uint8_t* buffer, size_t length);

// One tracked object of the decoder's object data (data type 3).
struct IvsDataElement {
    static constexpr size_t kSize = 232;
    static constexpr size_t kMaxEntries = 10;
    struct Entry {
        int16_t cx = 0;  // centre and half sizes, 1/1024 of the window
        int16_t cy = 0;
        int16_t halfWidth = 0;
        int16_t halfHeight = 0;
    };
    int32_t id = 0;
    std::array<Entry, kMaxEntries> entries{};
    int32_t count = 0;  // valid entries as sent (may exceed kMaxEntries or be negative)
    int32_t state = 0;  // 3 gone, 4 not active, other active

    // The entries to use: min(count, 10), none for a negative count.
    size_t UsedEntries() const;
};

enum IvsDataState : int32_t { IVS_OBJECT_GONE = 3, IVS_OBJECT_INACTIVE = 4 };

// The decoder's object data: an int32 port, then totalLength / elementSize elements. Elements that do
// not lie whole inside the size bytes given are not read. False when no port can be read.
bool ParseIvsData(const uint8_t* buffer, size_t size, int32_t elementSize, int32_t totalLength, int32_t* port,
                  std::vector<IvsDataElement>* elements);

// One object an analytics alarm concerns, its box in 1/8192 of the window.
struct IvsEventObject {
    static constexpr size_t kSize = 680;
    int32_t id = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct IvsEvent {
    static constexpr size_t kMaxTrackPoints = 20;
    int32_t type = 0;
    std::string ruleName;
    std::vector<IvsEventObject> objects;
    std::vector<DrawPoint> track;  // 1/8192 of the window
    bool sticky = false;           // the objects stay visible when the decoder marks them inactive
};

// The rule name of an analytics alarm's event data (the text at byte 4, at most 31 characters); empty
// when the data ends before it.
std::string IvsEventRuleName(const uint8_t* data, size_t length);

// Reads an analytics alarm of the given type from its event data. -1 without data, and for the types
// that are refused (15, 16, 25: the rule name is still read); 0 otherwise (objects and track only as
// far as the data holds them).
int ParseIvsEvent(int32_t type, const uint8_t* data, size_t length, IvsEvent* event);
