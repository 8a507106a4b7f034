/*
 * Checks which shapes the rules, the tracked objects and the channel holding both draw for given
 * data. Tests lay out a rule record byte by byte with RuleData, Make() loads it into a rule and
 * sets the window size, and Draw() collects the shapes in a recording context. Rule coordinates
 * span 8192 units per window side and are cut to whole pixels, so a window of 8192 by 8192 keeps
 * the configured numbers. Several tests pick shapes by index, so the drawing order is checked too.
 */
#include "logic/ivs/drawrule.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "logic/ivs/drawivschnl.h"
#include "logic/ivs/recordingdrawcontext.h"

namespace {

using Kind = CRecordingDrawContext::Kind;
using Shape = CRecordingDrawContext::Shape;

// Rule record data as a device configures it: name, enable byte, then the fields of the kind.
class RuleData {
public:
    // The buffer starts as zeros, so the name is NUL-terminated and any count or direction a test
    // leaves out reads as 0. The name must end before kEnableOffset, where the enable byte is
    // written after it.
    explicit RuleData(const char* name, bool enabled = true) : bytes_(CDrawRule::kDataSize)
    {
        std::memcpy(bytes_.data(), name, std::strlen(name));
        bytes_[CDrawRule::kEnableOffset] = enabled ? 1 : 0;
    }
    RuleData& Int(size_t offset, int32_t v)
    {
        std::memcpy(bytes_.data() + offset, &v, sizeof v);
        return *this;
    }
    RuleData& Points(size_t countOffset, size_t pointsOffset, const std::vector<DrawPoint>& points)
    {
        Int(countOffset, static_cast<int32_t>(points.size()));
        return Fixed(pointsOffset, points);
    }
    RuleData& Fixed(size_t offset, const std::vector<DrawPoint>& points)
    {
        for (size_t i = 0; i < points.size(); ++i)
            Int(offset + 8 * i, points[i].x).Int(offset + 8 * i + 4, points[i].y);
        return *this;
    }
    // Create() returns null for a type it does not know, so type must be a known kind. A temporary
    // RuleData is gone after its statement, so the rule must not need these bytes once SetData()
    // has returned.
    std::unique_ptr<CDrawRule> Make(int32_t type, int32_t width, int32_t height) const
    {
        auto rule = CDrawRule::Create(type);
        rule->SetData(type, bytes_.data(), static_cast<int32_t>(bytes_.size()));
        rule->SetSize(width, height);
        return rule;
    }

private:
    std::vector<uint8_t> bytes_;
};

std::vector<Shape> Draw(CDrawBase& d, int flag = 1)
{
    CRecordingDrawContext dc;
    d.Draw(dc, flag);
    return dc.Shapes();
}

size_t Count(const std::vector<Shape>& shapes, Kind kind)
{
    size_t n = 0;
    for (const Shape& s : shapes)
        n += s.kind == kind ? 1 : 0;
    return n;
}

TEST(IvsDrawRule, CrossLineDrawsAnOpenLineALabelAndOneMarkForALongSegment)
{
    // x is scaled by 704/8192 and y by 576/8192, then cut: 1000 gives 85.9 and so 85, 7000 gives
    // 601, 4000 gives 281.
    auto rule = RuleData("Line1").Points(556, 560, {{1000, 4000}, {7000, 4000}}).Int(552, 0).Make(2, 704, 576);
    const auto shapes = Draw(*rule);
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_EQ(shapes[0].kind, Kind::Polyline);
    EXPECT_EQ(shapes[0].points, (std::vector<DrawPoint>{{85, 281}, {601, 281}}));
    EXPECT_EQ(shapes[0].penWidth, 2);
    EXPECT_EQ(shapes[0].colour, kIvsRuleColour);
    // Along the line, left of the middle by half the text's width (5 characters of 12 pixels).
    EXPECT_EQ(shapes[1].kind, Kind::Text);
    EXPECT_EQ(shapes[1].text, "Line1");
    EXPECT_EQ(shapes[1].points[0], (DrawPoint{313, 281}));
    EXPECT_EQ(shapes[1].fontHeight, 24);
    EXPECT_EQ(shapes[1].escapement, 0);
    EXPECT_EQ(shapes[1].colour, kIvsRuleColour);
    // Direction 0: a shaft across the middle and its head below, to the right of the way the line runs.
    EXPECT_EQ(shapes[2].points, (std::vector<DrawPoint>{{343, 261}, {343, 301}}));
    EXPECT_EQ(shapes[3].points, (std::vector<DrawPoint>{{338, 291}, {343, 301}, {348, 291}}));

    // This line covers 9 pixels, 85 to 94, too few for a mark, so its own polyline is the only
    // one. The label is still drawn.
    auto shortRule = RuleData("Line1").Points(556, 560, {{1000, 4000}, {1100, 4000}}).Make(2, 704, 576);
    const auto shortShapes = Draw(*shortRule);
    EXPECT_EQ(Count(shortShapes, Kind::Polyline), 1u);
    EXPECT_EQ(Count(shortShapes, Kind::Text), 1u);
}

TEST(IvsDrawRule, LineMarksPointByDirection)
{
    struct Case {
        int32_t direction;
        std::vector<int32_t> tipsY;  // heads' tips, screen y
    };
    for (const Case& c : {Case{0, {301}}, Case{1, {261}}, Case{2, {301, 261}}, Case{3, {}}}) {
        SCOPED_TRACE(c.direction);
        auto rule =
            RuleData("L").Points(556, 560, {{1000, 4000}, {7000, 4000}}).Int(552, c.direction).Make(2, 704, 576);
        const auto shapes = Draw(*rule);
        std::vector<int32_t> tips;
        // Line, label and the first shaft come before index 3. A head is the polyline with three
        // points, its tip in the middle; shafts have two. Direction 2 gives both heads, the lower
        // one first.
        for (size_t i = 3; i < shapes.size(); ++i)
            if (shapes[i].kind == Kind::Polyline && shapes[i].points.size() == 3)
                tips.push_back(shapes[i].points[1].y);
        EXPECT_EQ(tips, c.tipsY);
    }
}

TEST(IvsDrawRule, RegionsCloseExceptShortOpenKinds)
{
    const std::vector<DrawPoint> quad = {{1000, 1000}, {7000, 1000}, {7000, 7000}, {1000, 7000}};
    for (int32_t type : {3, 4, 5, 6, 7, 8, 9, 24, 275, 277, 278, 286}) {
        SCOPED_TRACE(type);
        auto rule = RuleData("R").Points(556, 560, quad).Make(type, 8192, 8192);
        const auto shapes = Draw(*rule);
        ASSERT_FALSE(shapes.empty());
        ASSERT_EQ(shapes[0].points.size(), 5u);
        EXPECT_EQ(shapes[0].points.front(), shapes[0].points.back());
    }
    // With two points, kinds 286 and 275 stay an open line, while kind 4 still closes by repeating
    // its first point, which makes three.
    auto prison = RuleData("P").Points(556, 560, {{1000, 1000}, {7000, 1000}}).Make(286, 8192, 8192);
    EXPECT_EQ(Draw(*prison)[0].points.size(), 2u);
    auto retro = RuleData("P").Points(556, 560, {{1000, 1000}, {7000, 1000}}).Make(275, 8192, 8192);
    EXPECT_EQ(Draw(*retro)[0].points.size(), 2u);
    auto region = RuleData("P").Points(556, 560, {{1000, 1000}, {7000, 1000}}).Make(4, 8192, 8192);
    EXPECT_EQ(Draw(*region)[0].points.size(), 3u);
}

// A count above the field's size is cut to it. Points start at 560 and take 8 bytes each: twenty
// end at 720, and the ten of kind 286 end at 640, where its arrow begins. A negative count draws
// nothing, not even a label.
TEST(IvsDrawRule, PointCountsAreBoundedByTheirFields)
{
    std::vector<DrawPoint> many;
    for (int i = 0; i < 30; ++i)
        many.push_back({100 * i, 100 * i});
    auto region = RuleData("R").Points(556, 560, many).Make(4, 8192, 8192);
    EXPECT_EQ(Draw(*region)[0].points.size(), 21u);  // 20 points, closed
    auto prison = RuleData("P").Points(556, 560, many).Make(286, 8192, 8192);
    EXPECT_EQ(Draw(*prison)[0].points.size(), 11u);  // 10 points, closed
    auto negative = RuleData("N").Int(556, -5).Make(4, 8192, 8192);
    EXPECT_TRUE(Draw(*negative).empty());
}

// Both ends are at x 85, so the label becomes five one-character texts down the line. The line
// runs from y 70 to 492, middle 281; less half of the 60 pixels of text this gives 251 for the
// first character, and the next ones follow 24 pixels apart, the font height.
TEST(IvsDrawRule, VerticalLabelsStandUprightCharacterByCharacter)
{
    auto rule = RuleData("Line1").Points(556, 560, {{1000, 1000}, {1000, 7000}}).Make(4, 704, 576);
    const auto texts = [&] {
        CRecordingDrawContext dc;
        rule->Draw(dc, 1);
        return dc.ShapesOf(Kind::Text);
    }();
    ASSERT_EQ(texts.size(), 5u);
    const char* chars[] = {"L", "i", "n", "e", "1"};
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].text, chars[i]);
        EXPECT_EQ(texts[i].escapement, 0);
        EXPECT_NEAR(texts[i].points[0].x, 85, 1);
        EXPECT_NEAR(texts[i].points[0].y, 251 + 24 * static_cast<int>(i), 1);
    }
}

TEST(IvsDrawRule, NarrowWindowsKeepTheLeastFontAndShortArrowheads)
{
    auto rule = RuleData("Retro")
                    .Points(556, 560, {{0, 0}, {8192, 0}, {8192, 8192}})
                    .Points(720, 724, {{0, 4096}, {8192, 4096}})
                    .Make(275, 352, 288);
    const auto shapes = Draw(*rule);
    ASSERT_EQ(Count(shapes, Kind::Text), 2u);
    for (const Shape& s : shapes) {
        if (s.kind == Kind::Text) {
            EXPECT_EQ(s.fontHeight, 16);
        }
    }
    // The arrowhead: the wings meet 8 pixels back from the tip.
    const Shape* head = nullptr;
    // The closed region has four points, so three points around the arrow's end can only be the
    // head. The pointer stays good because shapes is not changed afterwards.
    for (const Shape& s : shapes)
        if (s.kind == Kind::Polyline && s.points.size() == 3 && s.points[1] == (DrawPoint{352, 144}))
            head = &s;
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->points[0].x, 344);
    EXPECT_EQ(head->points[2].x, 344);
    EXPECT_EQ(head->points[0].y + head->points[2].y, 2 * 144);
}

// A window of 1024 divides coordinates by 8: 800 gives 100, 4096 gives 512 and 4000 gives 500. The
// head goes 25 pixels back from the tip and 14 to either side.
TEST(IvsDrawRule, ArrowheadGeometry)
{
    auto rule = RuleData("A").Make(4, 1024, 1024);
    CRecordingDrawContext dc;
    const DrawPoint points[] = {{800, 4096}, {4000, 4096}};
    rule->DrawArrowLine(dc, points, 2, 2, kIvsAlarmColour);
    const auto& shapes = dc.Shapes();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].points, (std::vector<DrawPoint>{{100, 512}, {500, 512}}));
    EXPECT_EQ(shapes[1].points, (std::vector<DrawPoint>{{475, 498}, {500, 512}, {475, 526}}));
    EXPECT_EQ(shapes[1].colour, kIvsAlarmColour);

    CRecordingDrawContext none;
    // Equal ends give the head no direction, so only the line is drawn. One point alone draws
    // nothing, which leaves the total in the reused context at 1.
    const DrawPoint same[] = {{800, 800}, {800, 800}};
    rule->DrawArrowLine(none, same, 2, 2, kIvsRuleColour);
    EXPECT_EQ(none.Shapes().size(), 1u);  // the line, no head
    rule->DrawArrowLine(none, same, 1, 2, kIvsRuleColour);
    EXPECT_EQ(none.Shapes().size(), 1u);
}

TEST(IvsDrawRule, RegionMarksPointInOrOut)
{
    const std::vector<DrawPoint> square = {{2048, 2048}, {6144, 2048}, {6144, 6144}, {2048, 6144}};
    // The bounds are strict, so a tip on the outline itself would count as outside.
    auto inside = [](DrawPoint p) { return p.x > 2048 && p.x < 6144 && p.y > 2048 && p.y < 6144; };
    for (int32_t direction : {0, 1}) {
        SCOPED_TRACE(direction);
        auto rule = RuleData("Area").Points(556, 560, square).Int(552, direction).Make(3, 8192, 8192);
        const auto shapes = Draw(*rule);
        int heads = 0;
        for (const Shape& s : shapes) {
            if (s.kind != Kind::Polyline || s.points.size() != 3)
                continue;
            ++heads;
            EXPECT_EQ(inside(s.points[1]), direction == 0);
        }
        EXPECT_EQ(heads, 4);
    }
}

// The alarm colour needs flag 1 and a blink counter that is even and above zero: 20 and 2 show it,
// 19 is the off phase, 0 is no alarm. With flag 0 the rule keeps its normal colour even at 20.
TEST(IvsDrawRule, DisabledRulesAreNeverDrawnAndBlinkingNeedsFlagOne)
{
    auto off = RuleData("Off", false).Points(556, 560, {{0, 0}, {8192, 8192}}).Make(4, 704, 576);
    EXPECT_TRUE(Draw(*off, 1).empty());

    auto rule = RuleData("Blink").Points(556, 560, {{0, 0}, {8192, 0}, {8192, 8192}}).Make(4, 704, 576);
    struct Case {
        int32_t blink;
        int flag;
        DrawColour colour;
    };
    for (const Case& c : {Case{20, 1, kIvsAlarmColour}, Case{20, 0, kIvsRuleColour}, Case{19, 1, kIvsRuleColour},
                          Case{2, 1, kIvsAlarmColour}, Case{0, 1, kIvsRuleColour}}) {
        rule->blinkCounter = c.blink;
        const auto shapes = Draw(*rule, c.flag);
        ASSERT_FALSE(shapes.empty());
        EXPECT_EQ(shapes[0].colour, c.colour) << c.blink << " " << c.flag;
        EXPECT_EQ(shapes[1].colour, c.colour);
    }
}

// The count fields lie 164 bytes apart, 4 for the count and 160 for twenty points. Connectors run
// from start to start and from end to end of the arrows at 884 and 1048, so with one arrow there
// are none.
TEST(IvsDrawRule, TrafficGateJoinsItsArrowsWithDottedConnectors)
{
    auto rule = RuleData("Gate")
                    .Points(556, 560, {{0, 0}, {4096, 0}, {4096, 4096}})
                    .Points(720, 724, {{0, 4096}, {4096, 4096}, {4096, 8000}})
                    .Points(884, 888, {{1000, 1000}, {1000, 7000}})
                    .Points(1048, 1052, {{7000, 1000}, {7000, 7000}})
                    .Make(24, 8192, 8192);
    const auto shapes = Draw(*rule);
    std::vector<Shape> dotted;
    for (const Shape& s : shapes)
        if (s.style == PenStyle::Dotted && s.kind == Kind::Polyline)
            dotted.push_back(s);
    ASSERT_EQ(dotted.size(), 2u);
    EXPECT_EQ(dotted[0].points, (std::vector<DrawPoint>{{1000, 1000}, {7000, 1000}}));
    EXPECT_EQ(dotted[1].points, (std::vector<DrawPoint>{{1000, 7000}, {7000, 7000}}));
    EXPECT_EQ(dotted[0].colour, kIvsConnectorColour);
    EXPECT_EQ(dotted[0].penWidth, 1);

    auto oneArrow = RuleData("Gate").Points(884, 888, {{1000, 1000}, {1000, 7000}}).Make(24, 8192, 8192);
    for (const Shape& s : Draw(*oneArrow))
        EXPECT_NE(s.style, PenStyle::Dotted);
}

// Kind 286 keeps two pairs of points without counts, the arrow at 640 and the line at 656, then at
// 672 a value whose 1 adds Left to the label. The arrow has the alarm colour even though the test
// sets no blink counter.
TEST(IvsDrawRule, PrisonRiseAndCrossFenceLabels)
{
    auto prison = RuleData("Cell")
                      .Points(556, 560, {{0, 0}, {8192, 0}, {8192, 8192}})
                      .Fixed(640, {{100, 100}, {4000, 100}})
                      .Fixed(656, {{100, 200}, {4000, 200}})
                      .Int(672, 1)
                      .Make(286, 8192, 8192);
    const auto shapes = Draw(*prison);
    ASSERT_EQ(Count(shapes, Kind::Text), 1u);
    std::vector<DrawColour> lineColours;
    std::vector<DrawColour> arrowColours;
    for (const Shape& s : shapes) {
        if (s.kind == Kind::Text) {
            EXPECT_EQ(s.text, "Cell:Left");
        }
        if (s.kind == Kind::Polyline && s.points.size() == 2 && s.points[0] == (DrawPoint{100, 200}))
            lineColours.push_back(s.colour);
        if (s.kind == Kind::Polyline && s.points.size() == 2 && s.points[0] == (DrawPoint{100, 100}))
            arrowColours.push_back(s.colour);
    }
    EXPECT_EQ(lineColours, std::vector<DrawColour>{kIvsRuleColour});
    EXPECT_EQ(arrowColours, std::vector<DrawColour>{kIvsAlarmColour});

    // The stair texts are not part of one rule, so they are set again before the check, and later
    // tests do not see Up and Down.
    SetIvsStairTexts("Up", "Down");
    auto fence = RuleData("F")
                     .Points(560, 564, {{0, 1000}, {8192, 1000}})
                     .Points(724, 728, {{0, 5000}, {8192, 5000}})
                     .Make(287, 8192, 8192);
    std::vector<std::string> labels;
    for (const Shape& s : Draw(*fence))
        if (s.kind == Kind::Text)
            labels.push_back(s.text);
    SetIvsStairTexts("upStair", "downStair");
    EXPECT_EQ(labels, (std::vector<std::string>{"F:Up", "F:Down"}));
}

// Types outside the table must give null; those tried include direct neighbours of known kinds,
// such as 276 between 275 and 277.
TEST(IvsDrawRule, KindsAndTheirLeastRecordSizes)
{
    const std::pair<int32_t, int32_t> kinds[] = {{2, 4784},   {3, 4792},   {4, 4284},   {5, 4784},  {6, 4792},
                                                 {7, 4792},   {8, 4284},   {9, 4792},   {24, 5832}, {275, 4944},
                                                 {277, 4784}, {278, 4784}, {286, 4728}, {287, 4952}};
    for (const auto& [type, size] : kinds) {
        EXPECT_EQ(CDrawRule::MinRecordSize(type), size) << type;
        EXPECT_NE(CDrawRule::Create(type), nullptr) << type;
    }
    for (int32_t type : {0, 1, 10, 25, 276, 288})
        EXPECT_EQ(CDrawRule::Create(type), nullptr) << type;
}

CDrawIvsObject MakeObject(int32_t id)
{
    CDrawIvsObject o;
    o.id = id;
    o.life = CDrawIvsObject::kLifeTicks;
    o.box.left = 100;
    o.box.top = 100;
    o.box.right = 200;
    o.box.bottom = 300;
    o.track.pieces = {{{150, 200}, {160, 210}}, {{170, 220}}};
    return o;
}

// Object coordinates span 1024 units, not 8192: in a window of 512 the corner (200, 300) lands on
// (100, 150). The track's two pieces are joined into one polyline, drawn between the box and the
// alarm box. An alarm counter of 20 shows red and 19 the normal colour, as for rules.
TEST(IvsDrawObject, BoxesAlwaysTracksWithTheFlagAndRedWhileTheAlarmBlinks)
{
    CDrawIvsObject o = MakeObject(1);
    o.SetSize(512, 512);
    auto shapes = Draw(o);
    ASSERT_EQ(shapes.size(), 2u);  // box and alarm box
    EXPECT_EQ(shapes[0].points, (std::vector<DrawPoint>{{50, 50}, {100, 150}}));
    EXPECT_EQ(shapes[0].colour, kIvsObjectColour);

    o.tracks = true;
    o.alarm = 20;
    shapes = Draw(o);
    ASSERT_EQ(shapes.size(), 3u);  // the alarm track has no points
    EXPECT_EQ(shapes[1].points, (std::vector<DrawPoint>{{75, 100}, {80, 105}, {85, 110}}));
    for (const Shape& s : shapes)
        EXPECT_EQ(s.colour, kIvsAlarmColour);
    o.alarm = 19;
    EXPECT_EQ(Draw(o)[0].colour, kIvsObjectColour);

    EXPECT_TRUE(Draw(o, 0).empty());
    o.life = 0;
    EXPECT_TRUE(Draw(o).empty());
    o.life = 5;
    o.visible = false;
    EXPECT_TRUE(Draw(o).empty());
}

// Rules are made for a 1 by 1 window, so correct pixels show that the channel passed its own size
// on. Names set the order, so a-line is added last but drawn first. Rules come before objects, so
// a line rule turns the tracks on in time for the same drawing.
TEST(IvsDrawChannel, RulesInNameOrderThenObjectsThatShowTracksOnceALineRuleIsDrawn)
{
    CDrawIvsChnl channel;
    channel.SetSize(704, 576);
    channel.rules["b-area"] = RuleData("b-area").Points(556, 560, {{0, 0}, {8192, 0}, {8192, 8192}}).Make(4, 1, 1);
    channel.objects.emplace(7, MakeObject(7));

    auto shapes = Draw(channel);
    EXPECT_EQ(shapes[0].colour, kIvsRuleColour);
    EXPECT_EQ(shapes[0].points[1], (DrawPoint{704, 0}));  // the rule got the channel's size
    EXPECT_FALSE(channel.tracks);
    EXPECT_EQ(Count(shapes, Kind::Rectangle), 2u);

    channel.rules["a-line"] = RuleData("a-line").Points(556, 560, {{0, 4096}, {8192, 4096}}).Make(2, 1, 1);
    shapes = Draw(channel);
    EXPECT_TRUE(channel.tracks);
    EXPECT_EQ(shapes[0].points, (std::vector<DrawPoint>{{0, 288}, {704, 288}}));
    EXPECT_EQ(shapes.back().kind, Kind::Rectangle);
    EXPECT_EQ(shapes[shapes.size() - 2].kind, Kind::Polyline);  // the object's track

    // Flag 0 (recordings): rules only. Switches hide either part.
    EXPECT_EQ(Count(Draw(channel, 0), Kind::Rectangle), 0u);
    channel.rulesShown = false;
    EXPECT_EQ(Count(Draw(channel), Kind::Text), 0u);
    channel.rulesShown = true;
    channel.objectsShown = false;
    EXPECT_EQ(Count(Draw(channel), Kind::Rectangle), 0u);
}

}  // namespace

namespace {

// A segment shorter than 2 pixels has no half length to measure by: the label starts at its middle.
TEST(IvsDrawRule, ALabelOnATinySegmentStartsAtItsMiddle)
{
    // 4096 and 4097 both fall on pixel 352. Half the width of Dot, 18 pixels, would put the label
    // at 334, but here nothing is taken off.
    auto rule = RuleData("Dot").Points(556, 560, {{4096, 4096}, {4097, 4096}}).Make(2, 704, 576);
    CRecordingDrawContext dc;
    rule->Draw(dc, 1);
    const auto texts = dc.ShapesOf(Kind::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].points[0], (DrawPoint{352, 288}));
}

// Coordinates at the ends of the 32-bit range draw somewhere, for every kind and window size.
TEST(IvsDrawRule, ExtremeCoordinatesDrawWithoutFault)
{
    const std::vector<DrawPoint> far = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 0}};
    for (int32_t type : {2, 3, 4, 24, 275, 286, 287}) {
        RuleData data("Far");
        data.Points(556, 560, far).Points(720, 724, far).Points(884, 888, far).Points(1048, 1052, far).Int(552, 2);
        // The layouts overlap: the count 4 written at 560 replaces the first x of kinds whose
        // points start there, and their later values move along by one. The first point becomes
        // (4, INT32_MIN), and the others still include both ends of the range.
        data.Points(560, 564, far).Fixed(640, far);
        for (int32_t size : {1, 704, 8192, 65536}) {
            auto rule = data.Make(type, size, size);
            CRecordingDrawContext dc;
            rule->Draw(dc, 1);
            EXPECT_FALSE(dc.Shapes().empty()) << type << " " << size;
        }
    }
}

}  // namespace
