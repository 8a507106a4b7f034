/*
 * Draws a horizontal slider from bitmaps and turns mouse input into a position. ThumbPosition maps
 * a value to pixels and ValueAt maps pixels back; painting, hit testing and dragging are built on
 * this pair. Pressing the thumb captures the mouse, moves then change the position, and the
 * release reports it to the parent. The images must be set before the window is created, because
 * OnCreate cuts the thumb's shape from the normal one. That one shape serves for hit testing and
 * for clipping in every state.
 */
#include "ui/toolkit/skinslider.h"

#include <QCursor>
#include <QWidget>

#include "platform/ui/cdc.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpaint.h"

namespace {
// The target is emptied first, so a source of 0 or a null image leaves it without a picture. The
// deep copy makes it independent of the caller's bitmap.
void CopyInto(HBITMAP source, CBitmap* target)
{
    target->DeleteObject();
    if (auto image = CBitmap::ImageOf(source); image && !image->isNull())
        target->CreateFromImage(image->copy());
}
}  // namespace

void CSkinSlider::SetBitmaps(HBITMAP normal, HBITMAP pressed, HBITMAP hover, HBITMAP disabled, HBITMAP background)
{
    CopyInto(normal, &thumbs_[0]);
    CopyInto(pressed, &thumbs_[1]);
    CopyInto(hover, &thumbs_[2]);
    CopyInto(disabled, &thumbs_[3]);
    CopyInto(background, &background_);
}

void CSkinSlider::SetRange(int minimum, int maximum, BOOL redraw)
{
    min_ = minimum;
    max_ = maximum;
    if (redraw && GetWidget())
        Invalidate();
}

void CSkinSlider::SetPos(int value)
{
    // A program update must not pull the thumb away from the user during a press or drag, so it is
    // dropped, not kept for later.
    if (value < min_ || value > max_ || value == pos_ || pressed_ || (m_hWnd && GetCapture() == this))
        return;
    pos_ = value;
    if (GetWidget())
        Invalidate();
}

void CSkinSlider::SetToolTipText(const std::string& text)
{
    toolTip_ = toolTip_.empty() ? qel::toolkit::Translate(text) : text;
    if (GetWidget())
        GetWidget()->setToolTip(QString::fromStdString(toolTip_));
}

SIZE CSkinSlider::ThumbSize() const
{
    // A state without its own image is measured by the normal thumb, the same fallback OnPaint
    // uses for drawing.
    auto image = thumbs_[thumb_].Image();
    if (!image || image->isNull())
        image = thumbs_[0].Image();
    return image && !image->isNull() ? SIZE{image->width(), image->height()} : SIZE{};
}

POINT CSkinSlider::ThumbPosition(int value) const
{
    SIZE thumb = ThumbSize();
    int range = max_ - min_;
    if (range <= 0 || thumb.cx == 0)
        return POINT{0, 0};
    RECT client;
    GetClientRect(&client);
    // The thumb's left edge travels over the client width less the thumb: with a width of 220, a
    // thumb of 20 and a range of 0 to 100, value 50 gives 200 * 50 / 100 = 100.
    return POINT{(client.right - thumb.cx) * (value - min_) / range, (client.bottom - thumb.cy) / 2};
}

int CSkinSlider::ValueAt(int x) const
{
    RECT client;
    GetClientRect(&client);
    int range = max_ - min_;
    int track = client.right - ThumbSize().cx;
    if (range <= 0 || client.right == 0 || track < 1)
        return 0;
    // The inverse of ThumbPosition: in the same example x = 100 gives 100 * 100 / 200 = 50. A
    // captured drag can leave the window, so x = 250 gives 125 and is cut to 100.
    int value = range * x / track + min_;
    return value < min_ ? min_ : (value > max_ ? max_ : value);
}

// The region is relative to the thumb image's corner, so the point is shifted by the thumb's
// position first. Key-coloured pixels do not count as thumb.
bool CSkinSlider::InThumb(POINT point) const
{
    POINT at = ThumbPosition(pos_);
    return thumbRegion_.PtInRegion(point.x - at.x, point.y - at.y) != FALSE;
}

int CSkinSlider::OnCreate(void* createStruct)
{
    int result = CWnd::OnCreate(createStruct);
    // The thumb's shape: every pixel of the normal thumb that is not magenta.
    CRgn region;
    region.CreateRectRgn(0, 0, 0, 0);
    if (CreateBitmapRegion(thumbs_[0].m_hObject, qel::toolkit::kKeyColor, &region))
        thumbRegion_.SetRegion(region.Region());
    thumb_ = 0;
    hover_ = false;
    return result;
}

void CSkinSlider::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    auto background = background_.Image();
    if (background && !background->isNull()) {
        bool same = background->width() == client.right && background->height() == client.bottom;
        qel::toolkit::PaintBitmap(&dc, background_.m_hObject, client, same ? 0 : 1);
    }
    // SetRange does not adjust pos_, so it can lie outside a new range; then only the background
    // is drawn.
    if (pos_ < min_ || pos_ > max_)
        return;
    int index = IsWindowEnabled() ? thumb_ : 3;
    HBITMAP thumb = thumbs_[index].m_hObject ? thumbs_[index].m_hObject : thumbs_[0].m_hObject;
    if (thumb == 0)
        return;
    POINT at = ThumbPosition(pos_);
    SIZE size = ThumbSize();
    QPainter* painter = dc.Painter();
    painter->save();
    QRegion clip = thumbRegion_.Region().translated(at.x, at.y);
    // Without a region there is no clip and the thumb's whole rectangle is painted.
    if (!clip.isEmpty())
        painter->setClipRegion(clip);
    qel::toolkit::PaintBitmap(&dc, thumb, RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, 0);
    painter->restore();
}

void CSkinSlider::OnMouseMove(UINT flags, POINT point)
{
    SetToolTipText(std::to_string(pos_));
    bool moved = point.x != lastMove_.x || point.y != lastMove_.y;
    if (GetCapture() == this && moved) {
        pos_ = ValueAt(point.x);
    } else {
        hover_ = true;
        thumb_ = InThumb(point) ? 2 : 0;
    }
    Invalidate();
    lastMove_ = point;
    // Leave tracking ends once the leave message has been delivered, so it is requested again on
    // each move.
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    TrackMouseEvent(&track);
    CWnd::OnMouseMove(flags, point);
}

void CSkinSlider::OnLButtonDown(UINT flags, POINT point)
{
    if (!pressed_) {
        pressed_ = true;
        notified_ = false;
        // Only a press on the thumb takes the capture and starts a drag; a press beside it moves
        // the thumb once.
        if (InThumb(point)) {
            thumb_ = 1;
            SetCapture();
        } else {
            pos_ = ValueAt(point.x);
        }
        Invalidate();
    }
    CWnd::OnLButtonDown(flags, point);
}

void CSkinSlider::OnLButtonUp(UINT flags, POINT point)
{
    // After a release, further ones are ignored until a press or a mouse leave clears notified_.
    // The press and the capture end before the parent is told, so its handler can call SetPos,
    // which would otherwise refuse.
    if (!notified_) {
        pressed_ = false;
        notified_ = true;
        if (GetCapture() == this)
            ReleaseCapture();
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_SKIN_SLIDER_POS, reinterpret_cast<WPARAM>(this), pos_);
    }
    CWnd::OnLButtonUp(flags, point);
}

void CSkinSlider::OnMouseLeave()
{
    // The flag sits above the low 16 bits: position 40 is posted as 0x10028.
    if (hover_)
        if (CWnd* parent = GetParent())
            parent->PostMessage(WM_SKIN_SLIDER_POS, reinterpret_cast<WPARAM>(this), pos_ + kSliderLeaveFlag);
    thumb_ = 0;
    hover_ = pressed_ = notified_ = false;
    Invalidate();
    if (GetWidget())
        GetWidget()->unsetCursor();
    CWnd::OnMouseLeave();
}

LRESULT CSkinSlider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keeps thumb_ in step with the enabled state, so ThumbSize measures the disabled image while
    // that one is drawn.
    if (message == WM_ENABLE) {
        thumb_ = wParam ? 0 : 3;
        Invalidate();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
