/*
 * Turns the raw record of a rule into its figure on the video. SetData copies the record into a
 * fixed buffer; Draw then picks the colour and, for an enabled rule, calls DrawShape, whose
 * overrides read numbers and point lists at fixed offsets and pass them to the shared line, label
 * and mark helpers. Points stay in rule units until those helpers scale them to the window, so
 * SetSize has to come before Draw. The two stair texts are shared by the rules and guarded by a
 * mutex.
 */
#include "logic/ivs/drawrule.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr double kPi = 3.1415926;
constexpr double kHalfPi = 1.5707963;
constexpr double kThirtyDegrees = 0.5235987666666667;
constexpr size_t kMaxLabelUnits = 24;  // characters of an upright label, counted in UTF-16 units
constexpr double kMinMarkedEdge = 10.0;
constexpr int kMarkHalfShaft = 20;
constexpr int kMarkWingDepth = 10;

std::mutex gStairTextsLock;
std::string gUpStair = "upStair";
std::string gDownStair = "downStair";

// Subtracts as doubles, since the difference of two far-apart int32 values can overflow.
double Distance(DrawPoint a, DrawPoint b)
{
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Nonzero winding rule, as a polygon region is filled.
bool InsidePolygon(const std::vector<DrawPoint>& polygon, double x, double y)
{
    int winding = 0;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const DrawPoint a = polygon[i];
        const DrawPoint b = polygon[(i + 1) % n];
        const double cross =
            (static_cast<double>(b.x) - a.x) * (y - a.y) - (x - a.x) * (static_cast<double>(b.y) - a.y);
        // Each edge covers its lower y but not its upper one, so a vertex shared by two rising
        // edges counts once and a level edge not at all. For the square (0,0), (10,0), (10,10),
        // (0,10) and the point (5,5), only the edge from (10,0) to (10,10) counts: cross is 50 and
        // winding ends at 1.
        if (a.y <= y) {
            if (b.y > y && cross > 0)
                ++winding;
        } else if (b.y <= y && cross < 0) {
            --winding;
        }
    }
    return winding != 0;
}

// The characters of a text, at most maxUnits UTF-16 units of them, each as its own UTF-8 text.
std::vector<std::string> SplitCharacters(const std::string& text, size_t maxUnits)
{
    std::vector<std::string> out;
    size_t units = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A stray continuation byte counts as one character, so the loop advances on malformed
        // text too; a sequence cut off at the end is clipped by the next line.
        size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        len = std::min(len, text.size() - i);
        // A four-byte character is a surrogate pair in UTF-16. With 23 of 24 units used it no
        // longer fits and ends the list, rather than being split.
        const size_t charUnits = len == 4 ? 2 : 1;
        if (units + charUnits > maxUnits)
            break;
        out.push_back(text.substr(i, len));
        units += charUnits;
        i += len;
    }
    return out;
}

// Pixel positions from far-off device coordinates stay inside the 32-bit range.
int32_t ToPixel(double v)
{
    // Written as a negation so that NaN also lands here; casting NaN or an out-of-range double to
    // int32_t is undefined.
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

struct PointD {
    double x;
    double y;
};

// Angles run counter-clockwise only where y points up, as it does in DrawLabel.
PointD Move(PointD p, double distance, double degrees)
{
    const double rad = degrees * kPi / 180.0;
    return {p.x + distance * std::cos(rad), p.y + distance * std::sin(rad)};
}

}  // namespace

void SetIvsStairTexts(const std::string& up, const std::string& down)
{
    std::lock_guard lock(gStairTextsLock);
    gUpStair = up;
    gDownStair = down;
}

std::string IvsUpStairText()
{
    // The copy is made while the lock is held, so the caller never reads a string that
    // SetIvsStairTexts is replacing.
    std::lock_guard lock(gStairTextsLock);
    return gUpStair;
}

std::string IvsDownStairText()
{
    std::lock_guard lock(gStairTextsLock);
    return gDownStair;
}

// The new rule has no type or data yet: it stays disabled until SetData, which must get the same
// type, because Type() later selects how lines and marks are drawn. IVS_RULE_REGION_TRAIL has no
// class and gives null.
std::unique_ptr<CDrawRule> CDrawRule::Create(int32_t type)
{
    switch (type) {
        case IVS_RULE_CROSS_LINE:
            return std::make_unique<CDrawCrossLineRule>();
        case IVS_RULE_CROSS_REGION:
            return std::make_unique<CDrawCrossRegionRule>();
        case IVS_RULE_PASTED:
            return std::make_unique<CDrawPastedRule>();
        case IVS_RULE_LEFT:
            return std::make_unique<CDrawLeftRule>();
        case IVS_RULE_STAY:
            return std::make_unique<CDrawStayDetection>();
        case IVS_RULE_WANDER:
            return std::make_unique<CDrawWanderDetection>();
        case IVS_RULE_PRESERVATION:
            return std::make_unique<CDrawPreservation>();
        case IVS_RULE_MOVE:
            return std::make_unique<CDrawMoveDetection>();
        case IVS_RULE_TRAFFIC_GATE:
            return std::make_unique<CDrawTrafficGateRule>();
        case IVS_RULE_RETROGRADE:
            return std::make_unique<CDrawRetrogradDetection>();
        case IVS_RULE_TAKEN_AWAY:
            return std::make_unique<CDrawTakenAwayDetection>();
        case IVS_RULE_PARKING:
            return std::make_unique<CDrawParkingDetection>();
        case IVS_RULE_PRISON_RISE:
            return std::make_unique<CDrawPrisonRiseRule>();
        case IVS_RULE_CROSS_FENCE:
            return std::make_unique<CDrawCrossfenceDetection>();
        default:
            return nullptr;
    }
}

// Knows the same types as Create, so a new kind needs an entry in both.
int32_t CDrawRule::MinRecordSize(int32_t type)
{
    switch (type) {
        case IVS_RULE_CROSS_LINE:
        case IVS_RULE_LEFT:
        case IVS_RULE_TAKEN_AWAY:
        case IVS_RULE_PARKING:
            return 4784;
        case IVS_RULE_CROSS_REGION:
        case IVS_RULE_STAY:
        case IVS_RULE_WANDER:
        case IVS_RULE_MOVE:
            return 4792;
        case IVS_RULE_PASTED:
        case IVS_RULE_PRESERVATION:
            return 4284;
        case IVS_RULE_TRAFFIC_GATE:
            return 5832;
        case IVS_RULE_RETROGRADE:
            return 4944;
        case IVS_RULE_PRISON_RISE:
            return 4728;
        case IVS_RULE_CROSS_FENCE:
            return 4952;
        default:
            return -1;
    }
}

void CDrawRule::SetData(int32_t type, const uint8_t* data, int32_t length, size_t available)
{
    type_ = type;
    length_ = length;
    // Cleared first, so a shorter record leaves no bytes of the previous one. With null data or a
    // length of 0 or less the enable byte stays 0 and the rule is not drawn.
    data_.fill(0);
    hasData_ = data != nullptr;
    // A length of 7000 with 5000 bytes available copies 5000, though Length() still reports 7000.
    if (data != nullptr && length > 0)
        std::memcpy(data_.data(), data, std::min({static_cast<size_t>(length), available, kDataSize}));
}

std::string CDrawRule::Name() const
{
    const auto* text = reinterpret_cast<const char*>(data_.data());
    // Reads at most 31 bytes, so a name without a terminator ends before the enable byte at offset
    // 32.
    return std::string(text, strnlen(text, kNameSize - 1));
}

int32_t CDrawRule::ReadInt(size_t offset) const
{
    int32_t v = 0;
    // An offset whose four bytes would pass the end of the buffer reads as 0.
    if (offset + sizeof v <= kDataSize)
        std::memcpy(&v, data_.data() + offset, sizeof v);
    return v;
}

std::vector<DrawPoint> CDrawRule::ReadFixedPoints(size_t offset, size_t n) const
{
    std::vector<DrawPoint> points;
    // A point is 8 bytes, x then y; points that would pass the end of the buffer are dropped, so
    // the result can be shorter than n.
    for (size_t i = 0; i < n && offset + 8 * (i + 1) <= kDataSize; ++i)
        points.push_back({ReadInt(offset + 8 * i), ReadInt(offset + 8 * i + 4)});
    return points;
}

std::vector<DrawPoint> CDrawRule::ReadPoints(size_t countOffset, size_t pointsOffset, size_t maxPoints) const
{
    const int32_t count = ReadInt(countOffset);
    // The sign is tested before the cast, as a count of -1 would become a huge size_t and yield
    // maxPoints.
    const size_t n = count <= 0 ? 0 : std::min(static_cast<size_t>(count), maxPoints);
    return ReadFixedPoints(pointsOffset, n);
}

void CDrawRule::Draw(IDrawContext& dc, int flag)
{
    // Counter 4 gives red, 3 blue and 0 blue. The colour is set before the enabled test, so
    // Colour() is current for a disabled rule too.
    colour_ = blinkCounter > 0 && blinkCounter % 2 == 0 && flag != 0 ? kIvsAlarmColour : kIvsRuleColour;
    if (!Enabled())
        return;
    DrawShape(dc);
}

void CDrawRule::Polyline(IDrawContext& dc, const std::vector<DrawPoint>& points, DrawColour colour)
{
    DrawPolyline(dc, points.data(), points.size(), 2, colour, type_);
}

void CDrawRule::Arrow(IDrawContext& dc, const std::vector<DrawPoint>& points, DrawColour colour)
{
    DrawArrowLine(dc, points.data(), points.size(), 2, colour);
}

void CDrawRule::DrawRegionAndLabel(IDrawContext& dc, size_t maxPoints)
{
    const std::vector<DrawPoint> region = ReadPoints(556, 560, maxPoints);
    Polyline(dc, region, colour_);
    DrawLabel(Name(), dc, region.data(), region.size());
}

bool CDrawRule::DrawLabel(const std::string& text, IDrawContext& dc, const DrawPoint* points, size_t count)
{
    if (text.empty() || points == nullptr || count < 2)
        return false;
    dc.SetTextColour(colour_);

    // Pixels with y pointing up.
    std::vector<DrawPoint> p = ScaleRulePoints(points, count);
    // Negating INT32_MIN would overflow, so it maps to INT32_MAX.
    for (DrawPoint& q : p)
        q.y = q.y == INT32_MIN ? INT32_MAX : -q.y;

    // Starting from -1 accepts a segment of length 0, so best is valid even when all points
    // coincide. Among equal whole-pixel lengths the first wins, and the closing edge of a region
    // is not considered.
    size_t best = 0;
    int64_t bestLength = -1;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        const auto length = static_cast<int64_t>(Distance(p[i], p[i + 1]));
        if (length > bestLength) {
            bestLength = length;
            best = i;
        }
    }
    const DrawPoint a = p[best];
    const DrawPoint b = p[best + 1];
    const double angle = std::atan2(static_cast<double>(a.y) - b.y, static_cast<double>(a.x) - b.x);
    const PointD mid{static_cast<double>((static_cast<int64_t>(a.x) + b.x) / 2),
                     static_cast<double>((static_cast<int64_t>(a.y) + b.y) / 2)};

    // Folds the angle so that text never runs upside down. Up to about 60 degrees from level it
    // follows the line: 150 becomes 330, -150 becomes 30. Steeper lines get upright characters,
    // turned a quarter from the line: 90 and -90 both become 0.
    int g = static_cast<int>(angle * 180 / kPi) % 360;
    bool upright = false;
    if (g <= -121)
        g += 180;
    else if (g <= -61) {
        g = (g + 450) % 360;
        upright = true;
    } else if (g <= -1)
        g += 360;
    else if (g <= 60) {
    } else if (g <= 119) {
        g = (g + 270) % 360;
        upright = true;
    } else
        g += 180;

    // A window 1920 wide gives 67; one 352 wide would give 12 and is raised to 16.
    const int32_t fontHeight = std::max<int32_t>(static_cast<int32_t>(static_cast<int64_t>(width_) * 36 / 1024), 16);
    dc.SetFont(fontHeight, (g % 360) * 10);
    // Has to follow SetFont, because the size depends on the current font.
    const DrawSize size = dc.MeasureText(text);
    const int64_t tw = size.cx;
    const int64_t th = size.cy;

    // The start lies TW/2 from the middle towards the left end (upright: the upper end).
    DrawPoint end;
    if (upright)
        end = a.y >= b.y ? a : b;
    else
        end = a.x <= b.x ? a : b;
    const int64_t halfLength = bestLength / 2;
    PointD start = mid;
    // Centres the text by proportion: on a level segment from x 0 to 400 with a text 100 wide, the
    // start is 200 + (0 - 200) * 50 / 200 = 150. A segment under 2 pixels has a half length of 0
    // and keeps the middle, which avoids a division by zero.
    if (halfLength > 0) {
        start.x = mid.x + static_cast<double>((end.x - static_cast<int64_t>(mid.x)) * (tw / 2) / halfLength);
        start.y = mid.y + static_cast<double>((end.y - static_cast<int64_t>(mid.y)) * (tw / 2) / halfLength);
    }

    if (!upright) {
        // Text hangs below its start, so near the bottom edge it moves one text height up, over
        // the line. In a window 576 high with th 20, a lower end at 540 leaves 36, less than 40,
        // and triggers this.
        if (height_ - std::abs(static_cast<int64_t>(std::min(a.y, b.y))) < 2 * th)
            start = Move(start, static_cast<double>(th), g + 90);
        dc.TextOut(ToPixel(start.x), ToPixel(-start.y), text);
        return true;
    }
    // The same for the right edge: the column moves to the left of the line.
    if (width_ - static_cast<int64_t>(std::max(a.x, b.x)) < 2 * th)
        start = Move(start, static_cast<double>(th), g + 180);
    for (const std::string& ch : SplitCharacters(text, kMaxLabelUnits)) {
        dc.TextOut(ToPixel(start.x), ToPixel(-start.y), ch);
        // With the quarter turn in g, this direction runs down along the line, so the characters
        // follow its slant.
        start = Move(start, static_cast<double>(th), (g + 270) % 360);
    }
    return true;
}

void CDrawRule::DrawDirectionMarks(IDrawContext& dc, const DrawPoint* points, size_t count, int32_t direction,
                                   int32_t ruleType)
{
    if (points == nullptr || count < 2)
        return;
    dc.SetPen(PenStyle::Solid, 2, colour_);
    const std::vector<DrawPoint> p = ScaleRulePoints(points, count);
    // Open lines mark the segments between neighbours; other types also mark the edge from the
    // last point to the first and pass the region on. Four points give three marks on a line, four
    // on a region. Edges of 10 pixels or less, repeated points included, get none.
    if (ruleType == IVS_RULE_CROSS_LINE || ruleType == IVS_RULE_CROSS_FENCE) {
        for (size_t i = 0; i + 1 < p.size(); ++i)
            if (Distance(p[i], p[i + 1]) > kMinMarkedEdge)
                DrawMark(dc, direction, nullptr, p[i], p[i + 1]);
        return;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        const DrawPoint next = p[(i + 1) % p.size()];
        if (Distance(p[i], next) > kMinMarkedEdge)
            DrawMark(dc, direction, &p, p[i], next);
    }
}

void CDrawRule::DrawMark(IDrawContext& dc, int32_t direction, const std::vector<DrawPoint>* region, DrawPoint p1,
                         DrawPoint p2)
{
    if (direction < 0 || direction > 2)
        return;
    const double dx = static_cast<double>(p2.x) - p1.x;
    const double dy = static_cast<double>(p2.y) - p1.y;
    const double theta = p2.x == p1.x ? (p2.y >= p1.y ? kHalfPi : -kHalfPi) : std::atan2(dy, dx);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double cx = (static_cast<double>(p1.x) + p2.x) / 2;
    const double cy = (static_cast<double>(p1.y) + p2.y) / 2;
    // Maps mark coordinates to pixels: u runs along the segment, v across it, with the origin at
    // its middle. For (0,0) to (100,0) the shaft runs from (50,-20) to (50,20), and the head at v
    // 20 has its wings at (45,10) and (55,10).
    auto at = [&](double u, double v) { return DrawPoint{ToPixel(cx + u * c - v * s), ToPixel(cy + u * s + v * c)}; };
    const int w = static_cast<int>(std::tan(kThirtyDegrees) * 10);
    auto head = [&](int tip) {
        const int base = tip > 0 ? kMarkWingDepth : -kMarkWingDepth;
        dc.Polyline({at(-w, base), at(0, tip), at(w, base)});
    };

    bool headPlus = direction != 1;   // head at (0, 20)
    bool headMinus = direction != 0;  // head at (0, -20)
    // Probes one pixel to either side of the edge's middle, so the result doesn't depend on
    // whether the points run clockwise. Direction 0 then points into the region, 1 out of it and 2
    // both ways; with neither side inside, no mark is drawn.
    if (region != nullptr) {
        const DrawPoint plus = at(0, 1);
        const DrawPoint minus = at(0, -1);
        const bool plusInside = InsidePolygon(*region, plus.x, plus.y);
        const bool minusInside = InsidePolygon(*region, minus.x, minus.y);
        if (!plusInside && !minusInside)
            return;
        if (direction == 0) {
            headPlus = plusInside;
            headMinus = !plusInside;
        } else if (direction == 1) {
            headPlus = !plusInside;
            headMinus = plusInside;
        }
    }
    dc.Polyline({at(0, -kMarkHalfShaft), at(0, kMarkHalfShaft)});
    if (headPlus)
        head(kMarkHalfShaft);
    if (headMinus)
        head(-kMarkHalfShaft);
}

// The direction is at 552, just before the point count. The type keeps the marks to the open
// segments.
void CDrawCrossLineRule::DrawShape(IDrawContext& dc)
{
    const std::vector<DrawPoint> line = ReadPoints(556, 560);
    Polyline(dc, line, colour_);
    DrawLabel(Name(), dc, line.data(), line.size());
    DrawDirectionMarks(dc, line.data(), line.size(), ReadInt(552), Type());
}

void CDrawCrossRegionRule::DrawShape(IDrawContext& dc)
{
    const std::vector<DrawPoint> region = ReadPoints(556, 560);
    Polyline(dc, region, colour_);
    DrawDirectionMarks(dc, region.data(), region.size(), ReadInt(552), Type());
    DrawLabel(Name(), dc, region.data(), region.size());
}

// Four point lists follow each other at 556, 720, 884 and 1048: each takes 4 bytes of count and 20
// points of 8 bytes, 164 in all.
void CDrawTrafficGateRule::DrawShape(IDrawContext& dc)
{
    DrawRegionAndLabel(dc);
    Polyline(dc, ReadPoints(720, 724), colour_);
    const std::vector<DrawPoint> first = ReadPoints(884, 888);
    const std::vector<DrawPoint> second = ReadPoints(1048, 1052);
    Arrow(dc, first, colour_);
    Arrow(dc, second, colour_);
    // Dotted lines join the first points of the two arrows and their last points. The size test
    // also guards front() and back(), which are undefined on an empty list.
    if (first.size() >= 2 && second.size() >= 2) {
        const DrawPoint heads[2] = {first.front(), second.front()};
        const DrawPoint tails[2] = {first.back(), second.back()};
        DrawDottedLine(dc, heads, 2, kIvsConnectorColour);
        DrawDottedLine(dc, tails, 2, kIvsConnectorColour);
    }
}

void CDrawRetrogradDetection::DrawShape(IDrawContext& dc)
{
    DrawRegionAndLabel(dc);
    const std::vector<DrawPoint> arrow = ReadPoints(720, 724);
    Arrow(dc, arrow, colour_);
    // The name appears twice, on the region and along the arrow.
    DrawLabel(Name(), dc, arrow.data(), arrow.size());
}

void CDrawPrisonRiseRule::DrawShape(IDrawContext& dc)
{
    // Ten points at most, as 560 + 10 * 8 = 640 is where the arrow's two points begin; the line's
    // two follow at 656 and the side at 672.
    const std::vector<DrawPoint> region = ReadPoints(556, 560, 10);
    Polyline(dc, region, colour_);
    DrawLabel(Name() + ":" + (ReadInt(672) == 1 ? "Left" : "Right"), dc, region.data(), region.size());
    // These two colours are fields of their own and do not blink with the region.
    Polyline(dc, ReadFixedPoints(656, 2), lineColour);
    Arrow(dc, ReadFixedPoints(640, 2), arrowColour);
}

void CDrawCrossfenceDetection::DrawShape(IDrawContext& dc)
{
    // Each offset is 4 bytes later than in the cross-line rule, with the direction at 556. The
    // first list ends at 724, where the second fence's count begins; only the first fence gets
    // direction marks.
    const std::vector<DrawPoint> up = ReadPoints(560, 564);
    Polyline(dc, up, colour_);
    DrawLabel(Name() + ":" + IvsUpStairText(), dc, up.data(), up.size());
    DrawDirectionMarks(dc, up.data(), up.size(), ReadInt(556), Type());
    const std::vector<DrawPoint> down = ReadPoints(724, 728);
    Polyline(dc, down, colour_);
    DrawLabel(Name() + ":" + IvsDownStairText(), dc, down.data(), down.size());
}
