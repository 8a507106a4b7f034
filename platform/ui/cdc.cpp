/*
 * Gives drawing code the calls of a device context on top of a QPainter. The pen, brush, font,
 * colours and modes live in the CDC as values; Begin opens the painter on a widget or image and
 * loads the pen, brush and font, so they can be set before there is anything to draw on and carry
 * over to the next device. A memory context gets its device when a bitmap is selected. Blits read
 * from the source context's image and draw with this one's painter. While no painter is open,
 * drawing calls paint nothing, though state and text measuring still work.
 */
#include "platform/ui/cdc.h"

#include <QFontMetrics>
#include <QWidget>
#include <cstring>

#include "platform/ui/cwnd.h"
#include "platform/ui/textfit.h"

using qel::ui::ToQColor;
using qel::ui::ToQRect;

QFont DefaultDialogFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The size is in pixels, so it does not vary with the screen's resolution, and GetTextMetrics
    // can read it back with pixelSize(), which is -1 for a font set in points.
    font.setPixelSize(11);
    return font;
}

CDC::CDC()
{
    currentPen_ = QPen(Qt::black);
    // A QPen starts with square caps and bevelled joins, and LineTo counts on flat caps.
    currentPen_.setCapStyle(Qt::FlatCap);
    currentPen_.setJoinStyle(Qt::MiterJoin);
    currentBrush_ = QBrush(Qt::white);
    currentFont_ = DefaultDialogFont();
}

// The default constructor runs first, so the pen, brush and font are set by the time Begin loads
// them into the painter.
CDC::CDC(QPaintDevice* device) : CDC()
{
    Begin(device);
}

CDC::~CDC()
{
    End();
}

void CDC::Begin(QPaintDevice* device)
{
    End();
    device_ = device;
    if (device_ == nullptr)
        return;
    // Only an image can be read back: GetPixel, and any blit with this context as its source, need
    // image_, which stays null for a widget.
    if (device_->devType() == QInternal::Image)
        image_ = static_cast<QImage*>(device_);
    painter_.begin(device_);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    // A fresh painter starts with its own or the widget's settings, so the kept ones must be
    // loaded after begin().
    painter_.setFont(currentFont_);
    ApplyPen();
    ApplyBrush();
}

// Closes the painter before the device is forgotten. Begin calls this first, so it must also work
// with nothing open. The pen, brush and font values stay for the next Begin.
void CDC::End()
{
    if (painter_.isActive())
        painter_.end();
    device_ = nullptr;
    image_ = nullptr;
}

QPainter* CDC::Painter()
{
    return painter_.isActive() ? &painter_ : nullptr;
}

void CDC::ApplyPen()
{
    if (painter_.isActive())
        painter_.setPen(currentPen_);
}

void CDC::ApplyBrush()
{
    if (painter_.isActive())
        painter_.setBrush(currentBrush_);
}

BOOL CDC::CreateCompatibleDC(CDC*)
{
    // The context has no device until a bitmap is selected or an image attached; until then
    // Rectangle, TextOut and BitBlt return FALSE.
    End();
    memoryDc_ = true;
    return TRUE;
}

void CDC::AttachImage(QImage* image)
{
    // The image stays the caller's and must live until End or the next Begin; unlike a selected
    // bitmap's image, it is not held through selectedImage_.
    Begin(image);
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    CBitmap* old = bitmap_;
    bitmap_ = bitmap;
    std::shared_ptr<QImage> image = bitmap ? bitmap->Image() : nullptr;
    // The painter must leave the old image before selectedImage_ is replaced, as that may drop the
    // last reference and free the image. Selecting null just closes the painter.
    End();
    selectedImage_ = image;
    if (image)
        Begin(image.get());
    return old;
}

CPen* CDC::SelectObject(CPen* pen)
{
    CPen* old = pen_;
    pen_ = pen;
    // The pen's value is copied, so a later change to the CPen shows only after selecting it
    // again. Null is recorded as the selected pen, but drawing goes on with the last pen; brushes
    // and fonts work the same way.
    if (pen != nullptr) {
        currentPen_ = pen->Pen();
        ApplyPen();
    }
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    CBrush* old = brush_;
    brush_ = brush;
    if (brush != nullptr) {
        currentBrush_ = brush->Brush();
        ApplyBrush();
    }
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    CFont* old = font_;
    font_ = font;
    if (font != nullptr) {
        currentFont_ = font->Font();
        if (painter_.isActive())
            painter_.setFont(currentFont_);
    }
    return old;
}

// Stock objects change only the drawing values. The result is null on success too, so it can
// neither show failure nor put the old object back; SaveDC and RestoreDC can. An unknown index
// changes nothing.
CGdiObject* CDC::SelectStockObject(int index)
{
    switch (index) {
        case NULL_BRUSH:
            currentBrush_ = QBrush(Qt::NoBrush);
            break;
        case WHITE_BRUSH:
            currentBrush_ = QBrush(Qt::white);
            break;
        case BLACK_BRUSH:
            currentBrush_ = QBrush(Qt::black);
            break;
        case NULL_PEN:
            currentPen_ = QPen(Qt::NoPen);
            break;
        case WHITE_PEN:
        case BLACK_PEN:
            currentPen_ = QPen(index == WHITE_PEN ? Qt::white : Qt::black);
            currentPen_.setCapStyle(Qt::FlatCap);
            break;
        default:
            return nullptr;
    }
    ApplyPen();
    ApplyBrush();
    return nullptr;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    COLORREF old = textColor_;
    // Only stored here: TextOut and DrawText set it as the painter's pen for the time of the text,
    // so lines keep the selected pen's colour.
    textColor_ = color;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    COLORREF old = bkColor_;
    bkColor_ = color;
    return old;
}

int CDC::SetBkMode(int mode)
{
    int old = bkMode_;
    bkMode_ = mode;
    return old;
}

int CDC::SetStretchBltMode(int mode)
{
    int old = stretchMode_;
    // Only HALFTONE has an effect: StretchBlt and StretchDIBits then scale smoothly.
    stretchMode_ = mode;
    return old;
}

POINT CDC::MoveTo(int x, int y)
{
    POINT old = position_;
    position_ = POINT{x, y};
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    if (painter_.isActive() && currentPen_.style() != Qt::NoPen) {
        // With flat caps a one-pixel line leaves its end point out, as the system's do.
        painter_.drawLine(QPoint(position_.x, position_.y), QPoint(x, y));
    }
    // The position moves even when nothing was drawn, so the next segment starts in the right
    // place.
    position_ = POINT{x, y};
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    if (!painter_.isActive())
        return FALSE;
    // Pen and fill inside (left, top)-(right - 1, bottom - 1); without a pen the fill is one pixel
    // smaller on the right and at the bottom.
    painter_.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    if (!painter_.isActive())
        return FALSE;
    painter_.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    // A line needs two points. The current position is neither used nor moved.
    if (!painter_.isActive() || points == nullptr || count < 2)
        return FALSE;
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    painter_.drawPolyline(polygon);
    return TRUE;
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    // The background colour below changes even without a painter or rectangle, and the next text
    // in OPAQUE mode is laid on it.
    if (painter_.isActive() && rect != nullptr)
        painter_.fillRect(ToQRect(*rect), ToQColor(color));
    bkColor_ = color;  // the system's FillSolidRect works through the background colour
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Turns a size into edges: (10, 20, 30, 5) becomes left 10, top 20, right 40, bottom 25.
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::FillRect(const RECT* rect, const CBrush* brush)
{
    if (painter_.isActive() && rect != nullptr && brush != nullptr)
        painter_.fillRect(ToQRect(*rect), brush->Brush());
}

void CDC::FrameRect(const RECT* rect, const CBrush* brush)
{
    if (!painter_.isActive() || rect == nullptr || brush == nullptr)
        return;
    QRect r = ToQRect(*rect);
    // For an empty rectangle right() lies left of left(), so the strips below would paint outside
    // it.
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // Four one-pixel strips inside the rectangle, filled with the given brush, so the selected pen
    // plays no part. For a rectangle 10 wide at 0, the side strips are columns 0 and 9.
    painter_.fillRect(QRect(r.left(), r.top(), r.width(), 1), brush->Brush());
    painter_.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush->Brush());
    painter_.fillRect(QRect(r.left(), r.top(), 1, r.height()), brush->Brush());
    painter_.fillRect(QRect(r.right(), r.top(), 1, r.height()), brush->Brush());
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (!painter_.isActive() || rect == nullptr)
        return;
    QRect r = ToQRect(*rect);
    // The top and left strips stop one pixel short, which leaves the top right and bottom left
    // corners to the second colour. At a width of 10, the top covers columns 0 to 8 and the right
    // side column 9.
    painter_.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), ToQColor(topLeft));
    painter_.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), ToQColor(topLeft));
    painter_.fillRect(QRect(r.right(), r.top(), 1, r.height()), ToQColor(bottomRight));
    painter_.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), ToQColor(bottomRight));
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    if (image_ != nullptr && image_->rect().contains(x, y)) {
        // Going through the open painter makes the clip region hold for single pixels as well. The
        // result is the colour asked for, not one read back.
        if (painter_.isActive())
            painter_.fillRect(QRect(x, y, 1, 1), ToQColor(color));
        else
            image_->setPixel(x, y, ToQColor(color).rgb());
        return color;
    }
    if (painter_.isActive()) {
        painter_.fillRect(QRect(x, y, 1, 1), ToQColor(color));
        return color;
    }
    return CLR_INVALID;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    if (image_ == nullptr || !image_->rect().contains(x, y))
        return CLR_INVALID;
    return qel::ui::FromQColor(QColor(image_->pixel(x, y)));
}

namespace {

// The text with "&" prefixes resolved ("&&" is one "&", a single "&" marks a mnemonic).
QString WithoutPrefix(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // Skips the "&" and takes the next character whatever it is, which is how "&&" leaves one:
        // "A&&B &File" becomes "A&B File". An "&" at the very end has nothing to mark and stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

}  // namespace

BOOL CDC::TextOut(int x, int y, const std::string& text)
{
    if (!painter_.isActive())
        return FALSE;
    QString s = QString::fromStdString(text);
    QFontMetrics fm(currentFont_);
    QRect box(x, y, fm.horizontalAdvance(s), fm.height());
    if (bkMode_ == OPAQUE)
        painter_.fillRect(box, ToQColor(bkColor_));
    painter_.setPen(ToQColor(textColor_));
    // y is the top of the text, while Qt places text by its baseline; with y 10 and an ascent of
    // 11, the baseline is 21.
    painter_.drawText(QPoint(x, y + fm.ascent()), s);
    // The text colour went in as the painter's pen, so the selected pen must come back before the
    // next line or shape.
    ApplyPen();
    return TRUE;
}

int CDC::DrawText(const std::string& text, RECT* rect, UINT format)
{
    if (rect == nullptr)
        return 0;
    QString s = QString::fromStdString(text);
    if (!(format & DT_NOPREFIX))
        s = WithoutPrefix(s);
    QFontMetrics fm(currentFont_);
    QRect r = ToQRect(*rect);
    int flags = 0;
    flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Only a single line can be centred vertically or set at the bottom; other text starts at the
    // top and wraps only if asked to.
    if (format & DT_SINGLELINE) {
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    } else {
        flags |= Qt::AlignTop;
        if (format & (DT_WORDBREAK | DT_EDITCONTROL))
            flags |= Qt::TextWordWrap;
    }
    // Measuring needs no painter and draws nothing: it moves the right and bottom edges to fit the
    // text and returns the height. An empty width counts as 0x7FFF, or 32767 pixels, so text for a
    // zero rectangle is not wrapped at zero. The unfitted font is used, so the result is the width
    // the text needs at full size.
    if (format & DT_CALCRECT) {
        QRect bound =
            (format & DT_SINGLELINE)
                ? QRect(r.left(), r.top(), fm.horizontalAdvance(s), fm.height())
                : fm.boundingRect(QRect(r.left(), r.top(), r.width() > 0 ? r.width() : 0x7FFF, 0x7FFF), flags, s);
        rect->right = rect->left + bound.width();
        rect->bottom = rect->top + bound.height();
        return bound.height();
    }
    // A line that would be cut is drawn narrower first (the system's faces are narrower than the
    // ones that stand in for them here).
    const QFont font = (format & DT_SINGLELINE) ? qel::ui::FitFont(currentFont_, s, r.width()) : currentFont_;
    const QFontMetrics fitted(font);
    // Cut only after the font was fitted and with its metrics, so no more text is lost than still
    // does not fit.
    if (format & DT_END_ELLIPSIS)
        s = fitted.elidedText(s, Qt::ElideRight, r.width());
    if (!painter_.isActive())
        return 0;
    QRect bound = fitted.boundingRect(r, flags, s);
    // Font, clip and text colour are for this call only; restore() brings back the settings that
    // match currentPen_ and currentFont_.
    painter_.save();
    painter_.setFont(font);
    if (!(format & DT_NOCLIP))
        painter_.setClipRect(r, Qt::IntersectClip);
    // The background lies behind the text only, not in the whole rectangle.
    if (bkMode_ == OPAQUE)
        painter_.fillRect(bound.intersected(r), ToQColor(bkColor_));
    painter_.setPen(ToQColor(textColor_));
    painter_.drawText(r, flags, s);
    painter_.restore();
    return bound.height();
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const
{
    if (metrics == nullptr)
        return FALSE;
    QFontMetrics fm(currentFont_);
    metrics->tmHeight = fm.height();
    metrics->tmAscent = fm.ascent();
    metrics->tmDescent = fm.descent();
    metrics->tmInternalLeading = fm.height() - currentFont_.pixelSize();
    metrics->tmExternalLeading = fm.leading();
    metrics->tmAveCharWidth = fm.averageCharWidth();
    metrics->tmMaxCharWidth = fm.maxWidth();
    return TRUE;
}

QImage CDC::SourceImage(CDC* source, int x, int y, int w, int h) const
{
    if (source == nullptr || source->image_ == nullptr)
        return QImage();
    // A copy, so a context can blit from itself even where source and target overlap. Parts
    // outside the image still count in the copy's size. A null image tells the caller that there
    // is no source.
    return source->image_->copy(x, y, w, h);
}

void CDC::Blit(const QRect& target, const QImage& source, DWORD rop, bool smooth)
{
    if (!painter_.isActive())
        return;
    painter_.save();
    // The three raster operations work on the bits of each colour: source 0x3C on target 0xF0
    // gives 0x30 with SRCAND, 0xFC with SRCPAINT and 0xCC with SRCINVERT. Any other code is a
    // plain copy, where CompositionMode_Source replaces the target instead of blending by alpha.
    switch (rop) {
        case SRCAND:
            painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case SRCPAINT:
            painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case SRCINVERT:
            painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        default:
            painter_.setCompositionMode(QPainter::CompositionMode_Source);
            break;
    }
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter_.drawImage(target, source);
    painter_.restore();
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    if (!painter_.isActive())
        return FALSE;
    QRect target(x, y, width, height);
    // These operations use no source, so they come before it is looked at, and source may be null.
    // PATCOPY fills with the selected brush.
    if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY || rop == DSTINVERT) {
        painter_.save();
        if (rop == DSTINVERT) {
            painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
            // RasterOp_NotDestination inverts what is there and ignores the colour; the black only
            // gives the fill something to cover the area with.
            painter_.fillRect(target, Qt::black);
        } else {
            painter_.fillRect(target, rop == BLACKNESS   ? QBrush(Qt::black)
                                      : rop == WHITENESS ? QBrush(Qt::white)
                                                         : currentBrush_);
        }
        painter_.restore();
        return TRUE;
    }
    QImage src = SourceImage(source, xSrc, ySrc, width, height);
    if (src.isNull())
        return FALSE;
    Blit(target, src, rop, false);
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop)
{
    QImage src = SourceImage(source, xSrc, ySrc, srcWidth, srcHeight);
    if (src.isNull() || !painter_.isActive())
        return FALSE;
    Blit(QRect(x, y, width, height), src, rop, stretchMode_ == HALFTONE);
    return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, COLORREF key)
{
    QImage src = SourceImage(source, xSrc, ySrc, srcWidth, srcHeight);
    if (src.isNull() || !painter_.isActive())
        return FALSE;
    // Works on a converted copy, so the source bitmap keeps its key colour, and each pixel has an
    // alpha value that can be cleared.
    QImage masked = src.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = ToQColor(key).rgb() & 0xFFFFFF;
    for (int row = 0; row < masked.height(); ++row) {
        QRgb* line = reinterpret_cast<QRgb*>(masked.scanLine(row));
        // The alpha byte is left out of the comparison: an opaque 0xFFFF00FF matches the key
        // 0xFF00FF. A match becomes 0, fully transparent, and SourceOver then leaves the target
        // visible there.
        for (int col = 0; col < masked.width(); ++col)
            if ((line[col] & 0xFFFFFF) == keyRgb)
                line[col] = 0;
    }
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Smooth scaling would mix cleared pixels with their neighbours and blur the edge of the
    // shape.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(QRect(x, y, width, height), masked);
    painter_.restore();
    return TRUE;
}

int CDC::StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                       const void* bits, const BITMAPINFO* info, UINT, DWORD rop)
{
    if (bits == nullptr || info == nullptr || !painter_.isActive())
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Takes only uncompressed pictures of 24 or 32 bits, so no colour table is needed; anything
    // else returns 0, as does a missing painter.
    if (h.biWidth <= 0 || h.biHeight == 0 || (h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != 0)
        return 0;
    int rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, and (120 + 31) / 32 * 4
    // gives 16.
    int stride = ((h.biWidth * h.biBitCount + 31) / 32) * 4;
    QImage image(static_cast<const uchar*>(bits), h.biWidth, rows, stride,
                 h.biBitCount == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
    // A positive height means the bottom row comes first in memory, so the picture is flipped; a
    // negative one is already upright. The first image only wraps the caller's bits, while this
    // one has its own.
    QImage upright = h.biHeight > 0 ? image.mirrored(false, true) : image.copy();
    // The source rectangle counts from the top of the upright picture.
    Blit(QRect(x, y, width, height), upright.copy(xSrc, ySrc, srcWidth, srcHeight), rop, stretchMode_ == HALFTONE);
    return rows;
}

int CDC::SelectClipRgn(const CRgn* region)
{
    if (!painter_.isActive())
        return ERROR_REGION;
    if (region == nullptr) {
        // A null region lifts the clip altogether, so drawing reaches the whole device again.
        painter_.setClipping(false);
        return SIMPLEREGION;
    }
    painter_.setClipRegion(region->Region());
    return region->Region().rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION;
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    if (!painter_.isActive())
        return ERROR_REGION;
    // Without a clip there is nothing to intersect with, so the rectangle becomes the clip itself.
    painter_.setClipRect(QRect(left, top, right - left, bottom - top),
                         painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    return SIMPLEREGION;
}

int CDC::SaveDC()
{
    if (painter_.isActive())
        painter_.save();
    // Kept beside the painter's own stack, because the current values must go back along with the
    // painter's and may be saved with no painter open. The result is the new depth, which
    // RestoreDC takes as its argument.
    saved_.push_back(SavedState{currentPen_, currentBrush_, currentFont_, textColor_, bkColor_, bkMode_});
    return static_cast<int>(saved_.size());
}

BOOL CDC::RestoreDC(int saved)
{
    int depth = static_cast<int>(saved_.size());
    // A negative number counts back from the newest state: with three saved, -1 means 3 and -2
    // means 2.
    if (saved < 0)
        saved = depth + saved + 1;
    if (saved <= 0 || saved > depth)
        return FALSE;
    // States above the wanted one are dropped as well: RestoreDC(2) with three saved undoes the
    // third, then the second, and leaves one.
    while (static_cast<int>(saved_.size()) >= saved) {
        // The painter's restore brings back its pen, brush, font and clip, so no Apply call is
        // needed after the values are copied.
        if (painter_.isActive())
            painter_.restore();
        const SavedState& s = saved_.back();
        currentPen_ = s.pen;
        currentBrush_ = s.brush;
        currentFont_ = s.font;
        textColor_ = s.textColor;
        bkColor_ = s.bkColor;
        bkMode_ = s.bkMode;
        // Must come last, since s refers to the element removed here.
        saved_.pop_back();
    }
    return TRUE;
}

int CDC::GetDeviceCaps(int index) const
{
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            // A fixed resolution, so sizes computed from it come out the same on every screen.
            return 96;
        case BITSPIXEL:
            return 32;
        case HORZRES:
            // The size of the widget or image drawn on, not of the screen; 0 without a device.
            return device_ ? device_->width() : 0;
        case VERTRES:
            return device_ ? device_->height() : 0;
        default:
            return 0;
    }
}

CPaintDC::CPaintDC(CWnd* wnd)
{
    // Qt lets a painter open on a widget only during its paint event, so this context belongs in
    // paint handling. Without a window or widget it stays closed.
    if (wnd != nullptr && wnd->GetWidget() != nullptr)
        Begin(wnd->GetWidget());
}

CClientDC::CClientDC(CWnd* wnd) : wnd_(wnd)
{
    if (wnd_ != nullptr)
        Begin(wnd_->ClientCanvas());
}

CClientDC::~CClientDC()
{
    // The painter must be off the canvas before the window is told of the change; the base
    // destructor would close it only afterwards. The window must outlive this context.
    End();
    if (wnd_ != nullptr)
        wnd_->CanvasChanged();
}
