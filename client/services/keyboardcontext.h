// What a dialog tells the serial control keyboard: the dialog mode it is in, its window, its OK
// and Cancel buttons and the fields the keyboard steps through (the first becomes current), and
// which field the operator clicked. The keyboard's wiring registers the sink that takes both; with
// none registered they do nothing. UI thread only.
#pragma once

#include <vector>

#include "platform/ui/cwnd.h"
#include "platform/ui/wintypes.h"

// The keyboard's dialog mode of the picture library.
inline constexpr int kKeyboardContextPictureLibrary = 3;

class IKeyboardContextSink {
public:
    virtual ~IKeyboardContextSink() = default;
    // The keys act on dialog in mode; fields in the keyboard's order, the first current.
    virtual void SetContext(int mode, HWND dialog, const std::vector<HWND>& fields) = 0;
    // A field clicked: it becomes current when the keyboard holds it.
    virtual void SelectField(HWND window) = 0;
};

// The registered sink (null: none).
inline IKeyboardContextSink*& KeyboardContextSink()
{
    static IKeyboardContextSink* sink = nullptr;
    return sink;
}

// Replaces the keyboard's field list with fields. The OK and Cancel buttons are reached through
// the dialog's commands.
inline void SetKeyboardContext(int mode, CWnd* dialog, CWnd* ok, CWnd* cancel, const std::vector<CWnd*>& fields)
{
    (void)ok;
    (void)cancel;
    IKeyboardContextSink* sink = KeyboardContextSink();
    if (sink == nullptr || dialog == nullptr)
        return;
    std::vector<HWND> handles;
    for (CWnd* field : fields) {
        if (field != nullptr)
            handles.push_back(field->GetSafeHwnd());
    }
    sink->SetContext(mode, dialog->GetSafeHwnd(), handles);
}

// A left button press on window: when it is in the keyboard's field list, that entry becomes
// current.
inline void SelectKeyboardField(HWND window)
{
    if (IKeyboardContextSink* sink = KeyboardContextSink())
        sink->SelectField(window);
}
