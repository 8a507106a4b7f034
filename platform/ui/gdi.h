// GDI objects over Qt: pens, brushes, fonts, bitmaps (32-bit handles to shared images) and regions.
// COLORREF is 0x00BBGGRR. UI thread only, except the bitmap table, which any thread may use.
#pragma once

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QRegion>
#include <memory>
#include <string>

#include "platform/ui/wintypes.h"

class CDC;

namespace qel::ui {
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);
QRect ToQRect(const RECT& rect);
RECT FromQRect(const QRect& rect);
}  // namespace qel::ui

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_NULL = 5;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = 5;
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int ERROR_REGION = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

struct LOGFONT {
    int32_t lfHeight = 0;  // negative: character height in pixels; positive: cell height
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = FW_NORMAL;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};

struct BITMAP {
    int32_t bmType = 0;
    int32_t bmWidth = 0;
    int32_t bmHeight = 0;
    int32_t bmWidthBytes = 0;
    uint16_t bmPlanes = 1;
    uint16_t bmBitsPixel = 32;
    void* bmBits = nullptr;
};

struct BITMAPINFOHEADER {
    uint32_t biSize = sizeof(BITMAPINFOHEADER);
    int32_t biWidth = 0;
    int32_t biHeight = 0;  // positive: bottom-up rows
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
};

class CGdiObject {
public:
    virtual ~CGdiObject() = default;
    virtual BOOL DeleteObject() { return TRUE; }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);
    const QPen& Pen() const { return pen_; }

private:
    QPen pen_{Qt::NoPen};
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    const QBrush& Brush() const { return brush_; }

private:
    QBrush brush_{Qt::NoBrush};
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* logFont);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const char* faceName);
    // pointSize in tenths of a point, at 96 pixels per inch.
    BOOL CreatePointFont(int pointSize, const char* faceName, CDC* dc = nullptr);
    BOOL GetLogFont(LOGFONT* logFont) const;
    const QFont& Font() const { return font_; }
    void SetFont(const QFont& font) { font_ = font; }

private:
    QFont font_;
    LOGFONT logFont_;
};

// Bitmaps are 32-bit handles to shared images (Format_RGB32), so they can travel in records.
class CBitmap : public CGdiObject {
public:
    CBitmap() = default;
    ~CBitmap() override;
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // Loads a picture file (BMP, JPEG, GIF, ICO, PNG); the path goes through the path helper.
    BOOL LoadFromFile(const std::string& path);
    BOOL CreateFromImage(const QImage& image);
    BOOL Attach(HBITMAP bitmap);
    HBITMAP Detach();
    BOOL DeleteObject() override;
    int GetBitmap(BITMAP* info) const;
    HBITMAP GetSafeHandle() const { return m_hObject; }
    operator HBITMAP() const { return m_hObject; }
    // The image of the bitmap (null when there is none); shared with every DC it is selected into.
    std::shared_ptr<QImage> Image() const;
    static std::shared_ptr<QImage> ImageOf(HBITMAP bitmap);
    static HBITMAP Register(std::shared_ptr<QImage> image);
    static void Unregister(HBITMAP bitmap);

    HBITMAP m_hObject = 0;
};

class CRgn : public CGdiObject {
public:
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    // This region becomes a combination of a and b; returns the region kind.
    BOOL PtInRegion(int x, int y) const { return region_.contains(QPoint(x, y)) ? TRUE : FALSE; }
    BOOL DeleteObject() override;
    // The image's area minus every pixel of the key colour: in each row every maximal run of key
    // pixels is taken out. An empty image gives FALSE and leaves the region as it was.
    BOOL CreateFromKeyColor(const QImage& image, COLORREF key);
    const QRegion& Region() const { return region_; }
    void SetRegion(const QRegion& region) { region_ = region; }

private:
    QRegion region_;
};
