/*
 * Keeps the numbers of a vertical scroll bar, draws it and turns mouse input into WM_VSCROLL for
 * its list. TrackOf derives the thumb from range, page and position, and PartRect, HitTest and
 * Render build on it, so what is drawn and what is hit agree. The bar does not move its own
 * position on a click or drag: it sends a code, and position_ changes when SetScrollInfo is
 * called. While the thumb is dragged, dragPosition_ stands in for position_ in the drawing.
 */
#include "client/face/facescrollbar.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>

#include "client/face/facewindowservices.h"
#include "platform/ui/cdc.h"

using facewindows::Inside;

namespace {

constexpr QRgb kTrackColour = qRgb(214, 226, 238);
constexpr QRgb kThumbColour = qRgb(96, 140, 186);
constexpr QRgb kArrowBackColour = qRgb(176, 198, 222);
constexpr QRgb kArrowColour = qRgb(40, 56, 80);
// In pixels, so a long list still has a thumb to grab: one unit of 100 on a 200 pixel track would
// give 2.
constexpr int kMinThumb = 8;
// The scroll codes of WM_VSCROLL.
constexpr UINT kSbLineUp = 0;
constexpr UINT kSbLineDown = 1;
constexpr UINT kSbPageUp = 2;
constexpr UINT kSbPageDown = 3;
constexpr UINT kSbThumbPosition = 4;
constexpr UINT kSbThumbTrack = 5;
constexpr UINT kSbEndScroll = 8;

}  // namespace

BOOL CFaceScrollBar::Create(CWnd* list)
{
    list_ = list;
    return CWnd::Create("QelFaceScrollBar", "", WS_CHILD, RECT{0, 0, kWidth, 0}, list, 0);
}

// The maximum is itself part of the range: 159 with a page of 40 means 160 units and a last
// position of 120. The numbers are stored even before the windows exist.
void CFaceScrollBar::SetScrollInfo(int maximum, int page, int position)
{
    maximum_ = std::max(maximum, 0);
    page_ = std::max(page, 0);
    position_ = std::clamp(position, 0, std::max(maximum_ + 1 - page_, 0));
    if (GetSafeHwnd() == 0 || list_ == nullptr || list_->GetSafeHwnd() == 0)
        return;
    if (!Needed()) {
        dragging_ = false;
        ShowWindow(SW_HIDE);
        return;
    }
    RECT client{};
    list_->GetClientRect(&client);
    MoveWindow(client.right - kWidth, 0, kWidth, client.bottom);
    ShowWindow(SW_SHOW);
    Invalidate(FALSE);
}

CFaceScrollBar::Track CFaceScrollBar::TrackOf() const
{
    RECT client{};
    if (GetSafeHwnd() != 0)
        GetClientRect(&client);
    Track t;
    t.start = kWidth;
    // The arrows are squares of kWidth, one at each end; a bar too short for both has no track.
    t.length = std::max<int>(client.bottom - 2 * kWidth, 0);
    const int range = maximum_ + 1;
    if (range <= 0 || page_ <= 0 || t.length <= 0)
        return t;
    // A track of 200 pixels with a page of 40 in a range of 160 gives a thumb of 50. The inner min
    // keeps the lower bound from passing the upper one on a tiny track, which std::clamp does not
    // allow.
    t.thumbLength = std::clamp(t.length * page_ / range, std::min(kMinThumb, t.length), t.length);
    const int span = range - page_;
    const int free = t.length - t.thumbLength;
    // Position 60 of a span of 120, with 150 free pixels, puts the thumb 75 pixels below the
    // track's start.
    t.thumbStart = t.start + (span > 0 ? free * (dragging_ ? dragPosition_ : position_) / span : 0);
    return t;
}

RECT CFaceScrollBar::PartRect(Part part) const
{
    RECT client{};
    if (GetSafeHwnd() != 0)
        GetClientRect(&client);
    const Track t = TrackOf();
    const int w = client.right;
    switch (part) {
        case kArrowUp:
            return RECT{0, 0, w, std::min<int>(kWidth, client.bottom)};
        case kPageUp:
            return RECT{0, t.start, w, t.thumbStart};
        case kThumb:
            return RECT{0, t.thumbStart, w, t.thumbStart + t.thumbLength};
        case kPageDown:
            return RECT{0, t.thumbStart + t.thumbLength, w, t.start + t.length};
        case kArrowDown:
            return RECT{0, std::max<int>(client.bottom - kWidth, 0), w, client.bottom};
        case kNone:
            break;
    }
    return RECT{};
}

CFaceScrollBar::Part CFaceScrollBar::HitTest(POINT point) const
{
    // The arrows come first because in a bar shorter than two arrows their rectangles overlap
    // other parts.
    for (Part part : {kArrowUp, kArrowDown, kThumb, kPageUp, kPageDown}) {
        if (Inside(PartRect(part), point))
            return part;
    }
    return kNone;
}

int CFaceScrollBar::PositionAt(int thumbTop) const
{
    const Track t = TrackOf();
    const int span = maximum_ + 1 - page_;
    const int free = t.length - t.thumbLength;
    if (span <= 0 || free <= 0)
        return 0;
    // The reverse of TrackOf, rounded to the nearest position by adding half of free: 75 pixels
    // give (75 * 120 + 75) / 150 = 60. A thumb pulled beyond either end is clamped.
    return std::clamp(((thumbTop - t.start) * span + free / 2) / free, 0, span);
}

// The position travels in the high word, so its low 16 bits are what arrives.
void CFaceScrollBar::Send(UINT code, int position)
{
    if (list_ != nullptr && list_->GetSafeHwnd() != 0)
        list_->SendMessage(WM_VSCROLL, MAKEWPARAM(code, static_cast<uint16_t>(position)),
                           static_cast<LPARAM>(GetSafeHwnd()));
}

void CFaceScrollBar::OnLButtonDown(UINT, POINT point)
{
    // The code each part sends, by Part (the thumb drags, kNone does nothing).
    static constexpr UINT kPartCodes[] = {0, kSbLineUp, kSbPageUp, 0, kSbPageDown, kSbLineDown};
    const Part part = HitTest(point);
    if (part == kThumb) {
        dragging_ = true;
        dragPosition_ = position_;
        // Remembers where on the thumb the pointer took hold, so the thumb does not jump to the
        // pointer on the first move.
        grab_ = point.y - TrackOf().thumbStart;
        // With the capture, moves and the release still arrive when the pointer leaves the narrow
        // bar.
        SetCapture();
        return;
    }
    if (part == kNone)
        return;
    Send(kPartCodes[part], 0);
    Send(kSbEndScroll, 0);
}

void CFaceScrollBar::OnMouseMove(UINT flags, POINT point)
{
    if (!dragging_) {
        CWnd::OnMouseMove(flags, point);
        return;
    }
    const int position = PositionAt(point.y - grab_);
    // Several pixels can map to one position; the list is told just when it changes.
    if (position == dragPosition_)
        return;
    dragPosition_ = position;
    Invalidate(FALSE);
    Send(kSbThumbTrack, position);
}

void CFaceScrollBar::OnLButtonUp(UINT flags, POINT point)
{
    if (!dragging_) {
        CWnd::OnLButtonUp(flags, point);
        return;
    }
    // Cleared before the messages go out, so a repaint they cause draws the thumb from position_
    // again.
    dragging_ = false;
    ReleaseCapture();
    Send(kSbThumbPosition, dragPosition_);
    Send(kSbEndScroll, 0);
    Invalidate(FALSE);
}

QImage CFaceScrollBar::Render() const
{
    RECT client{};
    if (GetSafeHwnd() != 0)
        GetClientRect(&client);
    // At least 1 x 1, since QPainter cannot paint on a null image.
    QImage image(std::max<int>(client.right, 1), std::max<int>(client.bottom, 1), QImage::Format_RGB32);
    image.fill(kTrackColour);
    QPainter painter(&image);
    auto rect = [](const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); };
    const QRect thumb = rect(PartRect(kThumb));
    if (thumb.height() > 0)
        painter.fillRect(thumb.adjusted(2, 1, -2, -1), QColor(kThumbColour));
    for (bool up : {true, false}) {
        const QRect box = rect(PartRect(up ? kArrowUp : kArrowDown));
        painter.fillRect(box, QColor(kArrowBackColour));
        // QRect::center rounds down for an even size, 7 in a box of 16; one more puts the head on
        // the middle.
        const int cx = box.center().x() + 1;
        const int cy = box.center().y() + 1;
        // The sign flips the triangle: with -1 the base lies below the centre and the tip above
        // it.
        const int d = up ? -1 : 1;
        QPolygon head;
        head << QPoint(cx - 4, cy - 2 * d) << QPoint(cx + 4, cy - 2 * d) << QPoint(cx, cy + 2 * d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(kArrowColour));
        painter.drawPolygon(head);
    }
    return image;
}

void CFaceScrollBar::OnPaint()
{
    facewindows::PaintImage(*this, Render());
}
