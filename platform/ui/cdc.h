// CDC: a device context over QPainter, on a window (during its paint), on a bitmap (memory DC) or
// on any image (a composed video frame). It keeps the system's drawing rules: a rectangle's
// outline lies inside (left, top)-(right - 1, bottom - 1), a line stops before its end point,
// text is drawn on an opaque white background unless the background mode is TRANSPARENT.
// UI thread for window DCs; a DC on an image belongs to the thread that made it.
#pragma once

#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"

class CWnd;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int BLACKONWHITE = 1;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr UINT DT_TOP = 0x0;
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_EDITCONTROL = 0x2000;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr UINT DIB_RGB_COLORS = 0;

struct TEXTMETRIC {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
};

class CDC {
public:
    CDC();
    // A DC drawing on device (an image or a widget during its paint); not owned.
    explicit CDC(QPaintDevice* device);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // A memory DC: draws on the bitmap selected into it (none at first).
    BOOL CreateCompatibleDC(CDC* dc);
    // Draws on image from now on (a composed frame); the image must outlive the DC's use of it.
    void AttachImage(QImage* image);

    CBitmap* SelectObject(CBitmap* bitmap);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    int SelectObject(CRgn* region) { return SelectClipRgn(region); }
    // NULL_BRUSH, WHITE_BRUSH, BLACK_BRUSH, NULL_PEN, WHITE_PEN, BLACK_PEN.
    CGdiObject* SelectStockObject(int index);

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return textColor_; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return bkColor_; }
    int SetBkMode(int mode);
    int GetBkMode() const { return bkMode_; }
    int SetStretchBltMode(int mode);

    POINT MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Polyline(const POINT* points, int count);
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FillRect(const RECT* rect, const CBrush* brush);
    void FrameRect(const RECT* rect, const CBrush* brush);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    COLORREF SetPixel(int x, int y, COLORREF color);
    COLORREF GetPixel(int x, int y) const;

    BOOL TextOut(int x, int y, const std::string& text);
    // Returns the height of the text drawn; DT_CALCRECT only measures, setting rect's right and bottom.
    int DrawText(const std::string& text, RECT* rect, UINT format);
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop);
    // Copies the source rectangle (stretched) except its pixels of the key colour.
    BOOL TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, COLORREF key);
    // Device-independent bits: 24 or 32 bits per pixel, rows padded to 4 bytes, bottom-up when
    // the height is positive. Returns the number of rows drawn.
    int StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                      const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

    int SelectClipRgn(const CRgn* region);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int SaveDC();
    BOOL RestoreDC(int saved);
    int GetDeviceCaps(int index) const;

    // The painter (null when the DC has nothing to draw on) and the image it draws on (null for a window).
    QPainter* Painter();
    QImage* Image() const { return image_; }
    static CDC* FromHandle(CDC* dc) { return dc; }

protected:
    void Begin(QPaintDevice* device);
    void End();

private:
    void ApplyPen();
    void ApplyBrush();
    QImage SourceImage(CDC* source, int x, int y, int w, int h) const;
    void Blit(const QRect& target, const QImage& source, DWORD rop, bool smooth);

    QPainter painter_;
    QPaintDevice* device_ = nullptr;
    QImage* image_ = nullptr;
    std::shared_ptr<QImage> selectedImage_;  // keeps a selected bitmap's image alive
    CBitmap* bitmap_ = nullptr;
    CPen* pen_ = nullptr;
    CBrush* brush_ = nullptr;
    CFont* font_ = nullptr;
    QPen currentPen_;
    QBrush currentBrush_;
    QFont currentFont_;
    COLORREF textColor_ = RGB(0, 0, 0);
    COLORREF bkColor_ = RGB(255, 255, 255);
    int bkMode_ = OPAQUE;
    int stretchMode_ = BLACKONWHITE;
    POINT position_;
    struct SavedState {
        QPen pen;
        QBrush brush;
        QFont font;
        COLORREF textColor;
        COLORREF bkColor;
        int bkMode;
    };
    std::vector<SavedState> saved_;
    bool memoryDc_ = false;
};

// The DC of a window during its WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
};

// A DC on a window outside its paint (see CWnd::GetDC).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    CWnd* wnd_;
};

// The dialog font of the layer ("MS Shell Dlg" 8 maps to DejaVu Sans at 11 pixels).
QFont DefaultDialogFont();
