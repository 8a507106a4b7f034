/*
 * Translates the system's colours, rectangles and drawing objects into Qt ones. Pens, brushes,
 * fonts and regions each keep a Qt value that their Create methods replace. Bitmaps differ: a
 * CBitmap holds only a number, and the image behind it lives in one process-wide table under a
 * mutex, entered by Register, read by ImageOf and left by Unregister. Zero stands for no bitmap,
 * and a CBitmap must be empty before it can take another one.
 */
#include "platform/ui/gdi.h"

#include <QPainterPath>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win/filepath.h"

namespace qel::ui {

QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

COLORREF FromQColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

QRect ToQRect(const RECT& rect)
{
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

RECT FromQRect(const QRect& rect)
{
    // QRect::right() is left + width - 1, so the excluded edge is computed from the width: left 2
    // and width 6 give 8, where right() would give 7.
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

}  // namespace qel::ui

using qel::ui::ToQColor;

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    if (style == PS_NULL) {
        pen_ = QPen(Qt::NoPen);
        return TRUE;
    }
    pen_ = QPen(ToQColor(color));
    // Widths below 1 become 1, since QPen rejects negative widths and treats 0 as a cosmetic pen
    // that ignores scaling.
    pen_.setWidth(width <= 1 ? 1 : width);
    // Flat caps: a line ends before its end point, as the system's lines do.
    pen_.setCapStyle(Qt::FlatCap);
    pen_.setJoinStyle(Qt::MiterJoin);
    switch (style) {
        case PS_DASH:
            pen_.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
            pen_.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            pen_.setStyle(Qt::DashDotLine);
            break;
        default:
            pen_.setStyle(Qt::SolidLine);
            break;
    }
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    brush_ = QBrush(ToQColor(color));
    return TRUE;
}

// Width, escapement, orientation, character set, precisions, quality and pitch are kept for
// GetLogFont but do not shape the QFont.
BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    if (logFont == nullptr)
        return FALSE;
    logFont_ = *logFont;
    QFont font;
    std::string face(logFont->lfFaceName, strnlen(logFont->lfFaceName, sizeof logFont->lfFaceName));
    // A face that is not installed falls back to the dialog font's family.
    QStringList families;
    if (!face.empty())
        families << QString::fromStdString(face);
    families << QStringLiteral("DejaVu Sans");
    font.setFamilies(families);
    int height = logFont->lfHeight < 0 ? -logFont->lfHeight : logFont->lfHeight;
    // A positive height is the cell height; about 8/10 of it is the character height.
    if (logFont->lfHeight > 0)
        height = height * 8 / 10;
    // A cell height of 16 has become 12 by now, while -16 stays 16. Height 0, and a cell height of
    // 1 that scaled to 0, take 11 pixels.
    font.setPixelSize(height > 0 ? height : 11);
    font.setWeight(logFont->lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(logFont->lfItalic != 0);
    font.setUnderline(logFont->lfUnderline != 0);
    font.setStrikeOut(logFont->lfStrikeOut != 0);
    font_ = font;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, const char* faceName)
{
    // LOGFONT starts zeroed, so copying at most 31 characters leaves a terminator; a null face
    // leaves the name empty and the fallback family is used.
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName != nullptr)
        strncpy(lf.lfFaceName, faceName, sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC*)
{
    LOGFONT lf;
    // Tenths of a point to pixels, with 360 added to round to nearest: 80 gives (7680 + 360) / 720
    // = 11. The minus sign asks for a character height, which skips the 8/10 scaling.
    lf.lfHeight = -((pointSize * 96 + 360) / 720);
    if (faceName != nullptr)
        strncpy(lf.lfFaceName, faceName, sizeof lf.lfFaceName - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::GetLogFont(LOGFONT* logFont) const
{
    if (logFont == nullptr)
        return FALSE;
    *logFont = logFont_;
    return TRUE;
}

namespace {

struct BitmapTable {
    std::mutex lock;
    std::unordered_map<HBITMAP, std::shared_ptr<QImage>> images;
    HBITMAP last = 0;
};

BitmapTable& Bitmaps()
{
    static BitmapTable table;
    return table;
}

}  // namespace

HBITMAP CBitmap::Register(std::shared_ptr<QImage> image)
{
    BitmapTable& t = Bitmaps();
    std::lock_guard<std::mutex> guard(t.lock);
    // Incremented before use, so the first handle is 1 and 0 stays free to mean no bitmap.
    HBITMAP h = ++t.last;
    t.images[h] = std::move(image);
    return h;
}

// Drops only the table's reference; whoever got the image from ImageOf keeps it alive.
void CBitmap::Unregister(HBITMAP bitmap)
{
    BitmapTable& t = Bitmaps();
    std::lock_guard<std::mutex> guard(t.lock);
    t.images.erase(bitmap);
}

std::shared_ptr<QImage> CBitmap::ImageOf(HBITMAP bitmap)
{
    BitmapTable& t = Bitmaps();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.images.find(bitmap);
    return it == t.images.end() ? nullptr : it->second;
}

CBitmap::~CBitmap()
{
    DeleteObject();
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (m_hObject != 0 || width <= 0 || height <= 0)
        return FALSE;
    auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
    if (image->isNull())
        return FALSE;
    // A new QImage holds uninitialised pixels.
    image->fill(Qt::black);
    m_hObject = Register(std::move(image));
    return TRUE;
}

BOOL CBitmap::LoadFromFile(const std::string& path)
{
    QImage loaded(QString::fromStdString(qel::ResolvePath(path)));
    if (loaded.isNull())
        return FALSE;
    return CreateFromImage(loaded);
}

BOOL CBitmap::CreateFromImage(const QImage& image)
{
    if (m_hObject != 0 || image.isNull())
        return FALSE;
    // GetBitmap reports 32 bits per pixel without looking, so the image is converted to RGB32
    // here.
    m_hObject = Register(std::make_shared<QImage>(image.convertToFormat(QImage::Format_RGB32)));
    return TRUE;
}

// Takes over a handle that is in the table. This object's destructor will then remove it, so two
// CBitmaps must not hold the same one.
BOOL CBitmap::Attach(HBITMAP bitmap)
{
    if (m_hObject != 0 || !ImageOf(bitmap))
        return FALSE;
    m_hObject = bitmap;
    return TRUE;
}

// Leaves the image in the table: the caller now has to Attach the handle elsewhere or Unregister
// it.
HBITMAP CBitmap::Detach()
{
    HBITMAP h = m_hObject;
    m_hObject = 0;
    return h;
}

BOOL CBitmap::DeleteObject()
{
    if (m_hObject == 0)
        return FALSE;
    Unregister(m_hObject);
    m_hObject = 0;
    return TRUE;
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    auto image = Image();
    if (!image || info == nullptr)
        return 0;
    info->bmType = 0;
    info->bmWidth = image->width();
    info->bmHeight = image->height();
    info->bmWidthBytes = static_cast<int32_t>(image->bytesPerLine());
    info->bmPlanes = 1;
    info->bmBitsPixel = 32;
    // Points into the shared image itself, top row first, and is valid only while that image
    // lives.
    info->bmBits = image->bits();
    return sizeof(BITMAP);
}

std::shared_ptr<QImage> CBitmap::Image() const
{
    return ImageOf(m_hObject);
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    // QRect takes its second corner as included, hence the - 1: (0, 0, 10, 5) spans (0, 0) to (9,
    // 4), which is 10 by 5 pixels.
    region_ = QRegion(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized());
    return TRUE;
}

BOOL CRgn::CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight)
{
    QPainterPath path;
    // The ellipse sizes are full diameters, while Qt wants radii.
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), ellipseWidth / 2.0, ellipseHeight / 2.0);
    region_ = QRegion(path.toFillPolygon().toPolygon());
    return TRUE;
}

BOOL CRgn::DeleteObject()
{
    region_ = QRegion();
    return TRUE;
}

BOOL CRgn::CreateFromKeyColor(const QImage& source, COLORREF key)
{
    if (source.isNull())
        return FALSE;
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0xFFFFFF;
    // Kept runs of every row, in y-x order: one band per row, as a region wants them.
    std::vector<QRect> rects;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            // Both scans test x before reading row[x]. In a row K A A K B, K being the key, they
            // yield a run at 1 of width 2 and one at 4 of width 1.
            while (x < image.width() && (row[x] & 0xFFFFFF) == keyRgb)
                ++x;
            int start = x;
            while (x < image.width() && (row[x] & 0xFFFFFF) != keyRgb)
                ++x;
            // A row that ends in key pixels leaves an empty last run, which is not added.
            if (x > start)
                rects.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    // setRects relies on sorted rectangles that do not overlap. When every pixel is the key, the
    // list is empty and so is the region.
    region.setRects(rects.data(), static_cast<int>(rects.size()));
    region_ = region;
    return TRUE;
}
