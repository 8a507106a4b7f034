// A window's messages: sending and posting, the dispatch to the OnXxx handlers with their
// default processing, and the notifications a control sends its parent.
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <string>

#include "platform/ui/cwnd.h"
#include "platform/ui/uithreadcheck.h"
#include "platform/win/textcodec.h"

using qel::ui::IsUiThread;

// On the UI thread the handler runs at once and has finished when this returns; a call from
// another thread goes through the global SendMessage.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QEL_ASSERT_UI_THREAD();
    if (!IsUiThread())
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    // The flag may belong to a Dispatch still running further up the stack. If a WM_LBUTTONDOWN
    // handler sends a message that ends in Default(), the press would otherwise look unhandled and
    // go on to Qt.
    bool saved = defaultCalled_;
    LRESULT r = WindowProc(message, wParam, lParam);
    defaultCalled_ = saved;
    return r;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// Runs WindowProc and tells whether it asked for the default processing. The flag is cleared
// first, read afterwards and then put back, so that calls can nest.
bool CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    bool saved = defaultCalled_;
    defaultCalled_ = false;
    LRESULT r = WindowProc(message, wParam, lParam);
    if (result != nullptr)
        *result = r;
    bool wantsDefault = defaultCalled_;
    // Writes to the object after the handler has run, so a handler must not delete its own CWnd
    // during the call.
    defaultCalled_ = saved;
    return wantsDefault;
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Does no processing itself: it sets the flag that Dispatch reads, and HandleQtEvent then leaves
// an input or paint event to the Qt widget.
LRESULT CWnd::Default()
{
    defaultCalled_ = true;
    return 0;
}

// The messages dealt with here return early and so count as handled; the rest reach the end, where
// the flag is set.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_SETTEXT:
            // A zero lParam clears the text.
            SetWindowText(lParam ? reinterpret_cast<const char*>(lParam) : "");
            return TRUE;
        case WM_GETTEXT: {
            // wParam: the buffer's size; the text is cut at a character boundary.
            if (lParam == 0 || wParam == 0)
                return 0;
            std::string text = GetWindowText();
            // One byte is kept for the closing zero: a buffer of 5 takes at most 4 bytes of text.
            // A size of 0 was turned away above, as the subtraction would wrap round.
            size_t n = qel::Utf8CutLength(text, wParam - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_SYSCOMMAND: {
            // The commands act on the top-level window, even when they were sent to a child.
            QWidget* top = widget_ ? widget_->window() : nullptr;
            // The low four bits of a system command are reserved for the system, so they are
            // masked off before comparing.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    if (top)
                        top->showMinimized();
                    return 0;
                case SC_MAXIMIZE:
                    if (top)
                        top->showMaximized();
                    return 0;
                case SC_RESTORE:
                    if (top)
                        top->showNormal();
                    return 0;
                case SC_CLOSE:
                    // Posted rather than sent, so that the current handler returns before the
                    // window begins to close.
                    if (CWnd* wnd = top ? FromWidget(top) : nullptr)
                        wnd->PostMessage(WM_CLOSE);
                    return 0;
                default:
                    break;
            }
            break;
        }
        // windowHandle() is null until Qt has created the native window, hence the check. A press
        // elsewhere than on the caption does nothing but still counts as handled.
        case WM_NCLBUTTONDOWN:
            // A press on the caption: the window manager moves the window with the mouse.
            if (wParam == HTCAPTION && widget_ && widget_->window()->windowHandle())
                widget_->window()->windowHandle()->startSystemMove();
            return 0;
        default:
            break;
    }
    defaultCalled_ = true;
    return 0;
}

// True means that the message was an input message and its handler was called, not that the
// handler wanted it; that is told by defaultCalled_ alone.
bool CWnd::InputWindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The macros give signed values, as a captured mouse can be left of or above the window.
    auto point = [lParam] { return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; };
    // Mouse messages carry the MK_ bits here; for key messages it is the key code or the
    // character.
    UINT flags = static_cast<UINT>(wParam);
    *result = 0;
    switch (message) {
        case WM_MOUSEMOVE:
            OnMouseMove(flags, point());
            return true;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return true;
        case WM_LBUTTONDOWN:
            OnLButtonDown(flags, point());
            return true;
        case WM_LBUTTONUP:
            OnLButtonUp(flags, point());
            return true;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(flags, point());
            return true;
        case WM_RBUTTONDOWN:
            OnRButtonDown(flags, point());
            return true;
        case WM_RBUTTONUP:
            OnRButtonUp(flags, point());
            return true;
        case WM_RBUTTONDBLCLK:
            OnRButtonDblClk(flags, point());
            return true;
        case WM_MOUSEWHEEL:
            *result = OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), point());
            return true;
        case WM_KEYDOWN:
            OnKeyDown(flags, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            return true;
        case WM_KEYUP:
            // A release has lParam 0x80000001, which splits into the repeat count 1 and the flags
            // 0x8000.
            OnKeyUp(flags, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            return true;
        case WM_CHAR:
            OnChar(flags, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
            return true;
        default:
            return false;
    }
}

// Tries the input messages first, then the others. What neither knows goes to DefWindowProc, so an
// override should pass on the messages it doesn't handle.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT input = 0;
    if (InputWindowProc(message, wParam, lParam, &input))
        return input;
    UINT flags = static_cast<UINT>(wParam);
    switch (message) {
        case WM_CREATE:
            return OnCreate(reinterpret_cast<void*>(lParam));
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            return OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
        case WM_SIZE:
            OnSize(flags, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_MOVE:
            OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_SHOWWINDOW:
            OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
            return 0;
        case WM_SETFOCUS:
            // HandleQtEvent sends focus messages with wParam 0, so a handler does not learn from
            // them which other window is involved.
            OnSetFocus(FromHandle(static_cast<HWND>(wParam)));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(FromHandle(static_cast<HWND>(wParam)));
            return 0;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            // Relies on both sets of constants running in the same order: WM_CTLCOLORBTN is two
            // past WM_CTLCOLOREDIT and gives CTLCOLOR_EDIT + 2.
            return reinterpret_cast<LRESULT>(OnCtlColor(reinterpret_cast<CDC*>(wParam),
                                                        FromHandle(static_cast<HWND>(lParam)),
                                                        message - WM_CTLCOLOREDIT + CTLCOLOR_EDIT));
        case WM_DRAWITEM:
            OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
            return TRUE;
        case WM_COMMAND:
            // Only FALSE from OnCommand leads to the default processing; TRUE ends the message
            // here.
            if (OnCommand(wParam, lParam))
                return 0;
            return DefWindowProc(message, wParam, lParam);
        case WM_NOTIFY: {
            LRESULT result = 0;
            if (OnNotify(wParam, lParam, &result))
                return result;
            return DefWindowProc(message, wParam, lParam);
        }
        default:
            return DefWindowProc(message, wParam, lParam);
    }
}

// This and the base handlers below mostly just call Default(). An override that does not call its
// base version thereby marks the message as handled.
int CWnd::OnCreate(void*)
{
    Default();
    return 0;
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    // Default() returns 0, so the base answer is FALSE: the background was not erased.
    return static_cast<BOOL>(Default());
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnClose()
{
    // Goes to DefWindowProc rather than Default(), because closing has real default work: it
    // destroys the window. The flag stays clear.
    DefWindowProc(WM_CLOSE, 0, 0);
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnMouseMove(UINT, POINT)
{
    Default();
}
void CWnd::OnMouseLeave()
{
    Default();
}
void CWnd::OnLButtonDown(UINT, POINT)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, POINT)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, POINT)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, POINT)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, POINT)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, POINT)
{
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, POINT)
{
    Default();
    return FALSE;
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT drawItem)
{
    // Reflected to the control, which draws itself.
    CWnd* control = drawItem ? FromHandle(drawItem->hwndItem) : nullptr;
    LRESULT result = 0;
    // Default() is reached when the control is unknown or declines. WindowProc returns TRUE for
    // WM_DRAWITEM in either case, so only the flag tells them apart.
    if (control == nullptr ||
        !control->OnChildNotify(WM_DRAWITEM, drawItem->CtlID, reinterpret_cast<LPARAM>(drawItem), &result))
        Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT)
{
    // With the flag set, the sender can tell that no handler chose a brush.
    Default();
    return nullptr;
}

BOOL CWnd::OnCommand(WPARAM, LPARAM)
{
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

// FALSE lets the notification go on to the parent. A control that returns TRUE keeps it, and its
// result becomes the answer.
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*)
{
    return FALSE;
}

LRESULT CWnd::NotifyParentCommand(UINT code)
{
    LRESULT result = 0;
    // The id is in the low word and the code in the high word: id 100 with code 2 gives 2 * 65536
    // + 100 = 131172.
    WPARAM wParam = MAKEWPARAM(controlId_, code);
    if (OnChildNotify(WM_COMMAND, wParam, static_cast<LPARAM>(m_hWnd), &result))
        return result;
    // The control itself had the first chance; now the nearest ancestor with a CWnd is asked.
    // Without one the result is 0.
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(WM_COMMAND, wParam, static_cast<LPARAM>(m_hWnd)) : 0;
}

// Fills in the sender's handle and id; the code is left for the caller to set beforehand. The
// header is written to unchecked, so it must not be null.
LRESULT CWnd::NotifyParent(NMHDR* header)
{
    header->hwndFrom = m_hWnd;
    header->idFrom = controlId_;
    LRESULT result = 0;
    if (OnChildNotify(WM_NOTIFY, controlId_, reinterpret_cast<LPARAM>(header), &result))
        return result;
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(WM_NOTIFY, controlId_, reinterpret_cast<LPARAM>(header)) : 0;
}
