// The decisions of the right tool bar's layout menu without its windows: whether the layouts may
// be chosen (not while a monitor project runs online) with the refusal's text, and which scale
// item carries the check for the grid's scale. Texts are untranslated. Plain data, UI thread.
#pragma once

#include <string>

namespace layoutmenurules {

// A monitor project runs online: the client is online and the running item's state is running.
bool ProjectRunsOnline(bool online, int runningState);
// Empty when a layout may be chosen.
std::string CheckLayoutChoice(bool online, int runningState);

enum class Scale { None, Fill, FourThree, SixteenNine };
// 0 fills the window, 0.75 is 4:3, 0.5625 16:9; any other scale checks nothing.
Scale CheckedScale(double scale);

}  // namespace layoutmenurules
