// The text and background colours of a whole tree control (as the system's tree-view messages
// set them). UI thread only.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

// Each sets the tree's colour (CLR_INVALID: back to the default) and returns the one set before
// (CLR_INVALID when none was). A tree without a window keeps nothing.
COLORREF SetTreeTextColor(CTreeCtrl& tree, COLORREF color);
COLORREF SetTreeBkColor(CTreeCtrl& tree, COLORREF color);
COLORREF GetTreeTextColor(const CTreeCtrl& tree);
COLORREF GetTreeBkColor(const CTreeCtrl& tree);
