// The window menu's items and their states for the selected window, case by case.
#include "client/video/windowmenurules.h"

#include <gtest/gtest.h>

namespace {

using windowmenu::Facts;
using windowmenu::IvsFlag;

// Runs one table of window states through Decide. Both idle rows carry known flags, one pair On
// and one pair Off, yet expect no IVS entry, so idleness alone must suppress it. The row with On
// and Unknown shows that a single unknown overlay is enough to drop the entry and its check marks.
TEST(WindowMenuRules, ItemsAndStatesByWindowTvWallsAndOverlays)
{
    struct Case {
        const char* name;
        Facts facts;
        // Expected mapToVmsPopup, ivsShow, ruleChecked and locusChecked. The rows are filled by
        // position, so reordering members here or in Facts changes what they mean.
        bool mapPopup, ivs, rule, locus;
    } cases[] = {
        {"idle window, no TV wall", {true, 0, IvsFlag::On, IvsFlag::On}, false, false, false, false},
        {"idle window, two TV walls", {true, 2, IvsFlag::Off, IvsFlag::Off}, true, false, false, false},
        {"live, channel unknown to IVS", {false, 1, IvsFlag::Unknown, IvsFlag::Unknown}, true, false, false, false},
        {"live, rules known, tracks not", {false, 1, IvsFlag::On, IvsFlag::Unknown}, true, false, false, false},
        {"live, both known and off", {false, 0, IvsFlag::Off, IvsFlag::Off}, false, true, false, false},
        {"live, rules shown", {false, 3, IvsFlag::On, IvsFlag::Off}, true, true, true, false},
        {"live, tracks shown", {false, 3, IvsFlag::Off, IvsFlag::On}, true, true, false, true},
    };
    for (const Case& c : cases) {
        const windowmenu::Items items = windowmenu::Decide(c.facts);
        EXPECT_EQ(items.mapToVmsPopup, c.mapPopup) << c.name;
        // Has no column because Decide leaves the default true in every case.
        EXPECT_TRUE(items.saveToFavorite) << c.name;
        EXPECT_EQ(items.ivsShow, c.ivs) << c.name;
        EXPECT_EQ(items.ruleChecked, c.rule) << c.name;
        EXPECT_EQ(items.locusChecked, c.locus) << c.name;
    }
}

}  // namespace
