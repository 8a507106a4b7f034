/*
 * Ties a window to a CBitmapSliderModel: window messages go into the model, and its answers come
 * back as repaints here and, through Post, as messages to the parent. The model holds position,
 * range, sizes and drag state; the window adds the bitmaps, the mouse capture and the focus flag.
 * OnPaint works out the whole picture from that state, so the handlers change state and
 * invalidate. The setters may run before the window exists, as they check GetWidget before moving
 * or repainting it.
 */
#include "mapctrl/bitmapslider.h"

#include <QWidget>

#include "base/log/clogger.h"
#include "mapctrl/mapresources.h"
#include "platform/ui/cdc.h"
#include "ui/toolkit/tabctrl.h"

namespace {

// The colour of a bitmap's top-left pixel: drawn transparent.
COLORREF KeyColour(const CBitmap& bitmap)
{
    auto image = bitmap.Image();
    if (!image || image->isNull())
        return 0;
    const QRgb pixel = image->pixel(0, 0);
    return RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

SIZE SizeOf(const CBitmap& bitmap)
{
    auto image = bitmap.Image();
    return image && !image->isNull() ? SIZE{image->width(), image->height()} : SIZE{};
}

}  // namespace

// The model gets control id 0 because Post ignores the id it is handed and reads the window's own
// when a message goes out.
CBitmapSlider::CBitmapSlider()
    : model_(0, [this](uint32_t message, int controlId, int position) { Post(message, controlId, position); })
{
}

void CBitmapSlider::Post(uint32_t message, int, int position)
{
    if (CWnd* parent = GetParent())
        parent->PostMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), static_cast<LPARAM>(position));
}

void CBitmapSlider::SetRange(int minimum, int maximum, BOOL redraw)
{
    model_.min = minimum;
    model_.max = maximum;
    // Applying the position again brings it inside the new bounds: at 10, a new range of 0 to 5
    // moves it to 5, with no message to the parent.
    model_.SetPos(model_.Pos());
    if (redraw && GetWidget())
        Invalidate();
}

void CBitmapSlider::SetPos(int position)
{
    model_.SetPos(position);
    if (GetWidget())
        Invalidate();
}

void CBitmapSlider::Enable(BOOL enable)
{
    model_.enabled = enable != FALSE;
    if (!model_.enabled && model_.Dragging()) {
        // CancelDrag posts nothing, so the parent gets no final message for a drag cut off this
        // way. The capture is released only if this slider holds it.
        model_.CancelDrag();
        if (GetCapture() == this)
            ReleaseCapture();
    }
    if (GetWidget())
        Invalidate();
}

BOOL CBitmapSlider::SetBitmapChannel(int id)
{
    if (!LoadMapBitmap(&channel_, id)) {
        QEL_LOG(LOG_WARNING, "CBitmapSlider: no channel bitmap %d", id);
        return FALSE;
    }
    const SIZE size = SizeOf(channel_);
    if (GetWidget()) {
        // GetWindowRect gives screen coordinates while MoveWindow takes the parent's, so the
        // corner is converted to keep the control in place.
        RECT at;
        GetWindowRect(&at);
        if (CWnd* parent = GetParent())
            parent->ScreenToClient(&at);
        MoveWindow(at.left, at.top, size.cx, size.cy);
    }
    model_.width = size.cx;
    model_.height = size.cy;
    transparentChannel_ = true;
    channelLoaded_ = true;
    return TRUE;
}

BOOL CBitmapSlider::SetBitmapThumb(int id)
{
    if (!LoadMapBitmap(&thumb_, id)) {
        QEL_LOG(LOG_WARNING, "CBitmapSlider: no thumb bitmap %d", id);
        return FALSE;
    }
    const SIZE size = SizeOf(thumb_);
    model_.thumbWidth = size.cx;
    model_.thumbHeight = size.cy;
    // Without a channel the client area sets the track's size; its left and top are 0, so right
    // and bottom are the width and height.
    if (!channelLoaded_ && GetWidget()) {
        RECT client;
        GetClientRect(&client);
        model_.width = client.right;
        model_.height = client.bottom;
    }
    transparentThumb_ = true;
    thumbLoaded_ = true;
    return TRUE;
}

void CBitmapSlider::OnWidgetAttached()
{
    CStatic::OnWidgetAttached();
    // It takes the focus when clicked, for its keys.
    GetWidget()->setFocusPolicy(Qt::ClickFocus);
}

void CBitmapSlider::DrawThrough(CDC* dc, CBitmap& bitmap, int x, int y, bool transparent) const
{
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* old = source.SelectObject(&bitmap);
    const SIZE size = SizeOf(bitmap);
    if (transparent)
        dc->TransparentBlt(x, y, size.cx, size.cy, &source, 0, 0, size.cx, size.cy, KeyColour(bitmap));
    else
        dc->BitBlt(x, y, size.cx, size.cy, &source, 0, 0, SRCCOPY);
    // The earlier bitmap goes back before source is destroyed, so that the slider's bitmap is no
    // longer selected anywhere and can be deleted later.
    source.SelectObject(old);
}

void CBitmapSlider::DrawFocus(CDC* dc, const RECT& client) const
{
    // A dotted frame along the client area's edge, every other pixel.
    for (int x = client.left; x < client.right; x += 2) {
        dc->SetPixel(x, client.top, RGB(0, 0, 0));
        dc->SetPixel(x, client.bottom - 1, RGB(0, 0, 0));
    }
    for (int y = client.top; y < client.bottom; y += 2) {
        dc->SetPixel(client.left, y, RGB(0, 0, 0));
        dc->SetPixel(client.right - 1, y, RGB(0, 0, 0));
    }
}

void CBitmapSlider::OnPaint()
{
    CPaintDC paint(this);
    RECT client;
    GetClientRect(&client);
    // Off screen, starting from what lies behind the window when the channel is transparent; one
    // copy puts the result on screen. Every paint starts afresh, so no earlier focus frame or
    // thumb is left to take away.
    CMemDC dc(&paint, &client, transparentChannel_, CMemDC::Blank::TargetBkColor);
    focusDrawn_ = false;

    const int pixel = model_.PosToPixel(model_.Pos());
    if (channelLoaded_)
        DrawThrough(&dc, channel_, 0, 0, transparentChannel_);
    if (thumbLoaded_ && model_.enabled) {
        // PosToPixel gives the thumb's centre, so half the thumb comes off: with a 108-pixel
        // channel, an 11-pixel thumb and the range 0 to 10, position 5 has its centre at 53 and
        // the thumb is drawn from 48.
        const int x = model_.vertical ? model_.marginLeft : pixel - model_.thumbWidth / 2;
        const int y = model_.vertical ? pixel - model_.thumbHeight / 2 : model_.marginTop;
        DrawThrough(&dc, thumb_, x, y, transparentThumb_);
    }
    if (hasFocus_ && model_.enabled) {
        DrawFocus(&dc, client);
        focusDrawn_ = true;
    }
}

void CBitmapSlider::OnLButtonDown(UINT flags, POINT point)
{
    if (!model_.enabled)
        return;
    // The capture keeps moves and the release coming here after the pointer leaves the control.
    SetCapture();
    SetFocus();
    model_.OnLButtonDown(point.x, point.y);
    Invalidate();
    CStatic::OnLButtonDown(flags, point);
}

void CBitmapSlider::OnMouseMove(UINT flags, POINT point)
{
    const int before = model_.Pos();
    // The model returns true for each move of a drag, so the position is compared as well to avoid
    // repainting an unchanged picture.
    if (model_.OnMouseMove(point.x, point.y) && model_.Pos() != before)
        Invalidate();
    CStatic::OnMouseMove(flags, point);
}

void CBitmapSlider::OnLButtonUp(UINT flags, POINT point)
{
    if (!model_.enabled)
        return;
    if (GetCapture() == this)
        ReleaseCapture();
    model_.OnLButtonUp();
    Invalidate();
    CStatic::OnLButtonUp(flags, point);
}

void CBitmapSlider::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (!model_.enabled)
        return;
    if (model_.OnKeyDown(static_cast<int>(key))) {
        Invalidate();
        return;
    }
    CStatic::OnKeyDown(key, repeat, flags);
}

void CBitmapSlider::OnSetFocus(CWnd* oldWnd)
{
    hasFocus_ = true;
    Invalidate();
    CStatic::OnSetFocus(oldWnd);
}

void CBitmapSlider::OnKillFocus(CWnd* newWnd)
{
    hasFocus_ = false;
    Invalidate();
    CStatic::OnKillFocus(newWnd);
}

void CBitmapSlider::OnDestroy()
{
    channel_.DeleteObject();
    thumb_.DeleteObject();
    // With the flags cleared, OnPaint no longer draws the deleted bitmaps; a window created again
    // needs both bitmaps set again.
    channelLoaded_ = thumbLoaded_ = false;
    CStatic::OnDestroy();
}
