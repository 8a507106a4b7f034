// The map control's mouse, driven through its mouse messages (flags, points, wheel deltas) with the
// window offscreen: which event each click fires, selection, the wheel, drag panning, the pan
// buttons, the right button and the rubber band.
#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "platform/testing/tempdir.h"

namespace {

using namespace qel::korvane;
using qel::component::Variant;

constexpr QRgb kPicture = 0xE0E8F0;

struct Event {
    int id;
    std::vector<Variant> args;
};

class RecordingSink : public qel::component::IEventSink {
public:
    void OnEvent(qel::component::DISPID event, const std::vector<Variant>& args) override
    {
        events.push_back({event, args});
        if (onEvent)
            onEvent(event);
    }
    std::vector<Event> events;
    std::function<void(int)> onEvent;
};

// The control's container, as the e-map window is one: the button messages that reach it (its own
// press drags a skinned frame, its own double click maximises one).
class RecordingHost : public CWnd {
public:
    std::vector<UINT> buttons;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        static constexpr UINT kButtons[] = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                                            WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP};
        if (std::find(std::begin(kButtons), std::end(kButtons), message) != std::end(kButtons))
            buttons.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

Event Ev(int id, std::vector<Variant> args)
{
    return Event{id, std::move(args)};
}

void ExpectEvents(const std::vector<Event>& got, const std::vector<Event>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].id, want[k].id) << k;
        ASSERT_EQ(got[k].args.size(), want[k].args.size()) << k;
        for (size_t a = 0; a < got[k].args.size(); ++a)
            EXPECT_TRUE(got[k].args[a] == want[k].args[a])
                << "event " << got[k].id << " argument " << a << ": " << got[k].args[a].ToString();
    }
}

void WritePicture(const std::string& path, int width, int height)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kPicture);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// A 400 x 300 control over an 800 x 600 picture (fitted at 0.5, origin (0, 0)): a node at picture
// (x, y) has its 32-pixel icon at (x / 2, y / 2).
//   speed dome 1001 at (100, 50), alarm device 9A1 at (95, 45) under it, cameras 1002 at (200, 50)
//   and 1003 at (300, 50), camera 1004 in state 2 at (350, 250), sub-map 2 at (100, 200) (its
//   own sub-map 3 has no picture), domain link 7 at (200, 200), door 5 at (300, 200).
class KorvaneMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
        ASSERT_NE(ctrl_.CreateControlWindow(host_.m_hWnd, RECT{0, 0, 400, 300}, 1017), HWND{0});
        ctrl_.SetImgPath(dir_ / "pictures");
        std::ofstream(doc_) << R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                               R"(<Image id="1" name="Campus" title="t" image="1.png"/>)"
                               R"(<Image id="2" name="Hall" title="t" image="2.png"/>)"
                               R"(<Image id="3" name="Store" title="t" image="3.png"/></Images><Maps>)"
                               R"(<Map id="1" linkPos="0:0">)"
                               R"(<Camera id="1001" type="2" direction="0" pos="200:100"/>)"
                               R"(<Camera id="1002" type="1" direction="0" pos="400:100"/>)"
                               R"(<Camera id="1003" type="1" direction="0" pos="600:100"/>)"
                               R"(<Camera id="1004" type="1" direction="0" pos="700:500"/>)"
                               R"(<AlarmDev id="9A1" type="1" pos="190:90"/>)"
                               R"(<Door id="5" physicalid="p" title="Gate" pos="600:400" type="1" num="1"/>)"
                               R"(<Domain id="7" pos="400:400" title="North"/>)"
                               R"(<Map id="2" linkPos="200:400"><Map id="3" linkPos="10:10"/></Map>)"
                               R"(</Map></Maps></MapInfo>)";
        WritePicture(dir_ / "pictures/LocalDomain/1.png", 800, 600);
        WritePicture(dir_ / "pictures/LocalDomain/2.png", 200, 100);
        for (const char* key : {"1001", "1002", "1003", "1004"})
            ctrl_.EnableCameraNode(key, 1, 0);
        ctrl_.EnableAlarmDevNode("9A1", 1, 0);
        NodeInfo marked{"Marked", 0, 2, ""};
        ASSERT_EQ(ctrl_.SetNodeInfo("1004", &marked), 0);
        ASSERT_EQ(ctrl_.LoadXMLFile(doc_), 0);
        ASSERT_EQ(ctrl_.View().FitScale(), 0.5);
        Shot();  // the painter works out the origin the hit tests use
        ctrl_.Advise(&sink_);
    }
    void TearDown() override { ctrl_.Advise(nullptr); }

    void Send(UINT message, UINT flags, POINT at) { ctrl_.SendMessage(message, flags, MAKELPARAM(at.x, at.y)); }
    void Click(POINT at, UINT flags = 0)
    {
        Send(WM_LBUTTONDOWN, flags | MK_LBUTTON, at);
        Send(WM_LBUTTONUP, flags, at);
    }
    void DoubleClick(POINT at, UINT flags = 0)
    {
        Click(at, flags);
        Send(WM_LBUTTONDBLCLK, flags | MK_LBUTTON, at);
        Send(WM_LBUTTONUP, flags, at);
    }
    void Wheel(int delta)
    {
        ctrl_.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(delta)), MAKELPARAM(200, 150));
    }
    QImage Shot() { return ctrl_.GetWidget()->grab().toImage(); }
    std::vector<std::string> SelectedCameras()
    {
        std::vector<std::string> keys;
        for (const MapNodeView& view : ctrl_.NodesOf(CMapNodes::kCameras))
            if (view.selected != 0)
                keys.push_back(view.key);
        return keys;
    }
    std::string SelectedList() { return ctrl_.Nodes().SelectedNodeList(); }

    qel::testing::TempDir dir_;
    std::string doc_ = dir_ / "site.xml";
    RecordingHost host_;
    CKorvaneCtrl ctrl_;
    RecordingSink sink_;
};

using V = Variant;
using Strings = std::vector<std::string>;

TEST_F(KorvaneMouseTest, AClickSelectsTheFirstKindUnderThePointAndFiresItsEvent)
{
    // The speed dome covers the alarm device: only the camera is selected and announced.
    Click({110, 60});
    ExpectEvents(sink_.events, {Ev(KVE_ONCAMERASELECTED, {V::Int32(kNodeSpeedDome), V::String("1001")})});
    EXPECT_EQ(SelectedCameras(), Strings{"1001"});
    EXPECT_EQ(ctrl_.Nodes().SelectedCount(CMapNodes::kAlarmDevs), 0u);

    // The alarm device's own corner, outside the camera: (5, key).
    sink_.events.clear();
    Click({96, 46});
    ExpectEvents(sink_.events, {Ev(KVE_ONCAMERASELECTED, {V::Int32(kNodeAlarmDev), V::String("9A1")})});
    EXPECT_EQ(SelectedList(), "9A1#");

    // The right and bottom edges are outside the icon, the left and top edges inside.
    sink_.events.clear();
    Click({332, 60});
    Click({300, 82});
    EXPECT_TRUE(sink_.events.empty());
    Click({300, 50});
    ExpectEvents(sink_.events, {Ev(KVE_ONCAMERASELECTED, {V::Int32(kNodeCamera), V::String("1003")})});

    // A door, and a sub-map link: (id, -1); a domain link is selected without an event.
    sink_.events.clear();
    Click({310, 210});
    Click({110, 210});
    Click({210, 210});
    ExpectEvents(sink_.events, {Ev(KVE_ONCAMERASELECTED, {V::Int32(kNodeDoor), V::String("5")}),
                                Ev(KVE_ONSUBMAPSELECTED, {V::Int16(2), V::Int16(-1)})});
    EXPECT_EQ(ctrl_.Nodes().SelectedCount(CMapNodes::kDomains), 1u);
    EXPECT_EQ(ctrl_.Nodes().SelectedCount(CMapNodes::kSubMaps), 0u);
}

TEST_F(KorvaneMouseTest, TheControlKeyKeepsTheSelectionAndAnEmptyClickClearsIt)
{
    Click({210, 60});
    sink_.events.clear();
    Click({310, 60}, MK_CONTROL);
    ExpectEvents(sink_.events, {Ev(KVE_ONCAMERASELECTED, {V::Int32(kNodeCamera), V::String("1003")})});
    EXPECT_EQ(SelectedCameras(), (Strings{"1002", "1003"}));
    EXPECT_EQ(SelectedList(), "1002#1003#");

    // Without the key the selection starts again.
    Click({110, 60});
    EXPECT_EQ(SelectedCameras(), Strings{"1001"});

    // Empty map: the selection goes, nothing fires.
    sink_.events.clear();
    Click({20, 20});
    EXPECT_TRUE(sink_.events.empty());
    EXPECT_TRUE(SelectedCameras().empty());
    EXPECT_EQ(SelectedList(), "");
}

TEST_F(KorvaneMouseTest, ARealClickWithTheControlKeyArrivesAsTheSameMessage)
{
    Click({210, 60});
    QTest::mouseClick(ctrl_.GetWidget(), Qt::LeftButton, Qt::ControlModifier, QPoint(310, 60));
    EXPECT_EQ(SelectedCameras(), (Strings{"1002", "1003"}));
    ASSERT_EQ(sink_.events.size(), 2u);
    EXPECT_TRUE(sink_.events[1].args[1] == V::String("1003"));
}

TEST_F(KorvaneMouseTest, TheMapsButtonsNeverReachItsContainer)
{
    // Real mouse input on a camera, on an empty spot and in band mode: the control handles it all.
    QWidget* map = ctrl_.GetWidget();
    for (QPoint at : {QPoint(210, 60), QPoint(20, 280)}) {
        QTest::mouseClick(map, Qt::LeftButton, {}, at);
        QTest::mouseDClick(map, Qt::LeftButton, {}, at);
        QTest::mouseClick(map, Qt::RightButton, {}, at);
    }
    QTest::mouseClick(map, Qt::MiddleButton, {}, QPoint(20, 280));
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(map, QPoint(330, 90));
    QTest::mouseRelease(map, Qt::LeftButton, {}, QPoint(330, 90));
    QTest::mouseClick(map, Qt::MiddleButton, {}, QPoint(20, 280));
    EXPECT_EQ(ctrl_.Mouse().TrackMode(), 0);
    EXPECT_NE(SelectedList().find("1002#"), std::string::npos);
    bool opened = false;
    for (const Event& e : sink_.events)
        opened = opened || (e.id == KVE_ONCAMERADOUBLECLICKED && e.args[1] == V::String("1002"));
    EXPECT_TRUE(opened);
    // A quick second press of the middle button is no left double click.
    sink_.events.clear();
    QTest::mouseDClick(map, Qt::MiddleButton, {}, QPoint(310, 60));
    for (const Event& e : sink_.events)
        EXPECT_NE(e.id, KVE_ONCAMERADOUBLECLICKED);
    EXPECT_TRUE(host_.buttons.empty()) << host_.buttons.size() << " button messages reached the container";
}

TEST_F(KorvaneMouseTest, DoubleClicksOpenSubMapsAskForDomainsAndSpareMarkedNodes)
{
    // A camera in state 2 is selected without an event; another fires (type, key).
    DoubleClick({360, 260});
    EXPECT_EQ(SelectedCameras(), Strings{"1004"});
    ExpectEvents(sink_.events, {Ev(KVE_ONCAMERASELECTED, {V::Int32(kNodeCamera), V::String("1004")})});
    sink_.events.clear();
    DoubleClick({210, 60});
    ExpectEvents(sink_.events, {Ev(KVE_ONCAMERASELECTED, {V::Int32(kNodeCamera), V::String("1002")}),
                                Ev(KVE_ONCAMERADOUBLECLICKED, {V::Int32(kNodeCamera), V::String("1002")})});

    // A domain whose document is not loaded: its number as three digits.
    sink_.events.clear();
    DoubleClick({210, 210});
    ExpectEvents(sink_.events, {Ev(KVE_ONDOMAINXMLNOTFOUND, {V::String("007"), V::Int32(0)})});
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);

    // A sub-map: selected on the press, shown on the double click, and in the history.
    sink_.events.clear();
    const size_t history = ctrl_.Maps().HistorySize();
    DoubleClick({110, 210});
    ExpectEvents(sink_.events, {Ev(KVE_ONSUBMAPSELECTED, {V::Int16(2), V::Int16(-1)}),
                                Ev(KVE_ONMAPCHANGED, {V::Int32(2), V::String("Hall<-Campus")})});
    EXPECT_EQ(ctrl_.CurrentMap()->id, 2);
    EXPECT_EQ(ctrl_.Maps().HistorySize(), history + 1);
    EXPECT_EQ(ctrl_.MapState(), 1);
}

TEST_F(KorvaneMouseTest, HoverShowsTheNodesTextWithTheNodeCursor)
{
    struct Case {
        POINT at;
        const char* tip;  // null: over nothing
    };
    const Case cases[] = {
        {{360, 260}, "Marked"},                        // a camera's name
        {{20, 20}, nullptr},    {{110, 210}, "Hall"},  // a sub-map's picture name
        {{210, 210}, "North"},                         // a domain's title
        {{399, 0}, nullptr},
    };
    for (const Case& c : cases) {
        Send(WM_MOUSEMOVE, 0, c.at);
        EXPECT_EQ(ctrl_.GetWidget()->toolTip().toStdString(), c.tip != nullptr ? c.tip : "") << c.at.x;
        EXPECT_EQ(ctrl_.GetWidget()->cursor().shape(), c.tip != nullptr ? Qt::BitmapCursor : Qt::ArrowCursor) << c.at.x;
    }
    EXPECT_TRUE(sink_.events.empty());
}

TEST_F(KorvaneMouseTest, ALoadedDomainIsEnteredOnlyWhenItsRootMapCanBeShown)
{
    XMLDomain* domain = ctrl_.CurrentMap()->FindDomain(7);
    ASSERT_NE(domain, nullptr);
    const std::string inner = dir_ / "007.xml";
    auto load = [&](const char* image) {
        std::ofstream(inner) << R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                             << image << R"(</Images><Maps><Map id="50" linkPos="0:0"/></Maps></MapInfo>)";
        ASSERT_GE(domain->parser->LoadFile(inner.c_str()), 0);
        domain->loaded = 1;
    };
    // Its root map has no picture entry: nothing is shown and the shown map keeps its domain.
    load("");
    DoubleClick({210, 210});
    EXPECT_TRUE(sink_.events.empty());
    EXPECT_EQ(ctrl_.CurrentDomain(), nullptr);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);

    load(R"(<Image id="50" name="North yard" title="t" image="50.png"/>)");
    WritePicture(dir_ / "pictures/007/50.png", 400, 300);
    const size_t history = ctrl_.Maps().HistorySize();
    DoubleClick({210, 210});
    EXPECT_EQ(ctrl_.CurrentDomain(), domain);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 50);
    EXPECT_EQ(ctrl_.MapState(), 1);
    EXPECT_EQ(ctrl_.Maps().HistorySize(), history + 1);
    ASSERT_EQ(sink_.events.size(), 1u);
    EXPECT_EQ(sink_.events[0].id, KVE_ONMAPCHANGED);
}

TEST_F(KorvaneMouseTest, AHostThatReloadsTheMapFromAnEventHandlerLeavesTheClickSound)
{
    // The handler replaces the whole document the click's records point into.
    sink_.onEvent = [&](int event) {
        if (event == KVE_ONCAMERASELECTED || event == KVE_ONRBTNDOWNONCTRL)
            ASSERT_EQ(ctrl_.LoadXMLFile(doc_), 0);
    };
    Click({110, 60});
    Send(WM_RBUTTONDOWN, 0, {210, 60});
    DoubleClick({310, 60});
    sink_.onEvent = nullptr;
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras).size(), 4u);
    Click({210, 60});
    EXPECT_EQ(SelectedCameras(), Strings{"1002"});
}

TEST_F(KorvaneMouseTest, TheWheelZoomsByAFifthANotchBetweenTheFitAndTwo)
{
    struct Case {
        double from;
        int sliderBefore;
        int delta;
        double scale;
        int slider;
    };
    const Case cases[] = {
        {0.5, 4, -120, 0.5, 10},  // at the fit factor: only the slider goes home
        {2.0, 4, 240, 2.0, 0},    // at the largest: only the slider goes to its end
        {1.0, 7, 120, 1.2, 5},    // 9 - (int)(0.7 / 0.15)
        {1.0, 7, 60, 1.0, 6},     // less than a notch: no zoom, the slider still follows
        {0.6, 9, -360, 0.5, 9},   // not below the fit factor (9, not 10)
        {1.9, 1, 240, 2.0, 0},    // not above 2.0: 9 - 10 kept within the range
        {0.5, 10, 120, 0.7, 8},
    };
    for (const Case& c : cases) {
        ctrl_.View().SetZoomState(c.from, c.sliderBefore, ctrl_.View().Center());
        Wheel(c.delta);
        EXPECT_DOUBLE_EQ(ctrl_.View().ScaleX(), c.scale) << c.from << " " << c.delta;
        EXPECT_DOUBLE_EQ(ctrl_.View().ScaleY(), c.scale) << c.from << " " << c.delta;
        EXPECT_EQ(ctrl_.View().SliderPos(), c.slider) << c.from << " " << c.delta;
    }
}

TEST_F(KorvaneMouseTest, DraggingPansOnlyAZoomedPictureAndOnlyTowardsItsHiddenPart)
{
    // At the fit factor a drag never pans.
    const POINT home = ctrl_.View().Center();
    Send(WM_LBUTTONDOWN, MK_LBUTTON, {20, 20});
    Send(WM_LBUTTONUP, 0, {60, 70});
    EXPECT_EQ(ctrl_.View().Center().x, home.x);
    EXPECT_EQ(ctrl_.View().Center().y, home.y);

    struct Case {
        POINT centre;  // zoomed to 2.0 (1600 x 1200 in the 400 x 300 view)
        POINT from, to;
        POINT after;
    };
    const Case cases[] = {
        {{800, 600}, {20, 20}, {20, 20}, {800, 600}},      // (0, 0): nothing
        {{800, 600}, {20, 20}, {50, 60}, {770, 560}},      // the whole drag
        {{200, 150}, {20, 20}, {50, 60}, {200, 150}},      // at the top-left corner: refused
        {{200, 150}, {50, 60}, {20, 20}, {230, 190}},      // away from it
        {{200, 600}, {20, 20}, {50, 20}, {200, 600}},      // only right at the left edge: refused
        {{1400, 1050}, {20, 20}, {20, 60}, {1400, 1010}},  // down at the bottom-right corner
    };
    for (const Case& c : cases) {
        ctrl_.View().SetZoomState(2.0, 0, c.centre);
        Shot();
        Send(WM_LBUTTONDOWN, MK_LBUTTON, c.from);
        Send(WM_LBUTTONUP, 0, c.to);
        EXPECT_EQ(ctrl_.View().Center().x, c.after.x) << c.centre.x << "," << c.centre.y;
        EXPECT_EQ(ctrl_.View().Center().y, c.after.y) << c.centre.x << "," << c.centre.y;
    }
}

TEST_F(KorvaneMouseTest, PanButtonsStepAHundredZoomedPixelsTowardsTheHiddenPart)
{
    // At the fit factor every pan button does nothing.
    const POINT home = ctrl_.View().Center();
    for (int id : {201, 202, 203, 204, 206}) {
        ctrl_.SendMessage(WM_COMMAND, id, 0);
        EXPECT_EQ(ctrl_.View().Center().x, home.x) << id;
        EXPECT_EQ(ctrl_.View().Center().y, home.y) << id;
    }
    struct Case {
        int id;
        POINT centre;
        POINT after;
    };
    const Case cases[] = {
        {201, {800, 600}, {800, 500}},   {201, {800, 150}, {800, 150}},   {202, {800, 600}, {800, 700}},
        {202, {800, 1050}, {800, 1050}}, {203, {800, 600}, {700, 600}},   {203, {200, 600}, {200, 600}},
        {204, {800, 600}, {900, 600}},   {204, {1400, 600}, {1400, 600}}, {206, {200, 150}, {800, 600}},
    };
    for (const Case& c : cases) {
        ctrl_.View().SetZoomState(2.0, 0, c.centre);
        Shot();
        ctrl_.SendMessage(WM_COMMAND, c.id, 0);
        EXPECT_EQ(ctrl_.View().Center().x, c.after.x) << c.id << " " << c.centre.x << "," << c.centre.y;
        EXPECT_EQ(ctrl_.View().Center().y, c.after.y) << c.id << " " << c.centre.x << "," << c.centre.y;
    }
}

TEST_F(KorvaneMouseTest, TheRightButtonKeepsTheSelectionOnlyWithTheControlKeyAlone)
{
    Click({210, 60});
    sink_.events.clear();
    Send(WM_RBUTTONDOWN, MK_RBUTTON, {310, 60});  // the button's own flag is not the control key alone
    EXPECT_EQ(SelectedCameras(), Strings{"1003"});
    Send(WM_RBUTTONDOWN, MK_CONTROL, {210, 60});
    EXPECT_EQ(SelectedCameras(), (Strings{"1002", "1003"}));
    Send(WM_RBUTTONDOWN, MK_CONTROL | MK_SHIFT, {110, 60});
    EXPECT_EQ(SelectedCameras(), Strings{"1001"});
    // An already selected node keeps the selection without the key.
    Send(WM_RBUTTONDOWN, MK_CONTROL, {310, 60});
    Send(WM_RBUTTONDOWN, 0, {110, 60});
    EXPECT_EQ(SelectedCameras(), (Strings{"1001", "1003"}));
    // A sub-map link, a door, a domain link (empty space for this button) and empty space.
    Send(WM_RBUTTONDOWN, 0, {110, 210});
    Send(WM_RBUTTONDOWN, 0, {310, 210});
    Send(WM_RBUTTONDOWN, 0, {210, 210});
    EXPECT_TRUE(SelectedCameras().empty());
    EXPECT_EQ(ctrl_.Nodes().SelectedCount(CMapNodes::kDomains), 0u);
    ExpectEvents(sink_.events,
                 {
                     Ev(KVE_ONRBTNDOWNONCTRL, {V::Int32(1), V::Int32(kNodeCamera), V::String("1003"), V::Int32(1)}),
                     Ev(KVE_ONRBTNDOWNONCTRL, {V::Int32(1), V::Int32(kNodeCamera), V::String("1002"), V::Int32(1)}),
                     Ev(KVE_ONRBTNDOWNONCTRL, {V::Int32(1), V::Int32(kNodeSpeedDome), V::String("1001"), V::Int32(1)}),
                     Ev(KVE_ONRBTNDOWNONCTRL, {V::Int32(1), V::Int32(kNodeCamera), V::String("1003"), V::Int32(1)}),
                     Ev(KVE_ONRBTNDOWNONCTRL, {V::Int32(1), V::Int32(kNodeSpeedDome), V::String("1001"), V::Int32(1)}),
                     Ev(KVE_ONRBTNDOWNONCTRL, {V::Int32(1), V::Int32(kNodeSubMap), V::String(""), V::Int32(2)}),
                     Ev(KVE_ONRBTNDOWNONCTRL, {V::Int32(1), V::Int32(kNodeDoor), V::String("5"), V::Int32(1)}),
                     Ev(KVE_ONRBTNDOWNONCTRL, {V::Int32(0), V::Int32(0), V::String(""), V::Int32(1)}),
                 });
}

TEST_F(KorvaneMouseTest, ARubberBandSelectsTheFramedNodesForTheRightButtonsList)
{
    Send(WM_MBUTTONDOWN, MK_MBUTTON, {5, 5});
    ASSERT_EQ(ctrl_.Mouse().TrackMode(), 1);
    // Dragged up and left from empty map over the three cameras' corners; the alarm device's
    // corner (95, 45) stays outside.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, {340, 100});
    Send(WM_MOUSEMOVE, MK_LBUTTON, {200, 70});
    Send(WM_MOUSEMOVE, MK_LBUTTON, {98, 48});
    Send(WM_LBUTTONUP, 0, {98, 48});
    EXPECT_EQ(SelectedCameras(), (Strings{"1001", "1002", "1003"}));
    EXPECT_EQ(ctrl_.Nodes().SelectedCount(CMapNodes::kAlarmDevs), 0u);
    const RECT band = ctrl_.Mouse().TrackRect();
    EXPECT_EQ(band.left, 98);
    EXPECT_EQ(band.top, 48);
    EXPECT_GE(band.right, 341);
    EXPECT_GE(band.bottom, 101);

    sink_.events.clear();
    Send(WM_RBUTTONDOWN, 0, {210, 60});
    ExpectEvents(sink_.events, {Ev(KVE_ONTRACKFRAME, {V::String("1001#1002#1003#"), V::Int32(0)})});
    // A sub-map link still gives the right-button event in this mode.
    sink_.events.clear();
    Send(WM_RBUTTONDOWN, MK_CONTROL, {110, 210});
    ExpectEvents(sink_.events,
                 {Ev(KVE_ONRBTNDOWNONCTRL, {V::Int32(1), V::Int32(kNodeSubMap), V::String(""), V::Int32(2)})});

    // The middle button ends the mode.
    Send(WM_MBUTTONDOWN, MK_MBUTTON, {5, 5});
    EXPECT_EQ(ctrl_.Mouse().TrackMode(), 0);
}

TEST_F(KorvaneMouseTest, ANodeSelectedByThePressThatStartsTheBandIsListedTwice)
{
    Send(WM_MBUTTONDOWN, MK_MBUTTON, {5, 5});
    Send(WM_LBUTTONDOWN, MK_LBUTTON, {100, 50});  // the speed dome's corner
    Send(WM_MOUSEMOVE, MK_LBUTTON, {340, 100});
    Send(WM_LBUTTONUP, 0, {340, 100});
    sink_.events.clear();
    Send(WM_RBUTTONDOWN, 0, {310, 60});
    ExpectEvents(sink_.events, {Ev(KVE_ONTRACKFRAME, {V::String("1001#1001#1002#1003#"), V::Int32(0)})});
}

TEST_F(KorvaneMouseTest, TheBandFrameHoldsOnlyTheIconsWhoseCornerItHolds)
{
    ctrl_.Mouse().SetTrackState(1, 1, POINT{90, 40}, POINT{101, 51});  // holds the corners (95, 45), (100, 50)
    EXPECT_EQ(ctrl_.Mouse().SelectInTrackFrame(), 0);
    EXPECT_EQ(SelectedList(), "1001#9A1#");
    ctrl_.Mouse().ClearSelection();
    ctrl_.Mouse().SetTrackState(1, 1, POINT{101, 50}, POINT{250, 250});  // most of the dome, not its corner
    EXPECT_EQ(ctrl_.Mouse().SelectInTrackFrame(), 0);
    EXPECT_EQ(SelectedList(), "1002#");
    EXPECT_EQ(ctrl_.Nodes().SelectedCount(CMapNodes::kSubMaps), 0u) << "links are never framed";
    EXPECT_EQ(ctrl_.Nodes().SelectedCount(CMapNodes::kDomains), 0u);
}

TEST_F(KorvaneMouseTest, TheBandIsAnInvertedFrameWhileTheButtonIsHeld)
{
    // A real middle click switches the mode on.
    QTest::mouseClick(ctrl_.GetWidget(), Qt::MiddleButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_EQ(ctrl_.Mouse().TrackMode(), 1);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, {20, 150});
    Send(WM_MOUSEMOVE, MK_LBUTTON, {90, 190});
    const QRgb inverted = kPicture ^ 0x999999;
    QImage shot = Shot();
    for (const QPoint p : {QPoint(20, 150), QPoint(60, 150), QPoint(20, 170), QPoint(89, 170), QPoint(60, 189)})
        EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, inverted) << p.x() << "," << p.y();
    EXPECT_EQ(shot.pixel(60, 170) & 0xFFFFFF, kPicture) << "hollow";
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    shot.save(QString(QEL_SCREENSHOT_DIR) + "/map-rubber-band.png");

    // Let go: the band is gone.
    Send(WM_LBUTTONUP, 0, {90, 190});
    shot = Shot();
    for (const QPoint p : {QPoint(20, 150), QPoint(60, 150), QPoint(60, 189)})
        EXPECT_EQ(shot.pixel(p) & 0xFFFFFF, kPicture) << p.x() << "," << p.y();
}

TEST_F(KorvaneMouseTest, TheMiddleButtonDoesNothingWhileThePlaceholderShows)
{
    // Sub-map 3 has no picture and its server does not answer: the placeholder, state 3.
    DoubleClick({110, 210});
    ASSERT_EQ(ctrl_.CurrentMap()->id, 2);
    Shot();
    ctrl_.Maps().SetPictureWaitMs(2000);
    DoubleClick({115, 115});  // sub-map 3 on the centred, unscaled picture
    ASSERT_EQ(ctrl_.MapState(), 3);
    Send(WM_MBUTTONDOWN, MK_MBUTTON, {5, 5});
    EXPECT_EQ(ctrl_.Mouse().TrackMode(), 0);
    // Nor does the wheel zoom it.
    const double scale = ctrl_.View().ScaleX();
    Wheel(120);
    EXPECT_EQ(ctrl_.View().ScaleX(), scale);
}

}  // namespace
