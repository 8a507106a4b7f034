/*
 * Draws a bitmap's picture onto the QPainter behind a DC, whole or in part. Both functions look
 * the handle up first and leave without painting when there is no picture or no painter. Painting
 * the whole image also drops the key colour and clips to the target.
 */
#include "ui/toolkit/skinpaint.h"

#include <QPainter>

namespace qel::toolkit {
namespace {

// A pixel set to 0 in ARGB32 is fully transparent, so the target shows through; alpha is masked
// out of the comparison.
QImage WithoutKey(const QImage& image, COLORREF key)
{
    if (key == CLR_INVALID)
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0x00FFFFFF) == (keyRgb & 0x00FFFFFF))
                row[x] = 0;
    }
    return out;
}

}  // namespace

void PaintBitmap(CDC* dc, HBITMAP image, const RECT& dst, int mode, COLORREF key)
{
    auto source = CBitmap::ImageOf(image);
    QPainter* painter = dc ? dc->Painter() : nullptr;
    if (!source || source->isNull() || painter == nullptr)
        return;
    QImage picture = WithoutKey(*source, key);
    QRect target = qel::ui::ToQRect(dst);
    painter->save();
    // Intersecting keeps a clip already set and cuts the last tiles: 4-pixel tiles in a 10-pixel
    // target start at 0, 4 and 8, the third losing two pixels.
    painter->setClipRect(target, Qt::IntersectClip);
    if (mode == 2) {
        for (int y = target.top(); y < target.top() + target.height(); y += picture.height())
            for (int x = target.left(); x < target.left() + target.width(); x += picture.width())
                painter->drawImage(QPoint(x, y), picture);
    } else if (mode == 1) {
        painter->drawImage(target, picture);
    } else {
        painter->drawImage(target.topLeft(), picture);
    }
    painter->restore();
}

void PaintBitmapPart(CDC* dc, HBITMAP image, const RECT& dst, const RECT& src)
{
    auto source = CBitmap::ImageOf(image);
    QPainter* painter = dc ? dc->Painter() : nullptr;
    if (!source || source->isNull() || painter == nullptr)
        return;
    painter->drawImage(qel::ui::ToQRect(dst), *source, qel::ui::ToQRect(src));
}

}  // namespace qel::toolkit
