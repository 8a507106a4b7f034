// The standard controls the system's windows use, as CWnds over Qt widgets. Each sends its
// parent the notifications the windows handle (WM_COMMAND with BN_/EN_/CBN_/LBN_ codes, WM_NOTIFY
// with NM_/LVN_/TVN_/TCN_ codes), after its own OnChildNotify had the first chance. As on the
// system, setting a selection from code sends no notification, except SelectItem of a tree.
// UI thread only.
#pragma once

#include "platform/ui/cbutton.h"
#include "platform/ui/ccombobox.h"
#include "platform/ui/cedit.h"
#include "platform/ui/clistbox.h"
#include "platform/ui/clistctrl.h"
#include "platform/ui/cprogressctrl.h"
#include "platform/ui/cstatic.h"
#include "platform/ui/ctabctrl.h"
#include "platform/ui/ctooltipctrl.h"
#include "platform/ui/ctreectrl.h"
