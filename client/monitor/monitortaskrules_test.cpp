// The monitor task editor's checks as tables: the item fields in their order, the task's name,
// and the message of a full window.
#include "client/monitor/monitortaskrules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds names of an exact length; with a two-byte character the result has 2 * n bytes.
std::string Repeat(const std::string& text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += text;
    return out;
}

// The early rows break several rules at once, so the expected message shows which rule is tested
// first. A stay of "9" with a preset of "200" gives the preset message, and the stay range shows
// up only once window and camera are given.
TEST(MonitorTaskRules, TheItemFieldsAreCheckedInOrder)
{
    // The bounds are tested from both sides: 12 hours are 12 * 3600 = 43200 seconds, so 43200
    // passes and 43201 does not, and likewise 10 passes and 9 does not.
    const std::string stayRange = "The stay time should be between 10 seconds and 12 hours!";
    const std::string presetRange = "Preset pos value must between 1 and 128!";
    const struct {
        const char* stay;
        const char* preset;
        bool window;
        const char* id;
        bool stream;
        std::string refusal;
    } cases[] = {
        {"", "200", false, "", false, "Stay time can't be empty!"},
        {"1x", "200", false, "", false, "Please enter an integer."},
        {"9", "200", false, "", false, presetRange},
        {"9", "0", false, "", false, presetRange},
        {"9", "", false, "", false, "You must select the number of window first!"},
        {"9", "", true, "", false, "Camera id can't be empty!"},
        {"9", "", true, "ipc-1", false, stayRange},
        {"43201", "", true, "ipc-1", true, stayRange},
        {"-10", "", true, "ipc-1", true, stayRange},
        {"43200", "128", true, "ipc-1", false, "Please select a stream type!"},
        {"43200", "128", true, "ipc-1", true, ""},
        {" 10 ", "1", true, "ipc-1", true, ""},
        {"1234567890", "", true, "ipc-1", true, "Please enter an integer."},  // ten digits
    };
    // The braces fill ItemFields in the order of its members, so a change of that order must be
    // repeated here.
    for (const auto& c : cases)
        EXPECT_EQ(monitortaskrules::CheckItemFields({c.stay, c.preset, c.window, c.id, c.stream}), c.refusal)
            << c.stay << "/" << c.preset << "/" << c.id;
}

// Nine and ten digits mark the limit. A lone sign, a blank between digits, hexadecimal and decimal
// fractions are refused.
TEST(MonitorTaskRules, IntegersAreDigitsWithASignAndSpacesAround)
{
    const struct {
        const char* text;
        bool integer;
    } cases[] = {
        {"10", true}, {"+10", true}, {"-10", true}, {" 7\t", true}, {"123456789", true}, {"1234567890", false},
        {"", false},  {"-", false},  {"1x", false}, {"1 2", false}, {"0x10", false},     {"1.5", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(monitortaskrules::IsInteger(c.text), c.integer) << "'" << c.text << "'";
}

// "\xC3\xA9" is one character of two bytes in UTF-8: 32 of them make 64 bytes and are refused, 31
// make 62 and pass.
TEST(MonitorTaskRules, NamesAreTrimmedAndShorterThanSixtyFourBytes)
{
    const struct {
        std::string typed;
        const char* message;
        std::string name;
    } cases[] = {
        {"", "Task name can't be empty!", ""},
        {"   ", "The empty name is not allowed!", ""},
        {Repeat("a", 64), "The name should be less than 64!", Repeat("a", 64)},
        {Repeat("\xC3\xA9", 32), "The name should be less than 64!", Repeat("\xC3\xA9", 32)},
        {" " + Repeat("a", 63) + " ", "", Repeat("a", 63)},  // the spaces do not count
        {Repeat("a", 63), "", Repeat("a", 63)},
        {Repeat("\xC3\xA9", 31), "", Repeat("\xC3\xA9", 31)},
        {" Night ", "", "Night"},
    };
    for (const auto& c : cases) {
        const monitortaskrules::TaskName checked = monitortaskrules::CheckTaskName(c.typed);
        EXPECT_EQ(checked.message, c.message) << "'" << c.typed << "'";
        // The name is compared for refused input too: one that is too long comes back whole, a
        // blank one comes back empty.
        EXPECT_EQ(checked.name, c.name) << "'" << c.typed << "'";
    }
}

// The editor looks these texts up for translation, so a changed word here changes the lookup as
// well.
TEST(MonitorTaskRules, AFullWindowIsNamedOnTheTabOfAllWindows)
{
    EXPECT_EQ(monitortaskrules::RowLimitText(true), "The window%d has reached the upper limit 50");
    EXPECT_EQ(monitortaskrules::RowLimitText(false), "This window has reached the upper limit 50");
}

}  // namespace
