// CDevicTreeKeyboard: the serial control keyboard's digits on the device tree panel, over a tree
// and the tabs the panel hands it: 4 and 6 choose the previous and next tab, 2 and 8 select the
// previous and next visible item of the shown tree (wrapping), 5 expands the selected item or,
// when it has no children, asks for it to be opened. It keeps no state. UI thread only.
#pragma once

#include "platform/ui/controls.h"

class CDevicTreeKeyboard {
public:
    // The tab that digit 4 (previous) or 6 (next) selects after current, of count tabs (count > 0).
    static int NextTab(int current, int count, int digit);
    // Digits 2, 5 and 8 on tree; true when the selected item has no children and is to be opened.
    static bool Steer(CTreeCtrl& tree, int digit);
};
