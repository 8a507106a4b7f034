// The base of the analytics overlay's drawable parts, and the two shapes objects are drawn with: a
// box and a track. Rule points are in 1/8192 of the window, object boxes and tracks in 1/1024.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "logic/ivs/drawcontext.h"

constexpr DrawColour kIvsRuleColour = 0xFF0000;       // blue
constexpr DrawColour kIvsAlarmColour = 0x0000FF;      // red: a blinking rule or object
constexpr DrawColour kIvsObjectColour = 0x00FF00;     // green
constexpr DrawColour kIvsConnectorColour = 0xF2ED0D;  // the traffic gate's connectors
constexpr int32_t kIvsRuleUnits = 8192;
constexpr int32_t kIvsObjectUnits = 1024;

// Rule types that name the drawing of their figure and marks.
enum IvsRuleType : int32_t {
    IVS_RULE_CROSS_LINE = 2,
    IVS_RULE_CROSS_REGION = 3,
    IVS_RULE_PASTED = 4,
    IVS_RULE_LEFT = 5,
    IVS_RULE_STAY = 6,
    IVS_RULE_WANDER = 7,
    IVS_RULE_PRESERVATION = 8,
    IVS_RULE_MOVE = 9,
    IVS_RULE_TRAFFIC_GATE = 24,
    IVS_RULE_REGION_TRAIL = 274,  // a closed region with the object's trail; the format gives no name
    IVS_RULE_RETROGRADE = 275,
    IVS_RULE_TAKEN_AWAY = 277,
    IVS_RULE_PARKING = 278,
    IVS_RULE_PRISON_RISE = 286,
    IVS_RULE_CROSS_FENCE = 287,
};

// value * size / units in integers, rounding toward zero.
int32_t IvsScale(int32_t value, int32_t size, int32_t units);

class CDrawBase {
public:
    virtual ~CDrawBase() = default;

    virtual void Draw(IDrawContext& dc, int flag) = 0;
    // A polyline of rule points with a solid pen; closed or open by rule type.
    virtual void DrawPolyline(IDrawContext& dc, const DrawPoint* points, size_t count, int32_t penWidth,
                              DrawColour colour, int32_t ruleType);
    // A polyline of rule points with an arrowhead at its last point.
    virtual void DrawArrowLine(IDrawContext& dc, const DrawPoint* points, size_t count, int32_t penWidth,
                               DrawColour colour);
    // A polyline of rule points with a dotted pen of width 1.
    virtual void DrawDottedLine(IDrawContext& dc, const DrawPoint* points, size_t count, DrawColour colour);
    virtual void SetSize(int32_t width, int32_t height);

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    DrawColour Colour() const { return colour_; }
    void SetColour(DrawColour colour) { colour_ = colour; }

    // Rule points scaled to the window's pixels.
    std::vector<DrawPoint> ScaleRulePoints(const DrawPoint* points, size_t count) const;

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
    DrawColour colour_ = 0;
};

// A box of an object, drawn hollow with the context's pen in the colour.
class CDrawRect : public CDrawBase {
public:
    void Draw(IDrawContext& dc, int flag) override;
    virtual void DrawShape(IDrawContext& dc);

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The path of an object: pieces of points, drawn as one line that joins consecutive pieces.
class CDrawLocus : public CDrawBase {
public:
    void Draw(IDrawContext& dc, int flag) override;
    virtual void DrawShape(IDrawContext& dc);

    std::list<std::vector<DrawPoint>> pieces;
};
