// Thread hooks as an application event filter: a keyboard hook sees every key press and release
// of the application, a mouse hook every mouse message, before any window does; a nonzero result
// swallows the input. Hooks run newest first. UI thread only.
#pragma once

#include <functional>

#include "platform/ui/wintypes.h"

using HHOOK = uint32_t;
using HOOKPROC = std::function<LRESULT(int code, WPARAM wParam, LPARAM lParam)>;

inline constexpr int WH_KEYBOARD = 2;
inline constexpr int WH_MOUSE = 7;
inline constexpr int HC_ACTION = 0;

// lParam of a mouse hook points to this; pt is in screen coordinates.
struct MOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd = 0;
    UINT wHitTestCode = 0;
    uintptr_t dwExtraInfo = 0;
};

// Keyboard hook: wParam is the virtual key, lParam carries the repeat count in its low word and
// bit 31 set on release. Mouse hook: wParam is the mouse message, lParam a MOUSEHOOKSTRUCT*.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, void* module = nullptr, DWORD threadId = 0);
BOOL UnhookWindowsHookEx(HHOOK hook);
// Hooks here are chained by the layer itself: passing on is returning 0.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
