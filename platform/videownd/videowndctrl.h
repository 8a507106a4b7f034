// The video-window control: up to 36 video windows (0-35) in one widget, each with a video
// surface whose render handle a player draws into. It splits itself into standard layouts of 1 to
// 36 windows and shows one page of them at a time (windows beyond the page get an empty client
// area), frames the selected window, shows a text per window in a colour, enlarges the selected
// window, splits a window into up to 16 sub-windows, and lets the operator drag a video onto
// another window (the host may refuse the move before it happens).
//
// Its host calls it by dispatch number (Invoke) and hears its events through a sink:
//   methods  6 SetWindowCount(I4) -> BOOL        17 Enlarge(BOOL)        19 GetSelectedWindow() -> I4
//            20 SelectWindow(I4) -> BOOL         21 GetRenderHandle(I4) -> I4
//            22 SetBackColor(UI4) -> BOOL        23 SetWindowState(I4, BOOL)
//            24 GetSitMode(I4) -> I2             28 Initialize(BSTR) -> I4
//            30 SetSitMode(I4, I2)               31 SetMaxWindows(I4) -> BOOL
//            32 RepaintWindow(I4)                33 SetSimulateMode(I4, I2)
//            35 SetMaxPtzStep(I2)                36 GetSimulateMode(I4) -> I2
//            38 SetWindowText(I4, BSTR)          39 SplitWindow(I4, I4) -> I4
//            40 GetSubRenderHandle(I4, I4) -> I4 41 EndSplit(I4) -> I4
//            42 SetDefaultTextColor(UI4) -> I4   43 SetWindowTextColor(I4, BSTR, UI4) -> I4
//   property 1 play colour (UI4)
//   events   -600 Click, -601 DblClick, -605 MouseDown (I2 window, I2 button, I4 x, I4 y),
//            -606 MouseMove (I2 button, I2 shift, I4 x, I4 y), 1 ContextMenu (I4 window, I4 x, I4 y
//            in screen coordinates), 4 VideoMoved (I4 from, I4 to), 6 DragEnd (I4 window),
//            7 SitBox (I4 window, I4 x1, I4 y1, I4 x2, I4 y2, I2 zoom out), 9 SimulatePtz (I4
//            window, I2 direction, I2 step).
//
// UI thread only; players publish into the surfaces from their own threads.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/component/component.h"
#include "platform/ui/cwnd.h"

namespace qel::videownd {

class CVideoCellWnd;

constexpr int kMaxWindows = 36;
constexpr int kMaxSubWindows = 16;

// Dispatch numbers of the control's methods, property and events.
enum VideoWndDispId : int32_t {
    VW_PROP_PLAY_COLOR = 1,
    VW_SET_WINDOW_COUNT = 6,
    VW_ENLARGE = 17,
    VW_GET_SELECTED = 19,
    VW_SELECT_WINDOW = 20,
    VW_GET_RENDER_HANDLE = 21,
    VW_SET_BACK_COLOR = 22,
    VW_SET_WINDOW_STATE = 23,
    VW_GET_SIT_MODE = 24,
    VW_INITIALIZE = 28,
    VW_SET_SIT_MODE = 30,
    VW_SET_MAX_WINDOWS = 31,
    VW_REPAINT_WINDOW = 32,
    VW_SET_SIMULATE_MODE = 33,
    VW_SET_MAX_PTZ_STEP = 35,
    VW_GET_SIMULATE_MODE = 36,
    VW_SET_WINDOW_TEXT = 38,
    VW_SPLIT_WINDOW = 39,
    VW_GET_SUB_RENDER_HANDLE = 40,
    VW_END_SPLIT = 41,
    VW_SET_DEFAULT_TEXT_COLOR = 42,
    VW_SET_WINDOW_TEXT_COLOR = 43,
};

enum VideoWndEventId : int32_t {
    VWE_CLICK = -600,
    VWE_DBLCLICK = -601,
    VWE_MOUSE_DOWN = -605,
    VWE_MOUSE_MOVE = -606,
    VWE_CONTEXT_MENU = 1,
    VWE_VIDEO_MOVED = 4,
    VWE_DRAG_END = 6,
    VWE_SIT_BOX = 7,
    VWE_RESERVED = 8,
    VWE_SIMULATE_PTZ = 9,
};

// Mouse-PTZ directions of event 9, from the click's place relative to the window's centre.
enum SimulateDirection : int16_t {
    SD_UP = 1,
    SD_DOWN = 2,
    SD_LEFT = 3,
    SD_RIGHT = 4,
    SD_UP_LEFT = 5,
    SD_UP_RIGHT = 6,
    SD_DOWN_LEFT = 7,
    SD_DOWN_RIGHT = 8,
};

// The cells of a layout of n windows in a w x h area, window k of the page at rects[k].
std::vector<RECT> LayoutRects(int count, int width, int height);

// The client width of the window behind a render handle (0 for none, a hidden window, or a
// window beyond the shown page).
int RenderWindowWidth(int32_t renderHandle);

class CVideoWndCtrl : public CWnd, public qel::component::IControl {
public:
    // Asked before a dragged video moves from one window to another; false refuses the move.
    using MoveVeto = std::function<bool(int from, int to)>;

    CVideoWndCtrl();
    ~CVideoWndCtrl() override;

    // IControl
    int Invoke(qel::component::DISPID id, uint16_t kind, const std::vector<qel::component::Variant>& args,
               qel::component::Variant* result) override;
    void Advise(qel::component::IEventSink* sink) override { sink_ = sink; }
    HWND CreateControlWindow(HWND parent, const RECT& rect, UINT id) override;
    void SetMoveVeto(MoveVeto veto) { veto_ = std::move(veto); }

    // The methods, as the dispatch numbers call them.
    BOOL SetWindowCount(int count);
    void Enlarge(BOOL enlarge);
    int GetSelectedWindow() const { return selected_; }
    BOOL SelectWindow(int window);
    int32_t GetRenderHandle(int window) const;
    BOOL SetBackColor(COLORREF colour);
    void SetWindowState(int window, BOOL showBackground);
    BOOL SetMaxWindows(int count);
    void RepaintWindow(int window);
    void SetSitMode(int window, bool on);
    void SetSimulateMode(int window, bool on);
    bool GetSitMode(int window) const;
    bool GetSimulateMode(int window) const;
    void SetWindowText(int window, const std::string& text, COLORREF colour);
    int SplitWindow(int window, int count);
    int32_t GetSubRenderHandle(int window, int sub) const;
    int EndSplit(int window);

    // What the control shows (tests, screenshots).
    int WindowCount() const { return count_; }
    int FirstShownWindow() const { return first_; }
    bool IsEnlarged() const { return enlarged_; }
    bool ShowsBackground(int window) const;
    std::string WindowText(int window) const;
    COLORREF WindowTextColour(int window) const;
    // The window's rectangle in the control's client area (empty when not shown).
    RECT WindowRect(int window) const;
    CVideoCellWnd* VideoWindow(int window) const;
    // The shown window under a client point, -1 for none.
    int WindowAt(POINT point) const;

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonDown(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;
    void OnRButtonUp(UINT flags, POINT point) override;
    void OnMouseMove(UINT flags, POINT point) override;

private:
    struct Cell;
    void Fire(VideoWndEventId id, std::vector<qel::component::Variant> args);
    void Relayout();
    void PlaceCell(int window, const RECT& rect);
    void PlaceSubWindows(int window);
    void ShowPageOf(int window);
    bool Valid(int window) const { return window >= 0 && window < maxWindows_; }

    std::array<std::unique_ptr<Cell>, kMaxWindows> cells_;
    qel::component::IEventSink* sink_ = nullptr;
    MoveVeto veto_;
    int maxWindows_ = kMaxWindows;
    int count_ = 1;
    int first_ = 0;
    int selected_ = -1;
    bool enlarged_ = false;
    COLORREF backColour_ = 0x00302820;
    COLORREF playColour_ = 0x00404040;
    COLORREF textColour_ = 0x000000FF;
    int16_t maxPtzStep_ = 8;
    // Mouse: the window a left button went down in, where, and whether it became a drag.
    int pressWindow_ = -1;
    POINT pressPoint_{0, 0};
    bool dragging_ = false;
};

}  // namespace qel::videownd
