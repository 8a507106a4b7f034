// The IVS alarm picture's rule overlay, read from records the tests write and checked by the
// pixels drawn onto a grey 256 x 256 picture (32 units to the pixel, arrows 20 pixels long): the
// rule lines in blue, trail and boxes in red, the crossing arrows and their sides, the rule types
// that draw nothing, clamped counts and short records; the name's placement along near-horizontal,
// near-vertical and one-pixel segments; and the window over real picture and record files.
#include "client/infocentre/showivsalarmpicdlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstring>
#include <fstream>

#include "base/test/temp_dir.h"
#include "client/infocentre/showivsalarmpicoverlay.h"

namespace {

const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kRed = qRgb(255, 0, 0);

struct Record {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kIvsRecordSize, 0);
    explicit Record(int32_t type) { Int(48, type); }
    Record& Int(size_t offset, int32_t v)
    {
        std::memcpy(bytes.data() + offset, &v, 4);
        return *this;
    }
    Record& Points(size_t offset, size_t countOffset, const std::vector<IvsPoint>& points, int32_t count = -1)
    {
        for (size_t i = 0; i < points.size(); ++i) {
            const int16_t xy[2] = {static_cast<int16_t>(points[i].x), static_cast<int16_t>(points[i].y)};
            std::memcpy(bytes.data() + offset + i * 4, xy, 4);
        }
        return Int(countOffset, count < 0 ? static_cast<int32_t>(points.size()) : count);
    }
    Record& Byte(size_t offset, uint8_t v)
    {
        bytes[offset] = v;
        return *this;
    }
    Record& Name(const std::string& name)
    {
        std::memcpy(bytes.data() + 60, name.data(), name.size());
        return *this;
    }
    Record& Box(size_t offset, IvsBox b)
    {
        return Int(offset, b.left).Int(offset + 4, b.top).Int(offset + 8, b.right).Int(offset + 12, b.bottom);
    }
};

QImage Draw(const Record& record, int size = 256)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kGrey);
    DrawIvsOverlay(image, ReadIvsRecord(record.bytes.data(), record.bytes.size()), IvsFenceLabels{});
    return image;
}

int Count(const QImage& image, QRgb colour, int left, int top, int right, int bottom)
{
    int n = 0;
    for (int y = std::max(0, top); y <= std::min(bottom, image.height() - 1); ++y)
        for (int x = std::max(0, left); x <= std::min(right, image.width() - 1); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

int CountAll(const QImage& image, QRgb colour)
{
    return Count(image, colour, 0, 0, image.width() - 1, image.height() - 1);
}

// A horizontal cross line through the middle, left to right (pixel row 128).
Record CrossLine(int value, int x1 = 1024, int x2 = 7168)
{
    Record r(2);
    r.Points(964, 1044, {{x1, 4096}, {x2, 4096}}).Byte(1133, static_cast<uint8_t>(value));
    return r;
}

TEST(IvsOverlay, CrossLineArrowSidesFollowTheDirectionValue)
{
    // The stroke is at column 128 from row 108 to 148; the wings are off that column.
    struct Case {
        int value;
        bool stroke, above, below;
    } cases[] = {{0, true, false, true}, {1, true, true, false}, {2, true, true, true}, {3, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const QImage image = Draw(CrossLine(c.value));
        EXPECT_EQ(image.pixel(40, 128), kBlue);
        EXPECT_EQ(image.pixel(128, 140) == kBlue, c.stroke);
        EXPECT_EQ(Count(image, kBlue, 120, 110, 126, 122) > 0, c.above);
        EXPECT_EQ(Count(image, kBlue, 120, 134, 126, 146) > 0, c.below);
    }
}

TEST(IvsOverlay, ArrowsOnlyOnSegmentsLongerThan512Units)
{
    EXPECT_EQ(Count(Draw(CrossLine(2, 4096, 4096 + 512)), kBlue, 0, 0, 255, 120), 0);
    EXPECT_GT(Count(Draw(CrossLine(2, 4096, 4096 + 513)), kBlue, 0, 0, 255, 120), 0);
}

TEST(IvsOverlay, CrossRegionHeadsPointInsideOrOutside)
{
    // A square from 64 to 192 pixels; its top edge runs left to right at row 64, the inside below.
    const std::vector<IvsPoint> square = {{2048, 2048}, {6144, 2048}, {6144, 6144}, {2048, 6144}};
    struct Case {
        int value;
        bool outside, inside;
    } cases[] = {{0, false, true}, {1, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Record r(3);
        r.Points(964, 1044, square).Byte(1133, static_cast<uint8_t>(c.value));
        const QImage image = Draw(r);
        EXPECT_EQ(image.pixel(100, 64), kBlue);
        EXPECT_EQ(image.pixel(64, 100), kBlue);  // the closing edge
        EXPECT_EQ(Count(image, kBlue, 120, 46, 126, 58) > 0, c.outside);
        EXPECT_EQ(Count(image, kBlue, 120, 70, 126, 82) > 0, c.inside);
    }
}

TEST(IvsOverlay, DegenerateRegionGetsTheStrokeWithoutHead)
{
    Record r(3);
    r.Points(964, 1044, {{1024, 4096}, {7168, 4096}}).Byte(1133, 0);
    const QImage image = Draw(r);
    EXPECT_EQ(image.pixel(128, 140), kBlue);
    EXPECT_EQ(Count(image, kBlue, 120, 110, 126, 126), 0);
    EXPECT_EQ(Count(image, kBlue, 120, 130, 126, 146), 0);
}

TEST(IvsOverlay, TrailAndBoxesInRed)
{
    Record r(2);
    r.Points(964, 1044, {{1024, 1024}, {7168, 1024}}).Byte(1133, 3);
    r.Points(1048, 1128, {{1024, 6400}, {7168, 6400}});
    r.Box(380, {2048, 3072, 4096, 5120});
    const QImage image = Draw(r);
    EXPECT_EQ(image.pixel(128, 200), kRed);               // trail
    EXPECT_EQ(image.pixel(64, 120), kRed);                // the box's left side
    EXPECT_EQ(image.pixel(100, 96), kRed);                // its top
    EXPECT_EQ(Count(image, kRed, 70, 102, 122, 154), 0);  // outline only
    Record wander(7);
    wander.Points(12524, 12520, {{1024, 1024}, {7168, 1024}, {4096, 2048}}).Int(288, 2);
    wander.Box(432, {1024, 4096, 2048, 5120}).Box(432 + 680, {5120, 4096, 6144, 5120});
    const QImage w = Draw(wander);
    EXPECT_EQ(w.pixel(32, 140), kRed);
    EXPECT_EQ(w.pixel(160, 140), kRed);
}

TEST(IvsOverlay, RetrogradeDirectionLineHasItsHead)
{
    Record r(275);
    r.Points(1092, 1088, {{1024, 1024}, {7168, 1024}, {7168, 2048}});
    r.Points(1008, 1004, {{1024, 5120}, {7168, 5120}});
    const QImage image = Draw(r);
    EXPECT_EQ(image.pixel(100, 160), kBlue);
    EXPECT_GT(Count(image, kBlue, 216, 161, 224, 164), 0);  // a wing before the head at (224, 160)
}

TEST(IvsOverlay, TypesOutsideTheTableDrawNothing)
{
    for (int type : {4, 9, 19, 286}) {
        SCOPED_TRACE(type);
        Record r(type);
        // Points at every offset a known type reads.
        for (size_t offset : {924u, 940u, 964u, 972u, 1008u, 1092u})
            r.Points(offset, offset + 80, {{1024, 1024}, {7168, 7168}});
        r.Box(380, {1024, 1024, 7168, 7168}).Name("rule");
        EXPECT_EQ(CountAll(Draw(r), kGrey), 256 * 256);
    }
}

TEST(IvsOverlay, CountsAreClampedToTheLists)
{
    Record negative = CrossLine(0);
    negative.Int(1044, -5);
    EXPECT_EQ(CountAll(Draw(negative), kGrey), 256 * 256);
    // Twenty points along the top, the 21st far down: only the first twenty are drawn.
    std::vector<IvsPoint> points;
    for (int i = 0; i < 20; ++i)
        points.push_back({400 + i * 300, 1024});
    points.push_back({400, 7000});
    Record many(2);
    many.Points(964, 1044, points, 1000).Byte(1133, 3);
    const QImage image = Draw(many);
    EXPECT_GT(Count(image, kBlue, 0, 30, 255, 34), 100);
    EXPECT_EQ(Count(image, kBlue, 0, 40, 255, 255), 0);
    Record wander(7);
    wander.Int(288, 1000);
    for (int k = 0; k < 17; ++k)
        wander.Box(432 + 680 * static_cast<size_t>(k), {k * 400, 7000, k * 400 + 200, 7100});
    EXPECT_EQ(Count(Draw(wander), kRed, 16 * 400 / 32 - 1, 0, 255, 255), 0);  // box 17 is not read
}

TEST(IvsOverlay, ShortOrMissingRecordDrawsNothing)
{
    const Record r = CrossLine(0);
    EXPECT_FALSE(ReadIvsRecord(r.bytes.data(), kIvsRecordSize - 1).known);
    const TempDir dir;
    const std::string path = dir.path() + "/short.jpg.ivs";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(r.bytes.data()), 4096);
    }
    std::vector<uint8_t> record(10, 1);
    EXPECT_FALSE(ReadIvsRecordFile(path, record));
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(ReadIvsRecordFile(dir.path() + "/missing.ivs", record));
}

TEST(IvsOverlay, NamePlacementAlongTheLongestSegment)
{
    using ivsoverlay::PlaceName;
    // Near-horizontal, drawn from left to right: string mode at angle 0, starting left of the middle.
    auto flat = PlaceName({{1024, 4096}, {7168, 4200}}, 256, 256, 40, 16);
    EXPECT_TRUE(flat.drawn);
    EXPECT_FALSE(flat.perCharacter);
    EXPECT_LT(flat.x, 128);
    EXPECT_TRUE(flat.angle <= 1 || flat.angle >= 359);
    // Near-vertical: character by character, from the upper end.
    auto upright = PlaceName({{4096, 1024}, {4150, 7168}}, 256, 256, 40, 16);
    EXPECT_TRUE(upright.drawn);
    EXPECT_TRUE(upright.perCharacter);
    EXPECT_GT(upright.y, -128);
    // The longest segment wins, a short first one does not.
    auto longest = PlaceName({{0, 0}, {100, 0}, {100, 8000}}, 256, 256, 40, 16);
    EXPECT_TRUE(longest.perCharacter);
    // A segment of one pixel starts the text at its midpoint; no segment at all draws nothing.
    auto tiny = PlaceName({{4096, 4096}, {4128, 4096}}, 256, 256, 40, 16);
    EXPECT_TRUE(tiny.drawn);
    EXPECT_EQ(tiny.x, 128);
    EXPECT_FALSE(PlaceName({{4096, 4096}, {4100, 4096}}, 256, 256, 40, 16).drawn);
}

TEST(IvsOverlay, NamesAndCrossFenceLabelsAreDrawnInBlue)
{
    Record line = CrossLine(3);
    line.Name("Gate");
    EXPECT_GT(Count(Draw(line), kBlue, 0, 130, 255, 160), 0);  // the text hangs from the line
    Record fence(287);
    fence.Points(924, 920, {{1024, 2048}, {7168, 2048}}).Points(1008, 1004, {{1024, 6144}, {7168, 6144}});
    fence.Byte(1217, 3).Name("F");
    const QImage image = Draw(fence);
    EXPECT_EQ(image.pixel(128, 64), kBlue);
    EXPECT_EQ(image.pixel(128, 192), kBlue);
    // Each line carries its own label text.
    EXPECT_GT(Count(image, kBlue, 0, 66, 255, 96), 0);
    EXPECT_GT(Count(image, kBlue, 0, 194, 255, 224), 0);
    Record unnamedLower = fence;
    unnamedLower.Points(1008, 1004, {{1024, 6144}}, 1);
    const QImage one = Draw(unnamedLower);
    EXPECT_EQ(Count(one, kBlue, 0, 130, 255, 255), 0);  // a one-point lower line: no line, no label
}

// ---- the window over files ----

// A folder of its own: the suite runs the program's tests in shards at the same time.
struct IvsFiles {
    TempDir dir;
    std::string picture, record;
    IvsFiles()
    {
        picture = dir.path() + "/alarm.jpg";
        record = picture + ".ivs";
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(kGrey);
        image.save(QString::fromStdString(picture), "JPG");
    }
    void Write(const Record& r, size_t size = kIvsRecordSize)
    {
        std::ofstream out(record, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(r.bytes.data()), static_cast<std::streamsize>(size));
    }
};

TEST(ShowIvsAlarmPicDlg, ShowsThePictureWithTheRuleAndReplacesIt)
{
    IvsFiles files;
    files.Write(CrossLine(3));
    CShowIvsAlarmPicDlg dlg;
    dlg.ShowAlarm(files.picture, files.record, "Cross line 1", nullptr);
    EXPECT_EQ(dlg.FileFlags(), 3);
    EXPECT_EQ(dlg.CaptionText(), "Cross line 1");
    dlg.GetDlgItem(IDC_IVS_ALARM_PICTURE)->GetWidget()->grab();
    QImage shown = dlg.PictureImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(Count(shown, kBlue, 0, shown.height() / 2 - 1, shown.width() - 1, shown.height() / 2 + 1),
              shown.width() / 2);
    // A second alarm replaces the picture, the overlay and the caption in the same window.
    Record region(5);
    region.Points(972, 968, {{2048, 2048}, {6144, 2048}, {6144, 6144}});
    files.Write(region);
    dlg.ShowAlarm(files.picture, files.record, "Region 2", nullptr);
    dlg.GetDlgItem(IDC_IVS_ALARM_PICTURE)->GetWidget()->grab();
    shown = dlg.PictureImage();
    EXPECT_EQ(dlg.CaptionText(), "Region 2");
    EXPECT_EQ(Count(shown, kBlue, 0, shown.height() / 2, shown.width() / 8, shown.height() / 2), 0);
    EXPECT_GT(Count(shown, kBlue, 0, shown.height() / 4 - 1, shown.width() - 1, shown.height() / 4 + 1), 0);
    dlg.DestroyWindow();
}

TEST(ShowIvsAlarmPicDlg, ShortRecordShowsThePictureWithoutOverlay)
{
    IvsFiles files;
    files.Write(CrossLine(2), 91135);
    CShowIvsAlarmPicDlg dlg;
    dlg.ShowAlarm(files.picture, files.record, "short", nullptr);
    EXPECT_FALSE(dlg.HasRecord());
    dlg.GetDlgItem(IDC_IVS_ALARM_PICTURE)->GetWidget()->grab();
    const QImage shown = dlg.PictureImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(CountAll(shown, kBlue), 0);
    dlg.DestroyWindow();
}

TEST(ShowIvsAlarmPicDlg, MissingPictureOrEmptyPaths)
{
    IvsFiles files;
    files.Write(CrossLine(2));
    CShowIvsAlarmPicDlg dlg;
    EXPECT_EQ(dlg.LoadAlarmPicture("", files.record), -1);
    dlg.ShowAlarm(files.dir.path() + "/gone.jpg", files.record, "gone", nullptr);
    EXPECT_EQ(dlg.FileFlags(), 2);
    EXPECT_EQ(dlg.CaptionText(), "Picture is too big or maybe delete!");
    EXPECT_TRUE(dlg.PictureImage().isNull());
    dlg.GetDlgItem(IDC_IVS_ALARM_PICTURE)->GetWidget()->grab();  // "Open File Fail", no crash
    dlg.DestroyWindow();
}

}  // namespace
