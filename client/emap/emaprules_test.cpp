// The e-map window's decisions about opening video as tables: the checks of a double click and of
// a framed list in their orders, the list's ids, and which of them open.
#include "client/emap/emaprules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using emaprules::OpenFrom;

TEST(EMapRules, ADoubleClickWantsAWindowFirstAFramedListAnIdleGridFirst)
{
    const struct {
        OpenFrom from;
        int window;
        bool running;
        const char* refusal;
        bool inWindow;
    } cases[] = {
        {OpenFrom::DoubleClick, 0, false, "", false},
        {OpenFrom::DoubleClick, -1, false, "Please select a window!", false},
        {OpenFrom::DoubleClick, 2, true, "Monitor project is running", true},
        {OpenFrom::DoubleClick, -1, true, "Please select a window!", false},
        {OpenFrom::FramedList, 0, false, "", false},
        {OpenFrom::FramedList, -1, false, "Please select a window!", false},
        {OpenFrom::FramedList, 2, true, "Monitor project is running", true},
        {OpenFrom::FramedList, -1, true, "Monitor project is running", true},
    };
    for (const auto& c : cases) {
        const emaprules::OpenCheck check = emaprules::CheckOpen(c.from, c.window, c.running);
        EXPECT_EQ(check.refusal, c.refusal) << static_cast<int>(c.from) << " " << c.window << " " << c.running;
        EXPECT_EQ(check.inWindow, c.inWindow) << static_cast<int>(c.from) << " " << c.window << " " << c.running;
    }
}

TEST(EMapRules, AFramedListIsHashTerminated)
{
    const struct {
        const char* list;
        std::vector<std::string> ids;
    } cases[] = {
        {"C9#D1$2#", {"C9", "D1$2"}},
        {"C9", {}},  // no "#": not used
        {"C9#D1", {"C9"}},
        {"##C9##", {"C9"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(emaprules::SplitList(c.list), c.ids) << c.list;
}

TEST(EMapRules, OnlyKnownCamerasOfDevicesNotOfflineOpen)
{
    using emaprules::ListedCamera;
    using emaprules::OpenTarget;
    const std::vector<ListedCamera> cameras = {
        {"C8", true, false, 0},     // an IP camera its DMS reports offline
        {"ZZ", false, false, 1},    // unknown
        {"D1$9", false, false, 1},  // no such channel
        {"C9", true, false, 1},    {"D1$2", false, true, 1},
        {"D2$1", false, true, 2},  // a device the store holds no state of
        {"C7", true, false, 3},    // any other state is not offline
    };
    EXPECT_EQ(emaprules::FramedTargets(cameras),
              (std::vector<OpenTarget>{{"C9", true}, {"D1$2", false}, {"C7", true}}));
    EXPECT_TRUE(emaprules::FramedTargets({}).empty());
    for (int state : {0, 2})
        EXPECT_TRUE(emaprules::IsOffline(state)) << state;
    for (int state : {1, 3, -1})
        EXPECT_FALSE(emaprules::IsOffline(state)) << state;
}

}  // namespace
