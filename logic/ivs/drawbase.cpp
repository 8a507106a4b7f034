/*
 * Draws analytics overlays (rule figures, direction arrows, object boxes and tracks) on a drawing
 * context. Coordinates arrive in fixed units, one scale for rules and another for objects, and are
 * scaled to the size last given to SetSize, so that size must be current before anything is drawn.
 * The drawing methods set the pen first, and the DrawShape methods then use whatever pen the
 * context holds.
 */
#include "logic/ivs/drawbase.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kHalfPi = 1.5707963;
constexpr double kThirtyDegrees = 0.5235987666666666;

int32_t Clamp32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Line and fence rules stay open. The two direction-dependent cases close only from three points
// up, since two points would just be drawn back over themselves.
bool ClosesFigure(int32_t ruleType, size_t count)
{
    switch (ruleType) {
        case IVS_RULE_CROSS_LINE:
        case IVS_RULE_CROSS_FENCE:
            return false;
        case IVS_RULE_RETROGRADE:
        case IVS_RULE_PRISON_RISE:
            return count > 2;
        default:
            return true;
    }
}

}  // namespace

int32_t IvsScale(int32_t value, int32_t size, int32_t units)
{
    // The product is formed in 64 bits so a large coordinate cannot overflow before the division,
    // which truncates toward zero.
    return units == 0 ? 0 : Clamp32(static_cast<int64_t>(value) * size / units);
}

std::vector<DrawPoint> CDrawBase::ScaleRulePoints(const DrawPoint* points, size_t count) const
{
    std::vector<DrawPoint> out;
    // One extra place lets DrawPolyline append the closing point without reallocating.
    out.reserve(count + 1);
    for (size_t i = 0; i < count; ++i)
        out.push_back({IvsScale(points[i].x, width_, kIvsRuleUnits), IvsScale(points[i].y, height_, kIvsRuleUnits)});
    return out;
}

void CDrawBase::DrawPolyline(IDrawContext& dc, const DrawPoint* points, size_t count, int32_t penWidth,
                             DrawColour colour, int32_t ruleType)
{
    if (points == nullptr || count == 0)
        return;
    std::vector<DrawPoint> scaled = ScaleRulePoints(points, count);
    if (ClosesFigure(ruleType, count))
        scaled.push_back(scaled.front());
    dc.SetPen(PenStyle::Solid, penWidth, colour);
    dc.Polyline(scaled);
}

void CDrawBase::DrawDottedLine(IDrawContext& dc, const DrawPoint* points, size_t count, DrawColour colour)
{
    if (points == nullptr || count == 0)
        return;
    dc.SetPen(PenStyle::Dotted, 1, colour);
    dc.Polyline(ScaleRulePoints(points, count));
}

void CDrawBase::DrawArrowLine(IDrawContext& dc, const DrawPoint* points, size_t count, int32_t penWidth,
                              DrawColour colour)
{
    if (points == nullptr || count < 2)
        return;
    const std::vector<DrawPoint> scaled = ScaleRulePoints(points, count);
    dc.SetPen(PenStyle::Solid, penWidth, colour);
    dc.Polyline(scaled);

    const DrawPoint p0 = scaled.front();
    const DrawPoint p1 = scaled.back();
    const double dx = static_cast<double>(p0.x) - p1.x;
    const double dy = static_cast<double>(p0.y) - p1.y;
    const auto d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
    // Points that coincide after scaling give no direction, and d is a divisor below.
    if (d == 0)
        return;
    // The head's length follows the picture width: 25 at a width of 1024. The base centre (bx, by)
    // lies that far back from the tip p1 toward p0, multiplied before dividing to keep precision.
    const int64_t e = static_cast<int64_t>(width_) * 25 / 1024;
    const int64_t bx = p1.x + (static_cast<int64_t>(p0.x) - p1.x) * e / d;
    const int64_t by = p1.y + (static_cast<int64_t>(p0.y) - p1.y) * e / d;
    const double a = std::fabs(std::atan2(dy, dx));
    // Gives the angle perpendicular to the shaft. As a has lost its sign, dy >= 0 uses a + 90
    // degrees and dy < 0 uses 90 degrees - a.
    const double o = static_cast<int64_t>(p1.y) - p0.y < 1 ? a + kHalfPi : kHalfPi - a;
    const double r = static_cast<double>(e) * std::tan(kThirtyDegrees);
    const auto wx = static_cast<int64_t>(r * std::cos(o));
    const auto wy = static_cast<int64_t>(r * std::sin(o));
    // For a line from (0,0) to (100,0) at width 1024, the base centre is (75,0) and the half-width
    // 14, so the head runs (75,-14), (100,0), (75,14).
    dc.Polyline({{Clamp32(bx + wx), Clamp32(by + wy)}, p1, {Clamp32(bx - wx), Clamp32(by - wy)}});
}

void CDrawBase::SetSize(int32_t width, int32_t height)
{
    width_ = width;
    height_ = height;
}

void CDrawRect::Draw(IDrawContext& dc, int /*flag*/)
{
    dc.SetPen(PenStyle::Solid, 1, colour_);
    DrawShape(dc);
}

void CDrawRect::DrawShape(IDrawContext& dc)
{
    dc.Rectangle(IvsScale(left, width_, kIvsObjectUnits), IvsScale(top, height_, kIvsObjectUnits),
                 IvsScale(right, width_, kIvsObjectUnits), IvsScale(bottom, height_, kIvsObjectUnits));
}

void CDrawLocus::Draw(IDrawContext& dc, int /*flag*/)
{
    dc.SetPen(PenStyle::Solid, 1, colour_);
    DrawShape(dc);
}

void CDrawLocus::DrawShape(IDrawContext& dc)
{
    // All pieces are joined into one line, so the end of one connects to the start of the next.
    std::vector<DrawPoint> line;
    for (const auto& piece : pieces)
        for (const DrawPoint& p : piece)
            line.push_back({IvsScale(p.x, width_, kIvsObjectUnits), IvsScale(p.y, height_, kIvsObjectUnits)});
    if (line.size() >= 2)
        dc.Polyline(line);
}
