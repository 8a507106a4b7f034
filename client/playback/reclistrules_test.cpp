// The record list's plans as tables: what Play and Download apply to in each mode, and their
// refusals.
#include "client/playback/reclistrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using reclistrules::Mode;
using reclistrules::Request;

// Numbers 1 and 2 each have a mode of their own, while 3 and 0 both give LocalFiles, so 0 counts
// as a valid number and not as an error.
TEST(RecListRules, TheModesOfTheList)
{
    EXPECT_EQ(reclistrules::ModeOf(1), Mode::Records);
    EXPECT_EQ(reclistrules::ModeOf(2), Mode::AlarmRecords);
    EXPECT_EQ(reclistrules::ModeOf(3), Mode::LocalFiles);
    EXPECT_EQ(reclistrules::ModeOf(0), Mode::LocalFiles);
}

// PlanPlay is given only a count, so the indexes in its requests are positions among the ticked
// rows, from 0 up. Found records share one request with -1 as its second number. Alarm records get
// a request each, whose second number repeats the position: 3 ticked give {0},0 then {1},1 then
// {2},2.
TEST(RecListRules, PlayTakesTheFoundRecordsTogetherAndAnAlarmsOneWindowEach)
{
    const struct {
        Mode mode;
        int ticked;
        // An empty refusal marks a plan that goes ahead; each refused case here also has no
        // requests and leaves hide false.
        const char* refusal;
        std::vector<Request> requests;
        bool hide;
    } cases[] = {
        {Mode::Records, 0, "you should select a record.", {}, false},
        {Mode::Records, 2, "", {{{0, 1}, -1}}, true},
        {Mode::Records,
         101,
         "",
         {{[] {
               std::vector<int> all;
               for (int i = 0; i < 101; ++i)
                   all.push_back(i);
               return all;
           }(),
           -1}},
         true},  // playing has no bound
        {Mode::AlarmRecords, 0, "you should select a record.", {}, false},
        {Mode::AlarmRecords, 3, "", {{{0}, 0}, {{1}, 1}, {{2}, 2}}, true},
        {Mode::LocalFiles, 0, "you should select a record.", {}, false},
        {Mode::LocalFiles, 1, "", {}, true},  // opened row by row
    };
    for (const auto& c : cases) {
        const reclistrules::Plan plan = reclistrules::PlanPlay(c.mode, c.ticked);
        // The mode and count are streamed out because all cases share these lines, and a failure
        // would otherwise not tell which one broke.
        EXPECT_EQ(plan.refusal, c.refusal) << static_cast<int>(c.mode) << "/" << c.ticked;
        EXPECT_EQ(plan.requests, c.requests) << static_cast<int>(c.mode) << "/" << c.ticked;
        EXPECT_EQ(plan.hide, c.hide) << static_cast<int>(c.mode) << "/" << c.ticked;
    }
}

// The limit is tested on both sides: 100 found records go out as one request, 101 are refused.
// Unlike in PlanPlay, an alarm's requests all carry -1.
TEST(RecListRules, DownloadTakesUpToAHundredFoundRecordsOrAnAlarmsOneByOne)
{
    std::vector<int> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(i);
    const struct {
        Mode mode;
        int ticked;
        const char* refusal;
        std::vector<Request> requests;
        bool hide;
    } cases[] = {
        {Mode::Records, 0, "you should select a record.", {}, false},
        {Mode::Records, 101, "The number of selected record is big than 100", {}, false},
        {Mode::Records, 100, "", {{hundred, -1}}, true},
        {Mode::Records, 1, "", {{{0}, -1}}, true},
        {Mode::AlarmRecords, 0, "you should select a record.", {}, false},
        {Mode::AlarmRecords, 2, "", {{{0}, -1}, {{1}, -1}}, false},  // the list stays
        {Mode::AlarmRecords, 101, "", {}, false},                    // no bound: checked below
        {Mode::LocalFiles, 0, "", {}, true},
    };
    for (const auto& c : cases) {
        const reclistrules::Plan plan = reclistrules::PlanDownload(c.mode, c.ticked);
        EXPECT_EQ(plan.refusal, c.refusal) << static_cast<int>(c.mode) << "/" << c.ticked;
        // This case's empty request list in the table is not an expected value; only the number of
        // requests is compared.
        if (c.mode == Mode::AlarmRecords && c.ticked == 101)
            EXPECT_EQ(plan.requests.size(), 101u);
        else
            EXPECT_EQ(plan.requests, c.requests) << static_cast<int>(c.mode) << "/" << c.ticked;
        EXPECT_EQ(plan.hide, c.hide) << static_cast<int>(c.mode) << "/" << c.ticked;
    }
}

}  // namespace
