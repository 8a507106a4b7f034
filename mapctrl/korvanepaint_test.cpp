// The map control's painting seen in its pixels: the view geometry, icons at their scaled places
// and sizes, labels, selection and the rubber band. Each node icon has a body colour of its own
// (MapResource::rgb), so an icon is found on the drawn map by its colour.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/mapresources.h"
#include "platform/testing/tempdir.h"

namespace {

using namespace qel::korvane;

constexpr QRgb kPicture = 0xE0E8F0;

unsigned Body(int icon)
{
    const MapResource* resource = FindMapResource(MapResourceKind::Icon, icon);
    return resource != nullptr ? resource->rgb : 0;
}

// The smallest rectangle holding every pixel of the colour; empty when there is none.
QRect Extent(const QImage& shot, unsigned rgb)
{
    QRect found;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) == rgb)
                found |= QRect(x, y, 1, 1);
    return found;
}

// An icon drawn at (x, y) in size: its body lies inside that square and fills most of it.
void ExpectIconAt(const QImage& shot, unsigned rgb, int x, int y, int size)
{
    const QRect body = Extent(shot, rgb);
    ASSERT_FALSE(body.isEmpty()) << std::hex << rgb;
    EXPECT_TRUE(QRect(x, y, size, size).contains(body)) << body.x() << "," << body.y() << " " << body.width();
    EXPECT_GE(body.width(), size * 3 / 4);
    EXPECT_GE(body.height(), size * 3 / 4);
}

// Whether a row band of the shot holds anything but the picture (ink of a label).
bool Inked(const QImage& shot, const QRect& band)
{
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) != kPicture)
                return true;
    return false;
}

class KorvanePaintTest : public ::testing::Test {
protected:
    // A document with one picture of width x height and the given nodes on its root map.
    void Load(int width, int height, const std::string& nodes)
    {
        const std::string doc = dir_ / "site.xml";
        std::filesystem::create_directories(dir_ / "pictures/LocalDomain");
        std::ofstream(doc) << R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                              R"(<Image id="1" name="Campus" title="t" image="1.png"/>)"
                              R"(<Image id="2" name="Floor 2" title="t" image="2.png"/></Images><Maps>)"
                              R"(<Map id="1" linkPos="0:0">)"
                           << nodes << "</Map></Maps></MapInfo>";
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(kPicture);
        ASSERT_TRUE(picture.save(QString::fromStdString(dir_ / "pictures/LocalDomain/1.png"), "PNG"));
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 500}, nullptr, 0));
        ASSERT_NE(ctrl_.CreateControlWindow(host_.m_hWnd, RECT{0, 0, 500, 500}, 1017), HWND{0});
        ctrl_.SetImgPath(dir_ / "pictures");
        ctrl_.EnableCameraNode("1001", 1, 0);
        ASSERT_EQ(ctrl_.LoadXMLFile(doc), 0);
        ASSERT_EQ(ctrl_.MapState(), 1);
    }
    QImage Shot() { return ctrl_.GetWidget()->grab().toImage(); }

    qel::testing::TempDir dir_;
    CWnd host_;
    CKorvaneCtrl ctrl_;
};

TEST(KorvanePaintRules, IconKeysByTypeAndDirection)
{
    struct Case {
        int type;
        int direction;
        const char* key;  // null: none
    };
    const Case cases[] = {
        {1, 0, "CAMERAUP"},    {1, 1, "CAMERARU"},    {1, 2, "CAMERARIGHT"},  {1, 3, "CAMERARD"}, {1, 4, "CAMERADOWN"},
        {1, 5, "CAMERALD"},    {1, 6, "CAMERALEFT"},  {1, 7, "CAMERALU"},     {1, 8, nullptr},    {1, -1, nullptr},
        {2, 9, "SPEEDDOME"},   {3, 0, "HEMISPHERE"},  {4, 0, "EMAP"},         {5, 0, "ALARMDEV"}, {6, 0, "DOMAINS"},
        {10, 0, "IPC"},        {11, 0, "ALARMINPUT"}, {12, 0, "ALARMOUTPUT"}, {13, 0, "DOOR"},    {14, 0, "SPOTINPUT"},
        {15, 0, "SPOTOUTPUT"}, {7, 0, nullptr},       {0, 0, nullptr},
    };
    for (const Case& c : cases) {
        std::string key = "old";
        EXPECT_EQ(CKorvanePainter::GetIconKey(c.type, c.direction, &key), c.key != nullptr ? 0 : -102) << c.type;
        EXPECT_EQ(key, c.key != nullptr ? c.key : "") << c.type << " " << c.direction;
    }
}

TEST(KorvanePaintRules, LabelLinesBreakBetweenWordsByLengthAndSelection)
{
    struct Case {
        std::string text;
        bool selected;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", false, {""}},
        {"Gate", true, {"Gate"}},
        {"0123456789", false, {"0123456789"}},
        // Ten characters a line, broken between words, never inside one.
        {"Camera 1-1-1", false, {"Camera", "1-1-1"}},
        {"Branch office", false, {"Branch", "office"}},
        {"Car park north gate", false, {"Car park", "north gate"}},
        {"Main gate north side cam", false, {"Main gate", "north side", "cam"}},
        {"North   gate  camera", false, {"North gate", "camera"}},
        // A word longer than a line stands whole on its own.
        {"0123456789ABCDEFGHIJklm", false, {"0123456789ABCDEFGHIJklm"}},
        {"A Underground-garage B", false, {"A", "Underground-garage", "B"}},
        // From 30 characters on, a node that is not selected shows its first 17 and "...".
        {"Underground car park entrance north", false, {"Underground", "car p..."}},
        {"Underground car park entrance north", true, {"Underground", "car park", "entrance", "north"}},
        {"0123456789ABCDEFGHIJabcdefghijKLMNO", false, {"0123456789ABCDEFG..."}},
        {"0123456789ABCDEFGHIJabcdefghij", false, {"0123456789ABCDEFG..."}},
        {"Camera at the north west corner", false, {"Camera at", "the nor..."}},
        // Characters are counted, never bytes: a line never ends inside one.
        {"\u00e9\u00e9\u00e9\u00e9\u00e9 \u00e9\u00e9\u00e9\u00e9\u00e9 x",
         false,
         {"\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9 x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKorvanePainter::LabelLines(c.text, c.selected), c.lines) << c.text;
}

TEST_F(KorvanePaintTest, ViewOriginCentresOrHoldsThePicture)
{
    Load(2000, 1000, "");
    const RECT view{0, 0, 500, 500};
    // Fitted: 500 x 250, centred down.
    ctrl_.View().ComputeViewOrigin(view);
    EXPECT_EQ(ctrl_.View().Origin().x, 0);
    EXPECT_EQ(ctrl_.View().Origin().y, 125);
    struct Case {
        int centreX;
        int originX;
        int correctedCentreX;
    };
    const Case cases[] = {{100, 0, 250}, {1900, -1500, 1750}, {1000, -750, 1000}};
    for (const Case& c : cases) {
        ctrl_.View().SetZoomState(1.0, 0, POINT{c.centreX, 500});
        ctrl_.View().ComputeViewOrigin(view);
        EXPECT_EQ(ctrl_.View().Origin().x, c.originX) << c.centreX;
        EXPECT_EQ(ctrl_.View().Center().x, c.correctedCentreX) << c.centreX;
        EXPECT_EQ(ctrl_.View().Origin().y, -250) << "the centre's y is inside";
    }
}

TEST_F(KorvanePaintTest, IconsSitAtTheirScaledPlaceAndGrowWithTheZoomWhenAsked)
{
    // 960 x 920 at 0.5 in 500 x 500: the picture lies at (10, 20).
    Load(960, 920,
         R"(<Camera id="1001" type="1" direction="0" pos="120:45"/>)"
         R"(<Door id="7" physicalid="p" title="t" pos="600:700" type="1" num="1"/>)");
    ctrl_.View().SetZoomState(0.5, 5, POINT{250, 250});
    QImage shot = Shot();
    EXPECT_EQ(ctrl_.View().Origin().x, 10);
    EXPECT_EQ(ctrl_.View().Origin().y, 20);
    ExpectIconAt(shot, Body(IDI_MAP_CAMERA_UP), 70, 42, 32);
    ExpectIconAt(shot, Body(IDI_MAP_DOOR), 310, 370, 32);

    struct Case {
        int iconZoom;
        int slider;
        int icon;
        int mark;
    };
    const Case cases[] = {{0, 4, 32, 16}, {1, 10, 32, 16}, {1, 4, 51, 25}, {1, 0, 64, 32}};
    for (const Case& c : cases) {
        ctrl_.EnableIconZoom(c.iconZoom);
        ctrl_.View().SetZoomState(0.5, c.slider, POINT{250, 250});
        int s = 0;
        int h = 0;
        ctrl_.View().GetIconSize(&s, &h);
        EXPECT_EQ(s, c.icon) << c.slider;
        EXPECT_EQ(h, c.mark) << c.slider;
    }
    // Icons drawn at 51 pixels (slider 4, icon zoom on); the picture itself at 1.0 from the
    // centre (250, 250): origin (0, 0).
    ctrl_.EnableIconZoom(1);
    ctrl_.View().SetZoomState(1.0, 4, POINT{250, 250});
    shot = Shot();
    EXPECT_EQ(ctrl_.View().Origin().x, 0);
    ExpectIconAt(shot, Body(IDI_MAP_CAMERA_UP), 120, 45, 51);
}

TEST_F(KorvanePaintTest, SelectedNodesAreBlendedAndShowTheirWholeName)
{
    Load(500, 500, R"(<Camera id="1001" type="1" direction="0" pos="200:100"/>)");
    NodeInfo info{"Underground car park entrance north", 0, 0, ""};
    ASSERT_EQ(ctrl_.SetNodeInfo("1001", &info), 0);
    ASSERT_EQ(ctrl_.RefreshCurrentMap(), 0);
    // The label box: 250 wide, centred under the icon, one line every 16 pixels.
    const int left = 200 - (250 - 32) / 2;
    auto line = [&](int k) { return QRect(left, 100 + 32 + 16 * k, 250, 16); };
    QImage shot = Shot();
    ExpectIconAt(shot, Body(IDI_MAP_CAMERA_UP), 200, 100, 32);
    EXPECT_TRUE(Inked(shot, line(0)));
    EXPECT_TRUE(Inked(shot, line(1)));
    EXPECT_FALSE(Inked(shot, line(2)));

    ASSERT_EQ(ctrl_.Nodes().SetSelectedFlag(CMapNodes::kCameras, 0, 1), 0);
    EXPECT_EQ(ctrl_.Nodes().SetSelectedFlag(CMapNodes::kCameras, 1, 1), -1);
    shot = Shot();
    EXPECT_TRUE(Extent(shot, Body(IDI_MAP_CAMERA_UP)).isEmpty()) << "blended with the highlight";
    EXPECT_TRUE(Inked(shot, QRect(200, 100, 32, 32)));
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(Inked(shot, line(k))) << k;
    EXPECT_FALSE(Inked(shot, line(4)));
}

// A label stays readable wherever it falls on the picture: in the text colour the container gives,
// ringed by a halo of the opposite lightness, so a dark label over a black caption of the picture
// still shows (and a light one over a white part).
TEST_F(KorvanePaintTest, ALabelOverABlackCaptionOfThePictureIsReadable)
{
    Load(500, 500, R"(<Camera id="1001" type="1" direction="0" pos="200:100"/>)");
    // The picture's own black caption across the rows the label falls on.
    QImage picture(500, 500, QImage::Format_RGB32);
    picture.fill(kPicture);
    for (int y = 128; y < 160; ++y)
        for (int x = 0; x < 500; ++x)
            picture.setPixel(x, y, 0x000000);
    ASSERT_TRUE(picture.save(QString::fromStdString(dir_ / "pictures/LocalDomain/1.png"), "PNG"));
    ASSERT_EQ(ctrl_.LoadXMLFile(dir_ / "site.xml"), 0);
    NodeInfo info{"Gate", 0, 0, ""};
    ASSERT_EQ(ctrl_.SetNodeInfo("1001", &info), 0);
    ASSERT_EQ(ctrl_.RefreshCurrentMap(), 0);
    const QImage shot = Shot();
    const QRect label(200 - (250 - 32) / 2, 100 + 32, 250, 16);
    int light = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
        for (int x = label.left(); x <= label.right(); ++x)
            light += qGray(shot.pixel(x, y)) > 160 ? 1 : 0;
    EXPECT_GT(light, 20) << "the label's halo over the black caption";
}

TEST_F(KorvanePaintTest, TheRubberBandIsAnInvertedFrame)
{
    Load(500, 500, "");
    const QRgb inverted = kPicture ^ 0x999999;
    struct Case {
        int mode, drawn;
        POINT down, end;
        bool shown;
    };
    const Case cases[] = {
        {1, 1, {150, 120}, {50, 60}, true},  // dragged up and left: the same frame
        {1, 1, {50, 60}, {150, 120}, true},  {0, 1, {50, 60}, {150, 120}, false},
        {1, 0, {50, 60}, {150, 120}, false}, {1, 1, {50, 60}, {-1, -1}, false},
    };
    for (const Case& c : cases) {
        ctrl_.Mouse().SetTrackState(c.mode, c.drawn, c.down, c.end);
        const QImage shot = Shot();
        const QRgb edge = c.shown ? inverted : kPicture;
        EXPECT_EQ(shot.pixel(50, 60) & 0xFFFFFF, edge) << c.down.x;
        EXPECT_EQ(shot.pixel(149, 119) & 0xFFFFFF, edge);
        EXPECT_EQ(shot.pixel(100, 60) & 0xFFFFFF, edge);
        EXPECT_EQ(shot.pixel(50, 100) & 0xFFFFFF, edge);
        EXPECT_EQ(shot.pixel(149, 100) & 0xFFFFFF, edge);
        EXPECT_EQ(shot.pixel(100, 119) & 0xFFFFFF, edge);
        EXPECT_EQ(shot.pixel(100, 90) & 0xFFFFFF, kPicture) << "hollow";
        EXPECT_EQ(shot.pixel(150, 120) & 0xFFFFFF, kPicture) << "the far corner is outside";
    }
}

}  // namespace
