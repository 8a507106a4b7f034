/*
 * Tracks a drag as a list of rectangles that move and a list they can snap to. BeginDrag builds
 * both lists from the windows' current positions, DragTo shifts and snaps the moving ones and then
 * places the real windows, and EndDrag stops the steps. The anchor and the other windows have to
 * be registered before a drag to take part in it.
 */
#include "client/face/wndsnapmanager.h"

#include <cstdlib>

#include "client/shell/uihelpers.h"
#include "platform/ui/sysinfo.h"

namespace {

// Both lie beyond the 15-pixel snap distance, so DragTo reads them as no edge found on that axis.
constexpr int kNoSnapX = 800;
constexpr int kNoSnapY = 600;

void Offset(RECT* r, int dx, int dy)
{
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}

bool Between(int v, int low, int high)
{
    return v > low && v < high;
}

}  // namespace

CWndSnapManager::CWndSnapManager()
{
    // An area without width counts as a failed read too, and the full screen size is used instead.
    if (GetWindowMonitorWorkArea(0, &workArea_) != 0 || workArea_.right <= workArea_.left)
        workArea_ = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

CWndSnapManager::CWndSnapManager(const RECT& workArea) : workArea_(workArea) {}

RECT CWndSnapManager::RectOf(CWnd* window)
{
    RECT r{};
    if (window != nullptr && window->GetSafeHwnd() != 0)
        window->GetWindowRect(&r);
    return r;
}

// Only equal coordinates count, without tolerance or a test that the windows touch: two windows
// that both have left 0 share an edge however far apart they are.
bool CWndSnapManager::SharesEdge(const RECT& a, const RECT& b)
{
    return a.left == b.left || a.left == b.right || a.right == b.left || a.right == b.right || a.top == b.top ||
           a.top == b.bottom || a.bottom == b.top || a.bottom == b.bottom;
}

void CWndSnapManager::SetAnchorWindow(CWnd* window)
{
    std::lock_guard guard(lock_);
    anchor_ = Node{window, RectOf(window)};
}

void CWndSnapManager::AddWindow(CWnd* window)
{
    std::lock_guard guard(lock_);
    registered_.push_back(Node{window, RectOf(window)});
}

void CWndSnapManager::BeginDrag(CWnd* window, POINT point)
{
    if (window == nullptr)
        return;
    window->EnableWindow(FALSE);
    {
        std::lock_guard guard(lock_);
        dragged_ = window;
        dragging_ = true;
        press_ = point;
        // The rectangles stored at registration may be out of date, so they are read again before
        // docking is judged.
        anchor_.rect = RectOf(anchor_.window);
        for (Node& n : registered_)
            n.rect = RectOf(n.window);
        moving_.clear();
        stationary_.clear();
        if (window == anchor_.window) {
            moving_.push_back(anchor_);
            stationary_.push_back(Node{nullptr, workArea_});
            stationary_.insert(stationary_.end(), registered_.begin(), registered_.end());
            // The list grows while it is walked, so a window docked to a docked window joins as
            // well. The index stays valid when push_back reallocates, where an iterator would not.
            // The work area has no window and so stays behind.
            for (size_t i = 0; i < moving_.size(); ++i) {
                for (auto it = stationary_.begin(); it != stationary_.end();) {
                    if (it->window != nullptr && SharesEdge(it->rect, moving_[i].rect)) {
                        moving_.push_back(*it);
                        it = stationary_.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        } else {
            if (anchor_.window != nullptr)
                stationary_.push_back(anchor_);
            stationary_.push_back(Node{nullptr, workArea_});
            for (const Node& n : registered_)
                if (n.window != window)
                    stationary_.push_back(n);
            // Any window other than the anchor moves alone, even when others are docked to it.
            moving_.push_back(Node{window, RectOf(window)});
        }
    }
    window->EnableWindow(TRUE);
    window->SetCapture();  // after enabling: a disabled window keeps no capture
}

void CWndSnapManager::MoveGroup(int dx, int dy)
{
    for (Node& n : moving_)
        Offset(&n.rect, dx, dy);
}

void CWndSnapManager::DragTo(POINT point)
{
    if (!dragging_)
        return;
    std::lock_guard guard(lock_);
    if (moving_.empty())
        return;
    snapX_ = kNoSnapX;
    snapY_ = kNoSnapY;
    // The press point stays fixed because the coordinates are relative to the dragged window,
    // which follows the cursor. If a snap held the window back by 10 pixels, the next step's
    // difference contains those 10 again, so a steady pull gets free of the edge.
    MoveGroup(point.x - press_.x, point.y - press_.y);
    const int d = kSnapDistance;
    for (const Node& mp : moving_) {
        const RECT& p = mp.rect;
        for (const Node& mq : stationary_) {
            const RECT& q = mq.rect;
            if (Between(p.left, q.left - d, q.right + d) || Between(p.right, q.left - d, q.right + d)) {
                // Horizontal edges are compared only for windows near each other horizontally. The
                // last difference under 15 pixels replaces earlier ones.
                for (int v : {p.top - q.top, p.top - q.bottom, p.bottom - q.top, p.bottom - q.bottom})
                    if (std::abs(v) < d)
                        snapY_ = v;
            }
        }
        for (const Node& mq : stationary_) {
            const RECT& q = mq.rect;
            if (Between(p.top, q.top - d, q.bottom + d) || Between(p.bottom, q.top - d, q.bottom + d)) {
                for (int v : {p.left - q.left, p.left - q.right, p.right - q.left, p.right - q.right})
                    if (std::abs(v) < d)
                        snapX_ = v;
            }
        }
    }
    // The snap is the distance past the edge, so it is subtracted: a left side at 108 beside a
    // right side at 100 gives 8, and the group moves to 100. Zero means already aligned.
    if (snapX_ != 0 && std::abs(snapX_) < d) {
        RECT first = moving_.front().rect;
        Offset(&first, -snapX_, 0);
        // The snap is dropped if it would put the dragged window wholly outside the work area.
        if (first.right > workArea_.left && first.left < workArea_.right)
            MoveGroup(-snapX_, 0);
    }
    if (snapY_ != 0 && std::abs(snapY_) < d) {
        RECT first = moving_.front().rect;
        Offset(&first, 0, -snapY_);
        if (first.bottom > workArea_.top && first.top < workArea_.bottom)
            MoveGroup(0, -snapY_);
    }
    for (const Node& n : moving_)
        if (n.window != nullptr && n.window->GetSafeHwnd() != 0)
            n.window->MoveWindow(n.rect, TRUE);
}

void CWndSnapManager::EndDrag()
{
    // Null when no drag was ever started; the capture is released all the same.
    CWnd* window = dragged_;
    if (window != nullptr)
        window->EnableWindow(FALSE);
    {
        std::lock_guard guard(lock_);
        dragging_ = false;
        CWnd::ReleaseCapture();
    }
    if (window != nullptr)
        window->EnableWindow(TRUE);
}

std::vector<CWnd*> CWndSnapManager::MovingWindows() const
{
    std::vector<CWnd*> out;
    for (const Node& n : moving_)
        out.push_back(n.window);
    return out;
}
