// A draw context that records every call, for tests and for checking what an overlay draws.
#pragma once

#include <string>
#include <vector>

#include "logic/ivs/drawcontext.h"

class CRecordingDrawContext : public IDrawContext {
public:
    enum class Kind { Polyline, Rectangle, Text };

    // One drawn shape with the pen or font it was drawn with.
    struct Shape {
        Kind kind = Kind::Polyline;
        PenStyle style = PenStyle::Solid;
        int32_t penWidth = 1;
        DrawColour colour = 0;          // pen colour, or text colour for texts
        std::vector<DrawPoint> points;  // polyline points; rectangle corners; text position
        std::string text;
        int32_t fontHeight = 0;
        int32_t escapement = 0;
    };

    void SetPen(PenStyle style, int32_t width, DrawColour colour) override;
    void Polyline(const std::vector<DrawPoint>& points) override;
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void SetFont(int32_t height, int32_t escapement) override;
    void SetTextColour(DrawColour colour) override;
    // Each character is half the font height wide; a line is the font height high.
    DrawSize MeasureText(const std::string& text) override;
    void TextOut(int32_t x, int32_t y, const std::string& text) override;

    const std::vector<Shape>& Shapes() const { return shapes_; }
    std::vector<Shape> ShapesOf(Kind kind) const;
    void Clear() { shapes_.clear(); }

private:
    PenStyle style_ = PenStyle::Solid;
    int32_t penWidth_ = 1;
    DrawColour penColour_ = 0;
    DrawColour textColour_ = 0;
    int32_t fontHeight_ = 0;
    int32_t escapement_ = 0;
    std::vector<Shape> shapes_;
};
