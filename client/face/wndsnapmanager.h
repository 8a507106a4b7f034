// CWndSnapManager: lets the face list and the face match list be dragged by their client area so
// that they snap to each other's edges and to the work area's edges (15 pixels), and lets the
// windows docked to the anchor (sharing an edge coordinate with it) follow it. One object for the
// process, made at start-up; the two face windows feed it their mouse messages. UI thread.
#pragma once

#include <mutex>
#include <vector>

#include "platform/ui/cwnd.h"

class CWndSnapManager {
public:
    static constexpr int kSnapDistance = 15;

    // The primary monitor's work area (the whole screen when it cannot be read), read once.
    CWndSnapManager();
    explicit CWndSnapManager(const RECT& workArea);

    void SetAnchorWindow(CWnd* window);
    void AddWindow(CWnd* window);
    // Starts a drag of window pressed at point (its client coordinates).
    void BeginDrag(CWnd* window, POINT point);
    // One move step to point (client coordinates of the dragged window); nothing unless dragging.
    void DragTo(POINT point);
    void EndDrag();

    bool IsDragging() const { return dragging_; }
    CWnd* DraggedWindow() const { return dragging_ ? dragged_ : nullptr; }
    // The windows that move with the dragged one in this drag (the dragged one first).
    std::vector<CWnd*> MovingWindows() const;

private:
    struct Node {
        CWnd* window = nullptr;  // none for the work area
        RECT rect{};
    };
    static RECT RectOf(CWnd* window);
    static bool SharesEdge(const RECT& a, const RECT& b);
    void MoveGroup(int dx, int dy);

    std::mutex lock_;
    RECT workArea_{};
    Node anchor_;
    std::vector<Node> registered_;
    std::vector<Node> moving_;
    std::vector<Node> stationary_;
    bool dragging_ = false;
    CWnd* dragged_ = nullptr;
    POINT press_{};
    int snapX_ = 800;
    int snapY_ = 600;
};
