/*
 * Puts a frame window under a scrollable child and paints its own scroll bars on the strips the
 * child leaves free at the right and bottom. The child's Qt scroll bars are hidden but stay the
 * model: range, page and value are read from them, and mouse input is written back to them. Wrap
 * ties the two windows together, and Layout decides which bars show and sizes the child. Painting
 * and hit testing share one geometry, from TrackOf through PartRect, so what is drawn is what can
 * be clicked. A value change comes back as a signal that repaints the frame.
 */
#include "ui/toolkit/skinscrollwnd.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

#include "platform/ui/cdc.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr int kFallbackThickness = 16;
// Keeps the thumb large enough to grab when the range is long.
constexpr int kMinimumThumb = 10;
constexpr UINT_PTR kRepeatTimer = 1;
// A held arrow or page area waits this long before its first repeat, then goes on at the shorter
// interval.
constexpr UINT kRepeatDelayMs = 300;
constexpr UINT kRepeatMs = 50;

// Rows of the image's grid.
constexpr int kRowArrowUp = 0;
constexpr int kRowArrowDown = 1;
constexpr int kRowArrowLeft = 2;
constexpr int kRowArrowRight = 3;
constexpr int kRowThumbV = 4;
constexpr int kRowThumbH = 5;
constexpr int kRowTrackV = 6;
constexpr int kRowTrackH = 7;
constexpr int kRowCorner = 8;
constexpr int kRows = 9;
// A column is a state as StateOf numbers it: 0 normal, 1 under the pointer, 2 pressed, 3 disabled.
constexpr int kColumns = 4;

QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

CBitmap& SharedImage()
{
    static CBitmap image;
    return image;
}

}  // namespace

namespace qel::toolkit {

HBITMAP SharedScrollbarImage()
{
    return SharedImage().m_hObject;
}

// The picture is copied, so the caller may drop its bitmap afterwards; one that is missing or null
// leaves the shared image empty. Frames already wrapped keep the picture they took in Wrap.
void SetSharedScrollbarImage(const CBitmap& image)
{
    SharedImage().DeleteObject();
    if (auto picture = CBitmap::ImageOf(image.m_hObject); picture && !picture->isNull())
        SharedImage().CreateFromImage(picture->copy());
}

}  // namespace qel::toolkit

// Keeps the frame in step with the child: its scroll bars' ranges and positions, and the shown
// state of either window (an explicit show or hide, not one that comes from a parent).
class CSkinScrollWnd::Watcher : public QObject {
public:
    explicit Watcher(CSkinScrollWnd* frame) : frame_(frame) {}
    // Turns null by itself when the child's widget is destroyed, which the frame's methods check
    // before they use it.
    QPointer<QAbstractScrollArea> area;

protected:
    // Watches both windows and passes on to the other one what happened to the first. It returns
    // false throughout, so neither window loses an event.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShowToParent && type != QEvent::HideToParent)
            return false;
        QWidget* frame = frame_->GetWidget();
        if (frame == nullptr || area.isNull())
            return false;
        QWidget* other = object == frame ? static_cast<QWidget*>(area.data()) : frame;
        const bool show = type == QEvent::ShowToParent;
        // Acting only on a difference ends the exchange: the event this call raises on the other
        // window finds both in the same state.
        if (other->isHidden() == show)
            other->setVisible(show);
        if (show && object != frame)
            frame_->Layout();
        return false;
    }

private:
    // The frame owns this watcher, so the pointer stays valid for the watcher's life.
    CSkinScrollWnd* frame_;
};

CSkinScrollWnd::CSkinScrollWnd() = default;

CSkinScrollWnd::~CSkinScrollWnd()
{
    // Done here, while watcher_ and child_ still exist, because OnDestroy uses them.
    DestroyWindow();
}

// Needs a child that has a parent and whose widget is a QAbstractScrollArea, and a frame that
// wraps nothing yet. The child's widget is changed only after the frame window exists, so a FALSE
// leaves it as it was. OnDestroy clears the state, after which the frame can wrap again.
BOOL CSkinScrollWnd::Wrap(CWnd* child, HBITMAP scrollbarImage)
{
    if (child_ != nullptr || GetSafeHwnd() != 0 || child == nullptr || child->GetParent() == nullptr)
        return FALSE;
    auto* area = qobject_cast<QAbstractScrollArea*>(child->GetWidget());
    if (area == nullptr)
        return FALSE;
    image_ = QImage();
    if (auto image = CBitmap::ImageOf(scrollbarImage); image && !image->isNull()) {
        const int cell = image->width() / kColumns;
        // An image too small for the grid is ignored and the bars are drawn in the skin's plain
        // colours. A 64-pixel-wide image has 16-pixel cells and so must be at least 9 * 16 = 144
        // high.
        if (cell >= 4 && image->height() >= cell * kRows)
            image_ = image->convertToFormat(QImage::Format_ARGB32);
    }
    CWnd* parent = child->GetParent();
    RECT rect;
    child->GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    // isHidden tells the child's own state: a child whose parent is not shown yet still counts as
    // visible here.
    const bool visible = !area->isHidden();
    // child_ is still null here, so a size or move message during creation finds Layout doing
    // nothing.
    if (!Create("SkinScrollWnd", "", WS_CHILD | (visible ? WS_VISIBLE : 0), rect, parent, 0))
        return FALSE;
    child_ = child;
    watcher_ = std::make_unique<Watcher>(this);
    watcher_->area = area;
    // The policy only hides the bars; the QScrollBar objects go on keeping range, page and value.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Below the child, which covers the frame but for the bars' strips.
    GetWidget()->stackUnder(area);
    // The watcher is the context of both connections, so resetting it cuts them, and neither
    // lambda can run on a frame that is gone.
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
        // Queued: the child's layout may change its ranges again while it is being laid out.
        QObject::connect(
            bar, &QAbstractSlider::rangeChanged, watcher_.get(), [this] { Layout(); }, Qt::QueuedConnection);
        // A new value only moves the thumb, so a repaint is enough.
        QObject::connect(bar, &QAbstractSlider::valueChanged, watcher_.get(), [this] { Invalidate(FALSE); });
    }
    area->installEventFilter(watcher_.get());
    GetWidget()->installEventFilter(watcher_.get());
    Layout();
    return TRUE;
}

// Gives the child its own scroll bars back, unless its widget is already gone. The filter and
// policies come first because they need the watcher; resetting it then drops the signal
// connections.
void CSkinScrollWnd::OnDestroy()
{
    if (watcher_ && watcher_->area) {
        watcher_->area->removeEventFilter(watcher_.get());
        watcher_->area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        watcher_->area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    watcher_.reset();
    child_ = nullptr;
    CWnd::OnDestroy();
}

// One measure for the bar's width, the arrow's length and the side of an image cell, so arrows are
// square and their cells are drawn unscaled.
int CSkinScrollWnd::Thickness() const
{
    return image_.isNull() ? kFallbackThickness : image_.width() / kColumns;
}

// Null once the child's widget is gone or nothing is wrapped; the callers check for it.
QScrollBar* CSkinScrollWnd::ScrollBarOf(Bar bar) const
{
    if (!watcher_ || watcher_->area.isNull())
        return nullptr;
    return bar == kVertical ? watcher_->area->verticalScrollBar() : watcher_->area->horizontalScrollBar();
}

// Works out which bars are needed, then gives the child the frame's area less their strips. Runs
// on a size, move or range change and when the child is shown.
void CSkinScrollWnd::Layout()
{
    // Moving the child can lead back here; laying_ stops the inner call.
    if (laying_ || child_ == nullptr || GetSafeHwnd() == 0)
        return;
    laying_ = true;
    RECT client;
    GetClientRect(&client);
    const int t = Thickness();
    for (Bar bar : {kVertical, kHorizontal}) {
        QScrollBar* scroll = ScrollBarOf(bar);
        // A bar is needed only when there is something to scroll: an empty range hides it.
        shown_[bar] = scroll != nullptr && scroll->maximum() > scroll->minimum();
    }
    // A frame too small for a bar shows none.
    if (client.right < t * 2)
        shown_[kVertical] = shown_[kHorizontal] = false;
    RECT rect;
    // Frame and child are siblings, so both rectangles are brought into the parent's coordinates
    // before they are compared.
    GetWindowRect(&rect);
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&rect);
    // A 200-pixel-wide frame with a 16-pixel vertical bar leaves the child 184.
    const int width = std::max(0, static_cast<int>(client.right) - (shown_[kVertical] ? t : 0));
    const int height = std::max(0, static_cast<int>(client.bottom) - (shown_[kHorizontal] ? t : 0));
    RECT now;
    child_->GetWindowRect(&now);
    if (CWnd* parent = child_->GetParent())
        parent->ScreenToClient(&now);
    // Moves only on a real difference. A move can change the child's ranges, and their queued
    // signal calls Layout again after laying_ is cleared; that round ends once the size no longer
    // changes.
    if (now.left != rect.left || now.top != rect.top || now.right - now.left != width || now.bottom - now.top != height)
        child_->MoveWindow(rect.left, rect.top, width, height);
    laying_ = false;
    Invalidate(FALSE);
}

void CSkinScrollWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    Layout();
}

// The child is not inside the frame but beside it, so it has to be moved along.
void CSkinScrollWnd::OnMove(int x, int y)
{
    CWnd::OnMove(x, y);
    Layout();
}

// Measures along the bar's own axis, in the frame's client coordinates. With a 200-pixel-high
// frame, 16-pixel arrows and no horizontal bar, the track starts at 16 and is 168 long.
CSkinScrollWnd::Track CSkinScrollWnd::TrackOf(Bar bar) const
{
    Track track;
    RECT client;
    GetClientRect(&client);
    const int t = Thickness();
    // When both bars show, each stops short of the corner square.
    const int along =
        bar == kVertical ? client.bottom - (shown_[kHorizontal] ? t : 0) : client.right - (shown_[kVertical] ? t : 0);
    track.start = t;
    track.length = std::max(0, along - 2 * t);
    QScrollBar* scroll = ScrollBarOf(bar);
    if (scroll == nullptr)
        return track;
    const int range = scroll->maximum() - scroll->minimum();
    const int page = std::max(1, scroll->pageStep());
    // The thumb's share of the track is the page's share of the whole content: range 300 and page
    // 100 on a 168-pixel track give 168 * 100 / 400 = 42. The product is taken in 64 bits because
    // a long range would overflow an int.
    track.thumbLength =
        range <= 0 ? track.length : static_cast<int>(static_cast<int64_t>(track.length) * page / (range + page));
    // The minimum applies first and the track's length last, so on a very short track the thumb
    // fills it and does not stick out.
    track.thumbLength = std::min(track.length, std::max(track.thumbLength, kMinimumThumb));
    const int free = track.length - track.thumbLength;
    const int value = scroll->value() - scroll->minimum();
    // Only the free part of the track carries the value: 168 - 42 = 126 free pixels and value 150
    // of 300 put the thumb at 16 + 63 = 79. At the maximum it ends exactly where the track ends.
    track.thumbStart = track.start + (range <= 0 ? 0 : static_cast<int>(static_cast<int64_t>(free) * value / range));
    return track;
}

// The five parts follow one another without gap or overlap; in the example of TrackOf they are
// 0-16, 16-79, 79-121, 121-184 and 184-200. A hidden bar gives an empty rectangle.
RECT CSkinScrollWnd::PartRect(Bar bar, Part part) const
{
    if (!shown_[bar] || part == kNone)
        return RECT{};
    RECT client;
    GetClientRect(&client);
    const int t = Thickness();
    const Track track = TrackOf(bar);
    int from = 0;
    int to = 0;
    switch (part) {
        case kArrowStart:
            from = 0;
            to = t;
            break;
        case kPageStart:
            from = track.start;
            to = track.thumbStart;
            break;
        case kThumb:
            from = track.thumbStart;
            to = track.thumbStart + track.thumbLength;
            break;
        case kPageEnd:
            from = track.thumbStart + track.thumbLength;
            to = track.start + track.length;
            break;
        case kArrowEnd:
            from = track.start + track.length;
            to = from + t;
            break;
        case kNone:
            break;
    }
    // The vertical bar takes the strip at the right edge, the horizontal one that at the bottom.
    if (bar == kVertical)
        return RECT{client.right - t, from, client.right, to};
    return RECT{from, client.bottom - t, to, client.bottom};
}

// Writes *bar only on a hit, so a caller sets it beforehand. The empty rectangles of a hidden bar
// cannot match, nor does the corner between two bars belong to a part.
CSkinScrollWnd::Part CSkinScrollWnd::HitTest(POINT point, Bar* bar) const
{
    for (Bar which : {kVertical, kHorizontal}) {
        for (Part part : {kArrowStart, kPageStart, kThumb, kPageEnd, kArrowEnd}) {
            const RECT r = PartRect(which, part);
            if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
                if (bar != nullptr)
                    *bar = which;
                return part;
            }
        }
    }
    return kNone;
}

// Carries out one step of the pressed arrow or page area, at once on the press and then on each
// timer tick. The thumb takes no step here; OnMouseMove drags it.
void CSkinScrollWnd::Step()
{
    QScrollBar* scroll = ScrollBarOf(pressedBar_);
    if (scroll == nullptr)
        return;
    const Track track = TrackOf(pressedBar_);
    POINT cursor{};
    if (QWidget* widget = GetWidget()) {
        // A timer tick brings no point, so the pointer's present place is asked for.
        const QPoint at = widget->mapFromGlobal(QCursor::pos());
        cursor = POINT{at.x(), at.y()};
    }
    const int along = pressedBar_ == kVertical ? cursor.y : cursor.x;
    switch (pressed_) {
        case kArrowStart:
            scroll->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case kArrowEnd:
            scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        // A held page area pages until the thumb reaches the pointer.
        case kPageStart:
            // The first step is taken regardless; later ones need the pointer still before the
            // thumb.
            if (!repeating_ || along < track.thumbStart)
                scroll->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case kPageEnd:
            if (!repeating_ || along >= track.thumbStart + track.thumbLength)
                scroll->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        default:
            break;
    }
}

void CSkinScrollWnd::OnLButtonDown(UINT flags, POINT point)
{
    Bar bar = kVertical;
    const Part part = HitTest(point, &bar);
    if (part != kNone && IsWindowEnabled()) {
        // The pressed state must be complete before Step, which reads all three fields.
        pressedBar_ = bar;
        pressed_ = part;
        repeating_ = false;
        // With the capture, moves and the release reach the frame even when the pointer has left
        // it.
        SetCapture();
        if (part == kThumb) {
            const Track track = TrackOf(bar);
            // Remembers where the thumb was gripped so that it does not jump: a press at 90 on a
            // thumb starting at 79 gives 11.
            grabOffset_ = (bar == kVertical ? point.y : point.x) - track.thumbStart;
            if (QScrollBar* scroll = ScrollBarOf(bar))
                scroll->setSliderDown(true);
        } else {
            Step();
            SetTimer(kRepeatTimer, kRepeatDelayMs);
        }
        Invalidate(FALSE);
    }
    CWnd::OnLButtonDown(flags, point);
}

void CSkinScrollWnd::OnLButtonUp(UINT flags, POINT point)
{
    if (pressed_ != kNone) {
        KillTimer(kRepeatTimer);
        if (pressed_ == kThumb)
            if (QScrollBar* scroll = ScrollBarOf(pressedBar_))
                scroll->setSliderDown(false);
        pressed_ = kNone;
        // The capture may have gone to another window meanwhile, and then it is not this frame's
        // to release.
        if (GetCapture() == this)
            ReleaseCapture();
        Invalidate(FALSE);
    }
    CWnd::OnLButtonUp(flags, point);
}

void CSkinScrollWnd::OnMouseMove(UINT flags, POINT point)
{
    if (pressed_ == kThumb) {
        QScrollBar* scroll = ScrollBarOf(pressedBar_);
        const Track track = TrackOf(pressedBar_);
        const int free = track.length - track.thumbLength;
        // A thumb that fills its track has no way to go, and the division below would be by zero.
        if (scroll != nullptr && free > 0) {
            // With the grip at 11 and the track at 16, a pointer at 100 gives 73 of 126 free
            // pixels, and for a range of 300 the value (73 * 300 + 63) / 126 = 174. TrackOf turns
            // 174 back into 73.
            const int start = (pressedBar_ == kVertical ? point.y : point.x) - grabOffset_ - track.start;
            const int clamped = std::clamp(start, 0, free);
            const int range = scroll->maximum() - scroll->minimum();
            // Rounded to the nearest value, so the thumb stays under the pointer.
            scroll->setSliderPosition(scroll->minimum() +
                                      static_cast<int>((static_cast<int64_t>(clamped) * range + free / 2) / free));
        }
    } else {
        Bar bar = kVertical;
        const Part part = HitTest(point, &bar);
        if (part != hot_ || bar != hotBar_) {
            hot_ = part;
            hotBar_ = bar;
            Invalidate(FALSE);
        }
        // A leave request is used up by the one message it brings, so it is made again on each
        // move.
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        TrackMouseEvent(&track);
    }
    CWnd::OnMouseMove(flags, point);
}

void CSkinScrollWnd::OnMouseLeave()
{
    if (hot_ != kNone) {
        hot_ = kNone;
        Invalidate(FALSE);
    }
    CWnd::OnMouseLeave();
}

BOOL CSkinScrollWnd::OnMouseWheel(UINT, short delta, POINT)
{
    // Over a bar the wheel scrolls the child as it would over the child: vertically, unless only
    // the horizontal bar is there.
    const Bar bar = shown_[kVertical] || !shown_[kHorizontal] ? kVertical : kHorizontal;
    // Fine wheels send parts of a notch: they add up to whole notches.
    wheelRest_ += delta;
    // Three deltas of 40 make 120 and so one notch, with nothing left over. Division rounds
    // towards zero, so the rest keeps its sign and backward turns add up the same way.
    const int notches = wheelRest_ / 120;
    wheelRest_ -= notches * 120;
    // A forward turn has a positive delta and lowers the value; setValue keeps the result within
    // the range.
    if (QScrollBar* scroll = ScrollBarOf(bar); scroll != nullptr && notches != 0)
        scroll->setValue(scroll->value() - notches * QApplication::wheelScrollLines() * scroll->singleStep());
    return TRUE;
}

void CSkinScrollWnd::OnTimer(UINT_PTR id)
{
    if (id != kRepeatTimer)
        return;
    // A tick can still arrive after the release, or once a thumb drag has begun; it only stops the
    // timer.
    if (pressed_ == kNone || pressed_ == kThumb) {
        KillTimer(kRepeatTimer);
        return;
    }
    if (!repeating_) {
        repeating_ = true;
        // Setting the same timer id again replaces the long first delay by the short interval.
        SetTimer(kRepeatTimer, kRepeatMs);
    }
    Step();
}

// The number is both the image column and the index of DrawBar's plain colours. Disabled wins over
// pressed and pressed over hovered, and while a part is held no other lights up. A held part stays
// pressed even when the pointer slides off it.
int CSkinScrollWnd::StateOf(Bar bar, Part part) const
{
    if (!IsWindowEnabled())
        return 3;
    if (pressed_ == part && pressedBar_ == bar)
        return 2;
    if (pressed_ == kNone && hot_ == part && hotBar_ == bar)
        return 1;
    return 0;
}

// Draws one grid cell into target, stretched as a whole or, for the thumb, with its ends kept in
// shape. Requires image_ to be set.
void CSkinScrollWnd::DrawCell(QPainter& painter, int row, int column, const QRect& target, bool stretchEnds,
                              bool vertical) const
{
    const int cell = Thickness();
    const QRect source(column * cell, row * cell, cell, cell);
    if (!stretchEnds) {
        painter.drawImage(target, image_, source);
        return;
    }
    // Caps of a quarter cell at both ends, the middle stretched.
    const int cap = std::max(1, cell / 4);
    if (vertical) {
        // Caps shrink when the thumb is shorter than two of them. For a 16-pixel cell a cap is 4,
        // so a 42-pixel thumb is drawn as 4 + 34 + 4 and the shortest, 10, as 4 + 2 + 4.
        const int c = std::min(cap, target.height() / 2);
        painter.drawImage(QRect(target.left(), target.top(), target.width(), c), image_,
                          QRect(source.left(), source.top(), cell, cap));
        painter.drawImage(QRect(target.left(), target.top() + c, target.width(), target.height() - 2 * c), image_,
                          QRect(source.left(), source.top() + cap, cell, cell - 2 * cap));
        // QRect's bottom() and right() name the last pixel inside, hence the + 1.
        painter.drawImage(QRect(target.left(), target.bottom() + 1 - c, target.width(), c), image_,
                          QRect(source.left(), source.bottom() + 1 - cap, cell, cap));
    } else {
        const int c = std::min(cap, target.width() / 2);
        painter.drawImage(QRect(target.left(), target.top(), c, target.height()), image_,
                          QRect(source.left(), source.top(), cap, cell));
        painter.drawImage(QRect(target.left() + c, target.top(), target.width() - 2 * c, target.height()), image_,
                          QRect(source.left() + cap, source.top(), cell - 2 * cap, cell));
        painter.drawImage(QRect(target.right() + 1 - c, target.top(), c, target.height()), image_,
                          QRect(source.right() + 1 - cap, source.top(), cap, cell));
    }
}

void CSkinScrollWnd::DrawBar(QPainter& painter, Bar bar) const
{
    const bool vertical = bar == kVertical;
    // The union of the two page areas also spans the gap between them, so the track lies under the
    // thumb, and the thumb has to be drawn after it.
    const QRect trackRect = ToQRect(PartRect(bar, kPageStart)).united(ToQRect(PartRect(bar, kPageEnd)));
    const QRect thumb = ToQRect(PartRect(bar, kThumb));
    const QRect arrows[2] = {ToQRect(PartRect(bar, kArrowStart)), ToQRect(PartRect(bar, kArrowEnd))};
    if (!image_.isNull()) {
        // The track does not react to the pointer: it uses the normal or the disabled column only.
        DrawCell(painter, vertical ? kRowTrackV : kRowTrackH, IsWindowEnabled() ? 0 : 3, trackRect, false, vertical);
        DrawCell(painter, vertical ? kRowThumbV : kRowThumbH, StateOf(bar, kThumb), thumb, true, vertical);
        DrawCell(painter, vertical ? kRowArrowUp : kRowArrowLeft, StateOf(bar, kArrowStart), arrows[0], false,
                 vertical);
        DrawCell(painter, vertical ? kRowArrowDown : kRowArrowRight, StateOf(bar, kArrowEnd), arrows[1], false,
                 vertical);
        return;
    }
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    // Same order as StateOf's results: normal, hovered, pressed, disabled.
    const QColor states[4] = {qel::ui::ToQColor(skin.tabBorderColor), qel::ui::ToQColor(skin.dialogCtrlOverBkColor),
                              qel::ui::ToQColor(skin.tabSelColor), qel::ui::ToQColor(skin.dialogBkColor)};
    painter.fillRect(trackRect, qel::ui::ToQColor(skin.editBkColor));
    painter.fillRect(thumb.adjusted(2, 2, -2, -2), states[StateOf(bar, kThumb)]);
    for (int i = 0; i < 2; ++i) {
        const QRect r = arrows[i];
        painter.fillRect(r, states[StateOf(bar, i == 0 ? kArrowStart : kArrowEnd)]);
        const QPointF c = QRectF(r).center();
        const double s = r.width() / 4.0;
        QPolygonF triangle;
        // The sign turns the tip towards the start (up or left) for the first arrow and towards
        // the end for the second. For a 16-pixel arrow s is 4, so the triangle is 8 wide and 4
        // deep.
        const double sign = i == 0 ? -1.0 : 1.0;
        if (vertical)
            triangle << QPointF(c.x() - s, c.y() - sign * s / 2) << QPointF(c.x() + s, c.y() - sign * s / 2)
                     << QPointF(c.x(), c.y() + sign * s / 2);
        else
            triangle << QPointF(c.x() - sign * s / 2, c.y() - s) << QPointF(c.x() - sign * s / 2, c.y() + s)
                     << QPointF(c.x() + sign * s / 2, c.y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(qel::ui::ToQColor(skin.fontColor));
        painter.drawPolygon(triangle);
    }
}

void CSkinScrollWnd::OnPaint()
{
    CPaintDC dc(this);
    QPainter* painter = dc.Painter();
    if (painter == nullptr)
        return;
    RECT client;
    GetClientRect(&client);
    const int t = Thickness();
    // DrawBar changes the pen and brush, so the painter's state is put back at the end.
    painter->save();
    for (Bar bar : {kVertical, kHorizontal})
        if (shown_[bar])
            DrawBar(*painter, bar);
    // The corner square belongs to neither bar, so it has to be filled separately.
    if (shown_[kVertical] && shown_[kHorizontal]) {
        const QRect corner(client.right - t, client.bottom - t, t, t);
        if (!image_.isNull())
            DrawCell(*painter, kRowCorner, 0, corner, false, true);
        else
            painter->fillRect(corner, qel::ui::ToQColor(qel::toolkit::GetSharedSkin().editBkColor));
    }
    painter->restore();
}
