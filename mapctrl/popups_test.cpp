// The map control's popups through their windows, offscreen: the skinned frame (skin, geometry,
// drag, close), the device tree (what it lists, a double-click switching the map) and the
// overview (size and place, view frame, node squares, a click moving the view, the button timer
// driven by the test).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <filesystem>
#include <fstream>

#include "mapctrl/breviewdlg.h"
#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/mapresources.h"
#include "mapctrl/nodelistdlg.h"
#include "mapctrl/popframe.h"
#include "platform/testing/tempdir.h"

namespace {

using namespace qel::korvane;

void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void WritePicture(const std::string& path, int width, int height)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(214, 222, 200));
    QPainter p(&image);
    p.setPen(QPen(QColor(120, 130, 110), 6));
    for (int x = 0; x < width; x += 200)
        p.drawLine(x, 0, x, height);
    for (int y = 0; y < height; y += 200)
        p.drawLine(0, y, width, y);
    p.fillRect(width / 8, height / 8, width / 3, height / 4, QColor(170, 120, 90));
    p.fillRect(width / 2, height / 2, width / 3, height / 3, QColor(90, 120, 170));
    p.end();
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
}

std::string TreeText(CTreeCtrl& tree, HTREEITEM item)
{
    return tree.GetItemText(item);
}

std::vector<HTREEITEM> Children(CTreeCtrl& tree, HTREEITEM parent)
{
    std::vector<HTREEITEM> items;
    for (HTREEITEM i = tree.GetChildItem(parent); i != nullptr; i = tree.GetNextSiblingItem(i))
        items.push_back(i);
    return items;
}

// Campus (1600 x 1200) with a hemisphere camera, a camera the host did not enable, a door, an
// alarm input, a domain link and a link without a title, and the sub-maps Floor 2 (with a
// camera) and 9 (no picture entry); the control 800 x 600.
class KorvanePopupsTest : public ::testing::Test {
protected:
    // The documents and pictures are written once for the suite.
    static void SetUpTestSuite()
    {
        dir_ = new qel::testing::TempDir;
        WriteFile(*dir_ / "site.xml",
                  R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                  R"(<Image id="1" name="Campus" title="t" image="1.bmp"/>)"
                  R"(<Image id="2" name="Floor 2" title="t" image="2.bmp"/></Images><Maps>)"
                  R"(<Map id="1" linkPos="0:0">)"
                  R"(<Camera id="1001" type="1" direction="0" pos="800:600"/>)"
                  R"(<Camera id="1002" type="1" direction="0" pos="10:10"/>)"
                  R"(<Door id="d7" physicalid="p" title="Front door" pos="300:200" type="1" num="1"/>)"
                  R"(<AlarmInput id="i1" physicalid="p" title="" pos="5:5" num="1" type="1" level="1"/>)"
                  R"(<Domain id="7" pos="100:100" title="North"/><Domain id="8" pos="1:1" title=""/>)"
                  R"(<Map id="2" linkPos="400:300"><Camera id="2001" type="2" direction="0" pos="1:2"/></Map>)"
                  R"(<Map id="9" linkPos="1:1"><Camera id="9001" type="1" direction="0" pos="1:2"/></Map>)"
                  R"(</Map></Maps></MapInfo>)");
        WriteFile(*dir_ / "007.xml", R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                                     R"(<Image id="1" name="Yard" title="t" image="y.bmp"/></Images><Maps>)"
                                     R"(<Map id="1" linkPos="0:0"><Camera id="7001" type="1" direction="0" pos="3:3"/>)"
                                     R"(</Map></Maps></MapInfo>)");
        WritePicture(*dir_ / "pictures/LocalDomain/1.bmp", 1600, 1200);
        WritePicture(*dir_ / "pictures/LocalDomain/2.bmp", 400, 300);
        WritePicture(*dir_ / "pictures/007/y.bmp", 64, 48);
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        ASSERT_NE(ctrl_.CreateControlWindow(host_.m_hWnd, RECT{0, 0, 800, 600}, 1017), HWND{0});
        ctrl_.SetImgPath(*dir_ / "pictures");
        doc_ = *dir_ / "site.xml";
        NodeInfo hall{"Hall", 3, 0, ""};
        NodeInfo stairs{"Stairs", 0, 0, ""};
        NodeInfo nine{"Nine", 0, 0, ""};
        ctrl_.EnableCameraNode("1001", 1, 0);
        ctrl_.SetNodeInfo("1001", &hall);
        ctrl_.EnableCameraNode("2001", 1, 0);
        ctrl_.SetNodeInfo("2001", &stairs);
        ctrl_.EnableCameraNode("9001", 1, 0);
        ctrl_.SetNodeInfo("9001", &nine);
        ASSERT_EQ(ctrl_.LoadXMLFile(doc_), 0);
    }

    CTreeCtrl& Tree() { return ctrl_.Popups().NodeListDlg().Tree(); }

    CNodeListDlg::NodeRecord RecordOf(HTREEITEM item)
    {
        CNodeListDlg::NodeRecord record;
        EXPECT_EQ(ctrl_.Popups().NodeListDlg().GetNodeRecord(static_cast<int>(Tree().GetItemData(item)), &record), 0);
        return record;
    }

    void DoubleClick(HTREEITEM item)
    {
        Tree().SelectItem(item);
        NMHDR header;
        header.hwndFrom = Tree().m_hWnd;
        header.idFrom = CNodeListDlg::kTreeId;
        header.code = NM_DBLCLK;
        ctrl_.Popups().NodeListDlg().SendMessage(WM_NOTIFY, CNodeListDlg::kTreeId, reinterpret_cast<LPARAM>(&header));
    }

    static qel::testing::TempDir* dir_;
    std::string doc_;
    CWnd host_;
    CKorvaneCtrl ctrl_;
};

qel::testing::TempDir* KorvanePopupsTest::dir_ = nullptr;

// A frame with both caption buttons.
class TwoButtonFrame : public CPopFrame {
public:
    TwoButtonFrame() { m_nButtons = kCloseButton | kMaximiseButton; }
};

QImage ImageOf(HBITMAP bitmap)
{
    std::shared_ptr<QImage> image = CBitmap::ImageOf(bitmap);
    return image ? image->convertToFormat(QImage::Format_RGB32) : QImage();
}

TEST(PopFrame, SkinStyleOneByDefaultZeroOnRequestAndOtherStylesKeepThePictures)
{
    const COLORREF blue = RGB(80, 144, 202);
    struct Case {
        int style;
        int frame;        // the frame bitmap the skin holds afterwards
        int closeNormal;  // the state bitmap its close image comes from
    };
    const Case cases[] = {{1, IDB_MAP_FRAME_1, IDB_MAP_FRAME_BTN_NORMAL_1},
                          {0, IDB_MAP_FRAME_0, IDB_MAP_FRAME_BTN_NORMAL_0},
                          {2, IDB_MAP_FRAME_0, IDB_MAP_FRAME_BTN_NORMAL_0},
                          {1, IDB_MAP_FRAME_1, IDB_MAP_FRAME_BTN_NORMAL_1}};
    for (const Case& c : cases) {
        EXPECT_EQ(CPopFrame::InitSkin(c.style, blue), 1);
        const QImage frame =
            LoadMapResourceImage(MapResourceKind::Bitmap, c.frame).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(ImageOf(CPopFrame::SkinFrameBitmap()), frame) << c.style;
        const QImage states =
            LoadMapResourceImage(MapResourceKind::Bitmap, c.closeNormal).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(ImageOf(CPopFrame::SkinButtonImage(true, 0)), states.copy(30, 0, 31, 18)) << c.style;
        EXPECT_EQ(ImageOf(CPopFrame::SkinButtonImage(false, 0)), states.copy(0, 0, 30, 18)) << c.style;
    }
    EXPECT_EQ(CPopFrame::SkinStyle(), 1);
    EXPECT_EQ(CPopFrame::SkinButtonImage(true, 4), HBITMAP{0});
}

TEST(PopFrame, CaptionButtonsSitInTheTopRightCornerAndTheFrameDragsAndCloses)
{
    CPopFrame::InitSkin(1, RGB(80, 144, 202));
    CNodeListDlg::RegisterTemplate();
    CWnd host;
    ASSERT_TRUE(host.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 400}, nullptr, 0));
    TwoButtonFrame frame;
    ASSERT_TRUE(frame.Create(CPopFrame::kTemplateId, &host));
    frame.ShowWindow(SW_SHOW);
    frame.MoveWindow(100, 50, 200, 300);
    auto left = [&](CWnd& button) {
        RECT r{};
        button.GetWindowRect(&r);
        frame.ScreenToClient(&r);
        return r;
    };
    EXPECT_EQ(left(frame.CloseButton()).left, 159);
    EXPECT_EQ(left(frame.CloseButton()).right - left(frame.CloseButton()).left, 31);
    EXPECT_EQ(left(frame.MaximiseButton()).left, 129);
    EXPECT_EQ(left(frame.MaximiseButton()).bottom, 18);
    EXPECT_EQ(frame.Caption().GetText(), "");

    // A press anywhere in the client area, then a move with the button held, moves the frame by
    // as much as the mouse; without the button nothing moves.
    RECT before{};
    frame.GetWindowRect(&before);
    frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 120));
    EXPECT_TRUE(frame.IsDragging());
    frame.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 100));
    RECT after{};
    frame.GetWindowRect(&after);
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, -20);
    EXPECT_EQ(after.right - after.left, 200);
    frame.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 120));
    EXPECT_FALSE(frame.IsDragging());
    frame.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    RECT still{};
    frame.GetWindowRect(&still);
    EXPECT_EQ(still.left, after.left);
    EXPECT_EQ(still.top, after.top);

    // The maximise button does nothing; the close button ends (hides) the frame.
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(CPopFrame::kMaximiseId, BN_CLICKED), 0);
    EXPECT_TRUE(frame.IsWindowVisible());
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(CPopFrame::kCloseId, BN_CLICKED), 0);
    EXPECT_FALSE(frame.IsWindowVisible());
}

TEST_F(KorvanePopupsTest, TheTreeListsTheMapsWithWhatTheHostEnabledAndEveryDoorAndInput)
{
    CTreeCtrl& tree = Tree();
    HTREEITEM root = tree.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.GetNextSiblingItem(root), nullptr);
    EXPECT_EQ(TreeText(tree, root), "Campus");
    struct Expected {
        const char* text;
        int image;
        int kind;
    };
    // The camera without node information, the untitled link and the map without a picture entry
    // are left out; the hemisphere type of the information wins over the camera's own.
    const Expected expected[] = {
        {"Hall", 3, kNodeHemisphere}, {"Front door", 5, kNodeDoor}, {"i1", 5, kNodeAlarmInput},
        {"North", 6, kNodeDomain},    {"Floor 2", 4, kNodeSubMap},
    };
    const std::vector<HTREEITEM> children = Children(tree, root);
    ASSERT_EQ(children.size(), std::size(expected));
    for (size_t k = 0; k < children.size(); ++k) {
        EXPECT_EQ(TreeText(tree, children[k]), expected[k].text);
        int image = -1;
        int selected = -1;
        tree.GetItemImage(children[k], image, selected);
        EXPECT_EQ(image, expected[k].image) << expected[k].text;
        EXPECT_EQ(selected, expected[k].image) << expected[k].text;
        EXPECT_EQ(RecordOf(children[k]).kind, expected[k].kind) << expected[k].text;
    }
    EXPECT_TRUE(Children(tree, children[3]).empty()) << "a domain not loaded has no maps";
    const std::vector<HTREEITEM> floor = Children(tree, children[4]);
    ASSERT_EQ(floor.size(), 1u);
    EXPECT_EQ(TreeText(tree, floor[0]), "Stairs");
    EXPECT_EQ(RecordOf(floor[0]).kind, kNodeSpeedDome);
    EXPECT_EQ(RecordOf(root).kind, kNodeSubMap);
    EXPECT_EQ(RecordOf(root).map, nullptr);
    EXPECT_EQ(ctrl_.Popups().NodeListDlg().GetNodeRecord(100000, nullptr), -1);

    // A reload builds the same tree with new keys: the counter is never reset.
    const int firstKey = static_cast<int>(tree.GetItemData(root));
    ASSERT_EQ(ctrl_.LoadXMLFile(doc_), 0);
    EXPECT_GT(static_cast<int>(tree.GetItemData(tree.GetRootItem())), firstKey);
    EXPECT_EQ(Children(tree, tree.GetRootItem()).size(), std::size(expected));
    EXPECT_EQ(ctrl_.Popups().NodeListDlg().GetNodeRecord(firstKey, nullptr), -1) << "old records go with the old tree";
}

TEST_F(KorvanePopupsTest, ADoubleClickShowsTheNodesMapThroughTheHistory)
{
    CTreeCtrl& tree = Tree();
    const std::vector<HTREEITEM> children = Children(tree, tree.GetRootItem());
    const HTREEITEM stairs = Tree().GetChildItem(children[4]);
    ASSERT_EQ(ctrl_.CurrentMap()->id, 1);
    ASSERT_EQ(ctrl_.Maps().HistorySize(), 1u);

    DoubleClick(stairs);  // a camera: the map that holds it
    ASSERT_NE(ctrl_.CurrentMap(), nullptr);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 2);
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 2u);
    EXPECT_EQ(ctrl_.MapState(), 1);

    DoubleClick(children[1]);  // the door: its map, the root
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 3u);

    DoubleClick(tree.GetRootItem());  // the current map's own node: nothing more
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 3u);

    // Back goes to the map shown before the double-clicks.
    ctrl_.Maps().OnFormerMap();
    EXPECT_EQ(ctrl_.CurrentMap()->id, 2);
}

TEST_F(KorvanePopupsTest, ALoadedDomainsMapsAppearBelowItsLink)
{
    const std::string domainDoc = *dir_ / "007.xml";
    NodeInfo gate{"Gate", 0, 0, ""};
    ctrl_.EnableCameraNode("7001@007", 1, 0);
    ctrl_.SetNodeInfo("7001@007", &gate);
    ASSERT_EQ(ctrl_.LoadDomainXML(domainDoc, "7"), 0);

    CTreeCtrl& tree = Tree();
    const HTREEITEM link = Children(tree, tree.GetRootItem())[3];
    ASSERT_EQ(link, ctrl_.Popups().NodeListDlg().FindDomainTreeItem(ctrl_.CurrentDomain()));
    const std::vector<HTREEITEM> maps = Children(tree, link);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(TreeText(tree, maps[0]), "Yard");
    const std::vector<HTREEITEM> cameras = Children(tree, maps[0]);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(TreeText(tree, cameras[0]), "Gate");
    EXPECT_EQ(RecordOf(cameras[0]).domain, ctrl_.CurrentDomain());
    EXPECT_EQ(ctrl_.Popups().NodeListDlg().FindDomainItem(nullptr, 0), nullptr);
    EXPECT_EQ(ctrl_.Popups().NodeListDlg().FillDomain(nullptr), -1);

    // From the own root, a double-click on the domain's camera enters the domain again.
    ctrl_.Maps().OnFirstMap();
    ASSERT_EQ(ctrl_.CurrentDomain(), nullptr);
    DoubleClick(cameras[0]);
    ASSERT_NE(ctrl_.CurrentDomain(), nullptr);
    EXPECT_EQ(ctrl_.CurrentDomain()->id, 7);
    EXPECT_EQ(ctrl_.MapState(), 1);
}

// Loading a domain's document again replaces the maps the tree's records point into: the tree
// shows the new maps once, and a double-click reaches the new document.
TEST_F(KorvanePopupsTest, ADomainLoadedAgainIsListedOnceFromItsNewDocument)
{
    const std::string domainDoc = *dir_ / "007.xml";
    NodeInfo gate{"Gate", 0, 0, ""};
    ctrl_.EnableCameraNode("7001@007", 1, 0);
    ctrl_.SetNodeInfo("7001@007", &gate);
    ASSERT_EQ(ctrl_.LoadDomainXML(domainDoc, "7"), 0);
    ctrl_.Maps().OnFirstMap();
    ASSERT_EQ(ctrl_.LoadDomainXML(domainDoc, "7"), 0);

    CTreeCtrl& tree = Tree();
    const HTREEITEM link = Children(tree, tree.GetRootItem())[3];
    const std::vector<HTREEITEM> maps = Children(tree, link);
    ASSERT_EQ(maps.size(), 1u);
    const std::vector<HTREEITEM> cameras = Children(tree, maps[0]);
    ASSERT_EQ(cameras.size(), 1u);
    EXPECT_EQ(RecordOf(maps[0]).element, ctrl_.CurrentDomain()->parser->GetFirstMap());
    ctrl_.Maps().OnFirstMap();
    DoubleClick(cameras[0]);
    EXPECT_EQ(ctrl_.CurrentMap(), ctrl_.CurrentDomain()->parser->GetFirstMap());
    const void* domainRoot = ctrl_.CurrentMap();

    // A document that does not load changes nothing: the tree keeps the domain's maps.
    WriteFile(*dir_ / "broken.xml", "<MapInfo");
    ctrl_.Maps().OnFirstMap();
    EXPECT_EQ(ctrl_.LoadDomainXML(*dir_ / "broken.xml", "7"), -4);
    const std::vector<HTREEITEM> kept = Children(tree, Children(tree, tree.GetRootItem())[3]);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(RecordOf(kept[0]).element, domainRoot);
    EXPECT_EQ(Children(tree, tree.GetRootItem()).size(), 5u);
}

TEST_F(KorvanePopupsTest, HidePanelShowsAndHidesTheTreeAndScreenshot)
{
    ctrl_.HidePanel(1);
    EXPECT_TRUE(ctrl_.Popups().NodeListDlg().IsWindowVisible());
    // The popup keeps its template's size, its tree inside it (the control's layout of its panel
    // buttons, one of which has the popup's id, leaves it alone).
    RECT popup{};
    RECT tree{};
    ctrl_.Popups().NodeListDlg().GetWindowRect(&popup);
    Tree().GetWindowRect(&tree);
    EXPECT_GT(tree.right - tree.left, 100);
    EXPECT_GT(tree.bottom - tree.top, 300);
    EXPECT_TRUE(tree.left > popup.left && tree.top > popup.top && tree.right < popup.right &&
                tree.bottom < popup.bottom)
        << popup.left << "," << popup.top << " " << popup.right - popup.left << "x" << popup.bottom - popup.top;
    Tree().Expand(Tree().GetRootItem(), TVE_EXPAND);
    Tree().Expand(Children(Tree(), Tree().GetRootItem())[4], TVE_EXPAND);
    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&ctrl_.Popups().NodeListDlg(), QEL_SCREENSHOT_DIR "/map-popup-tree.png"));
    ctrl_.HidePanel(0);
    EXPECT_FALSE(ctrl_.Popups().NodeListDlg().IsWindowVisible());
}

TEST_F(KorvanePopupsTest, TheOverviewCoversItsShareOfTheControlWithThePicturesProportions)
{
    CBreviewDlg& overview = ctrl_.Popups().BreviewDlg();
    RECT place{};
    overview.GetWindowRect(&place);
    ctrl_.ScreenToClient(&place);
    EXPECT_EQ(place.left, 602);
    EXPECT_EQ(place.top, 451);
    EXPECT_EQ(place.right - place.left, 198);
    EXPECT_EQ(place.bottom - place.top, 148);
    // The recorded rectangle is worked out from the rounded height.
    const RECT recorded = ctrl_.Popups().BreviewDlg().PlacedRect();
    EXPECT_EQ(recorded.left, 602);
    EXPECT_EQ(recorded.top, 452);
    EXPECT_EQ(recorded.right, 800);
    EXPECT_EQ(recorded.bottom, 600);
    const POINT corner = overview.NodeCorner(800, 600);
    EXPECT_EQ(corner.x, 99);
    EXPECT_EQ(corner.y, 74);
    EXPECT_EQ(ImageOf(overview.Thumbnail()).size(), QSize(198, 148));
    EXPECT_EQ(overview.SetPicture(0, 10, 10), 0);
}

TEST_F(KorvanePopupsTest, TheViewFrameFollowsTheViewAndAClickMovesTheViewOnlyWhenZoomed)
{
    CBreviewDlg& overview = ctrl_.Popups().BreviewDlg();
    ctrl_.Popups().ShowBreview(true);
    ASSERT_TRUE(overview.IsWindowVisible());
    RECT frame{};
    ASSERT_TRUE(overview.ViewFrame(&frame));
    EXPECT_EQ(frame.left, 0);
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(frame.right, 198);
    EXPECT_EQ(frame.bottom, 148);
    const POINT centre = ctrl_.View().Center();
    overview.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 100));
    overview.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, 100));
    EXPECT_EQ(ctrl_.View().Center().x, centre.x) << "the whole picture is in view";
    EXPECT_EQ(ctrl_.View().Center().y, centre.y);

    // At 1.0 the view shows 800 x 600 of the 1600 x 1200 picture, from (400, 300).
    // (The centre the paint holds there; the paint works the origin out.)
    ctrl_.View().SetZoomState(1.0, ctrl_.View().SliderPos(), POINT{800, 600});
    ctrl_.View().ComputeViewOrigin(RECT{0, 0, 800, 600});
    ASSERT_EQ(ctrl_.View().Origin().x, -400);
    ASSERT_EQ(ctrl_.View().Origin().y, -300);
    ASSERT_TRUE(overview.ViewFrame(&frame));
    EXPECT_EQ(frame.left, 49);
    EXPECT_EQ(frame.top, 37);
    EXPECT_EQ(frame.right, 148);
    EXPECT_EQ(frame.bottom, 111);
    overview.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 100));
    overview.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, 100));
    // The frame's middle goes to the click: (101, 63) in the overview, (816, 510) on the picture.
    EXPECT_EQ(ctrl_.View().Center().x, 400 + 816);
    EXPECT_EQ(ctrl_.View().Center().y, 300 + 510);

    std::filesystem::create_directories(QEL_SCREENSHOT_DIR);
    overview.Invalidate();
    EXPECT_TRUE(qel::ui::SaveWindowImage(&host_, QEL_SCREENSHOT_DIR "/map-overview.png"));
}

TEST_F(KorvanePopupsTest, TheOverviewButtonMovesBesideItAndGoesWhenTheTimerFires)
{
    CBreviewDlg& overview = ctrl_.Popups().BreviewDlg();
    CButton& button = ctrl_.View().ThumbnailButton();
    auto place = [&] {
        RECT r{};
        button.GetWindowRect(&r);
        ctrl_.ScreenToClient(&r);
        return r;
    };
    EXPECT_EQ(place().left, 790);
    ctrl_.Popups().ShowBreview(true);
    overview.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    overview.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(place().left, 800 - 198 - 10);
    EXPECT_EQ(place().top, 600 - 74 - 23);
    EXPECT_EQ(place().right - place().left, 10);
    EXPECT_TRUE(button.IsWindowVisible());
    overview.SendMessage(WM_TIMER, CBreviewDlg::kButtonTimer, 0);
    EXPECT_FALSE(button.IsWindowVisible());

    // Hiding the overview puts the button home and shows it.
    ctrl_.Popups().ShowBreview(false);
    EXPECT_FALSE(overview.IsWindowVisible());
    EXPECT_TRUE(button.IsWindowVisible());
    EXPECT_EQ(place().left, 790);
    EXPECT_EQ(place().top, 600 - 77);
    // A switch of map hides a shown overview and brings its button home.
    ctrl_.Popups().ShowBreview(true);
    overview.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    ASSERT_EQ(place().left, 800 - 198 - 10);
    DoubleClick(Children(Tree(), Tree().GetRootItem())[4]);
    ASSERT_EQ(ctrl_.CurrentMap()->id, 2);
    EXPECT_FALSE(overview.IsWindowVisible());
    EXPECT_EQ(place().left, 790);
    EXPECT_TRUE(button.IsWindowVisible());
    // So does a clearing of the control, which empties the tree.
    ctrl_.Popups().ShowBreview(true);
    ctrl_.ClearMapCtrl();
    EXPECT_FALSE(overview.IsWindowVisible());
    EXPECT_EQ(place().left, 790);
    EXPECT_EQ(Tree().GetRootItem(), nullptr);
}

}  // namespace
