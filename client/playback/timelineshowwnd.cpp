/*
 * Holds a vector of colour cells whose length is set by the constructor or Create, and turns it
 * into filled rectangles through timeline::RunsOf on each paint. SetData overwrites the cells
 * without changing their number or asking for a repaint, so Create has to come first and the
 * source must hold at least CellCount() values.
 */
#include "client/playback/timelineshowwnd.h"

#include <chrono>

#include "client/playback/timelinetable.h"
#include "platform/ui/cdc.h"

uint32_t SystemTick()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

CTimeLineShowWnd::CTimeLineShowWnd() : cells_(1440, timeline::kNoRecord), tick_(SystemTick) {}

BOOL CTimeLineShowWnd::Create(const RECT& rect, CWnd* parent, UINT id, int cells, DWORD style)
{
    cells_.assign(static_cast<size_t>(cells > 0 ? cells : 0), timeline::kNoRecord);
    return CWnd::Create(nullptr, "", style | WS_CHILD, rect, parent, id);
}

void CTimeLineShowWnd::SetData(const COLORREF* source)
{
    if (source != nullptr)
        cells_.assign(source, source + cells_.size());
}

void CTimeLineShowWnd::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    for (const timeline::Run& run : timeline::RunsOf(cells_.data(), CellCount(), width))
        dc.FillSolidRect(run.left, 0, run.right - run.left, height, run.colour);
}

void CTimeLineShowWnd::OnLButtonUp(UINT flags, POINT point)
{
    const uint32_t now = tick_();
    // The unsigned difference survives a wrap of the 32-bit tick: from 4294967290 to 10 it gives
    // 16. A dropped click leaves lastClick_ alone, so the guard time runs from the last accepted
    // click.
    if (clicked_ && now - lastClick_ < kClickGuardMs) {
        CWnd::OnLButtonUp(flags, point);
        return;
    }
    clicked_ = true;
    lastClick_ = now;
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TIMELINE_CLICK, static_cast<WPARAM>(GetDlgCtrlID()), point.x);
}

void CTimeLineShowWnd::OnLButtonDblClk(UINT, POINT point)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TIMELINE_DBLCLK, static_cast<WPARAM>(GetDlgCtrlID()), point.x);
}
