/*
 * Draws the analytics overlay of a channel onto a video surface. The decoder hook unpacks its user
 * value into a channel key and passes it to IvsDrawChannelOnSurface, which wraps the device
 * context in a CSurfaceDrawContext and lets the analytics logic draw through it. The wrapper keeps
 * pen and font state itself and turns shapes into single lines.
 */
#include "logic/ivs/ivsdrawhooks.h"

#include <algorithm>
#include <cstdlib>

#include "logic/ivs/ivslogic.h"

namespace {

constexpr int kRecordingFlag = 0;
constexpr int32_t kMaxPenWidth = 8;

}  // namespace

bool IvsDrawChannelOnSurface(CDrawContext* dc, const std::string& key, int flag)
{
    if (dc == nullptr) {
        return false;
    }
    dc->setBkMode(CDrawContext::kTransparent);
    // Lives only for this call; its destructor puts the caller's font back.
    CSurfaceDrawContext drawing(*dc);
    return GetIvsLogic().DrawChannel(key, drawing, dc->width(), dc->height(), flag);
}

void IvsOnDrawDecoder(long, CDrawContext* dc, long user)
{
    // The hook's user value carries a pointer, so the record must outlive the registration.
    const auto* record = reinterpret_cast<const IVS_DRAW_RECORD*>(user);
    if (record == nullptr || record->channelKey == nullptr) {
        return;
    }
    IvsDrawChannelOnSurface(dc, record->channelKey, kRecordingFlag);
}

CSurfaceDrawContext::CSurfaceDrawContext(CDrawContext& dc) : dc_(dc), font_(dc.currentFont()) {}

CSurfaceDrawContext::~CSurfaceDrawContext()
{
    if (fontSelected_) {
        dc_.selectFont(previousFont_);
    }
}

void CSurfaceDrawContext::SetPen(PenStyle, int32_t width, DrawColour colour)
{
    penWidth_ = std::clamp(width, 1, kMaxPenWidth);
    penColour_ = colour;
}

void CSurfaceDrawContext::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // A wide pen is drawn as parallel lines around the centre line.
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    // Width 3 gives offsets -1, 0 and 1; width 4 gives -2 to 1.
    for (int32_t k = 0; k < penWidth_; ++k) {
        const int32_t offset = k - penWidth_ / 2;
        if (steep) {
            dc_.drawLine(x0 + offset, y0, x1 + offset, y1, penColour_);
        } else {
            dc_.drawLine(x0, y0 + offset, x1, y1 + offset, penColour_);
        }
    }
}

void CSurfaceDrawContext::Polyline(const std::vector<DrawPoint>& points)
{
    for (size_t i = 1; i < points.size(); ++i) {
        Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
}

void CSurfaceDrawContext::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Right and bottom are exclusive: a rectangle from 0 to 10 draws its far edges at 9.
    Line(left, top, right - 1, top);
    Line(right - 1, top, right - 1, bottom - 1);
    Line(right - 1, bottom - 1, left, bottom - 1);
    Line(left, bottom - 1, left, top);
}

void CSurfaceDrawContext::SetFont(int32_t height, int32_t)
{
    FontDescription description = font_.description();
    description.height = std::max(1, height);
    font_ = CDrawFont(description);
    const CDrawFont* before = dc_.selectFont(&font_);
    // Only the first font replaced is remembered; later calls replace this object's own font_,
    // which must not be restored after it is gone.
    if (!fontSelected_) {
        previousFont_ = before;
        fontSelected_ = true;
    }
}

void CSurfaceDrawContext::SetTextColour(DrawColour colour)
{
    dc_.setTextColor(colour);
}

DrawSize CSurfaceDrawContext::MeasureText(const std::string& text)
{
    return DrawSize{dc_.textWidth(text), dc_.currentFont().height};
}

void CSurfaceDrawContext::TextOut(int32_t x, int32_t y, const std::string& text)
{
    dc_.textOut(x, y, text);
}
