// CTimeLineShowWnd: one bar of the playback time line. It paints a table of colour cells run by
// run across its width and tells its parent of clicks: message 2024 on a button-up (at most one
// per 800 ms) and 2025 on a double click, each with (its control id, x). UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/cwnd.h"
#include "ui/toolkit/windowcodes.h"

// Milliseconds of a monotonic clock; tests hand their own.
using TickSource = std::function<uint32_t()>;
uint32_t SystemTick();

class CTimeLineShowWnd : public CWnd {
public:
    QEL_DECLARE_RUNTIME_CLASS(CTimeLineShowWnd)
    static constexpr uint32_t kClickGuardMs = 800;

    CTimeLineShowWnd();
    // The window with `cells` cells of the default value (black).
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, int cells, DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER);
    // Copies the cell count values from source.
    void SetData(const COLORREF* source);
    void SetTickSource(TickSource tick) { tick_ = std::move(tick); }

    int CellCount() const { return static_cast<int>(cells_.size()); }
    const COLORREF* Cells() const { return cells_.data(); }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;

private:
    std::vector<COLORREF> cells_;
    TickSource tick_;
    uint32_t lastClick_ = 0;
    bool clicked_ = false;  // a click was accepted before
};
