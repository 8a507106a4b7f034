// The main window's own messages that the bars and small windows post or send it.
#pragma once

#include "platform/ui/wintypes.h"

inline constexpr UINT WM_QEL_SHOW_INFO_CENTER = WM_USER + 105;    // 0x469: bring up the information centre
inline constexpr UINT WM_QEL_RESTART = WM_USER + 110;             // 0x46E: restart the client
inline constexpr UINT WM_QEL_LOCK_SCREEN = WM_USER + 114;         // 0x472: show the lock screen
inline constexpr UINT WM_QEL_TOGGLE_MAXIMIZE = WM_USER + 115;     // 0x473: maximised <-> previous rectangle
inline constexpr UINT WM_QEL_CREATE_DEVICE_TREE = WM_USER + 116;  // 0x474: to the right tool bar
