// What a dialog's tables are written with: the styles of a template's usual items, and the table
// of a dialog's controls that DoDataExchange gives their windows.
#pragma once

#include <initializer_list>

#include "platform/ui/cdialog.h"

// The styles of a template's usual items, visible children all: a plain child (a label), one the
// Tab key reaches (a button), a group box, a bordered edit and a drop-down list.
namespace dlgitem {
inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
inline constexpr DWORD kLabel = kChild;
inline constexpr DWORD kTabStop = kChild | WS_TABSTOP;
inline constexpr DWORD kGroup = kChild | BS_GROUPBOX;
inline constexpr DWORD kEdit = kTabStop | WS_BORDER | ES_AUTOHSCROLL;
inline constexpr DWORD kCombo = kTabStop | CBS_DROPDOWNLIST | WS_VSCROLL;
}  // namespace dlgitem

// One row of a dialog's table of controls: the control of id given to wnd.
struct DialogControl {
    int id;
    CWnd& wnd;
};

// Each control of the table given to its window, as DDX_Control does.
inline void DDX_Controls(CDataExchange* dx, std::initializer_list<DialogControl> controls)
{
    for (const DialogControl& control : controls)
        DDX_Control(dx, control.id, control.wnd);
}
