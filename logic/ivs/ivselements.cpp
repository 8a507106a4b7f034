/*
 * Turns the bytes of devices and the decoder into rules, tracked elements and alarm events. Rule
 * records vary in length and are walked one by one, decoder elements lie at a fixed stride, and
 * alarm data is read at offsets looked up by alarm type. The functions share no state: each works
 * on its arguments and hands back what it could read. Lengths are checked before bytes are copied,
 * and data that ends early shortens the result in most places instead of failing the call.
 */
#include "logic/ivs/ivselements.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr size_t kRecordHead = 8;
constexpr size_t kElementEntries = 8;
// Ten entries of 8 bytes starting at byte 8 end at 88, where the count follows.
constexpr size_t kElementCount = 88;
constexpr size_t kElementState = 92;
constexpr size_t kEventRuleName = 4;
constexpr size_t kEventNameSize = 32;

// On failure *v keeps its value, so callers that ignore the result preset it to 0.
bool ReadInt(const uint8_t* data, size_t length, size_t offset, int32_t* v)
{
    // The offset is compared first because length - offset is unsigned and would wrap for an
    // offset past the end.
    if (offset > length || length - offset < sizeof *v)
        return false;
    // Copied rather than cast, since the offset need not be aligned for an int32.
    std::memcpy(v, data + offset, sizeof *v);
    return true;
}

// Checks no length: the caller must know that two bytes are there.
int16_t ReadShort(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Where an alarm type keeps its objects: a single record, or a count followed by records.
struct ObjectLayout {
    bool single = false;
    // Has a meaning only when single is false.
    size_t countOffset = 0;
    size_t recordsOffset = 0;
};

// Alarm types by where they keep their objects (device values, named where the rule kinds name
// them; types not listed carry none).
constexpr int32_t kSingleObjectTypes[] = {IVS_RULE_CROSS_LINE,
                                          IVS_RULE_CROSS_REGION,
                                          IVS_RULE_PASTED,
                                          IVS_RULE_LEFT,
                                          IVS_RULE_STAY,
                                          IVS_RULE_PRESERVATION,
                                          IVS_RULE_MOVE,
                                          10,
                                          12,
                                          13,
                                          21,
                                          23,
                                          IVS_RULE_TRAFFIC_GATE,
                                          IVS_RULE_RETROGRADE,
                                          IVS_RULE_TAKEN_AWAY,
                                          IVS_RULE_PARKING,
                                          IVS_RULE_PRISON_RISE,
                                          IVS_RULE_CROSS_FENCE};
constexpr int32_t kCountedAt184Types[] = {11, 14, 22};
constexpr int32_t kCountedAt232Type = IVS_RULE_WANDER;
// Alarm types whose objects stay visible when the decoder marks them inactive.
constexpr int32_t kStickyTypes[] = {IVS_RULE_LEFT, IVS_RULE_PRESERVATION, IVS_RULE_MOVE, IVS_RULE_TAKEN_AWAY,
                                    IVS_RULE_PARKING};
// Alarm types that are refused (device values the rule kinds do not name).
constexpr int32_t kRefusedTypes[] = {15, 16, 25};

template <size_t N>
bool Listed(const int32_t (&types)[N], int32_t type)
{
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

bool ObjectLayoutOf(int32_t type, ObjectLayout* layout)
{
    if (Listed(kSingleObjectTypes, type)) {
        *layout = {true, 0, 184};
        return true;
    }
    // The records start right behind the 4-byte count: 184 + 4 = 188, and 232 + 4 = 236 for the
    // type below.
    if (Listed(kCountedAt184Types, type)) {
        *layout = {false, 184, 188};
        return true;
    }
    if (type == kCountedAt232Type) {
        *layout = {false, 232, 236};
        return true;
    }
    return false;
}

// Where an alarm type keeps its track: the point count and the first point.
struct TrackLayout {
    int32_t type;
    size_t countOffset;
    size_t pointsOffset;
};
// The first two types keep the count behind room for 20 points of 4 bytes (992 + 80 = 1072); the
// other two keep it directly before the first point.
constexpr TrackLayout kTrackLayouts[] = {{IVS_RULE_CROSS_LINE, 1072, 992},
                                         {IVS_RULE_CROSS_REGION, 1072, 992},
                                         {IVS_RULE_RETROGRADE, 864, 868},
                                         {IVS_RULE_CROSS_FENCE, 1032, 1036}};

// The two offsets are written only when the type is found.
bool TrackLayoutOf(int32_t type, size_t* countOffset, size_t* pointsOffset)
{
    for (const TrackLayout& layout : kTrackLayouts) {
        if (layout.type == type) {
            *countOffset = layout.countOffset;
            *pointsOffset = layout.pointsOffset;
            return true;
        }
    }
    return false;
}

bool IsStickyType(int32_t type)
{
    return Listed(kStickyTypes, type);
}

bool ReadEventObject(const uint8_t* data, size_t length, size_t offset, IvsEventObject* object)
{
    // Demands the whole 680-byte record although the fields end at byte 156, so the reads below
    // cannot fail. With 200 bytes of data, an object at 184 has 16 left and is refused.
    if (offset > length || length - offset < IvsEventObject::kSize)
        return false;
    ReadInt(data, length, offset, &object->id);
    ReadInt(data, length, offset + 140, &object->left);
    ReadInt(data, length, offset + 144, &object->top);
    ReadInt(data, length, offset + 148, &object->right);
    ReadInt(data, length, offset + 152, &object->bottom);
    return true;
}

}  // namespace

IvsRuleMap ParseIvsRuleSet(int32_t count, const uint8_t* buffer, size_t length)
{
    IvsRuleMap rules;
    if (buffer == nullptr)
        return rules;
    size_t pos = 0;
    for (int32_t read = 0; read < count && pos < length; ++read) {
        int32_t type = 0;
        int32_t dataLength = 0;
        if (!ReadInt(buffer, length, pos, &type) || !ReadInt(buffer, length, pos + 4, &dataLength) || dataLength < 0)
            break;
        // At least 8 here, because both head fields were read, so left - kRecordHead cannot wrap.
        const size_t left = length - pos;
        // The least size includes the 8-byte head and is compared with what is left in the buffer,
        // not with dataLength. A kind without a positive size is stepped over by its own data
        // length.
        const int32_t least = CDrawRule::MinRecordSize(type);
        if (least > 0 && left >= static_cast<size_t>(least)) {
            auto rule = CDrawRule::Create(type);
            // Only the data bytes that are really there are copied.
            rule->SetData(type, buffer + pos + kRecordHead, dataLength, left - kRecordHead);
            // Can be asked only after SetData, as Create is given nothing but the type.
            if (rule->Enabled()) {
                const std::string name = rule->Name();
                // try_emplace leaves the map alone when the name is taken; the later rule is then
                // freed at the end of this block.
                rules.try_emplace(name, std::move(rule));
            }
        }
        // Tested before the step, so pos cannot pass length. A record that ends exactly at the end
        // gives pos == length, which ends the loop.
        if (static_cast<size_t>(dataLength) > left - kRecordHead)
            break;
        pos += kRecordHead + static_cast<size_t>(dataLength);
    }
    return rules;
}

size_t IvsDataElement::UsedEntries() const
{
    // The sign is tested before the cast: -1 as a size_t would be huge and come out as 10 entries
    // instead of none.
    return count <= 0 ? 0 : std::min(static_cast<size_t>(count), kMaxEntries);
}

bool ParseIvsData(const uint8_t* buffer, size_t size, int32_t elementSize, int32_t totalLength, int32_t* port,
                  std::vector<IvsDataElement>* elements)
{
    if (buffer == nullptr || port == nullptr || elements == nullptr || !ReadInt(buffer, size, 0, port))
        return false;
    elements->clear();
    // An element must reach past its state field, 92 + 4 = 96 bytes. Smaller sizes still count as
    // success, with the port set and the list empty.
    if (elementSize < static_cast<int32_t>(kElementState + 4) || totalLength <= 0)
        return true;
    const size_t stride = static_cast<size_t>(elementSize);
    // Rounds down, so a partial element at the end of totalLength is left out.
    const size_t number = static_cast<size_t>(totalLength) / stride;
    for (size_t i = 0; i < number; ++i) {
        const size_t offset = 4 + i * stride;
        // With 699 bytes and a stride of 232 the third element starts at 468 and has 231 bytes
        // left, so two are read.
        if (offset > size || size - offset < stride)
            break;
        const uint8_t* e = buffer + offset;
        IvsDataElement element;
        std::memcpy(&element.id, e, 4);
        // Copies all ten entries whatever the count says; readers must limit themselves with
        // UsedEntries.
        for (size_t k = 0; k < IvsDataElement::kMaxEntries; ++k) {
            const uint8_t* entry = e + kElementEntries + 8 * k;
            element.entries[k] = {ReadShort(entry), ReadShort(entry + 2), ReadShort(entry + 4), ReadShort(entry + 6)};
        }
        std::memcpy(&element.count, e + kElementCount, 4);
        std::memcpy(&element.state, e + kElementState, 4);
        elements->push_back(element);
    }
    return true;
}

std::string IvsEventRuleName(const uint8_t* data, size_t length)
{
    if (data == nullptr || length <= kEventRuleName)
        return {};
    const auto* name = reinterpret_cast<const char*>(data + kEventRuleName);
    // strnlen stops at the first zero, at 31 characters or at the end of the data: 10 bytes of
    // data give at most 6 characters.
    return std::string(name, strnlen(name, std::min(kEventNameSize - 1, length - kEventRuleName)));
}

int ParseIvsEvent(int32_t type, const uint8_t* data, size_t length, IvsEvent* event)
{
    if (data == nullptr || event == nullptr)
        return -1;
    *event = IvsEvent{};
    event->type = type;
    event->sticky = IsStickyType(type);
    // Read before the refusal below, so that the caller can still find the rule of a refused
    // alarm.
    event->ruleName = IvsEventRuleName(data, length);
    if (Listed(kRefusedTypes, type))
        return -1;

    ObjectLayout layout;
    if (ObjectLayoutOf(type, &layout)) {
        if (layout.single) {
            IvsEventObject object;
            if (ReadEventObject(data, length, layout.recordsOffset, &object))
                event->objects.push_back(object);
        } else {
            // Stays 0 when the count lies outside the data; the loop then reads nothing, as it
            // does for a negative count.
            int32_t count = 0;
            ReadInt(data, length, layout.countOffset, &count);
            for (int32_t i = 0; i < count; ++i) {
                IvsEventObject object;
                // The data bounds the loop, not the count: with 968 bytes and a count of
                // 0x7FFFFFFF the first object fits, the second would need 868 + 680, and the walk
                // ends.
                if (!ReadEventObject(data, length,
                                     layout.recordsOffset + static_cast<size_t>(i) * IvsEventObject::kSize, &object))
                    break;
                event->objects.push_back(object);
            }
        }
    }

    size_t countOffset = 0;
    size_t pointsOffset = 0;
    int32_t points = 0;
    if (TrackLayoutOf(type, &countOffset, &pointsOffset) && ReadInt(data, length, countOffset, &points) && points > 0) {
        // The cast relies on points > 0 above; a count of 25 becomes 20.
        const size_t n = std::min(static_cast<size_t>(points), IvsEvent::kMaxTrackPoints);
        for (size_t i = 0; i < n; ++i) {
            const size_t at = pointsOffset + 4 * i;
            // With 870 bytes and a first point at 868 there are 2 bytes left, so the track stays
            // empty.
            if (at > length || length - at < 4)
                break;
            event->track.push_back({ReadShort(data + at), ReadShort(data + at + 2)});
        }
    }
    return 0;
}
