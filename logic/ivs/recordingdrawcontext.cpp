/*
 * Keeps the current pen, font and text colour as they are set and copies them into a Shape with
 * each drawing call, so a later change does not alter shapes already recorded. Shapes stay in
 * drawing order until Clear, which leaves the pen and font as they are.
 */
#include "logic/ivs/recordingdrawcontext.h"

void CRecordingDrawContext::SetPen(PenStyle style, int32_t width, DrawColour colour)
{
    style_ = style;
    penWidth_ = width;
    penColour_ = colour;
}

void CRecordingDrawContext::Polyline(const std::vector<DrawPoint>& points)
{
    Shape s;
    s.kind = Kind::Polyline;
    s.style = style_;
    s.penWidth = penWidth_;
    s.colour = penColour_;
    s.points = points;
    shapes_.push_back(std::move(s));
}

void CRecordingDrawContext::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Shape s;
    s.kind = Kind::Rectangle;
    s.style = style_;
    s.penWidth = penWidth_;
    s.colour = penColour_;
    s.points = {{left, top}, {right, bottom}};
    shapes_.push_back(std::move(s));
}

void CRecordingDrawContext::SetFont(int32_t height, int32_t escapement)
{
    fontHeight_ = height;
    escapement_ = escapement;
}

void CRecordingDrawContext::SetTextColour(DrawColour colour)
{
    textColour_ = colour;
}

DrawSize CRecordingDrawContext::MeasureText(const std::string& text)
{
    int32_t chars = 0;
    // Counts UTF-8 characters by skipping continuation bytes (binary 10xxxxxx), so a two-byte
    // letter counts once. With height 16, "Zone" measures 4 * 16 / 2 = 32 wide.
    for (unsigned char c : text)
        chars += (c & 0xC0) != 0x80 ? 1 : 0;
    return {chars * fontHeight_ / 2, fontHeight_};
}

// Records the text colour and font; the pen style and width of a text shape keep their defaults.
void CRecordingDrawContext::TextOut(int32_t x, int32_t y, const std::string& text)
{
    Shape s;
    s.kind = Kind::Text;
    s.colour = textColour_;
    s.points = {{x, y}};
    s.text = text;
    s.fontHeight = fontHeight_;
    s.escapement = escapement_;
    shapes_.push_back(std::move(s));
}

std::vector<CRecordingDrawContext::Shape> CRecordingDrawContext::ShapesOf(Kind kind) const
{
    std::vector<Shape> out;
    for (const Shape& s : shapes_)
        if (s.kind == kind)
            out.push_back(s);
    return out;
}
