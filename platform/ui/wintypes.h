// The types, message numbers, styles and result codes of the window layer, with the values the
// system's windows are written against. Handles are 32-bit ids (see handletable.h), never pointers.
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using UINT_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using HWND = uint32_t;
using HBITMAP = uint32_t;
using HMENU = uint32_t;
using HTREEITEM = struct TreeItemTag*;

#ifndef TRUE
// Both macros hang on the test for TRUE alone, so a header that defined TRUE earlier must supply
// FALSE too. BOOL is a plain int and any nonzero value counts as true, so test it for nonzero;
// comparing with TRUE misses a value such as 2.
#define TRUE 1
#define FALSE 0
#endif

// Each channel is cut to its low 8 bits, so an out-of-range value wraps instead of spilling into
// its neighbour: 256 becomes 0. Red sits in the lowest byte, the reverse of Qt's QRgb, so RGB(255,
// 128, 0) is 0x000080FF while Qt writes the same colour as 0xFF8000.
constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c)
{
    return c & 0xFF;
}
constexpr int GetGValue(COLORREF c)
{
    return (c >> 8) & 0xFF;
}
// The mask after the shift drops the top byte, so a COLORREF carrying something above bit 23 still
// yields a blue of 0 to 255.
constexpr int GetBValue(COLORREF c)
{
    return (c >> 16) & 0xFF;
}
constexpr WORD LOWORD(uintptr_t v)
{
    return static_cast<WORD>(v & 0xFFFF);
}
// Reads bits 16 to 31, not the upper half of a 64-bit value. The result is unsigned: -120 packed
// there reads back as 65416 until it is cast to int16_t.
constexpr WORD HIWORD(uintptr_t v)
{
    return static_cast<WORD>((v >> 16) & 0xFFFF);
}
// Packs in unsigned arithmetic, so a high word of 0x8000 or more leaves the bits above 31 clear.
// LOWORD and HIWORD take the two halves out again; anything beyond 16 bits in either argument is
// lost.
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi)
{
    return static_cast<WPARAM>((lo & 0xFFFF) | (hi & 0xFFFF) << 16);
}
// Negative coordinates survive as 16-bit two's complement: MAKELPARAM(-5, 10) is 0x000AFFFB, from
// which GET_X_LPARAM gives -5 and GET_Y_LPARAM gives 10. The step through uint32_t keeps a
// negative high word from being sign-extended over the upper half of a 64-bit LPARAM.
constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(static_cast<uint32_t>((lo & 0xFFFF) | (hi & 0xFFFF) << 16));
}
// Signed coordinates of a mouse message's lParam.
constexpr int GET_X_LPARAM(LPARAM l)
{
    return static_cast<int16_t>(l & 0xFFFF);
}
// The cast to int16_t restores the sign, which HIWORD would lose: 0xFFFB is -5 here and 65531
// there. Coordinates therefore range from -32768 to 32767.
constexpr int GET_Y_LPARAM(LPARAM l)
{
    return static_cast<int16_t>((l >> 16) & 0xFFFF);
}

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};
struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};
// Holds edges, not a size: RECT{10, 20, 110, 70} is 100 wide and 50 high. Braced values go in as
// left, top, right, bottom, so swapping two of them still compiles.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Messages
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000A;
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_GETMINMAXINFO = 0x0024;
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_NOTIFY = 0x004E;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_HSCROLL = 0x0114;
inline constexpr UINT WM_VSCROLL = 0x0115;
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;
inline constexpr UINT WM_CTLCOLOR = 0x0019;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr UINT WM_CTLCOLORBTN = 0x0135;
inline constexpr UINT WM_CTLCOLORDLG = 0x0136;
inline constexpr UINT WM_CTLCOLORSTATIC = 0x0138;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
// The button messages run in threes, down, up, double click, for left, right and middle. Adding 3
// moves to the same event of the next button: 0x0201 left down, 0x0204 right down, 0x0207 middle
// down.
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
inline constexpr UINT WM_RBUTTONDOWN = 0x0204;
inline constexpr UINT WM_RBUTTONUP = 0x0205;
inline constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
inline constexpr UINT WM_MBUTTONDOWN = 0x0207;
inline constexpr UINT WM_MBUTTONUP = 0x0208;
inline constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
inline constexpr UINT WM_MOUSEWHEEL = 0x020A;
inline constexpr UINT WM_MOUSELEAVE = 0x02A3;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr UINT WM_MOUSEHOVER = 0x02A1;
// Start of the numbers a window class may use for its own messages. As WM_APP begins the
// application's range, WM_USER + n has to stay below 0x8000.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// OnCtlColor kinds (the message is WM_CTLCOLOREDIT - 1 + kind)
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
// The gap at 5 keeps the kinds in step with the messages: 0x0133 - 1 + 6 is 0x0138,
// WM_CTLCOLORSTATIC. Renumbering this to 5 would give 0x0137, which no message here has.
inline constexpr UINT CTLCOLOR_STATIC = 6;
// A declaration is enough, since HBRUSH is just a pointer to the class. A brush handle is thus an
// address, not a 32-bit id, and is good only while the brush it points to lives.
class CBrush;
using HBRUSH = const CBrush*;

// Mouse key flags in wParam
inline constexpr UINT MK_LBUTTON = 0x0001;
inline constexpr UINT MK_RBUTTON = 0x0002;
inline constexpr UINT MK_SHIFT = 0x0004;
inline constexpr UINT MK_CONTROL = 0x0008;
inline constexpr UINT MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;

// WM_SIZE kinds
inline constexpr UINT SIZE_RESTORED = 0;
inline constexpr UINT SIZE_MINIMIZED = 1;
inline constexpr UINT SIZE_MAXIMIZED = 2;

// Window styles
inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
// Two bits, one of which is WS_BORDER. Test for a caption with (style & WS_CAPTION) == WS_CAPTION,
// because a nonzero result alone also comes from a window with just a border.
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
inline constexpr DWORD WS_GROUP = 0x00020000;
// Extended styles are a separate set of bits from the styles above and must not be mixed with
// them: 0x80 is also ES_AUTOHSCROLL.
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
// Button styles and notifications
inline constexpr DWORD BS_PUSHBUTTON = 0x0;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
inline constexpr DWORD BS_CHECKBOX = 0x2;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x3;
inline constexpr DWORD BS_RADIOBUTTON = 0x4;
inline constexpr DWORD BS_GROUPBOX = 0x7;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
inline constexpr DWORD BS_OWNERDRAW = 0xB;
// The button kinds are numbers, not flags, so mask first and then compare for equality.
// BS_AUTOCHECKBOX (0x3) contains the bit of BS_CHECKBOX (0x2), and so does BS_OWNERDRAW (0xB).
inline constexpr DWORD BS_TYPEMASK = 0xF;
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT BN_DOUBLECLICKED = 5;
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;
// Static styles
inline constexpr DWORD SS_LEFT = 0x0;
inline constexpr DWORD SS_CENTER = 0x1;
inline constexpr DWORD SS_RIGHT = 0x2;
// Also a number rather than a flag: 0xD includes the bit of SS_CENTER, so a bare style & SS_CENTER
// matches an owner-drawn static as well.
inline constexpr DWORD SS_OWNERDRAW = 0xD;
inline constexpr DWORD SS_NOTIFY = 0x100;
// Edit styles and notifications
inline constexpr DWORD ES_LEFT = 0x0;
inline constexpr DWORD ES_CENTER = 0x1;
inline constexpr DWORD ES_RIGHT = 0x2;
inline constexpr DWORD ES_MULTILINE = 0x4;
inline constexpr DWORD ES_PASSWORD = 0x20;
inline constexpr DWORD ES_AUTOHSCROLL = 0x80;
inline constexpr DWORD ES_READONLY = 0x800;
inline constexpr DWORD ES_NUMBER = 0x2000;
inline constexpr UINT EN_SETFOCUS = 0x100;
inline constexpr UINT EN_KILLFOCUS = 0x200;
inline constexpr UINT EN_CHANGE = 0x300;
// Combo box styles, results and notifications
inline constexpr DWORD CBS_DROPDOWN = 0x2;
// Includes the bit of CBS_DROPDOWN, so telling the two apart takes both low bits: (style & 0x3) ==
// CBS_DROPDOWNLIST.
inline constexpr DWORD CBS_DROPDOWNLIST = 0x3;
inline constexpr DWORD CBS_SORT = 0x100;
// Notification codes are unique only within one kind of control: 1 is LBN_SELCHANGE too, and 5 is
// both CBN_EDITCHANGE and BN_DOUBLECLICKED. A WM_COMMAND handler has to know which control sent
// the code before reading it.
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT CBN_DBLCLK = 2;
inline constexpr UINT CBN_EDITCHANGE = 5;
inline constexpr UINT CBN_DROPDOWN = 7;
inline constexpr UINT CBN_CLOSEUP = 8;
// Negative because 0 is a valid index; compare with CB_ERR rather than testing for zero.
constexpr int CB_ERR = -1;
// List box results and notifications
inline constexpr UINT LBN_SELCHANGE = 1;
inline constexpr UINT LBN_DBLCLK = 2;
constexpr int LB_ERR = -1;
// Progress styles
inline constexpr DWORD PBS_SMOOTH = 0x1;
// List view
inline constexpr DWORD LVS_REPORT = 0x1;
inline constexpr DWORD LVS_SINGLESEL = 0x4;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x8;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_EX_GRIDLINES = 0x1;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x4;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x20;
inline constexpr UINT LVNI_ALL = 0;
inline constexpr UINT LVNI_SELECTED = 2;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
// Tree view
inline constexpr DWORD TVS_HASBUTTONS = 0x1;
inline constexpr DWORD TVS_HASLINES = 0x2;
inline constexpr DWORD TVS_LINESATROOT = 0x4;
inline constexpr DWORD TVS_EDITLABELS = 0x8;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x20;
inline constexpr DWORD TVS_CHECKBOXES = 0x100;
inline constexpr UINT TVE_COLLAPSE = 1;
inline constexpr UINT TVE_EXPAND = 2;
// Equals TVE_COLLAPSE | TVE_EXPAND, so these actions have to be compared for equality, not tested
// bit by bit.
inline constexpr UINT TVE_TOGGLE = 3;
inline constexpr UINT TVIS_BOLD = 0x10;
inline constexpr UINT TVIS_EXPANDED = 0x20;
inline constexpr UINT TVIS_SELECTED = 0x2;
inline constexpr UINT TVIS_DROPHILITED = 0x8;
// The state image: 1 unchecked, 2 checked (trees with check boxes).
inline constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
// Moves an index into the field of TVIS_STATEIMAGEMASK: 2 (checked) becomes 0x2000, and (state &
// TVIS_STATEIMAGEMASK) >> 12 gives 2 back. The field holds 0 to 15; an index of 16 would land at
// 0x10000, outside the mask.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT index)
{
    return index << 12;
}
// Marker values for positions in the tree, to be compared and never dereferenced. Going through
// intptr_t extends the negative number to the full pointer width. They are const rather than
// constexpr because reinterpret_cast is not allowed in a constant expression.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
// The union of icon 0x2, label 0x4 and check box 0x40. Testing flags & TVHT_ONITEM asks for a hit
// on some part of the item; to find which part, test the single bits.
inline constexpr UINT TVHT_ONITEM = 0x46;
inline constexpr UINT TVHT_NOWHERE = 0x1;
inline constexpr UINT TVHT_ONITEMICON = 0x2;
inline constexpr UINT TVHT_ONITEMLABEL = 0x4;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x40;  // the item's check box

// WM_NOTIFY codes
inline constexpr UINT NM_CLICK = static_cast<UINT>(-2);
// Codes are negative numbers stored unsigned, -3 being 0xFFFFFFFD, so that they compare directly
// with NMHDR::code, a UINT. Each control has a range of its own, which keeps the codes distinct.
inline constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);
inline constexpr UINT NM_RCLICK = static_cast<UINT>(-5);
inline constexpr UINT LVN_ITEMCHANGED = static_cast<UINT>(-101);
inline constexpr UINT LVN_DELETEITEM = static_cast<UINT>(-103);
inline constexpr UINT TVN_SELCHANGED = static_cast<UINT>(-402);
inline constexpr UINT TVN_BEGINDRAG = static_cast<UINT>(-407);
inline constexpr UINT TVN_ITEMEXPANDING = static_cast<UINT>(-405);
inline constexpr UINT TVN_ITEMEXPANDED = static_cast<UINT>(-406);
inline constexpr UINT TVN_BEGINLABELEDIT = static_cast<UINT>(-410);
inline constexpr UINT TVN_ENDLABELEDIT = static_cast<UINT>(-411);
inline constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
inline constexpr UINT HDN_ENDTRACK = static_cast<UINT>(-301);
inline constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);

// The common head of the WM_NOTIFY structures. A handler can read the message's lParam as an
// NMHDR, look at code and then cast to the larger structure, which works only while hdr stays the
// first member of each.
struct NMHDR {
    HWND hwndFrom = 0;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};
struct NMITEMACTIVATE {  // list view clicks and item changes
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    // State bits after and before the change; uNewState ^ uOldState leaves the bits that differ.
    UINT uNewState = 0;
    UINT uOldState = 0;
    POINT ptAction;
};
struct NMHEADER {  // header notifications: the column and its new width
    NMHDR hdr;
    int iItem = -1;
    int iButton = 0;
    int cxy = 0;
};
// A plain carrier that frees nothing: copying it copies the pszText address, not the text, so a
// receiver that wants to keep the label must copy the characters.
struct TVITEM {
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    LPARAM lParam = 0;
    char* pszText = nullptr;  // label edits: the edited text, null when the edit was cancelled
};
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action = 0;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};
struct NMTVDISPINFO {  // label edits: TVN_BEGINLABELEDIT (nonzero refuses), TVN_ENDLABELEDIT (nonzero keeps the text)
    NMHDR hdr;
    TVITEM item;
};

// Owner draw
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;
inline constexpr UINT ODA_DRAWENTIRE = 1;
inline constexpr UINT ODS_SELECTED = 0x1;
inline constexpr UINT ODS_GRAYED = 0x2;
inline constexpr UINT ODS_DISABLED = 0x4;
inline constexpr UINT ODS_CHECKED = 0x8;
inline constexpr UINT ODS_FOCUS = 0x10;
class CDC;
// The state is a set of ODS_ bits that can occur together, for instance 0x11 for selected with
// focus, so test them with &.
struct DRAWITEMSTRUCT {
    UINT CtlType = 0;
    UINT CtlID = 0;
    UINT itemID = 0;
    UINT itemAction = ODA_DRAWENTIRE;
    UINT itemState = 0;
    HWND hwndItem = 0;
    CDC* hDC = nullptr;  // valid during the call only
    RECT rcItem;
    uintptr_t itemData = 0;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// ShowWindow
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_SHOWNA = 8;
inline constexpr int SW_RESTORE = 9;
// SetWindowPos flags
inline constexpr UINT SWP_NOSIZE = 0x1;
// Size, position and stacking order all change unless a NO flag holds one back: SWP_NOSIZE |
// SWP_NOMOVE (0x3) leaves just the order to change.
inline constexpr UINT SWP_NOMOVE = 0x2;
inline constexpr UINT SWP_NOZORDER = 0x4;
inline constexpr UINT SWP_NOACTIVATE = 0x10;
inline constexpr UINT SWP_SHOWWINDOW = 0x40;
inline constexpr UINT SWP_HIDEWINDOW = 0x80;
// GetWindow
inline constexpr UINT GW_HWNDNEXT = 2;
inline constexpr UINT GW_HWNDPREV = 3;
// Steps down to the first child; GW_HWNDNEXT then walks its siblings, so the two together list a
// window's children.
inline constexpr UINT GW_CHILD = 5;
// Dialog results and standard ids
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
// Message box styles
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
// A message box style is packed in fields: MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124,
// giving 0x4 under MB_TYPEMASK and 0x20 here. Compare the masked value for equality, as
// MB_ICONEXCLAMATION (0x30) contains the bits of both the error and the question icon.
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
// Virtual keys
inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0D;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
// The Alt key.
inline constexpr UINT VK_MENU = 0x12;
inline constexpr UINT VK_ESCAPE = 0x1B;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_PRIOR = 0x21;
inline constexpr UINT VK_NEXT = 0x22;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2E;
inline constexpr UINT VK_F1 = 0x70;

// WM_SYSCOMMAND commands and the caption hit-test code
inline constexpr UINT SC_MINIMIZE = 0xF020;
inline constexpr UINT SC_MAXIMIZE = 0xF030;
inline constexpr UINT SC_CLOSE = 0xF060;
inline constexpr UINT SC_RESTORE = 0xF120;
inline constexpr UINT HTCAPTION = 2;

// TrackMouseEvent
inline constexpr DWORD TME_HOVER = 0x1;
inline constexpr DWORD TME_LEAVE = 0x2;
inline constexpr DWORD TME_CANCEL = 0x80000000;
// A marker asking for the system's hover time, not a duration in milliseconds.
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
// cbSize fills itself in, and is 16 for four 32-bit members. Set the other members by name: in
// TRACKMOUSEEVENT{TME_LEAVE} the flag would land in cbSize and dwFlags would stay 0.
struct TRACKMOUSEEVENT {
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = 0;
    DWORD dwHoverTime = HOVER_DEFAULT;
};
