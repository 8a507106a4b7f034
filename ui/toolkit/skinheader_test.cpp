// The skinned list header: its pieces from the three images and its texts.
#include "ui/toolkit/skinheader.h"

#include <gtest/gtest.h>

#include <QImage>

#include "platform/ui/cdc.h"

namespace {
// The handle comes from b, so b must stay alive for as long as the header may paint: the header
// does not own its images.
HBITMAP Solid(CBitmap& b, int w, QColor c)
{
    QImage image(w, 16, QImage::Format_RGB32);
    image.fill(c);
    b.CreateFromImage(image);
    return b;
}
}  // namespace

TEST(SkinHeader, ColumnsGetStartSeparatorSpanAndEndPieces)
{
    CBitmap start, span, end;
    CSkinHeaderCtrl header;
    header.SetImages(Solid(start, 8, Qt::red), Solid(span, 4, Qt::green), Solid(end, 8, Qt::blue));
    QImage out(200, 24, QImage::Format_RGB32);
    out.fill(Qt::white);
    {
        // The DC's scope ends before the pixels are read.
        CDC dc(&out);
        // The client is 24 pixels high but the images only 16, so y = 20 lies below them; the
        // columns end at 160, which leaves 40 pixels of header without a column.
        header.Paint(&dc, RECT{0, 0, 200, 24}, {{RECT{0, 0, 100, 24}, 0, ""}, {RECT{100, 0, 160, 24}, 1, ""}});
    }
    EXPECT_EQ(out.pixel(0, 5), qRgb(255, 0, 0)) << "start piece of the leftmost column";
    EXPECT_EQ(out.pixel(50, 5), qRgb(0, 255, 0));
    EXPECT_EQ(out.pixel(98, 5), qRgb(0, 0, 255)) << "end piece";
    EXPECT_EQ(out.pixel(99, 5), qRgb(0, 0, 0)) << "separator";
    EXPECT_EQ(out.pixel(100, 5), qRgb(0, 0, 0));
    EXPECT_EQ(out.pixel(101, 5), qRgb(0, 255, 0));
    EXPECT_EQ(out.pixel(50, 20), qRgb(0x28, 0x28, 0x28)) << "below the 16-pixel images";
    EXPECT_EQ(out.pixel(180, 5), qRgb(0, 255, 0)) << "the span runs on past the last column";
}
