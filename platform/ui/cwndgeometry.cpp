// A window's place, size, visibility, text, focus, styles and family.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/cwnd.h"
#include "platform/ui/gdi.h"
#include "platform/ui/handletable.h"
#include "platform/ui/uithreadcheck.h"

using qel::ui::HandleTable;

namespace {

// The visible top-level windows that `owner` owns (made with it or one of its children as their
// parent), modal ones and menus last so that they end up over the others.
std::vector<QWidget*> OwnedWindows(const QWidget* owner)
{
    std::vector<QWidget*> owned;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // window() climbs from a child control to the top-level window around it, so a popup
        // created with a button as its parent counts as owned by the button's window.
        const QWidget* parent = w->parentWidget();
        if (w != owner && w->isVisible() && parent != nullptr && parent->window() == owner)
            owned.push_back(w);
    }
    // Sorted by rank, a list of menu, modal dialog and panel becomes panel, dialog, menu.
    // RaiseWithOwned raises in that order, so the menu ends on top. The stable sort keeps windows
    // of equal rank in the order Qt listed them.
    auto rank = [](const QWidget* w) {
        return w->windowType() == Qt::Popup ? 2 : (w->windowModality() != Qt::NonModal ? 1 : 0);
    };
    std::stable_sort(owned.begin(), owned.end(), [&rank](QWidget* a, QWidget* b) { return rank(a) < rank(b); });
    return owned;
}

// Brings a top-level window to the top with the windows it owns over it, as the system keeps an
// owned window above its owner. Without a window manager nobody else does: a panel shown again
// keeps its old place in the stack and an owner raised later hides it.
void RaiseWithOwned(QWidget* top)
{
    // Raised before its owned windows, since each raise() puts its window over those raised
    // earlier. The recursion then lifts the popups of a popup before the next sibling gets its
    // turn.
    top->raise();
    for (QWidget* owned : OwnedWindows(top))
        RaiseWithOwned(owned);
}

}  // namespace

// The position is relative to the parent for a child and to the screen for a top-level window.
// setGeometry counts without the window frame.
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (!widget_)
        return;
    widget_->setGeometry(x, y, width, height);
    // Follows the size change, so that the region is applied to the widget at its new size.
    ApplyWindowRegion();
    if (repaint)
        widget_->update();
}

// right and bottom lie one past the last pixel, so plain differences give the size: {10, 20, 110,
// 70} becomes 100 by 50 at (10, 20).
void CWnd::MoveWindow(const RECT& rect, BOOL repaint)
{
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

// Each SWP_NO flag leaves one property as it is. The steps run in a fixed order: move, size, show,
// raise, hide. FALSE is returned only when there is no widget.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!widget_)
        return FALSE;
    if (!(flags & SWP_NOMOVE))
        widget_->move(x, y);
    if (!(flags & SWP_NOSIZE)) {
        widget_->resize(cx, cy);
        ApplyWindowRegion();
    }
    if (flags & SWP_SHOWWINDOW)
        widget_->show();
    // A null insertAfter means the top of the stack. A child control is raised among its siblings
    // only, while a top-level window takes its owned windows along.
    if (!(flags & SWP_NOZORDER) && insertAfter == nullptr) {
        if (widget_->isWindow())
            RaiseWithOwned(widget_);
        else
            widget_->raise();
    }
    // Comes last, so that hiding wins when both SWP_SHOWWINDOW and SWP_HIDEWINDOW are set.
    if (flags & SWP_HIDEWINDOW)
        widget_->hide();
    return TRUE;
}

void CWnd::GetClientRect(RECT* rect) const
{
    if (rect == nullptr)
        return;
    *rect = widget_ ? RECT{0, 0, widget_->width(), widget_->height()} : RECT{};
}

// Measured from the widget's own area, without a window manager's frame. A 100 by 50 widget at
// screen position (10, 20) gives {10, 20, 110, 70}; without a widget the result is an all-zero
// rectangle.
void CWnd::GetWindowRect(RECT* rect) const
{
    if (rect == nullptr)
        return;
    if (!widget_) {
        *rect = RECT{};
        return;
    }
    QPoint origin = widget_->mapToGlobal(QPoint(0, 0));
    *rect = RECT{origin.x(), origin.y(), origin.x() + widget_->width(), origin.y() + widget_->height()};
}

// Without a widget the point keeps its values, so a caller can't tell from it that nothing was
// converted.
void CWnd::ClientToScreen(POINT* point) const
{
    if (point == nullptr || !widget_)
        return;
    QPoint p = widget_->mapToGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

// Converts the two corners on their own through the POINT overload. Both shift by the same amount,
// which keeps the size.
void CWnd::ClientToScreen(RECT* rect) const
{
    if (rect == nullptr)
        return;
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(POINT* point) const
{
    if (point == nullptr || !widget_)
        return;
    QPoint p = widget_->mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(RECT* rect) const
{
    if (rect == nullptr)
        return;
    POINT a{rect->left, rect->top}, b{rect->right, rect->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

// Works in screen coordinates throughout: picks the area to centre over, computes the top left
// corner, keeps a popup on its screen, and only at the end converts for a child.
void CWnd::CenterWindow(CWnd* alternateOwner)
{
    if (!widget_)
        return;
    QRect area;
    CWnd* owner = alternateOwner ? alternateOwner : GetParent();
    QWidget* o = owner != nullptr ? owner->GetWidget() : nullptr;
    const bool popup = widget_->isWindow();
    // A popup centres over the window that owns it, and over the screen when that window is hidden
    // or minimised (a popup of a page in a sheet not shown yet must not follow the hidden page).
    if (o != nullptr && popup)
        o = o->window();
    if (o != nullptr && popup && (!o->isVisible() || o->isMinimized()))
        o = nullptr;
    // An owner ruled out above no longer decides the screen either: the popup then goes to the
    // primary screen, even if the hidden owner lies on another one.
    QScreen* screen = o != nullptr && o->screen() != nullptr ? o->screen() : QGuiApplication::primaryScreen();
    if (o != nullptr)
        area = QRect(o->mapToGlobal(QPoint(0, 0)), o->size());
    else if (screen != nullptr)
        area = screen->availableGeometry();
    // With an area 800 wide starting at 100 and a widget 300 wide, x is 100 + 400 - 150 = 350,
    // which leaves 250 on either side.
    QPoint topLeft(area.left() + area.width() / 2 - widget_->width() / 2,
                   area.top() + area.height() / 2 - widget_->height() / 2);
    if (popup && screen != nullptr) {
        // Kept on the screen: a popup larger than the screen keeps its top left corner there.
        const QRect work = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1. On a work area 1920 wide starting at
        // 0, a popup 300 wide at x = 1700 would end at 2000 and is moved to 1620.
        if (topLeft.x() + widget_->width() > work.right() + 1)
            topLeft.setX(work.right() + 1 - widget_->width());
        if (topLeft.y() + widget_->height() > work.bottom() + 1)
            topLeft.setY(work.bottom() + 1 - widget_->height());
        // Must follow the right and bottom limits: a popup 2000 wide on that area was just set to
        // x = -80, and this brings it back to 0.
        topLeft.setX(std::max(topLeft.x(), work.left()));
        topLeft.setY(std::max(topLeft.y(), work.top()));
    }
    // move() takes a child's position in its parent's coordinates, but topLeft is still a screen
    // position here.
    if (!popup && widget_->parentWidget())
        topLeft = widget_->parentWidget()->mapFromGlobal(topLeft);
    widget_->move(topLeft);
}

// The result tells whether the window was visible before the call, not whether the call worked, so
// it is read before the switch changes it.
BOOL CWnd::ShowWindow(int cmdShow)
{
    QEL_ASSERT_UI_THREAD();
    if (!widget_)
        return FALSE;
    BOOL wasVisible = widget_->isVisible() ? TRUE : FALSE;
    switch (cmdShow) {
        case SW_HIDE:
            widget_->hide();
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            widget_->showMinimized();
            break;
        case SW_SHOWMAXIMIZED:
            widget_->showMaximized();
            break;
        case SW_RESTORE:
            widget_->showNormal();
            break;
        // Shows the window without raising it, unlike the default case.
        case SW_SHOWNA:
            widget_->show();
            break;
        default:
            widget_->show();
            // A window shown (and so activated) comes to the top, with the windows it owns.
            if (widget_->isWindow())
                RaiseWithOwned(widget_);
            break;
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    return widget_ && widget_->isVisible() ? TRUE : FALSE;
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    if (!widget_)
        return FALSE;
    // isEnabled() is also false when an ancestor is disabled, so TRUE here need not mean that this
    // window itself was disabled.
    BOOL wasDisabled = widget_->isEnabled() ? FALSE : TRUE;
    widget_->setEnabled(enable != FALSE);
    // The style bit has to follow the widget, because ModifyStyle calls setEnabled only for a bit
    // that changes; a stale bit would make it skip the call.
    if (enable)
        style_ &= ~WS_DISABLED;
    else
        style_ |= WS_DISABLED;
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    return widget_ && widget_->isEnabled() ? TRUE : FALSE;
}

void CWnd::SetWindowText(const std::string& text)
{
    if (!widget_)
        return;
    SetTextOfWidget(QString::fromStdString(text));
}

std::string CWnd::GetWindowText() const
{
    return widget_ ? TextOfWidget().toStdString() : std::string();
}

// Needs a widget: SetWindowText and GetWindowText check for one before they come here. The
// property holds the text that TextOfWidget reads back; the window title alone would not feed it.
void CWnd::SetTextOfWidget(const QString& text)
{
    widget_->setWindowTitle(text);
    widget_->setProperty("qelText", text);
    widget_->update();
}

// A widget whose text was never set has no such property, which reads as an empty string.
QString CWnd::TextOfWidget() const
{
    return widget_->property("qelText").toString();
}

CWnd* CWnd::SetFocus()
{
    // Read first, since setFocus may move the focus at once and the old holder would be lost.
    CWnd* old = GetFocus();
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
    return old;
}

CWnd* CWnd::GetFocus()
{
    // The focus may sit on an inner Qt widget that has no CWnd of its own, so the nearest ancestor
    // with one is the answer.
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    return nullptr;
}

CWnd* CWnd::SetCapture()
{
    CWnd* old = GetCapture();
    if (widget_)
        widget_->grabMouse();
    return old;
}

// Releases whichever widget of the application holds the mouse, even if SetCapture was called on
// another window.
BOOL CWnd::ReleaseCapture()
{
    QWidget* grabber = QWidget::mouseGrabber();
    if (grabber == nullptr)
        return FALSE;
    grabber->releaseMouse();
    return TRUE;
}

// Looks up the grabbing widget itself and does not climb to its parents as GetFocus does.
CWnd* CWnd::GetCapture()
{
    return FromWidget(QWidget::mouseGrabber());
}

void CWnd::BringWindowToTop()
{
    if (!widget_)
        return;
    if (widget_->isWindow())
        RaiseWithOwned(widget_);
    else
        widget_->raise();
}

// Called on a child control, this acts on the top-level window around it. Raising alone would not
// make the window active, so activateWindow follows.
BOOL CWnd::SetForegroundWindow()
{
    if (!widget_)
        return FALSE;
    QWidget* top = widget_->window();
    RaiseWithOwned(top);
    top->activateWindow();
    return TRUE;
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT)
{
    DWORD old = style_;
    // Bits are removed before others are added, so a bit named in both ends up set.
    style_ = (style_ & ~remove) | add;
    // The exclusive or leaves only the bits that changed: adding WS_VISIBLE to a style that
    // already has it gives 0 here, and setVisible is not called.
    if (widget_ && ((old ^ style_) & WS_VISIBLE))
        widget_->setVisible((style_ & WS_VISIBLE) != 0);
    if (widget_ && ((old ^ style_) & WS_DISABLED))
        widget_->setEnabled((style_ & WS_DISABLED) == 0);
    return old != style_;
}

// Only records the bits; the widget is not touched.
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT)
{
    DWORD old = exStyle_;
    exStyle_ = (exStyle_ & ~remove) | add;
    return old != exStyle_;
}

// Skips plain Qt widgets between two windows. For an owned popup it returns the owner, as Qt keeps
// that as the popup's parent widget.
CWnd* CWnd::GetParent() const
{
    for (QWidget* w = widget_ ? widget_->parentWidget() : nullptr; w != nullptr; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    return nullptr;
}

CWnd* CWnd::SetParent(CWnd* newParent)
{
    CWnd* old = GetParent();
    if (widget_) {
        bool visible = widget_->isVisible();
        QRect geometry = widget_->geometry();
        // Qt hides a widget when its parent changes and may move it, hence the saved state around
        // this call. Passing the flags keeps a top-level window top-level; setParent without them
        // would turn it into a child.
        widget_->setParent(newParent ? newParent->GetWidget() : nullptr, widget_->windowFlags());
        // The same numbers are set again, now read relative to the new parent.
        widget_->setGeometry(geometry);
        widget_->setVisible(visible);
    }
    return old;
}

// Searches direct children only and returns the first match, so a control nested in another child
// is not found.
CWnd* CWnd::GetDlgItem(int id) const
{
    if (!widget_)
        return nullptr;
    for (QObject* child : widget_->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Popups a window owns are no child controls of it (a popup dialog carries its template
        // id, which may equal a control's).
        CWnd* wnd = w != nullptr && !w->isWindow() ? FromWidget(w) : nullptr;
        if (wnd != nullptr && wnd->m_hWnd != 0 && wnd->GetDlgCtrlID() == id)
            return wnd;
    }
    return nullptr;
}

namespace {

// Keeps the order of Qt's child list, which changes when children are raised or lowered. Owned
// popups are included here, unlike in GetDlgItem.
std::vector<CWnd*> ChildWindows(QWidget* parent)
{
    std::vector<CWnd*> out;
    if (parent == nullptr)
        return out;
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        CWnd* wnd = w ? CWnd::FromWidget(w) : nullptr;
        if (wnd != nullptr && wnd->m_hWnd != 0)
            out.push_back(wnd);
    }
    return out;
}

}  // namespace

CWnd* CWnd::GetWindow(UINT cmd) const
{
    if (!widget_)
        return nullptr;
    if (cmd == GW_CHILD) {
        std::vector<CWnd*> children = ChildWindows(widget_);
        return children.empty() ? nullptr : children.front();
    }
    // A window without a parent widget gets an empty list, and so no neighbours.
    std::vector<CWnd*> siblings = ChildWindows(widget_->parentWidget());
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] != this)
            continue;
        // Among siblings a, b, c the next of b is c, while the next of c and the previous of a are
        // null.
        if (cmd == GW_HWNDNEXT)
            return i + 1 < siblings.size() ? siblings[i + 1] : nullptr;
        if (cmd == GW_HWNDPREV)
            return i > 0 ? siblings[i - 1] : nullptr;
    }
    return nullptr;
}

// Climbs through owners as well as parents, so a dialog owned by a main window yields the main
// window. A window without a parent yields itself.
CWnd* CWnd::GetTopLevelParent() const
{
    const CWnd* top = this;
    while (CWnd* parent = top->GetParent())
        top = parent;
    return const_cast<CWnd*>(top);
}

// Gives null when no widget of this application lies under the point.
CWnd* CWnd::WindowFromPoint(POINT screenPoint)
{
    for (QWidget* w = QApplication::widgetAt(QPoint(screenPoint.x, screenPoint.y)); w != nullptr; w = w->parentWidget())
        if (CWnd* wnd = FromWidget(w))
            return wnd;
    return nullptr;
}
