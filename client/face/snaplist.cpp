/*
 * Lays a list of any length out on two item windows and scrolls it. The position, in 5-pixel
 * units, is the input; ScrollTo derives from it topIndex_, the first visible entry counted from
 * the newest, and topHeight_, how many pixels of that entry show. LayoutItems turns these into
 * window places and asks the derived list to fill each slot. The slide-in drives the same two
 * fields directly and ends with a ScrollTo that brings them back in line with the position.
 */
#include "client/face/snaplist.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

#include "client/face/facewindowservices.h"
#include "platform/ui/cdc.h"

using facewindows::Inside;

namespace {

constexpr int kSlideTimerMs = 15;  // the slide-in steps (the timer layer's floor is 10 ms)
constexpr int kSlots = 2;

}  // namespace

void CSnapItem::TrackHover(POINT point)
{
    RECT client{};
    GetClientRect(&client);
    const RECT inner{client.left + 5, client.top + 5, client.right - 5, client.bottom - 5};
    const bool hovered = Inside(inner, point);
    int picture = -1;
    // PictureRect still sees the old hoverPicture_ here, so the picture already hovered is tested
    // at its enlarged size.
    for (int i = 0; i < pictures_ && hovered; ++i)
        if (Inside(PictureRect(i), point))
            picture = i;
    if (hovered != hovered_ || picture != hoverPicture_) {
        hovered_ = hovered;
        hoverPicture_ = picture;
        Invalidate(FALSE);
    }
}

void CSnapItem::OnPaint()
{
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    const QImage image = Render(client.right);
    if (QPainter* painter = dc.Painter())
        painter->drawImage(0, 0, image);
}

CSnapList::CSnapList(const Style& style) : style_(style) {}

void CSnapList::FinishCreate()
{
    // The bar comes first because the layout sets its range and takes its width from the entries.
    bar_.Create(this);
    SetTimer(kTakeTimer, static_cast<UINT>(style_.takeTimerMs));
    LayoutItems();
}

void CSnapList::EntryAdded(bool cursorInside)
{
    position_ = std::min(position_, MaxPosition());
    if (!cursorInside) {
        // A visible height of 0 puts the new entry just above the top edge, with the previous
        // newest one still at the top. With the cursor inside, nothing slides and the position
        // stays as it is.
        topIndex_ = 0;
        topHeight_ = 0;
        sliding_ = true;
        SetTimer(kSlideTimer, kSlideTimerMs);
    }
    LayoutItems();
}

void CSnapList::SlideStep()
{
    if (!sliding_) {
        KillTimer(kSlideTimer);
        return;
    }
    topIndex_ = 0;
    topHeight_ = std::min(topHeight_ + style_.slideStep, style_.entryHeight);
    if (topHeight_ >= style_.entryHeight) {
        topHeight_ = 0;
        sliding_ = false;
        KillTimer(kSlideTimer);
        // ScrollTo returns early when the position does not change. A value that is never valid
        // forces it to recompute the top entry and lay out, even if the list was at 0 already.
        position_ = -1;  // always scrolls back to the top
        ScrollTo(0);
        return;
    }
    LayoutItems();
}

void CSnapList::OnVScroll(UINT code, int trackPosition)
{
    switch (code) {
        case kScrollLineUp:
        case kScrollLineDown:
            ScrollBy(code == kScrollLineUp ? -style_.lineStep : style_.lineStep);
            break;
        case kScrollPageUp:
        case kScrollPageDown:
            ScrollBy(code == kScrollPageUp ? -1 : 1);
            break;
        case kScrollThumbPosition:
        case kScrollThumbTrack:
            ScrollTo(trackPosition);
            break;
        case kScrollTop:
        case kScrollBottom:
            ScrollTo(code == kScrollTop ? 0 : MaxPosition());
            break;
        default:
            break;
    }
}

int CSnapList::MaxPosition() const
{
    // With 20 entries of 40 units and a page of 40 this is 760; a list shorter than a page gives
    // 0.
    return std::max(0, EntryCount() * UnitsPerEntry() - style_.page);
}

void CSnapList::ScrollTo(int position)
{
    if (position == position_)
        return;
    const int height = style_.entryHeight;
    position_ = std::clamp(position, 0, MaxPosition());
    const int count = EntryCount();
    // Position 42 is 210 pixels: with entries of 200, index 1 is on top with 190 pixels showing.
    // The last entry gets 0, which the layout reads as not cut, so it starts at the top edge.
    topIndex_ = std::min(position_ * kUnitPixels / height, std::max(count - 1, 0));
    topHeight_ = topIndex_ >= count - 1 ? 0 : height - (position_ * kUnitPixels) % height;
    LayoutItems();
}

LRESULT CSnapList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_VSCROLL) {
        OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CSnapList::OnMouseWheel(UINT, short delta, POINT)
{
    if (EntryCount() * UnitsPerEntry() <= style_.page)
        return TRUE;
    // Whole notches count: a delta of 240 with a step of 10 moves 20 units, or 100 pixels, while
    // 90 divides to 0 and moves nothing.
    ScrollTo(std::clamp(delta / 120 * style_.wheelStep + position_, 0, MaxPosition()));
    return TRUE;
}

void CSnapList::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    LayoutItems();
}

void CSnapList::LayoutItems()
{
    if (GetSafeHwnd() == 0)
        return;
    RECT client{};
    GetClientRect(&client);
    const int count = EntryCount();
    const int height = style_.entryHeight;
    // The scroll bar first: the entries take the width it leaves.
    bar_.SetScrollInfo(count * UnitsPerEntry() - 1, style_.page, position_);
    client.right -= bar_.Needed() ? CFaceScrollBar::kWidth : 0;
    int used = 0;
    int y = 0;
    int index = topIndex_;
    // A top entry cut by the scroll position, or the newest one coming down from the top edge.
    const bool partial = topHeight_ != 0 && topHeight_ != height && topIndex_ < count - 1;
    if ((partial || sliding_) && index < count) {
        // Entries are stored oldest first but shown newest first, hence the reversed index. With
        // 190 pixels visible of 200 the window goes to y = -10 and the next one starts at 190.
        ShowEntry(0, count - 1 - index);
        ItemWindow(0).MoveWindow(0, topHeight_ - height, client.right, height);
        ItemWindow(0).ShowWindow(SW_SHOW);
        used = 1;
        y = topHeight_;
        ++index;
    }
    // The lower bound of 1 lets an entry be placed even while the client area has no height.
    while (used < kSlots && index < count && y < std::max<int>(client.bottom, 1)) {
        ShowEntry(used, count - 1 - index);
        ItemWindow(used).MoveWindow(0, y, client.right, height);
        ItemWindow(used).ShowWindow(SW_SHOW);
        ++used;
        ++index;
        y += height;
    }
    // Slots left over are hidden, so an item whose entry is gone does not stay on screen.
    for (int i = used; i < kSlots; ++i) {
        ShowEntry(i, -1);
        ItemWindow(i).ShowWindow(SW_HIDE);
    }
    Invalidate(FALSE);
}

QImage CSnapList::RenderBackground() const
{
    RECT client{};
    GetClientRect(&client);
    // At least one pixel each way, since a painter cannot work on an empty image.
    QImage image(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1), QImage::Format_RGB32);
    image.fill(style_.back);
    if (EntryCount() == 0) {
        QPainter painter(&image);
        QFont font("Arial");
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const int middle = image.height() / 2;
        painter.drawText(QRect(0, middle - 16, image.width(), 16), style_.emptyTextFlags,
                         QString::fromStdString(EmptyText()));
    }
    return image;
}

QImage CSnapList::RenderVisible() const
{
    QImage image = RenderBackground();
    QPainter painter(&image);
    for (int slot = 0; slot < kSlots; ++slot) {
        const CSnapItem& item = ItemWindow(slot);
        // Hidden slots are skipped, as they may still hold an old entry.
        if (item.GetSafeHwnd() == 0 || !item.IsWindowVisible())
            continue;
        RECT r{};
        item.GetWindowRect(&r);
        ScreenToClient(&r);
        painter.drawImage(r.left, r.top, item.Render(r.right - r.left));
    }
    if (bar_.GetSafeHwnd() != 0 && bar_.Needed()) {
        RECT r{};
        bar_.GetWindowRect(&r);
        ScreenToClient(&r);
        painter.drawImage(r.left, r.top, bar_.Render());
    }
    return image;
}

void CSnapList::OnPaint()
{
    // The background alone is painted; the items and the bar are windows that paint themselves.
    facewindows::PaintImage(*this, RenderBackground());
}
