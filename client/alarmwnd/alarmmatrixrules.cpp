/*
 * Plain functions settle which window counts may be offered, which one is shown and whether a save
 * may go on; an empty string means no objection, and the first failed check gives the message.
 */
#include "client/alarmwnd/alarmmatrixrules.h"

namespace alarmmatrixrules {

std::vector<int> WindowCounts(int maxWindows)
{
    std::vector<int> counts = {1};
    if (maxWindows > 3)
        counts.push_back(4);
    if (maxWindows > 8)
        counts.push_back(9);
    return counts;
}

int SelectedCount(const std::vector<int>& counts, int documentCount, int maxWindows)
{
    // A document without a count asks for the limit: with 8, the offer is 1 and 4, so the result
    // is -1.
    const int count = documentCount != 0 ? documentCount : maxWindows;
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i] == count)
            return static_cast<int>(i);
    return -1;
}

std::string CheckSave(const Save& save)
{
    if (!save.countChosen)
        return "Please select a window count!";
    if (!save.decoderTouched)
        return "There is no useful decoder!";
    if (save.tickedOutputs > save.count)
        return "The count of matrix output should not be greater than the count of window!";
    return {};
}

std::string CheckDecoders(int decoders)
{
    return decoders > 1 ? "You can only select one decoder!" : "";
}

}  // namespace alarmmatrixrules
