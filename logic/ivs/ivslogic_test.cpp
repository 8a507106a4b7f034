/*
 * Drives the analytics registry with hand-built byte buffers and checks the result both in its
 * channel state and in the shapes it draws. The fixture gives each test a channel that already has
 * one rule, port 5 and window 1001. From there a test feeds object data or alarm events, ages them
 * by calling OnTimer itself, and reads back objects, blink counters or recorded shapes. Calling
 * the tick by hand makes counts exact; just the last test runs a real timer service, so it waits
 * instead of counting ticks.
 */
#include "logic/ivs/ivslogic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "logic/ivs/recordingdrawcontext.h"
#include "logic/test/ivsrulebytes.h"

namespace {

using ivstest::Bytes;
using ivstest::PutInt;
using ivstest::PutShort;
using ivstest::RegionRule;

// The fields of an object-data element that the tests vary. A count of 0 is ignored unless the
// state is 4 (inactive), state 3 removes the object, and a count above 10 is cut to the 10 entries
// an element holds.
struct Element {
    int32_t id;
    int32_t count;
    int32_t state;
};

// Object data: the port, then 232-byte elements whose entries move right by 10 each.
Bytes ObjectData(int32_t port, const std::vector<Element>& elements)
{
    // Each element keeps its id at 0, ten 8-byte entries from 8 to 87, the entry count at 88 and
    // the state at 92. The second element of a buffer therefore starts at 4 + 232 = 236.
    Bytes b(4 + 232 * elements.size());
    PutInt(b, 0, port);
    for (size_t i = 0; i < elements.size(); ++i) {
        const size_t e = 4 + 232 * i;
        PutInt(b, e, elements[i].id);
        for (int k = 0; k < 10; ++k) {
            // An entry is four shorts: centre x, centre y, half width and half height. Entry 2 is
            // 120, 200, 10, 20, which gives a box from 110 to 130 across and from 180 down to 220.
            PutShort(b, e + 8 + 8 * k, static_cast<int16_t>(100 + 10 * k));
            PutShort(b, e + 8 + 8 * k + 2, 200);
            PutShort(b, e + 8 + 8 * k + 4, 10);
            PutShort(b, e + 8 + 8 * k + 6, 20);
        }
        // The count is written as given, even when it exceeds the ten entries filled in above, so
        // that a test can check the limit.
        PutInt(b, e + 88, elements[i].count);
        PutInt(b, e + 92, elements[i].state);
    }
    return b;
}

// Holds a registry whose channel kKey is ready to receive data. The helpers dereference the result
// of GetChannel unchecked, so they may be called only while that channel exists.
class IvsLogicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Bytes rules = RegionRule("Zone");
        ASSERT_EQ(ivs_.ParseRules(kKey, 1, rules.data(), rules.size()), 0);
        // The port has to be attached before data is fed, because object data finds its channel by
        // port and not by key.
        ASSERT_EQ(ivs_.AttachWindow(kKey, 5, 1001), 0);
    }

    void Feed(const std::vector<Element>& elements, int32_t action = CIvsLogic::IVS_DATA_UPDATE, int32_t port = 5)
    {
        const Bytes data = ObjectData(port, elements);
        // The buffer size includes the 4-byte port while the total length counts the elements
        // alone: one element gives 236 and 232. An empty list still sends the port, which is
        // enough for a clear.
        ivs_.OnIvsData(data.data(), data.size(), CIvsLogic::kObjectDataType, 232,
                       static_cast<int32_t>(232 * elements.size()), action, 0);
    }

    // The returned pointer is used after the lock is released. That works because the fixture
    // starts no timer and the tests run on one thread; look the object up again after a feed that
    // may remove it.
    const CDrawIvsObject* Object(int32_t id)
    {
        std::lock_guard lock(ivs_.Lock());
        auto& objects = ivs_.GetChannel(kKey)->objects;
        const auto it = objects.find(id);
        return it == objects.end() ? nullptr : &it->second;
    }

    size_t ObjectCount()
    {
        std::lock_guard lock(ivs_.Lock());
        return ivs_.GetChannel(kKey)->objects.size();
    }

    // Draws into a fresh context each time, so the shapes belong to this one call. The rule's line
    // comes first, which lets the blink test read its colour from index 0.
    std::vector<CRecordingDrawContext::Shape> Drawn(int flag = 1)
    {
        CRecordingDrawContext dc;
        EXPECT_TRUE(ivs_.DrawChannel(kKey, dc, 1024, 1024, flag));
        return dc.Shapes();
    }

    static constexpr const char* kKey = "D1001";
    CIvsLogic ivs_;
};

// Walks one object through update, inactivity and removal, with the ignored cases between them.
TEST_F(IvsLogicTest, ObjectDataMakesAndMovesObjectsOfTheChannelOfItsPort)
{
    // A count of 3 uses entries 0 to 2: all three become one track piece, and the last one becomes
    // the box.
    Feed({{7, 3, 1}});
    const CDrawIvsObject* o = Object(7);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->life, 20);
    EXPECT_TRUE(o->visible);
    EXPECT_EQ(o->box.left, 110);  // the last of 3 entries: centre 120, half width 10
    EXPECT_EQ(o->box.right, 130);
    EXPECT_EQ(o->box.top, 180);
    ASSERT_EQ(o->track.pieces.size(), 1u);
    EXPECT_EQ(o->track.pieces.front(), (std::vector<DrawPoint>{{100, 200}, {110, 200}, {120, 200}}));

    Feed({{7, 12, 4}});  // inactive: hidden, still refreshed; at most 10 entries
    o = Object(7);
    EXPECT_FALSE(o->visible);
    // Each update adds a piece of its own instead of extending the previous one, and the count of
    // 12 was cut to 10 points.
    ASSERT_EQ(o->track.pieces.size(), 2u);
    EXPECT_EQ(o->track.pieces.back().size(), 10u);

    Feed({{8, 0, 1}, {9, 0, 4}});  // no entries: ignored unless inactive
    EXPECT_EQ(Object(8), nullptr);
    ASSERT_NE(Object(9), nullptr);
    EXPECT_TRUE(Object(9)->track.pieces.empty());

    Feed({{7, 1, 1}}, CIvsLogic::IVS_DATA_UPDATE, 6);  // a port no channel carries
    EXPECT_EQ(Object(7)->track.pieces.size(), 2u);

    // State 3 removes the object although its count is 0, so removal must not depend on having
    // entries.
    Feed({{7, 0, 3}});
    EXPECT_EQ(Object(7), nullptr);
    Feed({}, CIvsLogic::IVS_DATA_CLEAR);
    EXPECT_EQ(ObjectCount(), 0u);
}

// Rules alone create a channel but give it no port, so data for port 9 is dropped until
// AttachWindow names that port. The fixture's channel on port 5 must stay empty throughout.
TEST_F(IvsLogicTest, ChannelsGetObjectDataOnlyOnceTheyHaveAPort)
{
    const Bytes rules = RegionRule("Other");
    ASSERT_EQ(ivs_.ParseRules("D2001", 1, rules.data(), rules.size()), 0);
    const Bytes data = ObjectData(9, {{1, 1, 1}});
    ivs_.OnIvsData(data.data(), data.size(), CIvsLogic::kObjectDataType, 232, 232, 1, 0);
    {
        std::lock_guard lock(ivs_.Lock());
        EXPECT_TRUE(ivs_.GetChannel("D2001")->objects.empty());
    }
    ASSERT_EQ(ivs_.AttachWindow("D2001", 9, 2001), 0);
    ivs_.OnIvsData(data.data(), data.size(), CIvsLogic::kObjectDataType, 232, 232, 1, 0);
    ivs_.OnIvsData(data.data(), data.size(), 2, 232, 232, 1, 0);  // other data types change nothing
    std::lock_guard lock(ivs_.Lock());
    EXPECT_EQ(ivs_.GetChannel("D2001")->objects.size(), 1u);
    EXPECT_TRUE(ivs_.GetChannel(kKey)->objects.empty());
}

// The limit of 50 objects evicts by id, not by age. Ids 100 to 149 fill the channel; adding 5
// makes 51 and 5 itself is the smallest, while adding 200 pushes out 100.
TEST_F(IvsLogicTest, TheFiftyFirstObjectPushesOutTheSmallestId)
{
    for (int32_t id = 100; id < 150; ++id)
        Feed({{id, 1, 1}});
    Feed({{5, 1, 1}});  // newest, but the smallest id: it goes at once
    EXPECT_EQ(ObjectCount(), 50u);
    EXPECT_EQ(Object(5), nullptr);
    Feed({{200, 1, 1}});
    EXPECT_EQ(ObjectCount(), 50u);
    EXPECT_EQ(Object(100), nullptr);
    EXPECT_NE(Object(200), nullptr);
}

TEST_F(IvsLogicTest, TracksKeepTheirLastFiftyPieces)
{
    for (int i = 0; i < 60; ++i)
        Feed({{7, 1 + i % 10, 1}});
    EXPECT_EQ(Object(7)->track.pieces.size(), 50u);
    // Of the pieces 0 to 59 the first ten are dropped, so the front is piece 10, which was fed
    // with 1 + 10 % 10 = 1 point.
    EXPECT_EQ(Object(7)->track.pieces.front().size(), 1u + 10 % 10);
}

// An object starts with life 20. After 19 ticks it is still drawn; the 20th takes away its two
// boxes and leaves the rule's two shapes, yet the object remains in the channel.
TEST_F(IvsLogicTest, ObjectsStopBeingDrawnAfterTwentyTicksButStay)
{
    Feed({{7, 2, 1}});
    EXPECT_EQ(Drawn().size(), 2u + 2u);  // the rule (line and label) and the object's two boxes
    for (int i = 0; i < 19; ++i)
        ivs_.OnTimer();
    EXPECT_EQ(Drawn().size(), 4u);
    ivs_.OnTimer();
    EXPECT_EQ(Drawn().size(), 2u);
    EXPECT_NE(Object(7), nullptr);
}

// Builds an alarm event: the rule name at 4, the object at 184 with its box from 184 + 140, the
// track points from 992 and their count at 1072. Coordinates are in units eight times finer than
// the overlay's, so left 800 becomes 100 and top 815 becomes 101.
Bytes EventData(const char* rule, int32_t id, int32_t left)
{
    Bytes d(1200);
    std::memcpy(d.data() + 4, rule, std::strlen(rule));
    PutInt(d, 184, id);
    PutInt(d, 184 + 140, left);
    PutInt(d, 184 + 144, left + 15);
    PutInt(d, 184 + 148, left + 800);
    PutInt(d, 184 + 152, -801);
    PutInt(d, 1072, 2);
    PutShort(d, 992, 80);
    PutShort(d, 994, 160);
    PutShort(d, 996, -17);
    PutShort(d, 998, 9);
    return d;
}

TEST_F(IvsLogicTest, AnAlarmMakesItsRuleAndObjectBlinkForTwoSeconds)
{
    const Bytes event = EventData("Zone", 7, 800);
    ASSERT_EQ(ivs_.OnIvsEvent(kKey, 2, event.data(), event.size()), 0);
    const CDrawIvsObject* o = Object(7);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->alarm, 20);
    EXPECT_EQ(o->alarmBox.left, 100);
    EXPECT_EQ(o->alarmBox.top, 101);
    // -801 / 8 is -100.125. Integer division gives -100, where rounding down would give -101.
    EXPECT_EQ(o->alarmBox.bottom, -100);  // rounding toward zero
    ASSERT_EQ(o->alarmTrack.pieces.size(), 1u);
    // The track is scaled in the same way: 80, 160 becomes 10, 20 and -17, 9 becomes -2, 1.
    EXPECT_EQ(o->alarmTrack.pieces.front(), (std::vector<DrawPoint>{{10, 20}, {-2, 1}}));
    EXPECT_FALSE(o->sticky);

    std::vector<DrawColour> ruleColours;
    for (int tick = 20; tick > 0; --tick) {
        ruleColours.push_back(Drawn()[0].colour);
        // If the count did restart here, the next tick would leave 19 instead of 14, and the
        // colour check below would fail because an odd counter shows the plain colour.
        if (tick == 15) {  // a second alarm while the rule blinks does not restart its count
            ASSERT_EQ(ivs_.OnIvsEvent(kKey, 2, event.data(), event.size()), 0);
        }
        ivs_.OnTimer();
    }
    ruleColours.push_back(Drawn()[0].colour);
    for (size_t i = 0; i < ruleColours.size(); ++i) {
        // Sample i was taken after i ticks, so its counter is 20 - i. Even counters above 0 show
        // the alarm colour: 20 does, 19 does not, and 0 ends the blinking.
        const int counter = 20 - static_cast<int>(i);
        EXPECT_EQ(ruleColours[i], counter > 0 && counter % 2 == 0 ? kIvsAlarmColour : kIvsRuleColour) << counter;
    }
    // Recordings never blink.
    ivs_.OnIvsEvent(kKey, 2, event.data(), event.size());
    EXPECT_EQ(Drawn(0)[0].colour, kIvsRuleColour);
}

// A type 5 alarm makes a hidden object visible for good, and its event is accepted although no
// rule is called "Nothing". It also stores no alarm track, even though the event carries two
// points.
TEST_F(IvsLogicTest, StickyAlarmsAndRefusedOnes)
{
    Feed({{3, 1, 4}});
    EXPECT_FALSE(Object(3)->visible);
    const Bytes left = EventData("Nothing", 3, 0);
    ASSERT_EQ(ivs_.OnIvsEvent(kKey, 5, left.data(), left.size()), 0);
    EXPECT_TRUE(Object(3)->visible);
    EXPECT_TRUE(Object(3)->alarmTrack.pieces.empty());
    Feed({{3, 1, 4}});
    EXPECT_TRUE(Object(3)->visible);  // sticky: stays visible while inactive

    const Bytes refused = EventData("Zone", 4, 0);
    EXPECT_EQ(ivs_.OnIvsEvent(kKey, 16, refused.data(), refused.size()), -1);
    EXPECT_EQ(Object(4), nullptr);
    {
        std::lock_guard lock(ivs_.Lock());
        // The refused type 16 created no object but did start the rule's blinking, so the return
        // value of -1 does not mean that nothing changed.
        EXPECT_EQ(ivs_.GetChannel(kKey)->rules.at("Zone")->blinkCounter, 20);
    }
    EXPECT_EQ(ivs_.OnIvsEvent("D9001", 2, refused.data(), refused.size()), -1);
}

TEST_F(IvsLogicTest, SwitchesWindowsAndRemoval)
{
    bool value = false;
    EXPECT_TRUE(ivs_.SetDisplayFlags(kKey, false, CIvsLogic::IVS_SHOW_OBJECTS));
    EXPECT_TRUE(ivs_.GetDisplayFlag(kKey, &value, CIvsLogic::IVS_SHOW_BOTH));
    EXPECT_FALSE(value);
    EXPECT_TRUE(ivs_.GetDisplayFlag(kKey, &value, CIvsLogic::IVS_SHOW_RULES));
    EXPECT_TRUE(value);
    EXPECT_TRUE(ivs_.GetDisplayFlag(kKey, nullptr, 7) == false);
    EXPECT_FALSE(ivs_.SetDisplayFlags("D9001", true, 3));
    EXPECT_FALSE(ivs_.GetDisplayFlag("D9001", &value, 1));

    EXPECT_EQ(ivs_.AttachWindow(kKey, 5, 1002), 0);
    // Attaching the same window again must not add a second entry; otherwise the single removal of
    // 1002 below would leave the channel in place.
    EXPECT_EQ(ivs_.AttachWindow(kKey, 5, 1002), 0);
    EXPECT_EQ(ivs_.AttachWindow("D9001", 5, 1002), -1);
    EXPECT_EQ(ivs_.RemoveChannel(kKey, 1001), 0);
    EXPECT_EQ(ivs_.ChannelCount(), 1u);
    // The last window takes the channel with it, which is why the next removal reports an unknown
    // key.
    EXPECT_EQ(ivs_.RemoveChannel(kKey, 1002), 0);
    EXPECT_EQ(ivs_.ChannelCount(), 0u);
    EXPECT_EQ(ivs_.RemoveChannel(kKey, 0), -1);

    CRecordingDrawContext dc;
    EXPECT_FALSE(ivs_.DrawChannel(kKey, dc, 704, 576, 1));
    EXPECT_EQ(ivs_.ParseRules("", 0, nullptr, 0), -1);
    EXPECT_EQ(ivs_.ParseRules(kKey, 0, nullptr, 0), 0);  // a channel even without rules
    EXPECT_FALSE(ivs_.DrawChannel(kKey, dc, 0, 576, 1));
    EXPECT_TRUE(ivs_.DrawChannel(kKey, dc, 704, 576, 1));
}

// The timer service ages the overlay every 100 ms; the timer goes with the registry.
TEST(IvsLogicTimer, TheServiceTicksUntilTheRegistryIsGone)
{
    // The service is declared outside the inner block because the registry keeps a pointer to it
    // and uses it to stop the timer when destroyed.
    OV_TimerService service;
    {
        CIvsLogic ivs;
        const Bytes rules = RegionRule("Zone");
        ASSERT_EQ(ivs.ParseRules("D1001", 1, rules.data(), rules.size()), 0);
        const Bytes event = EventData("Zone", 1, 0);
        ASSERT_EQ(ivs.OnIvsEvent("D1001", 2, event.data(), event.size()), 0);
        ASSERT_GT(ivs.StartTimer(service), 0);
        EXPECT_EQ(ivs.StartTimer(service), -1);
        EXPECT_EQ(service.Count(), 1u);
        // Bounded wait for the first ticks (each 100 ms).
        int blink = 20;
        // Gives up after 3000 waits of 10 ms, about 30 seconds. If no tick comes, blink stays at
        // 20 and the check below fails instead of hanging.
        for (int i = 0; i < 3000 && blink == 20; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // The tick changes the counter on another thread, so it is read under the lock, which
            // is released again before the next sleep.
            std::lock_guard lock(ivs.Lock());
            blink = ivs.GetChannel("D1001")->rules.at("Zone")->blinkCounter;
        }
        EXPECT_LT(blink, 20);
    }
    EXPECT_EQ(service.Count(), 0u);
}

}  // namespace
