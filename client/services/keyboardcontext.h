// What a dialog tells the serial control keyboard: the dialog mode it is in, its window, its OK
// and Cancel buttons and the fields the keyboard steps through (the first becomes current), and
// which field the operator clicked. The keyboard handler is not built yet: both calls do nothing
// until it is. UI thread only.
#pragma once

#include <vector>

#include "platform/ui/wintypes.h"

class CWnd;

// The keyboard's dialog mode of the picture library.
inline constexpr int kKeyboardContextPictureLibrary = 3;

// Replaces the keyboard's field list with fields.
inline void SetKeyboardContext(int mode, CWnd* dialog, CWnd* ok, CWnd* cancel, const std::vector<CWnd*>& fields)
{
    (void)mode;
    (void)dialog;
    (void)ok;
    (void)cancel;
    (void)fields;
}

// A left button press on window: when it is in the keyboard's field list, that entry becomes
// current.
inline void SelectKeyboardField(HWND window)
{
    (void)window;
}
