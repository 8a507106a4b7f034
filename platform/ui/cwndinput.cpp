// Qt's input and window events become the messages the windows are written against.
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "platform/ui/cdc.h"
#include "platform/ui/cwnd.h"

namespace qel::ui {

namespace {

// Builds the MK_ bits that mouse messages carry in wParam: the left button held with Shift gives
// MK_LBUTTON | MK_SHIFT.
UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

}  // namespace

// Letters, digits and function keys are consecutive in both numberings, so the distance from the
// start of the range carries over: Key_F5 is 4 past Key_F1 and gives VK_F1 + 4. A key not listed
// gives 0, and its message is still built and sent.
UINT VirtualKeyFromQt(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Escape:
            return VK_ESCAPE;
        // Qt tells the main Return key from the keypad's Enter; the messages use one code for
        // both.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Tab:
            return VK_TAB;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            return 0;
    }
}

// The message of a Qt input event (keys and mouse); false for other events.
bool MessageFromQtEvent(QWidget* widget, QEvent* e, MSG* msg)
{
    // The handle comes from the nearest widget, going up from the given one, whose CWnd has a
    // handle. It stays 0 when there is none.
    msg->hwnd = 0;
    for (QWidget* w = widget; w != nullptr && msg->hwnd == 0; w = w->parentWidget())
        if (CWnd* wnd = CWnd::FromWidget(w))
            msg->hwnd = wnd->m_hWnd;
    switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            msg->message = e->type() == QEvent::KeyPress ? WM_KEYDOWN : WM_KEYUP;
            msg->wParam = VirtualKeyFromQt(k->key());
            // The low word is the repeat count, fixed at 1, and bit 31 marks a release.
            msg->lParam = 1 | (e->type() == QEvent::KeyRelease ? (LPARAM{1} << 31) : 0);
            return true;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* m = static_cast<QMouseEvent*>(e);
            bool right = m->button() == Qt::RightButton;
            bool middle = m->button() == Qt::MiddleButton;
            switch (e->type()) {
                case QEvent::MouseMove:
                    msg->message = WM_MOUSEMOVE;
                    break;
                case QEvent::MouseButtonPress:
                    msg->message = right ? WM_RBUTTONDOWN : middle ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
                    break;
                case QEvent::MouseButtonRelease:
                    msg->message = right ? WM_RBUTTONUP : middle ? WM_MBUTTONUP : WM_LBUTTONUP;
                    break;
                default:
                    msg->message = right ? WM_RBUTTONDBLCLK : middle ? WM_MBUTTONDBLCLK : WM_LBUTTONDBLCLK;
                    break;
            }
            // Qt leaves the button just released out of buttons(). Adding button() means that a
            // left release still carries MK_LBUTTON; for a move it adds nothing.
            msg->wParam = MouseFlags(m->buttons() | m->button(), m->modifiers());
            QPoint p = m->position().toPoint();
            // Widget coordinates, x in the low word and y in the high word: (10, 20) packs to 20 *
            // 65536 + 10 = 1310730.
            msg->lParam = MAKELPARAM(p.x(), p.y());
            QPoint g = m->globalPosition().toPoint();
            msg->pt = POINT{g.x(), g.y()};
            return true;
        }
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(e);
            msg->message = WM_MOUSEWHEEL;
            // The cast keeps the bits of a negative turn: -120 becomes 65416 in the high word, and
            // the cast to short in InputWindowProc makes it -120 again.
            msg->wParam =
                MAKEWPARAM(MouseFlags(w->buttons(), w->modifiers()), static_cast<uint16_t>(w->angleDelta().y()));
            // The wheel message carries the screen position, unlike the other mouse messages, so
            // OnMouseWheel must convert it before comparing it with client coordinates.
            QPoint g = w->globalPosition().toPoint();
            msg->lParam = MAKELPARAM(g.x(), g.y());
            msg->pt = POINT{g.x(), g.y()};
            return true;
        }
        default:
            return false;
    }
}

}  // namespace qel::ui

// --- Qt events to messages -----------------------------------------------------------------------

bool CWnd::HandlePaintEvent()
{
    // Sends WM_ERASEBKGND, then WM_PAINT. Returning true keeps the Qt widget from drawing itself.
    ApplyControlColours();
    {
        // The inner block ends this paint DC before WM_PAINT goes out, so it is no longer open
        // when OnPaint runs.
        CPaintDC dc(this);
        // The pointer is made a CDC* before it becomes an integer, because WindowProc casts it
        // back to exactly that type.
        Dispatch(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<CDC*>(&dc)), 0, nullptr);
    }
    // No handler took WM_PAINT, so the widget's own Qt painting is let through.
    if (Dispatch(WM_PAINT, 0, 0, nullptr))
        return false;
    if (canvas_) {
        QPainter painter(widget_.data());
        PaintCanvas(painter);
    }
    return true;
}

// WM_KEYDOWN, then WM_CHAR for each character the key typed.
bool CWnd::HandleKeyPress(QEvent* event)
{
    auto* k = static_cast<QKeyEvent*>(event);
    MSG msg;
    qel::ui::MessageFromQtEvent(widget_, event, &msg);
    // Typing a lower-case a sends WM_KEYDOWN with the code of the key A, then WM_CHAR with the
    // character a.
    bool wantsDefault = Dispatch(WM_KEYDOWN, msg.wParam, msg.lParam, nullptr);
    const QString text = k->text();
    // Control characters other than return, escape and backspace are dropped, so a tab arrives as
    // WM_KEYDOWN only.
    for (QChar c : text)
        if (c.isPrint() || c == QLatin1Char('\r') || c == QLatin1Char('\x1b') || c == QLatin1Char('\b'))
            wantsDefault = Dispatch(WM_CHAR, c.unicode(), msg.lParam, nullptr) && wantsDefault;
    return !wantsDefault;
}

// True means the event is used up and Qt's widget does not see it. Events that come while the
// window has no handle go straight to Qt.
bool CWnd::HandleQtEvent(QEvent* event)
{
    if (m_hWnd == 0 || !widget_)
        return false;
    QWidget* w = widget_;
    switch (event->type()) {
        case QEvent::Paint:
            return HandlePaintEvent();
        // Notifications: the widget's own handling always runs as well.
        case QEvent::Resize: {
            // Dropped before WM_SIZE is sent, so that HandlePaintEvent can't paint a canvas made
            // for the old size.
            canvas_.reset();
            UINT kind = w->isMaximized() ? SIZE_MAXIMIZED : w->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
            Dispatch(WM_SIZE, kind, MAKELPARAM(w->width(), w->height()), nullptr);
            return false;
        }
        case QEvent::Move:
            Dispatch(WM_MOVE, 0, MAKELPARAM(w->x(), w->y()), nullptr);
            return false;
        case QEvent::Show:
        case QEvent::Hide:
            if (event->type() == QEvent::Show)
                ApplyControlColours();
            Dispatch(WM_SHOWWINDOW, event->type() == QEvent::Show, 0, nullptr);
            return false;
        case QEvent::FocusIn:
            Dispatch(WM_SETFOCUS, 0, 0, nullptr);
            return false;
        case QEvent::FocusOut:
            Dispatch(WM_KILLFOCUS, 0, 0, nullptr);
            return false;
        case QEvent::Leave:
            Dispatch(WM_MOUSELEAVE, 0, 0, nullptr);
            return false;
        case QEvent::Close:
            // Keeps Qt from closing the widget by itself; WM_CLOSE decides. The base OnClose leads
            // to DestroyWindow, while an override may leave the window open.
            event->ignore();
            Dispatch(WM_CLOSE, 0, 0, nullptr);
            return true;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel: {
            MSG msg;
            qel::ui::MessageFromQtEvent(w, event, &msg);
            // Dispatch returns true when the default processing is wanted, so the answer is turned
            // round: a handled press stops here, an unhandled one reaches the Qt widget.
            return !Dispatch(msg.message, msg.wParam, msg.lParam, nullptr);
        }
        case QEvent::KeyPress:
            return HandleKeyPress(event);
        case QEvent::KeyRelease: {
            MSG msg;
            qel::ui::MessageFromQtEvent(w, event, &msg);
            return !Dispatch(WM_KEYUP, msg.wParam, msg.lParam, nullptr);
        }
        default:
            return false;
    }
}

// Only hovering needs a timer. Leaving needs no request, because HandleQtEvent sends WM_MOUSELEAVE
// for each Leave event.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (track == nullptr)
        return FALSE;
    CWnd* wnd = CWnd::FromHandle(track->hwndTrack);
    if (wnd == nullptr || wnd->GetWidget() == nullptr)
        return FALSE;
    if ((track->dwFlags & TME_HOVER) && !(track->dwFlags & TME_CANCEL)) {
        // The handle is copied, not the pointers: track may be gone when the timer fires, and the
        // window is looked up anew. With the widget as its context, the timer's call is dropped if
        // the widget is destroyed first.
        HWND hwnd = track->hwndTrack;
        int ms = track->dwHoverTime == HOVER_DEFAULT ? 400 : static_cast<int>(track->dwHoverTime);
        QTimer::singleShot(ms, wnd->GetWidget(), [hwnd] {
            CWnd* w = CWnd::FromHandle(hwnd);
            if (w == nullptr || w->GetWidget() == nullptr || !w->GetWidget()->underMouse())
                return;
            // The position is taken when the timer fires, so it may differ from where the mouse
            // was when the hover was requested.
            QPoint p = w->GetWidget()->mapFromGlobal(QCursor::pos());
            w->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(p.x(), p.y()));
        });
    }
    return TRUE;
}
