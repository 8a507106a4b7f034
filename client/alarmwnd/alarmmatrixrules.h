// The decisions of the alarm video to matrix dialog without its windows: the window counts it
// offers under the alarm windows' limit, the one it shows for the document, and the checks of a
// save with the message each gives (untranslated). Plain data, any thread.
#pragma once

#include <string>
#include <vector>

namespace alarmmatrixrules {

// 1, then 4 when the limit is above 3, then 9 when it is above 8.
std::vector<int> WindowCounts(int maxWindows);
// The index among the counts of the document's count (its own, or the limit when it has none);
// -1 when that count is not offered.
int SelectedCount(const std::vector<int>& counts, int documentCount, int maxWindows);

struct Save {
    bool countChosen = false;  // the window count box has a selection
    int count = 0;             // its count
    bool decoderTouched = false;
    int tickedOutputs = 0;
};
// Before the choice is collected: empty when it may be.
std::string CheckSave(const Save& save);
// After: the decoders with ticked outputs.
std::string CheckDecoders(int decoders);

}  // namespace alarmmatrixrules
