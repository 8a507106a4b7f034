/*
 * Paints two kinds of owner-drawn button and tracks the mouse for their hover look. Attaching a
 * widget turns a push button over to owner drawing; DrawItem then picks a picture from the item
 * state and the hover flag, paints it and puts the caption on top. Both classes ask for a leave
 * notice on the first mouse move, and the hover flag keeps them from asking again until the mouse
 * has left. One class owns copies of its four images behind a mutex, while the other cuts its look
 * from a single image shared by all its buttons.
 */
#include "ui/toolkit/skinbutton.h"

#include <QCursor>
#include <QPainter>
#include <QWidget>

#include "ui/toolkit/skinpaint.h"

// --- CxSkinButton ----------------------------------------------------------------------------------

void CxSkinButton::SetSkin(HBITMAP normal, HBITMAP pressed, HBITMAP hover, HBITMAP disabled, UINT, int drawMode,
                           int border, UINT cursorId, int focusMargin)
{
    {
        // DrawItem takes the same mutex, so a paint cannot meet a half-replaced set of images.
        std::lock_guard<std::mutex> lock(mutex_);
        for (CBitmap* b : {&normal_, &pressedImage_, &hoverImage_, &disabled_})
            b->DeleteObject();
        // Makes a deep copy, so the caller may delete its bitmaps afterwards. A handle without an
        // image leaves the target empty, as the old one is already deleted.
        auto copy = [](HBITMAP source, CBitmap* target) {
            if (auto image = CBitmap::ImageOf(source); image && !image->isNull())
                target->CreateFromImage(image->copy());
        };
        copy(normal, &normal_);
        copy(pressed, &pressedImage_);
        copy(hover, &hoverImage_);
        copy(disabled ? disabled : normal, &disabled_);
        // Out-of-range modes are clamped: 5 becomes kTile and -1 becomes kCopy.
        drawMode_ = drawMode > 1 ? kTile : (drawMode < 0 ? kCopy : drawMode);
        border_ = border;
        focusMargin_ = focusMargin < 0 ? 0 : focusMargin;
        handCursor_ = cursorId != 0;
    }
    // The lock has been released by now. The mutex is not recursive, so a paint set off from here
    // while it was held would deadlock in DrawItem.
    if (GetWidget()) {
        GetWidget()->setCursor(handCursor_ ? QCursor(Qt::PointingHandCursor) : QCursor());
        Invalidate();
    }
}

void CxSkinButton::SetText(const std::string& text)
{
    text_ = text;
    if (GetWidget())
        Invalidate();
}

COLORREF CxSkinButton::SetTextColor(COLORREF color)
{
    COLORREF previous = textColor_;
    textColor_ = color;
    return previous;
}

void CxSkinButton::SetToolTipText(const std::string& text)
{
    // The delay is set once, with the first text, and later texts keep it.
    if (toolTip_.empty() && toolTipDelay_ == 0)
        toolTipDelay_ = 600;
    toolTip_ = text;
    if (GetWidget())
        GetWidget()->setToolTip(QString::fromStdString(text));
}

// The key is read at each paint, so it also affects images that are already set, from the next
// repaint on.
void CxSkinButton::SetTransparentColor(COLORREF key)
{
    transparent_ = true;
    transparentKey_ = key;
}

void CxSkinButton::ToggleFixedState()
{
    // Any forced state, not just the pressed one, goes back to 0; only 0 becomes 1.
    fixedState_ = fixedState_ == 0 ? 1 : 0;
    if (GetWidget())
        Invalidate();
}

// The order of the checks is the precedence: forced state, disabled, pressed, hover, normal. A
// button that is both disabled and selected therefore shows the disabled image. Only hover falls
// back to the normal image; a missing pressed image returns 0, which DrawImage turns into a plain
// fill.
HBITMAP CxSkinButton::ImageForState(UINT itemState, bool hover) const
{
    if (fixedState_ != 0)
        return fixedState_ == 1   ? pressedImage_.m_hObject
               : fixedState_ == 2 ? hoverImage_.m_hObject
                                  : disabled_.m_hObject;
    if (itemState & ODS_DISABLED)
        return disabled_.m_hObject;
    if (itemState & ODS_SELECTED)
        return pressedImage_.m_hObject;
    if (hover && hoverImage_.m_hObject)
        return hoverImage_.m_hObject;
    return normal_.m_hObject;
}

void CxSkinButton::DrawImage(CDC* dc, HBITMAP image, const RECT& rect)
{
    if (image == 0) {
        dc->FillSolidRect(&rect, RGB(0x2A, 0x31, 0x3C));
        return;
    }
    COLORREF key = transparent_ ? transparentKey_ : CLR_INVALID;
    qel::toolkit::PaintBitmap(dc, image, rect, drawMode_, key);
}

void CxSkinButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = item->hDC;
    // Held until the method returns, including the early return for an empty caption, so nothing
    // called from here may call SetSkin on this button.
    std::lock_guard<std::mutex> lock(mutex_);
    RECT rect = item->rcItem;
    dc->SetBkMode(TRANSPARENT);
    DrawImage(dc, ImageForState(item->itemState, hover_), rect);
    // A forced state shows the bare image: neither the border nor the focus frame below is drawn
    // over it.
    if (fixedState_ == 0 && border_ != 0) {
        bool sunken = (item->itemState & ODS_SELECTED) != 0;
        // Raised means light at the top left and dark at the bottom right; swapping the two
        // colours makes the button look sunken.
        dc->Draw3dRect(&rect, sunken ? RGB(0x10, 0x12, 0x16) : RGB(0x5A, 0x66, 0x76),
                       sunken ? RGB(0x5A, 0x66, 0x76) : RGB(0x10, 0x12, 0x16));
    }
    if (fixedState_ == 0 && (item->itemState & ODS_FOCUS) && focusMargin_ > 0) {
        RECT focus{rect.left + focusMargin_, rect.top + focusMargin_, rect.right - focusMargin_,
                   rect.bottom - focusMargin_};
        CBrush brush(RGB(0x80, 0x8A, 0x98));
        dc->FrameRect(&focus, &brush);
    }
    // Without a text of its own the button shows its window text (a template's caption).
    const std::string text = text_.empty() ? GetWindowText() : text_;
    if (text.empty())
        return;
    CFont font;
    font.SetFont(DefaultDialogFont());
    CFont* old = dc->SelectObject(&font);
    dc->SetTextColor(textColor_);
    TEXTMETRIC metrics;
    dc->GetTextMetrics(&metrics);
    int width = rect.right - rect.left;
    // With a height of 30 and text 16 high, the text starts (30 - 16) / 2 = 7 below the top.
    int height = rect.bottom - rect.top;
    // Centred on (width / 2, (height - text height) / 2), top-aligned there, clipped to the button.
    RECT box{rect.left, rect.top + (height - metrics.tmHeight) / 2, rect.left + width, rect.bottom};
    dc->DrawText(text, &box, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    // The font is a local object, so the device context must let go of it before it is destroyed.
    dc->SelectObject(old);
}

void CxSkinButton::OnWidgetAttached()
{
    CButton::OnWidgetAttached();
    // A push button of a dialog template, taken over by the skin, is drawn by the skin from now on.
    const UINT type = style_ & BS_TYPEMASK;
    // Other button types, such as check boxes, keep their own style.
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON)
        SetButtonStyle(BS_OWNERDRAW, FALSE);
    // A tooltip or cursor set before there was a widget was only stored, and is applied here.
    if (!toolTip_.empty())
        GetWidget()->setToolTip(QString::fromStdString(toolTip_));
    if (handCursor_)
        GetWidget()->setCursor(QCursor(Qt::PointingHandCursor));
}

void CxSkinButton::OnMouseMove(UINT flags, POINT point)
{
    if (!hover_) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        // The hover look is switched on only when the leave notice is granted. Without that notice
        // nothing would switch it off again; after a failure the next move tries once more.
        if (TrackMouseEvent(&track)) {
            hover_ = true;
            Invalidate();
        }
    }
    CButton::OnMouseMove(flags, point);
}

void CxSkinButton::OnMouseLeave()
{
    hover_ = false;
    Invalidate();
    CButton::OnMouseLeave();
}

void CxSkinButton::OnLButtonDown(UINT flags, POINT point)
{
    pressed_ = true;
    CButton::OnLButtonDown(flags, point);
}

void CxSkinButton::OnLButtonUp(UINT flags, POINT point)
{
    pressed_ = false;
    CButton::OnLButtonUp(flags, point);
}

void CxSkinButton::OnKillFocus(CWnd* newWnd)
{
    pressed_ = false;
    CButton::OnKillFocus(newWnd);
}

// --- CXButton --------------------------------------------------------------------------------------

namespace {
CBitmap& LookImage()
{
    static CBitmap image;
    return image;
}
}  // namespace

// The image is copied, so the caller keeps its own. Passing 0 clears the look, and the buttons
// fall back to grey fills at their next paint.
void CXButton::SetLookImage(HBITMAP image)
{
    LookImage().DeleteObject();
    if (auto source = CBitmap::ImageOf(image); source && !source->isNull())
        LookImage().CreateFromImage(source->copy());
}

HBITMAP CXButton::GetLookImage()
{
    return LookImage().m_hObject;
}

void CXButton::OnWidgetAttached()
{
    CButton::OnWidgetAttached();
    // Replaces the type bits whatever they were and keeps the other style bits.
    style_ = (style_ & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void CXButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    CDC* dc = item->hDC;
    RECT rect = item->rcItem;
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    CRgn region;
    // The right and bottom edges of a region are exclusive, hence the extra 1. The region is built
    // at each paint and so follows the button's size; FALSE keeps setting it from causing another
    // repaint.
    region.CreateRoundRectRgn(0, 0, w + 1, h + 1, 5, 5);
    SetWindowRgn(&region, FALSE);
    HBITMAP look = GetLookImage();
    auto image = CBitmap::ImageOf(look);
    if (!image || image->isNull()) {
        dc->FillSolidRect(&rect, hover_ ? 0xC8C8C8 : 0x969696);
    } else {
        // An image 400 wide has quarters of 100: the normal look is columns 0 to 100 and the hover
        // look 100 to 200.
        int quarter = image->width() / 4;
        RECT src{hover_ ? quarter : 0, 0, (hover_ ? quarter : 0) + quarter, image->height()};
        DrawNinePiece(dc, look, src, rect, 5);
    }
    if (!drawCaption_)
        return;
    bool pressed = (item->itemState & ODS_SELECTED) != 0;
    bool disabled = (item->itemState & ODS_DISABLED) != 0;
    CFont font;
    font.SetFont(GetWidget()->font());
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(disabled ? RGB(0x80, 0x80, 0x80) : captionColor_);
    // A pressed button shifts the whole text box by one pixel right and down, so the caption moves
    // without changing size.
    RECT text = rect;
    if (pressed) {
        text.left += 1;
        text.top += 1;
        text.right += 1;
        text.bottom += 1;
    }
    dc->DrawText(GetWindowText(), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
}

void CXButton::OnMouseMove(UINT flags, POINT point)
{
    if (!hover_) {
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE | TME_HOVER;
        track.hwndTrack = m_hWnd;
        track.dwHoverTime = 1;
        TrackMouseEvent(&track);
        hover_ = true;
        Invalidate();
    }
    CButton::OnMouseMove(flags, point);
}

void CXButton::OnMouseLeave()
{
    hover_ = false;
    Invalidate();
    CButton::OnMouseLeave();
}

// Edges and centre are stretched from a patch of c by c next to the corners, not from the full
// edge. With c = 5 and a target of 80 by 24, the top edge is 70 by 5 and the centre 70 by 14, each
// enlarged from 5 by 5 pixels. The source must be at least 2 * c wide and high.
void DrawNinePiece(CDC* dc, HBITMAP image, const RECT& s, const RECT& d, int c)
{
    int sw = s.right - s.left, sh = s.bottom - s.top;
    int dw = d.right - d.left, dh = d.bottom - d.top;
    auto piece = [&](int dx, int dy, int dWidth, int dHeight, int sx, int sy, int sWidth, int sHeight) {
        // A target narrower than two corners has no room between them: at width 8 the top edge
        // would be 8 - 10 = -2 wide and is skipped, while the corners overlap.
        if (dWidth > 0 && dHeight > 0)
            qel::toolkit::PaintBitmapPart(dc, image,
                                          RECT{d.left + dx, d.top + dy, d.left + dx + dWidth, d.top + dy + dHeight},
                                          RECT{s.left + sx, s.top + sy, s.left + sx + sWidth, s.top + sy + sHeight});
    };
    piece(0, 0, c, c, 0, 0, c, c);
    piece(dw - c, 0, c, c, sw - c, 0, c, c);
    piece(0, dh - c, c, c, 0, sh - c, c, c);
    piece(dw - c, dh - c, c, c, sw - c, sh - c, c, c);
    piece(c, 0, dw - 2 * c, c, c, 0, c, c);
    piece(c, dh - c, dw - 2 * c, c, c, sh - c, c, c);
    piece(0, c, c, dh - 2 * c, 0, c, c, c);
    piece(dw - c, c, c, dh - 2 * c, sw - c, c, c, c);
    piece(c, c, dw - 2 * c, dh - 2 * c, c, c, c, c);
}
