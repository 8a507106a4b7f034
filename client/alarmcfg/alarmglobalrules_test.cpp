// The alarm configuration's checks before a save as tables: a new scheme's name, the global
// page's values in the order they are checked with the box each shows in, and "Sel All".
#include "client/alarmcfg/alarmglobalrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The match is exact, so "day" passes beside "Day", and with an empty list no name is taken.
TEST(AlarmGlobalRules, ANewSchemesNameMustBeNewToTheWorkingList)
{
    const std::vector<std::string> names = {"Day", "Night"};
    EXPECT_EQ(alarmglobalrules::CheckNewName("Day", names), "In global config, this alarm scheme name has exist!");
    EXPECT_EQ(alarmglobalrules::CheckNewName("Night", names), "In global config, this alarm scheme name has exist!");
    EXPECT_EQ(alarmglobalrules::CheckNewName("day", names), "");
    EXPECT_EQ(alarmglobalrules::CheckNewName("Evening", names), "");
    EXPECT_EQ(alarmglobalrules::CheckNewName("Day", {}), "");
}

// Rows with several bad values pin the order of the checks: an empty stay wins over an empty name
// and a missing sound, and a blank name wins over a missing sound.
TEST(AlarmGlobalRules, TheStayThenTheNameThenTheSoundsAreChecked)
{
    const std::string stayEmpty = "In global config, alarm cursor stay time can't be empty!";
    const std::string stayLong = "In global config, alarm cursor stay time should be less than 10 minutes!";
    const std::string nameEmpty = "In global config, alarm scheme name can't be empty!";
    const std::string nameBlank = "In global config, alarm scheme name can't be blank!";
    const std::string noSound = "The sound file can not be found!";
    // The first three columns go in and the last three are expected back. The bound is tested on
    // both sides, with 600 accepted and 601 refused. A stay of 0 is valid too, so the empty
    // message, not the number, tells a pass from a refusal.
    const struct {
        const char* stay;
        const char* name;
        bool soundMissing;
        std::string message;
        bool warning;
        int stayValue;
    } cases[] = {
        {"600", "Evening", false, "", false, 600},
        {"0", "Evening", false, "", false, 0},
        {"5", "Evening", false, "", false, 5},
        {"0600", "Evening", false, "", false, 600},
        {"601", "Evening", false, stayLong, false, 0},
        {"99999", "Evening", false, stayLong, false, 0},  // five digits: above the bound
        {"", "Evening", false, stayEmpty, true, 0},
        {"", "", true, stayEmpty, true, 0},  // the stay first
        {"601", "", true, stayLong, false, 0},
        {"5", "", false, nameEmpty, true, 0},
        {"5", "   ", false, nameBlank, true, 0},
        {"5", " ", true, nameBlank, true, 0},  // the name before the sounds
        {"5", " Eve ", false, "", false, 5},
        {"5", "Evening", true, noSound, false, 0},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, for example "5/Evening/missing" for the last one.
        SCOPED_TRACE(std::string(c.stay) + "/" + c.name + (c.soundMissing ? "/missing" : ""));
        const alarmglobalrules::GlobalCheck check = alarmglobalrules::CheckGlobal({c.stay, c.name, c.soundMissing});
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.warning, c.warning);
        EXPECT_EQ(check.stay, c.stayValue);
    }
}

TEST(AlarmGlobalRules, SelectAllIsTickedWhenEveryTypeIsOn)
{
    using alarmglobalrules::Notice;
    // One switch that is off clears its own box and leaves the other: the second row loses only
    // the views, the third only the sounds. The empty list must give false for both, though no
    // switch in it is off.
    const struct {
        std::vector<Notice> notices;
        bool sounds;
        bool views;
    } cases[] = {
        {{{true, true}, {true, true}, {true, true}}, true, true},
        {{{true, false}, {true, true}, {true, true}}, true, false},
        {{{true, true}, {false, true}, {true, true}}, false, true},
        {{{false, false}, {false, false}}, false, false},
        {{}, false, false},
    };
    for (const auto& c : cases) {
        const alarmglobalrules::SelectAll all = alarmglobalrules::SelectAllOf(c.notices);
        // The row's size is printed on a failure; the first three rows share the size 3, so the
        // expected values help to tell them apart.
        EXPECT_EQ(all.sounds, c.sounds) << c.notices.size();
        EXPECT_EQ(all.views, c.views) << c.notices.size();
    }
}

}  // namespace
