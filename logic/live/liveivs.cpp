/*
 * Connects the player's two callbacks to the analytics registry: one passes decoded data in, the
 * other draws a window's channel onto the player's device context. The drawing goes through
 * CPlayerDrawContext, which turns pens, rectangles and fonts into the calls that device context
 * offers. It lives for one draw call and gives back the font it found.
 */
#include "logic/live/liveivs.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr int kLiveVideoFlag = 1;
constexpr int32_t kMaxPenWidth = 8;

}  // namespace

void LiveOnIvsData(char* data, long kind, long elementSize, long length, long fifth, long user)
{
    // A negative length would turn into a huge size in the cast below.
    if (data == nullptr || length <= 0) {
        return;
    }
    GetIvsLogic().OnIvsData(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(length),
                            static_cast<int32_t>(kind), static_cast<int32_t>(elementSize), static_cast<int32_t>(length),
                            static_cast<int32_t>(fifth), static_cast<int32_t>(user));
}

// The user value is the address of the window's entry, so that entry must outlive the registration
// of the hook.
void LiveOnDrawPlayer(OvelaHdc dc, long user)
{
    const auto* entry = reinterpret_cast<const LIVE_IVS_WINDOW*>(user);
    if (dc == nullptr || entry == nullptr) {
        return;
    }
    dc->setBkMode(CDrawContext::kTransparent);
    CPlayerDrawContext drawing(*dc);
    GetIvsLogic().DrawChannel(entry->cameraId, drawing, dc->width(), dc->height(), kLiveVideoFlag);
}

CPlayerDrawContext::CPlayerDrawContext(CDrawContext& dc) : dc_(dc), font_(dc.currentFont()) {}

CPlayerDrawContext::~CPlayerDrawContext()
{
    if (fontSelected_) {
        dc_.selectFont(previousFont_);
    }
}

void CPlayerDrawContext::SetPen(PenStyle, int32_t width, DrawColour colour)
{
    // The style is dropped, so each pen draws solid lines; widths outside 1 to 8 are brought to
    // the nearer limit.
    penWidth_ = std::clamp(width, 1, kMaxPenWidth);
    penColour_ = colour;
}

void CPlayerDrawContext::Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // A wide pen is drawn as parallel lines around the centre line.
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    for (int32_t k = 0; k < penWidth_; ++k) {
        // Width 3 gives offsets -1, 0 and 1; width 2 gives -1 and 0.
        const int32_t offset = k - penWidth_ / 2;
        if (steep) {
            dc_.drawLine(x0 + offset, y0, x1 + offset, y1, penColour_);
        } else {
            dc_.drawLine(x0, y0 + offset, x1, y1 + offset, penColour_);
        }
    }
}

void CPlayerDrawContext::Polyline(const std::vector<DrawPoint>& points)
{
    for (size_t i = 1; i < points.size(); ++i) {
        Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
}

void CPlayerDrawContext::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Right and bottom lie outside the shape: a rectangle from 10 to 20 has its far edge at 19.
    Line(left, top, right - 1, top);
    Line(right - 1, top, right - 1, bottom - 1);
    Line(right - 1, bottom - 1, left, bottom - 1);
    Line(left, bottom - 1, left, top);
}

void CPlayerDrawContext::SetFont(int32_t height, int32_t)
{
    FontDescription description = font_.description();
    description.height = std::max(1, height);
    font_ = CDrawFont(description);
    const CDrawFont* before = dc_.selectFont(&font_);
    // Only the first call sees the caller's font. Later calls get back font_ itself, which must
    // not be what the destructor restores.
    if (!fontSelected_) {
        previousFont_ = before;
        fontSelected_ = true;
    }
}

void CPlayerDrawContext::SetTextColour(DrawColour colour)
{
    dc_.setTextColor(colour);
}

DrawSize CPlayerDrawContext::MeasureText(const std::string& text)
{
    // Measures with the font selected at the moment, so SetFont has to come first.
    return DrawSize{dc_.textWidth(text), dc_.currentFont().height};
}

void CPlayerDrawContext::TextOut(int32_t x, int32_t y, const std::string& text)
{
    dc_.textOut(x, y, text);
}
