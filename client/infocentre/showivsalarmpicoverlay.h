// The rule overlay of an IVS alarm picture: the analytics record saved next to the picture
// (".ivs", 91136 bytes, little-endian) and its drawing over the picture: the rule's lines or region
// in blue with the crossing-direction arrows, the object's trail and boxes in red, the rule's name
// along its longest segment. All geometry of the record lies in 8192 x 8192 units over the picture.
//
// The record is outside input: every count is clamped to its list (20 points, 16 boxes) and a
// record shorter than the format draws nothing. Any thread (the drawing touches only the image).
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t kIvsRecordSize = 91136;
inline constexpr int kIvsUnits = 8192;

// The two direction labels of a cross-fence rule ("%s:%s" with the rule's name).
struct IvsFenceLabels {
    std::string upper = "upStair";
    std::string lower = "downStair";
};

struct IvsPoint {
    int x = 0;
    int y = 0;
};

struct IvsBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The fields of one record the overlay uses, read with the counts clamped.
struct IvsRecordFields {
    int32_t ruleType = 0;
    bool known = false;           // a rule type the overlay draws
    bool closed = false;          // the rule points are a region
    std::string name;             // the rule's name (system code page bytes)
    std::vector<IvsPoint> rule;   // the rule points (the upper line of a cross fence)
    std::vector<IvsPoint> lower;  // the lower line of a cross fence
    std::vector<IvsPoint> trail;
    std::vector<IvsPoint> directionLine;  // retrograde
    std::vector<IvsBox> boxes;
    int direction = -1;  // the direction value of the arrows, -1 when the type has none
};

// Reads the fields of a record of size bytes; nothing known (known false) when the record is
// shorter than the format.
IvsRecordFields ReadIvsRecord(const uint8_t* record, size_t size);

// Reads a record file whole into record (cleared first); false, with record empty, when the file
// is missing, unreadable or shorter than the format. The file is opened read-only.
bool ReadIvsRecordFile(const std::string& path, std::vector<uint8_t>& record);

// Draws the overlay of the record onto image (the picture scaled to the picture area).
void DrawIvsOverlay(QImage& image, const IvsRecordFields& fields, const IvsFenceLabels& labels);

namespace ivsoverlay {

// The rule name's placement along a polyline in the pixel space of a w x h picture: the text
// angle in degrees, whether it goes character by character, and the start point (y upward; the
// text is drawn at x, -y).
struct NamePlacement {
    bool drawn = false;
    int angle = 0;
    bool perCharacter = false;
    int x = 0;
    int y = 0;
};
NamePlacement PlaceName(const std::vector<IvsPoint>& points, int w, int h, int textWidth, int textHeight);

}  // namespace ivsoverlay
