// Analytics rules as drawn on the video: the common drawing (colour, blinking, labels, direction
// marks) and the figure of each of the 14 rule kinds, read from a copy of the rule's record data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "logic/ivs/drawbase.h"

class CDrawRule : public CDrawBase {
public:
    static constexpr size_t kDataSize = 6616;
    static constexpr size_t kNameSize = 32;
    static constexpr size_t kEnableOffset = 32;

    // A new rule of a known kind, or null.
    static std::unique_ptr<CDrawRule> Create(int32_t type);
    // The least record size (head included) a rule of the kind needs, or -1 for an unknown type.
    static int32_t MinRecordSize(int32_t type);

    // Keeps the type, the length and a copy of the data: at most kDataSize bytes and no more than the
    // available bytes; the rest of the data area stays zero.
    void SetData(int32_t type, const uint8_t* data, int32_t length, size_t available = kDataSize);

    void Draw(IDrawContext& dc, int flag) override;
    virtual void DrawShape(IDrawContext& dc) = 0;

    // A text along the longest segment of the rule points; false when nothing is drawn.
    bool DrawLabel(const std::string& text, IDrawContext& dc, const DrawPoint* points, size_t count);
    // Marks across the segments (open lines) or the edges of a region that show the direction.
    void DrawDirectionMarks(IDrawContext& dc, const DrawPoint* points, size_t count, int32_t direction,
                            int32_t ruleType);

    bool Enabled() const { return hasData_ && data_[kEnableOffset] != 0; }
    std::string Name() const;
    int32_t Type() const { return type_; }
    int32_t Length() const { return length_; }

    int32_t blinkCounter = 0;

protected:
    int32_t ReadInt(size_t offset) const;
    // A point list: an int32 count at countOffset (bounded by 0 and maxPoints), the points at pointsOffset.
    std::vector<DrawPoint> ReadPoints(size_t countOffset, size_t pointsOffset, size_t maxPoints = 20) const;
    // n points at offset, without a count.
    std::vector<DrawPoint> ReadFixedPoints(size_t offset, size_t n) const;
    // The figure most kinds draw: the point list at 556/560 as a polyline of the rule's type, and the name.
    void DrawRegionAndLabel(IDrawContext& dc, size_t maxPoints = 20);
    void Polyline(IDrawContext& dc, const std::vector<DrawPoint>& points, DrawColour colour);
    void Arrow(IDrawContext& dc, const std::vector<DrawPoint>& points, DrawColour colour);

private:
    void DrawMark(IDrawContext& dc, int32_t direction, const std::vector<DrawPoint>* region, DrawPoint p1,
                  DrawPoint p2);

    bool hasData_ = false;
    int32_t type_ = 0;
    int32_t length_ = 0;
    std::array<uint8_t, kDataSize> data_{};
};

// The texts of the cross-fence rule's two fences ("upStair" and "downStair" until the application sets
// its language's texts at start-up).
void SetIvsStairTexts(const std::string& up, const std::string& down);
std::string IvsUpStairText();
std::string IvsDownStairText();

class CDrawCrossLineRule : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override;
};
class CDrawCrossRegionRule : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override;
};
class CDrawPastedRule : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override { DrawRegionAndLabel(dc); }
};
class CDrawLeftRule : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override { DrawRegionAndLabel(dc); }
};
class CDrawStayDetection : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override { DrawRegionAndLabel(dc); }
};
class CDrawWanderDetection : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override { DrawRegionAndLabel(dc); }
};
class CDrawPreservation : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override { DrawRegionAndLabel(dc); }
};
class CDrawMoveDetection : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override { DrawRegionAndLabel(dc); }
};
class CDrawTrafficGateRule : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override;
};
class CDrawRetrogradDetection : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override;
};
class CDrawTakenAwayDetection : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override { DrawRegionAndLabel(dc); }
};
class CDrawParkingDetection : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override { DrawRegionAndLabel(dc); }
};
class CDrawPrisonRiseRule : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override;

    DrawColour lineColour = kIvsRuleColour;
    DrawColour arrowColour = kIvsAlarmColour;
};
class CDrawCrossfenceDetection : public CDrawRule {
public:
    void DrawShape(IDrawContext& dc) override;
};
