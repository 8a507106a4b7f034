/*
 * Decodes a fixed-size byte record into plain fields and paints them over a picture.
 * ReadIvsRecordFile fetches the bytes, ReadIvsRecord picks the offsets by rule type, and
 * DrawIvsOverlay draws only from the resulting fields, so nothing is kept between calls. Drawing
 * has two stages: lines, arrows and boxes in the record's 8192-unit space, then the painter is
 * restored and the names are laid out in pixels. PlaceName is pure arithmetic with y pointing up,
 * and DrawName turns its result back into the painter's downward y.
 */
#include "client/infocentre/showivsalarmpicoverlay.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "logic/ivs/drawbase.h"

namespace {

constexpr int kMaxPoints = 20;
constexpr int kMaxWanderBoxes = 16;
constexpr int kArrowMinLength = 512;
constexpr double kPi = 3.14159265358979323846;
// Box corners are int32 in the record; far outside the picture they only cost time to clip.
constexpr int kBoxLimit = 1 << 20;

// Builds the value byte by byte, so neither host byte order nor alignment matters: 10 04 00 00
// (hex) gives 1040. There is no bounds check here; ReadIvsRecord checks the size before the first
// read.
int32_t ReadInt32(const uint8_t* record, size_t offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | record[offset + static_cast<size_t>(i)];
    return static_cast<int32_t>(v);
}

int ReadInt16(const uint8_t* record, size_t offset)
{
    // The cast through int16_t restores the sign: FF FF becomes -1, not 65535.
    return static_cast<int16_t>(static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8)));
}

std::vector<IvsPoint> ReadPoints(const uint8_t* record, size_t pointsOffset, size_t countOffset, int maxCount)
{
    // Clamping comes before the allocation, so a count of -5 gives an empty list and 1000 gives
    // maxCount points.
    const int count = std::clamp<int32_t>(ReadInt32(record, countOffset), 0, maxCount);
    std::vector<IvsPoint> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each point takes four bytes: x, then y, as signed 16-bit values.
        const size_t at = pointsOffset + static_cast<size_t>(i) * 4;
        points[static_cast<size_t>(i)] = {ReadInt16(record, at), ReadInt16(record, at + 2)};
    }
    return points;
}

IvsBox ReadBox(const uint8_t* record, size_t offset)
{
    auto at = [&](size_t i) { return std::clamp<int32_t>(ReadInt32(record, offset + i * 4), -kBoxLimit, kBoxLimit); };
    return {at(0), at(1), at(2), at(3)};
}

// Integer part of the length of (dx, dy).
int IntLength(int64_t dx, int64_t dy)
{
    // Two 16-bit coordinates can differ by 65535, whose square no longer fits in 32 bits, hence
    // the 64-bit parameters.
    return static_cast<int>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

QPolygon ToPolygon(const std::vector<IvsPoint>& points, bool closed)
{
    QPolygon polygon;
    for (const IvsPoint& p : points)
        polygon << QPoint(p.x, p.y);
    if (closed && !points.empty())
        polygon << QPoint(points.front().x, points.front().y);
    return polygon;
}

void Polyline(QPainter& painter, const std::vector<IvsPoint>& points, bool closed, QColor colour)
{
    // Width 0 is Qt's cosmetic pen: one pixel wide whatever the window scale. A width of 1 would
    // mean one record unit, a small fraction of a pixel.
    painter.setPen(QPen(colour, 0));
    painter.drawPolyline(ToPolygon(points, closed));
}

// A crossing-direction arrow across the segment p1-p2, in the normalised space of the painter.
void DirectionArrow(QPainter& painter, IvsPoint p1, IvsPoint p2, int value, const QPainterPath* region, int width)
{
    // Direction values outside 0 to 2 get neither stroke nor head; the width test protects the
    // division below.
    if (value < 0 || value > 2 || width <= 0)
        return;
    // Converts 20 pixels to record units: a 256-pixel width gives 640. The wing is then tan 30°
    // times half of that, 184 units.
    const int length = 20 * kIvsUnits / width;
    const int wing = static_cast<int>(std::tan(0.5235987666666667) * length / 2);
    const int half = length / 2;
    double angle = 0;
    if (p1.x == p2.x)
        angle = p2.y >= p1.y ? 1.5707963 : -1.5707963;
    else
        angle = std::atan2(static_cast<double>(p2.y - p1.y), static_cast<double>(p2.x - p1.x));
    // Local space has its origin at the segment's midpoint and its x axis along p1 to p2. With y
    // downward, positive local y is on the right when walking from p1 to p2: for a line drawn left
    // to right, that is below it.
    QTransform local;
    local.translate((p1.x + p2.x) / 2, (p1.y + p2.y) / 2);
    local.rotateRadians(angle);
    bool leftHead = value == 1 || value == 2;   // towards (0, -L)
    bool rightHead = value == 0 || value == 2;  // towards (0, L)
    if (region != nullptr) {
        // Probes 25 units to each side of the midpoint to learn which side is inside, since the
        // region's points may run either way round. If neither probe is inside, as with a region
        // collapsed to a line, only the stroke remains. Value 2 keeps both heads.
        const bool leftIn = region->contains(local.map(QPointF(0, -25)));
        const bool rightIn = region->contains(local.map(QPointF(0, 25)));
        if (!leftIn && !rightIn) {
            leftHead = rightHead = false;
        } else if (value == 0) {
            // Value 0 points inward; the left side is taken when both probes are inside.
            leftHead = leftIn;
            rightHead = !leftIn;
        } else if (value == 1) {
            // The outside side; the left one when both sides are inside.
            rightHead = leftIn && !rightIn;
            leftHead = !rightHead;
        }
    }
    const QTransform saved = painter.worldTransform();
    // Combining puts the local transform in front of the current one, while the window-to-viewport
    // scaling still applies. The saved transform must be put back afterwards, or the next arrow
    // would be placed relative to this one.
    painter.setWorldTransform(local, true);
    painter.drawLine(0, length, 0, -length);
    for (int side : {-1, 1}) {
        if ((side < 0 && !leftHead) || (side > 0 && !rightHead))
            continue;
        // The tip is at full length and both wings run back to half length: at width 256, from (0,
        // 640) to (184, 320) and (-184, 320).
        painter.drawLine(0, side * length, wing, side * half);
        painter.drawLine(0, side * length, -wing, side * half);
    }
    painter.setWorldTransform(saved);
}

// The retrograde rule's direction line with its arrowhead at the last point.
void DirectionLine(QPainter& painter, const std::vector<IvsPoint>& points)
{
    Polyline(painter, points, false, QColor(0, 0, 255));
    if (points.size() < 2)
        return;
    const IvsPoint from = points.front();
    const IvsPoint to = points.back();
    // Coinciding ends give no direction, so the line stays without a head.
    if (from.x == to.x && from.y == to.y)
        return;
    // This vector runs from the tip back to the start, so adding 128 units of it to the tip gives
    // the base of the head. For (1024, 5120) to (7168, 5120) the base is (7040, 5120) and the
    // wings lie 73 units above and below it.
    const int dx = from.x - to.x;
    const int dy = from.y - to.y;
    const int n = std::max(1, IntLength(dx, dy));
    const QPoint base(to.x + dx * 128 / n, to.y + dy * 128 / n);
    const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) + kPi / 2;
    const double size = std::tan(0.5235987666666666) * 128;
    const QPoint wing(static_cast<int>(std::cos(angle) * size), static_cast<int>(std::sin(angle) * size));
    QPolygon head;
    head << base + wing << QPoint(to.x, to.y) << base - wing;
    painter.drawPolyline(head);
}

void DrawName(QPainter& painter, const std::string& text, const std::vector<IvsPoint>& points, int w, int h)
{
    // The painter must already be back in pixel coordinates here, because font size and placement
    // are both in pixels.
    if (points.size() < 2 || text.empty())
        return;
    const QString wide = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).left(1024);
    QFont font;
    // The font grows with the picture, with a floor of 16: width 1024 gives 36, 640 gives 22, and
    // 256 would give 9 and so gets 16.
    font.setPixelSize(std::max(16, w * 36 / 1024));
    const QFontMetrics metrics(font);
    const int textWidth = metrics.horizontalAdvance(wide);
    const int textHeight = metrics.height();
    const ivsoverlay::NamePlacement place = ivsoverlay::PlaceName(points, w, h, textWidth, textHeight);
    if (!place.drawn)
        return;
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 255));
    // The placement has y upward and counter-clockwise angles, so both are negated for Qt. Drawing
    // at the ascent makes the given point the text's top left corner instead of its baseline.
    auto draw = [&](int x, int y, const QString& s) {
        painter.save();
        painter.translate(x, -y);
        painter.rotate(-(place.angle % 360));
        painter.drawText(0, metrics.ascent(), s);
        painter.restore();
    };
    if (!place.perCharacter) {
        draw(place.x, place.y, wide);
        return;
    }
    // Adding 270 degrees points down from the character's top: at angle 0, each following
    // character starts one text height lower.
    const double step = ((place.angle + 270) % 360) * kPi / 180;
    int x = place.x;
    int y = place.y;
    for (const QChar c : wide) {
        draw(x, y, QString(c));
        x = static_cast<int>(x + textHeight * std::cos(step));
        y = static_cast<int>(y + textHeight * std::sin(step));
    }
}

}  // namespace

IvsRecordFields ReadIvsRecord(const uint8_t* record, size_t size)
{
    IvsRecordFields f;
    // This one check covers all the fixed offsets below; the furthest read ends at 12524 + 20 * 4
    // = 12604.
    if (record == nullptr || size < kIvsRecordSize)
        return f;
    f.ruleType = ReadInt32(record, 48);
    const char* name = reinterpret_cast<const char*>(record + 60);
    // The name field may fill all 128 bytes without a terminator, so the search for its end is
    // bounded.
    f.name.assign(name, strnlen(name, 128));
    auto box = [&] { f.boxes.push_back(ReadBox(record, 380)); };
    f.known = true;
    switch (f.ruleType) {
        case IVS_RULE_CROSS_LINE:
        case IVS_RULE_CROSS_REGION:
            f.closed = f.ruleType == IVS_RULE_CROSS_REGION;
            f.rule = ReadPoints(record, 964, 1044, kMaxPoints);
            f.trail = ReadPoints(record, 1048, 1128, kMaxPoints);
            // An unsigned byte, kept as read; DirectionArrow ignores values above 2.
            f.direction = record[1133];
            box();
            break;
        case IVS_RULE_LEFT:
        case IVS_RULE_STAY:
        case IVS_RULE_PRESERVATION:
            f.closed = true;
            f.rule = ReadPoints(record, 972, 968, kMaxPoints);
            box();
            break;
        case IVS_RULE_WANDER: {
            f.closed = true;
            f.rule = ReadPoints(record, 12524, 12520, kMaxPoints);
            const int boxes = std::clamp<int32_t>(ReadInt32(record, 288), 0, kMaxWanderBoxes);
            // Entries are 680 bytes apart and only the box at the start of each is read; the
            // sixteenth is at 432 + 15 * 680 = 10632.
            for (int k = 0; k < boxes; ++k)
                f.boxes.push_back(ReadBox(record, 432 + 680 * static_cast<size_t>(k)));
            break;
        }
        case IVS_RULE_REGION_TRAIL:
            f.closed = true;
            f.rule = ReadPoints(record, 940, 936, kMaxPoints);
            f.trail = ReadPoints(record, 1024, 1020, kMaxPoints);
            box();
            break;
        case IVS_RULE_RETROGRADE:
            f.closed = true;
            f.rule = ReadPoints(record, 1092, 1088, kMaxPoints);
            f.trail = ReadPoints(record, 924, 920, kMaxPoints);
            f.directionLine = ReadPoints(record, 1008, 1004, kMaxPoints);
            box();
            break;
        case IVS_RULE_TAKEN_AWAY:
        case IVS_RULE_PARKING:
            f.closed = true;
            f.rule = ReadPoints(record, 924, 920, kMaxPoints);
            box();
            break;
        case IVS_RULE_CROSS_FENCE:
            f.rule = ReadPoints(record, 924, 920, kMaxPoints);
            f.lower = ReadPoints(record, 1008, 1004, kMaxPoints);
            f.trail = ReadPoints(record, 1092, 1088, kMaxPoints);
            f.direction = record[1217];
            box();
            break;
        default:
            // Drops the name and the known flag set before the switch, so an unlisted type keeps
            // only its number and draws nothing.
            f = IvsRecordFields{};
            f.ruleType = ReadInt32(record, 48);
            break;
    }
    return f;
}

bool ReadIvsRecordFile(const std::string& path, std::vector<uint8_t>& record)
{
    // Cleared before anything can fail, and filled only after a complete read, so the caller never
    // sees a partial record.
    record.clear();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::vector<uint8_t> bytes(kIvsRecordSize);
    const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // A read error and a short file both fail this test. A longer file passes, with only its first
    // kIvsRecordSize bytes used.
    if (got != static_cast<qint64>(kIvsRecordSize))
        return false;
    record = std::move(bytes);
    return true;
}

namespace ivsoverlay {

NamePlacement PlaceName(const std::vector<IvsPoint>& points, int w, int h, int textWidth, int textHeight)
{
    NamePlacement place;
    if (points.size() < 2)
        return place;
    std::vector<IvsPoint> px(points.size());
    // Scales to whole pixels and negates y so that angles grow counter-clockwise: (4096, 4096) on
    // a 256 x 256 picture becomes (128, -128).
    for (size_t i = 0; i < points.size(); ++i)
        px[i] = {points[i].x * w / kIvsUnits, -(points[i].y * h / kIvsUnits)};
    size_t best = 0;
    int bestLength = -1;
    for (size_t i = 0; i + 1 < px.size(); ++i) {
        const int length = IntLength(px[i + 1].x - px[i].x, px[i + 1].y - px[i].y);
        // The strict comparison keeps the first of equally long segments.
        if (length > bestLength) {
            bestLength = length;
            best = i;
        }
    }
    // Lengths are measured after scaling, so points that fall on the same pixel count as no
    // segment.
    if (bestLength <= 0)
        return place;
    const IvsPoint a = px[best];
    const IvsPoint b = px[best + 1];
    // The direction from b to a in whole degrees. The branches below fold it so that the text
    // reads the same way whichever end was drawn first: a level line gives 180 or 0, which become
    // 360 and 0.
    const int deg =
        static_cast<int>(std::atan2(static_cast<double>(a.y - b.y), static_cast<double>(a.x - b.x)) * 180 / kPi) % 360;
    int f = 0;
    bool perCharacter = false;
    if (deg >= -60 && deg <= 60) {
        f = deg < 0 ? deg + 360 : deg;
    } else if (deg > 60 && deg < 120) {
        // Steep segments keep their characters nearly upright, tilted only by the deviation from
        // vertical: 90 gives 0 and 100 gives 10.
        f = (deg + 270) % 360;
        perCharacter = true;
    } else if (deg >= 120) {
        f = deg + 180;
    } else if (deg < -120) {
        f = deg + 180;
    } else {
        f = (deg + 450) % 360;
        perCharacter = true;
    }
    // The anchor is the end the text starts towards: the left one for a whole string, the upper
    // one (larger y) for single characters.
    IvsPoint anchor = a;
    if (!perCharacter && b.x < a.x)
        anchor = b;
    if (perCharacter && b.y > a.y)
        anchor = b;
    const IvsPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    // Going half the text width from the midpoint towards the anchor centres a string on the
    // segment. From x 32 to 224 with a 40-pixel text, the start is 128 - 96 * 20 / 96 = 108.
    const int halfLength = bestLength / 2;
    double x = mid.x;
    double y = mid.y;
    if (halfLength > 0) {
        // A segment of length 1 has no half: the text then starts at its midpoint.
        x = mid.x + (anchor.x - mid.x) * (textWidth / 2) / halfLength;
        y = mid.y + (anchor.y - mid.y) * (textWidth / 2) / halfLength;
    }
    auto move = [&](int degrees) {
        const double r = degrees * kPi / 180;
        x = static_cast<int>(x + textHeight * std::cos(r));
        y = static_cast<int>(y + textHeight * std::sin(r));
    };
    if (!perCharacter) {
        // The string hangs below its line. With less than two text heights left under the lower
        // end, it moves one height to the other side: at h 256 and height 16, a line at row 230
        // leaves 26, under 32, so the text goes above.
        const int depth = -std::min(a.y, b.y);
        if (h - depth < 2 * textHeight)
            move(f + 90);
    } else if (w - std::max(a.x, b.x) < 2 * textHeight) {
        // Single characters stand to the right of the segment, so near the right edge they shift
        // one text height to the left.
        move(f + 180);
    }
    place.drawn = true;
    place.angle = f;
    place.perCharacter = perCharacter;
    place.x = static_cast<int>(x);
    place.y = static_cast<int>(y);
    return place;
}

}  // namespace ivsoverlay

void DrawIvsOverlay(QImage& image, const IvsRecordFields& f, const IvsFenceLabels& labels)
{
    const int w = image.width();
    const int h = image.height();
    if (!f.known || w <= 0 || h <= 0)
        return;
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    QPainter painter(&image);
    // Without antialiasing, line pixels take the full pen colour instead of blending with the
    // picture.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.save();
    // Maps the record's square onto the whole picture, each axis scaled separately: on a 640 x 480
    // image, (1024, 1024) lands on (80, 60).
    painter.setWindow(0, 0, kIvsUnits, kIvsUnits);
    painter.setViewport(0, 0, w, h);
    auto arrows = [&](const std::vector<IvsPoint>& points, bool closed, const QPainterPath* region) {
        const size_t n = points.size();
        const size_t edges = closed ? n : n - 1;
        // For an empty list n - 1 wraps round to a huge number; testing n > 1 first keeps the loop
        // from running. In a closed region the modulo below joins the last point to the first.
        for (size_t i = 0; n > 1 && i < edges; ++i) {
            const IvsPoint p1 = points[i];
            const IvsPoint p2 = points[(i + 1) % n];
            if (IntLength(p2.x - p1.x, p2.y - p1.y) > kArrowMinLength)
                DirectionArrow(painter, p1, p2, f.direction, region, w);
        }
    };
    if (f.ruleType == IVS_RULE_CROSS_FENCE) {
        // A fence needs points in both lists before either line is drawn, and only the upper line
        // gets arrows.
        if (!f.rule.empty() && !f.lower.empty()) {
            Polyline(painter, f.rule, false, blue);
            Polyline(painter, f.lower, false, blue);
            arrows(f.rule, false, nullptr);
        }
    } else if (f.rule.size() > 1) {
        Polyline(painter, f.rule, f.closed, blue);
        if (f.ruleType == IVS_RULE_CROSS_LINE) {
            arrows(f.rule, false, nullptr);
        } else if (f.ruleType == IVS_RULE_CROSS_REGION) {
            QPainterPath region;
            // With winding fill, parts that a self-crossing outline encloses twice in the same
            // direction still count as inside for the arrow probes; the default odd-even rule
            // would make them holes.
            region.setFillRule(Qt::WindingFill);
            region.addPolygon(ToPolygon(f.rule, true));
            arrows(f.rule, true, &region);
        } else if (f.ruleType == IVS_RULE_RETROGRADE) {
            DirectionLine(painter, f.directionLine);
        }
    }
    // Trail and boxes come after the rule, so red covers blue where they cross.
    if (f.trail.size() > 1)
        Polyline(painter, f.trail, false, red);
    painter.setPen(QPen(red, 0));
    for (const IvsBox& b : f.boxes) {
        QPolygon outline;
        outline << QPoint(b.left, b.top) << QPoint(b.right, b.top) << QPoint(b.right, b.bottom)
                << QPoint(b.left, b.bottom) << QPoint(b.left, b.top);
        painter.drawPolyline(outline);
    }
    // Ends the 8192-unit space. Names drawn before this would be scaled down with the window and
    // misplaced.
    painter.restore();
    if (f.ruleType != IVS_RULE_CROSS_FENCE) {
        DrawName(painter, f.name, f.rule, w, h);
        return;
    }
    auto label = [&](const std::string& second) {
        char text[128];
        // Gives, for example, "Gate:upStair", cut to 127 bytes. With an empty name the colon and
        // label remain, so the line is still labelled.
        std::snprintf(text, sizeof text, "%s:%s", f.name.c_str(), second.c_str());
        return std::string(text);
    };
    if (f.rule.size() > 1)
        DrawName(painter, label(labels.upper), f.rule, w, h);
    if (f.lower.size() > 1)
        DrawName(painter, label(labels.lower), f.lower, w, h);
}
