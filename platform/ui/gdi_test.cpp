// GDI over QPainter: the system's pixel rules, and a drawing compared with a reference picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "platform/ui/cdc.h"
#include "platform/ui/textfit.h"

namespace {

// Both paths come from the build as macros: the reference picture is read from the first, the
// drawn one is saved in the second.
const QString kTestData = QStringLiteral(QEL_PLATFORM_UI_TESTDATA);
const QString kScreenshots = QStringLiteral(QEL_SCREENSHOT_DIR);

// A bitmap selected into a memory DC and filled with one colour, so a test can draw and read
// pixels back. The bitmap is declared before the DC, so the DC is destroyed first, while the
// bitmap it draws on still exists.
struct MemoryDc {
    MemoryDc(int w, int h, COLORREF fill)
    {
        bitmap.CreateCompatibleBitmap(nullptr, w, h);
        dc.CreateCompatibleDC(nullptr);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
    CBitmap bitmap;
    CDC dc;
    CBitmap* old = nullptr;
};

TEST(ColorRef, IsZeroBlueGreenRed)
{
    // Three different bytes show the order: red 0x12 lands in the lowest byte and blue 0x56 in the
    // third.
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(GetRValue(0x00563412), 0x12);
    EXPECT_EQ(GetBValue(0x00563412), 0x56);
    QColor c = qel::ui::ToQColor(RGB(255, 0, 128));
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.blue(), 128);
    EXPECT_EQ(qel::ui::FromQColor(c), RGB(255, 0, 128));
}

TEST(Gdi, RectangleOutlineLiesInsideAndFillSolidRectCoversExactly)
{
    MemoryDc m(20, 20, RGB(0, 0, 0));
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush(RGB(0, 0, 255));
    m.dc.SelectObject(&pen);
    m.dc.SelectObject(&brush);
    // Right and bottom are excluded, so the outline covers x 2 to 7 and y 2 to 5; (4, 4) is inside
    // and takes the brush.
    m.dc.Rectangle(2, 2, 8, 6);
    EXPECT_EQ(m.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(m.At(7, 5), RGB(255, 0, 0));  // right - 1, bottom - 1
    EXPECT_EQ(m.At(8, 5), RGB(0, 0, 0));
    EXPECT_EQ(m.At(7, 6), RGB(0, 0, 0));
    EXPECT_EQ(m.At(4, 4), RGB(0, 0, 255));
    m.dc.FillSolidRect(10, 10, 3, 2, RGB(0, 255, 0));
    EXPECT_EQ(m.At(10, 10), RGB(0, 255, 0));
    EXPECT_EQ(m.At(12, 11), RGB(0, 255, 0));
    EXPECT_EQ(m.At(13, 11), RGB(0, 0, 0));
    EXPECT_EQ(m.At(12, 12), RGB(0, 0, 0));
}

TEST(Gdi, LineStopsBeforeItsEndPoint)
{
    MemoryDc m(20, 20, RGB(0, 0, 0));
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    m.dc.SelectObject(&pen);
    m.dc.MoveTo(2, 3);
    m.dc.LineTo(10, 3);
    EXPECT_EQ(m.At(2, 3), RGB(255, 255, 255));
    EXPECT_EQ(m.At(9, 3), RGB(255, 255, 255));
    EXPECT_EQ(m.At(10, 3), RGB(0, 0, 0));
    // The current position is still (10, 3), the pixel the first line left out; the second line
    // starts there and so paints it.
    m.dc.LineTo(10, 9);  // from the last end point
    EXPECT_EQ(m.At(10, 3), RGB(255, 255, 255));
    EXPECT_EQ(m.At(10, 8), RGB(255, 255, 255));
    EXPECT_EQ(m.At(10, 9), RGB(0, 0, 0));
}

TEST(Gdi, BlitsCopyAndKeyColourStaysTransparent)
{
    // The source is all key colour but for two pixels, so a keyed copy must change just those two
    // in the target.
    MemoryDc source(4, 2, RGB(255, 0, 255));
    source.dc.SetPixel(1, 0, RGB(10, 20, 30));
    source.dc.SetPixel(2, 1, RGB(40, 50, 60));
    MemoryDc target(8, 4, RGB(1, 2, 3));
    ASSERT_TRUE(target.dc.TransparentBlt(0, 0, 4, 2, &source.dc, 0, 0, 4, 2, RGB(255, 0, 255)));
    EXPECT_EQ(target.At(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(target.At(1, 0), RGB(10, 20, 30));
    EXPECT_EQ(target.At(2, 1), RGB(40, 50, 60));
    // A plain BitBlt has no key: at offset (4, 2) the magenta arrives like any other colour, and
    // source (1, 0) lands on (5, 2).
    ASSERT_TRUE(target.dc.BitBlt(4, 2, 4, 2, &source.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(target.At(4, 2), RGB(255, 0, 255));
    EXPECT_EQ(target.At(5, 2), RGB(10, 20, 30));
    // One source pixel spread over 2 by 2 from (0, 2) reaches its far corner at (1, 3).
    ASSERT_TRUE(target.dc.StretchBlt(0, 2, 2, 2, &source.dc, 1, 0, 1, 1, SRCCOPY));
    EXPECT_EQ(target.At(1, 3), RGB(10, 20, 30));
}

TEST(Gdi, StretchDIBitsReadsBottomUpTwentyFourBitRows)
{
    // 2 x 2, bottom row first, each row padded to 8 bytes: blue-green-red.
    const uint8_t bits[] = {/*bottom*/ 0, 0, 255, /**/ 0,   255, 0,   /*pad*/ 0, 0,
                            /*top*/ 255,  0, 0,   /**/ 255, 255, 255, /*pad*/ 0, 0};
    // Three bytes per pixel make 6 per row, rounded up to a multiple of 4, hence the 8. A positive
    // biHeight puts the array's first row at the bottom, and the call returns the number of rows,
    // 2.
    BITMAPINFO info;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    MemoryDc m(2, 2, RGB(0, 0, 0));
    EXPECT_EQ(m.dc.StretchDIBits(0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(m.At(0, 0), RGB(0, 0, 255));  // top-left: blue
    EXPECT_EQ(m.At(1, 0), RGB(255, 255, 255));
    EXPECT_EQ(m.At(0, 1), RGB(255, 0, 0));  // bottom-left: red
    EXPECT_EQ(m.At(1, 1), RGB(0, 255, 0));
}

TEST(Gdi, DrawTextMeasuresWithCalcRectAndSaveRestoreKeepsColours)
{
    MemoryDc m(100, 40, RGB(0, 0, 0));
    // DT_CALCRECT draws nothing and writes the text's size into the rectangle, which may therefore
    // start empty.
    RECT r{0, 0, 0, 0};
    int h = m.dc.DrawText("System Prompt", &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_GT(r.right, 40);
    EXPECT_EQ(r.bottom, h);
    // The colour and mode change after SaveDC, so reading black and OPAQUE again shows that
    // RestoreDC brought back the saved values.
    int saved = m.dc.SaveDC();
    m.dc.SetTextColor(RGB(1, 2, 3));
    m.dc.SetBkMode(TRANSPARENT);
    EXPECT_TRUE(m.dc.RestoreDC(saved));
    EXPECT_EQ(m.dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(m.dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(m.dc.GetDeviceCaps(LOGPIXELSY), 96);
}

// The largest difference of any channel of any pixel.
int MaxDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// How many pixels differ by more than 48 in a channel (anti-aliased text edges may move a little
// between font versions).
int PixelsOff(const QImage& a, const QImage& b)
{
    int off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts once, however many channels are off; a difference of exactly 48 is
            // still accepted.
            if (std::abs(qRed(p) - qRed(q)) > 48 || std::abs(qGreen(p) - qGreen(q)) > 48 ||
                std::abs(qBlue(p) - qBlue(q)) > 48)
                ++off;
        }
    return off;
}

// The texts that were cut in the client's buttons, heads and cells read whole in their rooms: a line
// that would be cut is drawn narrower, not with an ellipsis.
TEST(Gdi, ALineThatWouldBeCutIsDrawnNarrowerAndWhole)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const std::pair<const char*, int> lines[] = {{"2012-03-05 09:00:00", 109},
                                                 {"TimeDownload", 72},
                                                 {"RecordPlayback", 84},
                                                 {"SerialNum", 46},
                                                 {"StayTime", 48}};
    for (const auto& [text, room] : lines) {
        const QString line = QString::fromUtf8(text);
        // Without this the test would prove nothing: a line that already fits needs no narrowing.
        ASSERT_GT(QFontMetrics(font).horizontalAdvance(line), room) << text << " is cut at its room";
        const QFont fitted = qel::ui::FitFont(font, line, room);
        EXPECT_LE(QFontMetrics(fitted).horizontalAdvance(line), room) << text;

        // The 20 spare pixels to the right would show text that runs past its room.
        MemoryDc drawn(room + 20, 20, RGB(0, 0, 0));
        CFont dialogFont;
        LOGFONT lf{};
        lf.lfHeight = -11;
        std::strcpy(lf.lfFaceName, "DejaVu Sans");
        dialogFont.CreateFontIndirect(&lf);
        drawn.dc.SelectObject(&dialogFont);
        drawn.dc.SetTextColor(RGB(255, 255, 255));
        drawn.dc.SetBkMode(TRANSPARENT);
        RECT r{0, 0, room, 20};
        // The ellipsis is allowed on purpose: a line cut short with one would differ from the
        // picture painted below.
        drawn.dc.DrawText(text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        QImage whole(room + 20, 20, QImage::Format_RGB32);
        whole.fill(Qt::black);
        {
            // The expected picture is painted with Qt directly, using the fitted font at the same
            // place. The enclosing block ends the painter before the image is read.
            QPainter p(&whole);
            p.setFont(qel::ui::FitFont(dialogFont.Font(), line, room));
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, room, 20), Qt::AlignLeft | Qt::AlignVCenter, line);
        }
        QImage got(room + 20, 20, QImage::Format_RGB32);
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                got.setPixelColor(x, y, qel::ui::ToQColor(drawn.At(x, y)));
        EXPECT_EQ(PixelsOff(got, whole), 0) << text << ": drawn with an ellipsis or cut";
    }
}

TEST(Gdi, DrawingMatchesTheReferencePicture)
{
    MemoryDc m(96, 64, RGB(240, 240, 240));
    CDC& dc = m.dc;
    CBrush face(RGB(46, 74, 135));
    RECT box{4, 4, 44, 28};
    dc.FillRect(&box, &face);
    CPen red(PS_SOLID, 1, RGB(174, 0, 0));
    dc.SelectObject(&red);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(48, 4, 92, 28);
    dc.Ellipse(52, 8, 88, 24);
    CPen thick(PS_SOLID, 3, RGB(0, 128, 0));
    dc.SelectObject(&thick);
    dc.MoveTo(4, 60);
    dc.LineTo(44, 34);
    RECT frame{48, 32, 92, 60};
    dc.Draw3dRect(&frame, RGB(255, 255, 255), RGB(64, 64, 64));
    CFont font;
    // Without Arial installed the family falls back to DejaVu Sans, so the glyphs depend on the
    // machine's fonts.
    font.CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 0));
    RECT text{4, 4, 44, 28};
    dc.DrawText("Qel", &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOut(52, 40, "&Ok");

    // A deep copy, since Image() hands out the very image the DC draws on.
    QImage actual = m.bitmap.Image()->copy();
    QDir().mkpath(kScreenshots);
    actual.save(kScreenshots + QStringLiteral("/gdi-drawing.png"));
    // With QEL_UPDATE_REFERENCE set, the picture just drawn replaces the reference before it is
    // loaded, so the comparison then passes by itself; look at the picture before keeping it.
    const QString referencePath = kTestData + QStringLiteral("/gdi-drawing-reference.png");
    if (qEnvironmentVariableIsSet("QEL_UPDATE_REFERENCE"))
        actual.save(referencePath);
    QImage reference(referencePath);
    ASSERT_FALSE(reference.isNull()) << referencePath.toStdString();
    // PixelsOff and MaxDifference loop over the size of their first image only, so unequal
    // pictures must stop here.
    ASSERT_EQ(reference.size(), actual.size());
    reference = reference.convertToFormat(QImage::Format_RGB32);
    // Shapes exactly; text within a small tolerance.
    EXPECT_LE(PixelsOff(reference, actual), 12) << "max difference " << MaxDifference(reference, actual);
    // The cut-out is exactly the rectangle from (48, 4) to (92, 28) with the ellipse in it, and it
    // must match in every channel.
    EXPECT_EQ(MaxDifference(reference.copy(48, 4, 44, 24), actual.copy(48, 4, 44, 24)), 0);  // no text there
}

}  // namespace
