// The alarm video to matrix dialog's decisions as tables: the window counts offered and shown,
// and a save's checks in their order.
#include "client/alarmwnd/alarmmatrixrules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(AlarmMatrixRules, TheWindowCountsFollowTheLimitAndTheDocumentsCountIsSelected)
{
    const struct {
        int maxWindows;
        int documentCount;
        std::vector<int> offered;
        int selected;
    } cases[] = {
        {9, 4, {1, 4, 9}, 1},   {4, 9, {1, 4}, -1},  // nine windows cannot be chosen: nothing selected
        {1, 0, {1}, 0},                              // no count in the document: the limit's
        {9, 0, {1, 4, 9}, 2},   {3, 0, {1}, -1},       {8, 0, {1, 4}, -1},
        {16, 0, {1, 4, 9}, -1}, {16, 9, {1, 4, 9}, 2}, {0, 0, {1}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxWindows * 100 + c.documentCount);
        const std::vector<int> counts = alarmmatrixrules::WindowCounts(c.maxWindows);
        EXPECT_EQ(counts, c.offered);
        EXPECT_EQ(alarmmatrixrules::SelectedCount(counts, c.documentCount, c.maxWindows), c.selected);
    }
}

TEST(AlarmMatrixRules, ASaveNeedsACountADecoderAndNoMoreOutputsThanWindows)
{
    const std::string tooMany = "The count of matrix output should not be greater than the count of window!";
    const struct {
        bool chosen;
        int count;
        bool decoder;
        int ticked;
        std::string message;
    } cases[] = {
        {false, 0, true, 1, "Please select a window count!"},
        {false, 0, false, 9, "Please select a window count!"},  // the count first
        {true, 4, false, 0, "There is no useful decoder!"},
        {true, 4, false, 5, "There is no useful decoder!"},  // the decoder before the outputs
        {true, 4, true, 5, tooMany},
        {true, 1, true, 2, tooMany},
        {true, 4, true, 4, ""},
        {true, 9, true, 0, ""},  // a decoder touched and then cleared
    };
    for (const auto& c : cases)
        EXPECT_EQ(alarmmatrixrules::CheckSave({c.chosen, c.count, c.decoder, c.ticked}), c.message)
            << c.count << "/" << c.ticked;

    EXPECT_EQ(alarmmatrixrules::CheckDecoders(0), "");
    EXPECT_EQ(alarmmatrixrules::CheckDecoders(1), "");
    EXPECT_EQ(alarmmatrixrules::CheckDecoders(2), "You can only select one decoder!");
}

}  // namespace
