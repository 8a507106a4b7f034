#include "logic/ivs/ivselements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void PutInt(Bytes& b, size_t offset, int32_t v)
{
    if (b.size() < offset + 4)
        b.resize(offset + 4);
    std::memcpy(b.data() + offset, &v, 4);
}

void PutShort(Bytes& b, size_t offset, int16_t v)
{
    std::memcpy(b.data() + offset, &v, 2);
}

// One rule record: type, data length, data (name, enable byte, a region of three points).
Bytes RuleRecord(int32_t type, const char* name, bool enabled, size_t dataLength)
{
    Bytes r(8 + dataLength);
    PutInt(r, 0, type);
    PutInt(r, 4, static_cast<int32_t>(dataLength));
    std::memcpy(r.data() + 8, name, std::strlen(name));
    r[8 + 32] = enabled ? 1 : 0;
    if (dataLength >= 560)
        PutInt(r, 8 + 556, 3);
    return r;
}

Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(IvsRuleSet, KeepsEnabledRulesOfKnownKindsByFirstName)
{
    const Bytes set = Join({RuleRecord(2, "Line", true, 4776), RuleRecord(99, "Unknown", true, 100),
                            RuleRecord(4, "Off", false, 4276), RuleRecord(4, "Area", true, 4276),
                            RuleRecord(3, "Line", true, 4784), RuleRecord(287, "Fence", true, 6616)});
    const IvsRuleMap rules = ParseIvsRuleSet(6, set.data(), set.size());
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules.at("Line")->Type(), 2);  // the second "Line" is dropped
    EXPECT_EQ(rules.at("Area")->Type(), 4);
    EXPECT_EQ(rules.at("Fence")->Length(), 6616);
    EXPECT_EQ(rules.count("Off"), 0u);

    // The count limits the walk.
    EXPECT_EQ(ParseIvsRuleSet(1, set.data(), set.size()).size(), 1u);
    EXPECT_TRUE(ParseIvsRuleSet(0, set.data(), set.size()).empty());
}

TEST(IvsRuleSet, RecordsShorterThanTheirKindOrPastTheBufferAreSkipped)
{
    // A cross line needs 4,784 bytes from its record's start.
    Bytes shortLine = RuleRecord(2, "Short", true, 4775);
    EXPECT_TRUE(ParseIvsRuleSet(1, shortLine.data(), shortLine.size()).empty());

    // A record that claims more data than there is: kept when its least size is there, its data copied
    // only as far as the buffer goes; the walk ends there.
    Bytes claim = RuleRecord(4, "Claim", true, 4276);
    PutInt(claim, 4, 100000);
    const Bytes set = Join({claim, RuleRecord(4, "Never", true, 4276)});
    const IvsRuleMap rules = ParseIvsRuleSet(2, set.data(), set.size());
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.begin()->first, "Claim");

    // A negative data length stops the walk instead of walking backwards.
    Bytes negative = RuleRecord(4, "Neg", true, 4276);
    PutInt(negative, 4, -4284);
    const Bytes looping = Join({negative, RuleRecord(4, "After", true, 4276)});
    EXPECT_TRUE(ParseIvsRuleSet(1000, looping.data(), looping.size()).empty());

    // A head cut short, and no buffer.
    const Bytes head = {2, 0, 0, 0, 8};
    EXPECT_EQ(RuleRecord(99, "x", true, 100).size(), 108u);
    EXPECT_TRUE(ParseIvsRuleSet(1, head.data(), head.size()).empty());
    EXPECT_TRUE(ParseIvsRuleSet(1, nullptr, 100).empty());
}

Bytes DataElement(int32_t id, int32_t count, int32_t state)
{
    Bytes e(232);
    PutInt(e, 0, id);
    for (int k = 0; k < 10; ++k) {
        PutShort(e, 8 + 8 * k, static_cast<int16_t>(100 + k));
        PutShort(e, 8 + 8 * k + 2, static_cast<int16_t>(200 + k));
        PutShort(e, 8 + 8 * k + 4, 10);
        PutShort(e, 8 + 8 * k + 6, 20);
    }
    PutInt(e, 88, count);
    PutInt(e, 92, state);
    return e;
}

TEST(IvsData, ReadsThePortAndWholeElementsOnly)
{
    Bytes buffer(4);
    PutInt(buffer, 0, 42);
    buffer = Join({buffer, DataElement(7, 3, 1), DataElement(8, 12, 4), DataElement(9, -1, 3)});
    int32_t port = 0;
    std::vector<IvsDataElement> elements;
    ASSERT_TRUE(ParseIvsData(buffer.data(), buffer.size(), 232, 3 * 232, &port, &elements));
    EXPECT_EQ(port, 42);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0].id, 7);
    EXPECT_EQ(elements[0].UsedEntries(), 3u);
    EXPECT_EQ(elements[0].entries[2].cx, 102);
    EXPECT_EQ(elements[0].entries[2].cy, 202);
    EXPECT_EQ(elements[0].entries[2].halfHeight, 20);
    EXPECT_EQ(elements[1].UsedEntries(), 10u);
    EXPECT_EQ(elements[1].state, IVS_OBJECT_INACTIVE);
    EXPECT_EQ(elements[2].UsedEntries(), 0u);

    // A total length that promises more elements than the buffer holds.
    ASSERT_TRUE(ParseIvsData(buffer.data(), buffer.size() - 1, 232, 100 * 232, &port, &elements));
    EXPECT_EQ(elements.size(), 2u);
    // Element sizes too small to hold the fields read, or none at all.
    for (int32_t size : {0, -232, 95}) {
        ASSERT_TRUE(ParseIvsData(buffer.data(), buffer.size(), size, 3 * 232, &port, &elements));
        EXPECT_TRUE(elements.empty()) << size;
    }
    EXPECT_FALSE(ParseIvsData(buffer.data(), 3, 232, 232, &port, &elements));
}

Bytes EventData(size_t size, const char* rule)
{
    Bytes d(size);
    std::memcpy(d.data() + 4, rule, std::strlen(rule));
    return d;
}

void PutObject(Bytes& d, size_t offset, int32_t id, int32_t left)
{
    PutInt(d, offset, id);
    PutInt(d, offset + 140, left);
    PutInt(d, offset + 144, left + 1);
    PutInt(d, offset + 148, left + 2);
    PutInt(d, offset + 152, left + 3);
}

TEST(IvsEvent, ObjectsAndTracksByType)
{
    Bytes cross = EventData(2000, "Line");
    PutObject(cross, 184, 5, 800);
    PutInt(cross, 1072, 25);
    for (int i = 0; i < 25; ++i) {
        PutShort(cross, 992 + 4 * i, static_cast<int16_t>(i * 8));
        PutShort(cross, 992 + 4 * i + 2, static_cast<int16_t>(i * 16));
    }
    IvsEvent event;
    ASSERT_EQ(ParseIvsEvent(2, cross.data(), cross.size(), &event), 0);
    EXPECT_EQ(event.ruleName, "Line");
    ASSERT_EQ(event.objects.size(), 1u);
    EXPECT_EQ(event.objects[0].id, 5);
    EXPECT_EQ(event.objects[0].left, 800);
    EXPECT_EQ(event.objects[0].bottom, 803);
    ASSERT_EQ(event.track.size(), 20u);  // at most 20 points are taken
    EXPECT_EQ(event.track[3], (DrawPoint{24, 48}));
    EXPECT_FALSE(event.sticky);

    Bytes many = EventData(188 + 3 * 680, "Crowd");
    PutInt(many, 184, 3);
    for (int i = 0; i < 3; ++i)
        PutObject(many, 188 + 680 * i, 10 + i, i);
    ASSERT_EQ(ParseIvsEvent(11, many.data(), many.size(), &event), 0);
    ASSERT_EQ(event.objects.size(), 3u);
    EXPECT_EQ(event.objects[2].id, 12);

    Bytes wander = EventData(236 + 680, "Wander");
    PutInt(wander, 232, 1);
    PutObject(wander, 236, 77, 1);
    ASSERT_EQ(ParseIvsEvent(7, wander.data(), wander.size(), &event), 0);
    ASSERT_EQ(event.objects.size(), 1u);
    EXPECT_EQ(event.objects[0].id, 77);

    Bytes left = EventData(900, "Bag");
    PutObject(left, 184, 3, 0);
    ASSERT_EQ(ParseIvsEvent(5, left.data(), left.size(), &event), 0);
    EXPECT_TRUE(event.sticky);
    EXPECT_EQ(event.objects.size(), 1u);

    ASSERT_EQ(ParseIvsEvent(100, left.data(), left.size(), &event), 0);
    EXPECT_TRUE(event.objects.empty());
    for (int32_t refused : {15, 16, 25})
        EXPECT_EQ(ParseIvsEvent(refused, left.data(), left.size(), &event), -1);
}

TEST(IvsEvent, CountsAndOffsetsBeyondTheDataAreNotRead)
{
    // A count far larger than the records present, and a record cut short.
    Bytes many = EventData(188 + 680 + 100, "Crowd");
    PutInt(many, 184, 0x7FFFFFFF);
    PutObject(many, 188, 1, 0);
    IvsEvent event;
    ASSERT_EQ(ParseIvsEvent(14, many.data(), many.size(), &event), 0);
    EXPECT_EQ(event.objects.size(), 1u);

    // Data too short for the object at 184 or the track count at 1072.
    Bytes shortData = EventData(200, "Line");
    ASSERT_EQ(ParseIvsEvent(3, shortData.data(), shortData.size(), &event), 0);
    EXPECT_TRUE(event.objects.empty());
    EXPECT_TRUE(event.track.empty());

    // Track points running past the end.
    Bytes track = EventData(870, "Retro");
    PutInt(track, 864, 20);
    ASSERT_EQ(ParseIvsEvent(275, track.data(), track.size(), &event), 0);
    EXPECT_EQ(event.track.size(), 0u);

    // A rule name without an ending zero stops at 31 characters.
    Bytes name(40, 'x');
    ASSERT_EQ(ParseIvsEvent(2, name.data(), name.size(), &event), 0);
    EXPECT_EQ(event.ruleName.size(), 31u);
    ASSERT_EQ(ParseIvsEvent(2, name.data(), 10, &event), 0);
    EXPECT_EQ(event.ruleName, "xxxxxx");
    EXPECT_EQ(ParseIvsEvent(2, nullptr, 0, &event), -1);
}

}  // namespace
