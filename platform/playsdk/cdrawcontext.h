// The small draw context that overlays and draw hooks paint through: GDI-like state (text
// colour, background mode and colour, selected font, stretch mode) over a 32-bit picture in
// memory (the composed frame of a window). Texts are drawn with FreeType from the system's
// DejaVu faces. No window system is involved.
//
// Threads: one context is used by one thread at a time; the font cache is shared and locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface/videosurface.h"

// What a font is made from (a LOGFONT's face, cell height and weight).
struct FontDescription {
    std::string face = "Arial";
    int height = 16;  // cell height in pixels
    int weight = 400;
};

class CDrawFont {
public:
    explicit CDrawFont(const FontDescription& description) : description_(description) {}
    const FontDescription& description() const { return description_; }

private:
    FontDescription description_;
};

class CDrawContext;

// What a context that records was asked to draw, each step with the colours, background and font
// it had then; drawn later onto pixels of the size it was recorded for, it gives what drawing
// straight onto them would have given.
class CDrawList : public FrameOverlay {
public:
    void draw(uint32_t* pixels, int width, int height, int stride) const override;
    bool empty() const { return used_ == 0; }
    size_t size() const { return used_; }
    // Room for that many steps ahead of the recording (a picture's drawing is much like the last).
    void reserve(size_t steps) { steps_.reserve(steps); }
    // Forgets every step, keeping their room (and their texts' room) for the next recording.
    void clear() { used_ = 0; }

private:
    friend class CDrawContext;
    struct Step {
        enum Kind { kPixel, kText, kFill, kLine, kBitmap } kind = kPixel;
        int a = 0, b = 0, c = 0, d = 0;  // the step's points or rectangle
        uint32_t colour = 0;             // COLORREF, or the pixel's RGB for kPixel
        uint32_t textColor = 0;
        uint32_t bkColor = 0;
        int bkMode = 0;
        FontDescription font;
        std::string text;
        std::shared_ptr<const PlainBitmap> bitmap;
    };
    std::vector<Step> steps_;  // the first used_ are the list; the rest are room kept from before
    size_t used_ = 0;
};

class CDrawContext {
public:
    enum BkMode { kTransparent = 1, kOpaque = 2 };

    // Paints into pixels (0xFFRRGGBB words, rows of stride words), which the caller owns.
    CDrawContext(uint32_t* pixels, int width, int height, int stride);
    // Records into list what it is asked to draw on a picture of width x height, to be drawn
    // later (CDrawList::draw); it has no pixels to read (pixel() gives 0).
    CDrawContext(CDrawList* list, int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t rgb);

    // Colours are COLORREF values, 0x00BBGGRR.
    void setTextColor(uint32_t colorref) { textColor_ = colorref; }
    void setBkColor(uint32_t colorref) { bkColor_ = colorref; }
    void setBkMode(int mode) { bkMode_ = mode; }
    int bkMode() const { return bkMode_; }
    // Selects a font (null = the context's default font); returns the one selected before.
    const CDrawFont* selectFont(const CDrawFont* font);
    // The description of the selected font.
    FontDescription currentFont() const;

    // Draws text with its cell's top-left corner at (x, y); an opaque background fills the cell.
    void textOut(int x, int y, const std::string& text);
    // Width in pixels of the text in the selected font.
    int textWidth(const std::string& text);

    void fillRect(int left, int top, int right, int bottom, uint32_t colorref);
    void drawLine(int x0, int y0, int x1, int y1, uint32_t colorref);
    // Copies the bitmap stretched to (x, y, w, h) skipping pixels of the transparent colour
    // (COLORREF); nearest-neighbour sampling, as a colour-on-colour stretch does.
    void transparentBlt(int x, int y, int w, int h, const PlainBitmap& bitmap, uint32_t transparent);

    static uint32_t toRgb(uint32_t colorref);

private:
    CDrawList::Step& record(CDrawList::Step::Kind kind);

    uint32_t* pixels_;
    CDrawList* list_ = nullptr;
    int width_;
    int height_;
    int stride_;
    uint32_t textColor_ = 0;
    uint32_t bkColor_ = 0x00FFFFFF;
    int bkMode_ = kOpaque;
    const CDrawFont* font_ = nullptr;
};
