// The main window's own messages that the bars and small windows post or send it.
#pragma once

#include "platform/ui/wintypes.h"

inline constexpr UINT WM_QEL_SHOW_INFO_CENTER = WM_USER + 105;    // 0x469: bring up the information centre
inline constexpr UINT WM_QEL_RESTART = WM_USER + 110;             // 0x46E: restart the client
inline constexpr UINT WM_QEL_LOCK_SCREEN = WM_USER + 114;         // 0x472: show the lock screen
inline constexpr UINT WM_QEL_TOGGLE_MAXIMIZE = WM_USER + 115;     // 0x473: maximised <-> previous rectangle
inline constexpr UINT WM_QEL_CREATE_DEVICE_TREE = WM_USER + 116;  // 0x474: to the right tool bar

// The grid's window-scale commands: the right tool bar's scale menu items, which the grid takes as
// they are.
inline constexpr UINT ID_SCALE_FILL = 34701;
inline constexpr UINT ID_SCALE_4_3 = 34702;
inline constexpr UINT ID_SCALE_16_9 = 34703;

// Layout items of the right tool bar's layout menu (1, 4, 6, 8, 9, 13, 16, 20, 25, 36 windows).
enum LayoutMenuItem : int {
    ID_LAYOUT_1 = 32771,
    ID_LAYOUT_4 = 32772,
    ID_LAYOUT_6 = 32773,
    ID_LAYOUT_8 = 32774,
    ID_LAYOUT_9 = 32775,
    ID_LAYOUT_13 = 32776,
    ID_LAYOUT_16 = 32777,
    ID_LAYOUT_20 = 32778,
    ID_LAYOUT_25 = 32779,
    ID_LAYOUT_36 = 32780,
};
