// The device context the analytics overlay draws into: pens, polylines, hollow rectangles and rotated
// text, in the pixels of the video window. The UI binds it to a painter; tests record the calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DrawPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const DrawPoint&, const DrawPoint&) = default;
};

struct DrawSize {
    int32_t cx = 0;
    int32_t cy = 0;
};

enum class PenStyle { Solid, Dotted };

// 0x00BBGGRR
using DrawColour = uint32_t;

class IDrawContext {
public:
    virtual ~IDrawContext() = default;

    // The pen of the following lines and rectangles.
    virtual void SetPen(PenStyle style, int32_t width, DrawColour colour) = 0;
    // Straight lines through the points in order.
    virtual void Polyline(const std::vector<DrawPoint>& points) = 0;
    // The outline of a rectangle, not filled.
    virtual void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;

    // The font of the following texts: its height in pixels and its escapement in tenths of a degree
    // (counter-clockwise).
    virtual void SetFont(int32_t height, int32_t escapement) = 0;
    virtual void SetTextColour(DrawColour colour) = 0;
    // The size of a single line of text in the current font.
    virtual DrawSize MeasureText(const std::string& text) = 0;
    // A text (UTF-8) whose top-left corner, before rotation, is at (x, y).
    virtual void TextOut(int32_t x, int32_t y, const std::string& text) = 0;
};
