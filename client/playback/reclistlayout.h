// Where the record list's controls go in a client area of any size: the buttons in one row along
// the bottom, "Hide" at the right end and the others leftwards from it, one button width each;
// "Sel All" or the disk text at the left end of that row; the lists fill what lies above, the
// alarm list sharing it with the records linked to the chosen alarm in mode 2. Plain data, no
// windows.
#pragma once

#include "platform/ui/wintypes.h"

namespace reclistlayout {

inline constexpr int kButtonWidth = 60;
inline constexpr int kButtonHeight = 22;
inline constexpr int kMargin = 4;
inline constexpr int kCaptionHeight = 16;

struct Places {
    RECT hide{}, play{}, download{}, remove{}, saveAs{}, selAll{}, disk{};
    RECT records{}, local{}, alarmCaption{}, status{}, alarms{}, linkedCaption{}, linked{};
};

// width x height: the client area; border: the frame's widths (left, top, right, bottom);
// linked: mode 2 shows the linked records under the alarms.
Places Compute(int width, int height, const RECT& border, int mode, bool linked);

}  // namespace reclistlayout
