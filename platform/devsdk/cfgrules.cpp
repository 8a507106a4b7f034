#include "platform/devsdk/cfgrules.h"

#include <cstring>

namespace {

constexpr int32_t kHeadSize = 44;
constexpr int32_t kMaxCoordinate = 8191;
constexpr int32_t kMaxSensitivity = 100;

uint32_t U16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

int32_t I32(const uint8_t* p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | p[i];
    }
    return static_cast<int32_t>(v);
}

// One record at p (available bytes); its size, or 0 when it does not check.
int32_t ParseRecord(const uint8_t* p, int32_t available, VIDEO_ANALYSE_RULE* rule)
{
    if (available < kHeadSize) {
        return 0;
    }
    const int32_t size = static_cast<int32_t>(U16(p));
    const int32_t points = I32(p + 36);
    if (points < 0 || points > VIDEO_ANALYSE_RULE::kMaxPoints || size != kHeadSize + 8 * points || size > available) {
        return 0;
    }
    const char* name = reinterpret_cast<const char*>(p + 4);
    if (p[2] == 0 || p[3] > 1 || std::memchr(name, '\0', sizeof(rule->name)) == nullptr) {
        return 0;
    }
    const int32_t sensitivity = I32(p + 40);
    if (sensitivity < 0 || sensitivity > kMaxSensitivity) {
        return 0;
    }
    std::memset(rule, 0, sizeof(*rule));
    rule->type = p[2];
    rule->enabled = p[3];
    std::memcpy(rule->name, name, sizeof(rule->name));
    rule->sensitivity = sensitivity;
    rule->pointCount = points;
    for (int32_t i = 0; i < points; ++i) {
        const int32_t x = I32(p + kHeadSize + 8 * i);
        const int32_t y = I32(p + kHeadSize + 8 * i + 4);
        if (x < 0 || x > kMaxCoordinate || y < 0 || y > kMaxCoordinate) {
            return 0;
        }
        rule->points[i][0] = x;
        rule->points[i][1] = y;
    }
    return size;
}

}  // namespace

int32_t CfgParseData(const char* kind, const char* data, int32_t length, void* out, int32_t outSize, int32_t* outLength)
{
    if (outLength != nullptr) {
        *outLength = 0;
    }
    if (kind == nullptr || std::strcmp(kind, kCfgVideoAnalyseRule) != 0 || data == nullptr || length < 0 ||
        out == nullptr || outSize < 0) {
        return 0;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(data);
    const int32_t room = outSize / static_cast<int32_t>(sizeof(VIDEO_ANALYSE_RULE));
    int32_t at = 0;
    int32_t count = 0;
    while (at < length) {
        if (count == room) {
            return 0;
        }
        VIDEO_ANALYSE_RULE rule;
        const int32_t used = ParseRecord(p + at, length - at, &rule);
        if (used == 0) {
            return 0;
        }
        std::memcpy(static_cast<uint8_t*>(out) + static_cast<size_t>(count) * sizeof(rule), &rule, sizeof(rule));
        ++count;
        at += used;
    }
    if (outLength != nullptr) {
        *outLength = count * static_cast<int32_t>(sizeof(VIDEO_ANALYSE_RULE));
    }
    return 1;
}
