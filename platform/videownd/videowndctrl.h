// The video-window control: up to 36 video windows (0-35) in one widget, each with a video
// surface whose render handle a player draws into. It splits itself into standard layouts of 1 to
// 36 windows and shows one page of them at a time (windows beyond the page get an empty client
// area), frames the selected window, shows a text per window in a colour, enlarges the selected
// window, splits a window into up to 16 sub-windows, and lets the operator drag a video onto
// another window (the host may refuse the move before it happens).
//
// Its host calls it by dispatch number (Invoke) and hears its events through a sink; the numbers
// and arguments are in videowndids.h, which is all a host needs to include for them.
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
#include "platform/videownd/videowndids.h"

namespace qel::videownd {

class CVideoCellWnd;

// The cells of a layout of n windows in a w x h area, window k of the page at rects[k].
std::vector<RECT> LayoutRects(int count, int width, int height);

// The client width of the window behind a render handle (0 for none, a hidden window, or a
// window beyond the shown page).
int RenderWindowWidth(int32_t renderHandle);

// GetClientRect for a render handle: the client area of the window behind it, from (0, 0). False
// for a handle that names no window or a window of no size.
bool GetRenderClientRect(int32_t renderHandle, RECT* client);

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
    // Shows the BMP file at path (a "\\" path of the system's texts) as the window's picture
    // instead of its text, at its own size in the middle of the window (smaller, its shape kept,
    // in a smaller window); a file that does not load shows nothing.
    void SetWindowPicture(int window, const std::string& path);
    // Set, selecting the selected window again clears the selection.
    void SetSelectToggles(bool on) { selectToggles_ = on; }
    bool GetSelectToggles() const { return selectToggles_; }
    int SplitWindow(int window, int count);
    int32_t GetSubRenderHandle(int window, int sub) const;
    int EndSplit(int window);
    void SetPlayColor(COLORREF colour);
    COLORREF GetPlayColor() const { return playColour_; }
    void SetDefaultTextColor(COLORREF colour) { textColour_ = colour; }
    COLORREF GetDefaultTextColor() const { return textColour_; }
    void SetMaxPtzStep(int step);
    int GetMaxWindows() const { return maxWindows_; }

    // What the control shows (tests, screenshots).
    int WindowCount() const { return count_; }
    int FirstShownWindow() const { return first_; }
    bool IsEnlarged() const { return enlarged_; }
    bool ShowsBackground(int window) const;
    std::string WindowText(int window) const;
    // The path of the picture the window shows, empty for none.
    std::string WindowPicture(int window) const;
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
    // A window of the grid has a new picture (UI thread): it is painted with the others that have
    // one at the grid's next paint of pictures, queued when none is.
    void QueuePicture(HWND window);
    // Paints every window with a new picture straight into the screen's buffer and shows them all
    // with one flush; a window that something lies over, or a screen buffer this cannot paint
    // into, repaints the usual way. The windows painted here have their next pictures painted
    // ahead (on the scaler's thread); the others not.
    void PaintPictures();
    void HandPicturesTo(CVideoCellWnd& cell);
    bool Valid(int window) const { return window >= 0 && window < maxWindows_; }

    std::array<std::unique_ptr<Cell>, kMaxWindows> cells_;
    qel::component::IEventSink* sink_ = nullptr;
    MoveVeto veto_;
    int maxWindows_ = kMaxWindows;
    int count_ = 1;
    int first_ = 0;
    int selected_ = -1;
    bool enlarged_ = false;
    bool selectToggles_ = false;
    COLORREF backColour_ = 0x00302820;
    COLORREF playColour_ = 0x00404040;
    COLORREF textColour_ = 0x000000FF;
    int16_t maxPtzStep_ = 8;
    // Mouse: the window a left button went down in, where, and whether it became a drag.
    int pressWindow_ = -1;
    POINT pressPoint_{0, 0};
    bool dragging_ = false;
    // The windows with a new picture since the last paint of pictures, and whether one is queued.
    std::vector<HWND> pictures_;
    bool picturesQueued_ = false;
    // Lives as long as the control: a queued paint of pictures finds it gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace qel::videownd
