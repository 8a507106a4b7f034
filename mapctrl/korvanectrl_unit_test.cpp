// The map control's inner state: keys, node lists, the blink set and its timer (driven by the
// test), the history buttons.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanekeys.h"
#include "platform/testing/tempdir.h"

namespace {

using namespace qel::korvane;

// The stream is a temporary, so it is flushed and closed when its statement ends; the file is
// complete before a caller hands the path to the control.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The 40 x 30 size is what FitScaleAndPlaceholderStates measures, so a change here must be carried
// over there.
void WritePicture(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(0x808080);
    // An ASSERT returns only from this helper. SetUp goes on after a failed save, though the test
    // is already marked as failed.
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// Root 1 (Campus) > 2 (Floor 2) > 3 (Room), cameras 1001 on the root and 3001 on the room.
class KorvaneCtrlTest : public ::testing::Test {
protected:
    // The order matters: the window and the picture folder come first, then the document and its
    // pictures on disk, then the enabled cameras, and the load last, because loading shows the
    // root map and fills its node lists.
    void SetUp() override
    {
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
        ASSERT_NE(ctrl_.CreateControlWindow(host_.m_hWnd, RECT{0, 0, 400, 300}, 1017), HWND{0});
        ctrl_.SetImgPath(dir_ / "pictures");
        const std::string doc = dir_ / "site.xml";
        // The door's position has no colon on purpose, so ParseNodePos fails on it and leaves 0,
        // 0. Camera 3001 sits two maps below the root, which the blinking and history tests rely
        // on.
        WriteFile(doc, R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)"
                       R"(<Image id="1" name="Campus" title="t" image="1.png"/>)"
                       R"(<Image id="2" name="Floor 2" title="t" image="2.png"/>)"
                       R"(<Image id="3" name="Room" title="t" image="3.png"/></Images><Maps>)"
                       R"(<Map id="1" linkPos="0:0"><Camera id="1001" type="1" direction="0" pos="120:45"/>)"
                       R"(<Door id="7" physicalid="p" title="t" pos="nocolon" type="1" num="1"/>)"
                       R"(<Map id="2" linkPos="30:40"><Map id="3" linkPos="5:6">)"
                       R"(<Camera id="3001" type="1" direction="0" pos="1:2"/></Map></Map></Map></Maps></MapInfo>)");
        for (const char* file : {"1.png", "2.png", "3.png"})
            WritePicture(dir_ / ("pictures/LocalDomain/" + std::string(file)));
        // Enabled before the load, since an enabled camera enters the list only when the lists are
        // built. Enabling it afterwards would need a FillMapNodes call, as the first fixture test
        // shows.
        ctrl_.EnableCameraNode("1001", 1, 0);
        ctrl_.EnableCameraNode("3001", 1, 0);
        ASSERT_EQ(ctrl_.LoadXMLFile(doc), 0);
    }

    // SendMessage returns after the handler has run, so a test can check the result on the next
    // line without waiting for a real timer.
    void Tick(UINT_PTR id = CKorvaneBlinker::kFlashTimerId) { ctrl_.SendMessage(WM_TIMER, id, 0); }

    // Members are destroyed in reverse order: the control first, then its host window, and the
    // folder with the pictures last.
    qel::testing::TempDir dir_;
    CWnd host_;
    CKorvaneCtrl ctrl_;
};

TEST(KorvaneKeys, NodeKeysDomainPrefixesAndPositions)
{
    CKorvaneCtrl ctrl;
    XMLDomain d7;
    d7.id = 7;
    XMLDomain d12;
    d12.id = 12;
    // Domain 12 lies inside domain 7, so its prefix reads from the inside out: 012@007.
    d12.enclosing = &d7;
    struct Case {
        const char* id;
        XMLDomain* domain;
        int type;
        const char* key;
    };
    // An alarm device takes the prefix before its first 'A' (12A3 becomes 12@007A3), or at the
    // very front when it has none. The other kinds take it at the end.
    const Case cases[] = {
        {"1001", nullptr, kNodeCamera, "1001"},
        {"1001", &d7, kNodeCamera, "1001@007"},
        {"1001", &d12, kNodeIpCamera, "1001@012@007"},
        {"12A3", &d7, kNodeAlarmDev, "12@007A3"},
        {"123", &d7, kNodeAlarmDev, "@007123"},
        {"12A3", nullptr, kNodeAlarmDev, "12A3"},
        {"d1", &d7, kNodeDoor, "d1@007"},
        {"s", &d7, kNodeSpotOutput, "s@007"},
    };
    for (const Case& c : cases) {
        std::string key;
        EXPECT_EQ(qel::korvane::BuildNodeKey(c.id, c.domain, c.type, &key), 0) << c.key;
        EXPECT_EQ(key, c.key);
    }
    std::string key;
    // A sub map is no keyed kind, so it is refused even with a valid id.
    EXPECT_EQ(qel::korvane::BuildNodeKey("1", nullptr, kNodeSubMap, &key), -1);
    EXPECT_EQ(qel::korvane::BuildNodeKey(nullptr, nullptr, kNodeCamera, &key), -1);
    EXPECT_EQ(qel::korvane::BuildDomainPrefix(nullptr, &key), -1);

    // Starting at -1 shows that a later 0 was written by ParseNodePos and not left over.
    int x = -1;
    int y = -1;
    EXPECT_EQ(qel::korvane::ParseNodePos("120:45", &x, &y), 0);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 45);
    EXPECT_EQ(qel::korvane::ParseNodePos("a:7", &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(qel::korvane::ParseNodePos("12", &x, &y), -102);
}

TEST_F(KorvaneCtrlTest, OnlyEnabledCamerasAreListedAndDoorsAlways)
{
    ASSERT_NE(ctrl_.CurrentMap(), nullptr);
    EXPECT_EQ(ctrl_.MapState(), 1);
    // Both cameras are enabled, but 3001 is on map 3, so the root lists only 1001.
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras).size(), 1u);
    ASSERT_EQ(ctrl_.NodesOf(CMapNodes::kDoors).size(), 1u);  // listed without a position
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kDoors)[0].x, 0);
    // This takes effect on the shown list at once, with no rebuild. Doors need no enabling, so
    // theirs stays.
    EXPECT_EQ(ctrl_.ClearNodeRight(), 0);
    EXPECT_TRUE(ctrl_.NodesOf(CMapNodes::kCameras).empty());
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kDoors).size(), 1u);
    // Information replaces the name and state at the next rebuild.
    ctrl_.EnableCameraNode("1001", 1, 0);
    NodeInfo info{"Gate", 3, 2, "x"};
    EXPECT_EQ(ctrl_.SetNodeInfo("1001", &info), 0);
    // Enabling the camera and setting its information changed only what is stored; the shown list
    // is still the emptied one until FillMapNodes runs.
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras).size(), 0u);
    ctrl_.Maps().FillMapNodes(ctrl_.CurrentMap());
    ASSERT_EQ(ctrl_.NodesOf(CMapNodes::kCameras).size(), 1u);
    const MapNodeView view = ctrl_.NodesOf(CMapNodes::kCameras)[0];
    EXPECT_EQ(view.name, "Gate");
    EXPECT_EQ(view.typeOverride, 3);
    EXPECT_EQ(view.state, 2);
    EXPECT_EQ(view.x, 120);
    EXPECT_EQ(view.y, 45);
}

TEST_F(KorvaneCtrlTest, ANodeTwoMapsBelowMakesTheSubMapIconBlinkUntilStopped)
{
    // The root shows no icon for map 3, so the blink falls on the link to map 2, the step on the
    // way to the camera.
    ASSERT_EQ(ctrl_.FlashInMap(kNodeCamera, "3001"), 0);
    EXPECT_TRUE(ctrl_.Blinker().TimerRunning());
    std::vector<MapLinkView> links = ctrl_.Nodes().SubMaps();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].blink, 1);
    // Timer 9 flips the phase; another id changes nothing.
    const int phase = ctrl_.Blinker().FlashPhase();
    Tick();
    EXPECT_NE(ctrl_.Blinker().FlashPhase(), phase);
    // The phase has two values. It flips at the first tick, stays for a foreign timer id, and is
    // back at its start after the second real tick.
    Tick(5);
    EXPECT_NE(ctrl_.Blinker().FlashPhase(), phase);
    Tick();
    EXPECT_EQ(ctrl_.Blinker().FlashPhase(), phase);

    // Showing the camera's map: its own icon blinks.
    ctrl_.SendMessage(WM_COMMAND, 208, 0);  // no history before the root: nothing
    ASSERT_EQ(ctrl_.LocateToMap(kNodeCamera, "3001"), 0);
    ASSERT_EQ(ctrl_.CurrentMap()->id, 3);
    ASSERT_EQ(ctrl_.NodesOf(CMapNodes::kCameras).size(), 1u);
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras)[0].state, 3);

    EXPECT_EQ(ctrl_.StopFlashInMap(""), 0);
    // The icon leaves state 3 at once; only the timer waits for its next tick.
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras)[0].state, 1);
    // The timer stops at the tick that finds the set empty.
    EXPECT_TRUE(ctrl_.Blinker().TimerRunning());
    Tick();
    EXPECT_FALSE(ctrl_.Blinker().TimerRunning());
}

TEST_F(KorvaneCtrlTest, ABlinkingNodeWithAnotherTypeStillStopsBlinking)
{
    NodeInfo info{"Gate", 7, 0, ""};  // a type override that names no camera kind
    ASSERT_EQ(ctrl_.SetNodeInfo("1001", &info), 0);
    // The override reaches the list only at a rebuild. Without this call the node would blink
    // under its plain type and the case would not be tested.
    ctrl_.Maps().FillMapNodes(ctrl_.CurrentMap());
    ASSERT_EQ(ctrl_.FlashInMap(kNodeCamera, "1001"), 0);
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras)[0].state, 3);
    Tick();
    EXPECT_EQ(ctrl_.StopFlashInMap("1001"), 0);
    // The state after blinking is 1, not the 0 given in the information above.
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras)[0].state, 1);
}

TEST_F(KorvaneCtrlTest, ClearNodeRightStopsBlinkingAtTheNextTick)
{
    ASSERT_EQ(ctrl_.FlashInMap(kNodeCamera, "1001"), 0);
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras)[0].state, 3);
    EXPECT_TRUE(ctrl_.Blinker().IsBlinking("1001"));
    EXPECT_EQ(ctrl_.ClearNodeRight(), 0);
    // The blink set is emptied together with the enabled nodes, while the timer keeps running
    // until the tick below finds nothing to do.
    EXPECT_FALSE(ctrl_.Blinker().IsBlinking("1001"));
    EXPECT_TRUE(ctrl_.NodesOf(CMapNodes::kCameras).empty());
    Tick();
    EXPECT_FALSE(ctrl_.Blinker().TimerRunning());
}

TEST_F(KorvaneCtrlTest, HistoryButtonsGoBackForwardAndHome)
{
    ASSERT_EQ(ctrl_.LocateToMap(kNodeCamera, "3001"), 0);  // root, then room
    ASSERT_EQ(ctrl_.CurrentMap()->id, 3);
    // Loading put the root into the history and LocateToMap added the room. Map 2, which lies
    // between them, was never shown and has no entry.
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 2u);
    ctrl_.SendMessage(WM_COMMAND, 208, 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);
    ctrl_.SendMessage(WM_COMMAND, 209, 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 3);
    // Going home also cuts the history down to the root: the size falls from 2 to 1, unlike going
    // back, after which forward still worked.
    ctrl_.SendMessage(WM_COMMAND, 210, 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 1u);
    std::string path;
    EXPECT_EQ(ctrl_.Maps().BuildMapPath(&path), 0);
    EXPECT_EQ(path, "Campus");
}

TEST_F(KorvaneCtrlTest, FitScaleAndPlaceholderStates)
{
    // 40 x 30 in 400 x 300: the fit factor stays at most 1.0.
    EXPECT_EQ(ctrl_.View().FitScale(), 1.0);
    // Both ratios are 10 (400 / 40 and 300 / 30), so it is the cap that decides the 1.0 above.
    EXPECT_EQ(ctrl_.View().PictureWidth(), 40);
    // A picture removed and not fetchable: the placeholder with state 3 at the next showing.
    std::filesystem::remove(dir_ / "pictures/LocalDomain/1.png");
    // Limits the wait for a picture that cannot arrive, so that the refresh ends in state 3 within
    // a bounded time.
    ctrl_.Maps().SetPictureWaitMs(2000);
    EXPECT_EQ(ctrl_.RefreshCurrentMap(), 0);
    EXPECT_EQ(ctrl_.MapState(), 3);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras).size(), 1u);
    // Now the file exists but is no image, which gives state 2 and so is told apart from a missing
    // one.
    WriteFile(dir_ / "pictures/LocalDomain/1.png", "garbage");
    EXPECT_EQ(ctrl_.RefreshCurrentMap(), 0);
    EXPECT_EQ(ctrl_.MapState(), 2);
}

TEST(KorvaneTexts, ButtonTextsComeFromTheProgramFoldersTextsFileOfTheLanguage)
{
    qel::testing::TempDir dir;
    const char* before = std::getenv("QEL_HOME");
    // Copied now, because setenv may invalidate the text that getenv returned.
    const std::string saved = before != nullptr ? before : "";
    setenv("QEL_HOME", dir.path().c_str(), 1);
    WriteFile(dir / "ocx/English.ini", "[Info]\nPan up=Move up\n");
    WriteFile(dir / "ocx/Chinese.ini", "[Info]\nPan up=Shang\n");
    CKorvaneCtrl ctrl;
    ctrl.SetOcxAttribute(1, 0, 0);
    EXPECT_EQ(ctrl.GetUIText("Pan up"), "Shang");
    EXPECT_EQ(CKorvaneCtrl::SkinVersion(), 1);
    ctrl.SetOcxAttribute(0, 1, 0x123456);
    EXPECT_EQ(ctrl.GetUIText("Pan up"), "Move up");
    EXPECT_EQ(ctrl.GetUIText("Pan down"), "Pan down");  // no entry: the key itself
    // Module-wide: another control sees what the first one set.
    CKorvaneCtrl other;
    EXPECT_EQ(other.GetUIText("Pan up"), "Move up");
    EXPECT_EQ(CKorvaneCtrl::WindowColour(), 0x123456u);
    // The settings outlive this control, so they are set once more for tests that run later in the
    // same process.
    ctrl.SetOcxAttribute(1, 0, 0x00CA9050);
    // A variable that was unset must be removed again, since an empty value is not the same as
    // none.
    if (before != nullptr)
        setenv("QEL_HOME", saved.c_str(), 1);
    else
        unsetenv("QEL_HOME");
}

TEST(KorvaneFolders, MakeDirsAndTheGuardedDelete)
{
    qel::testing::TempDir dir;
    EXPECT_EQ(CKorvaneMaps::MakeDirs(dir / "a/b/c"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    // Making folders that already exist counts as success.
    EXPECT_EQ(CKorvaneMaps::MakeDirs(dir / "a/b/c"), 0);
    WriteFile(dir / "file", "x");
    EXPECT_EQ(CKorvaneMaps::MakeDirs(dir / "file/sub"), -1);

    CKorvaneCtrl ctrl;
    EXPECT_FALSE(ctrl.Maps().DeleteFolder(dir / "a"));  // no picture folder set
    ctrl.SetImgPath(dir / "a/b");
    EXPECT_FALSE(ctrl.Maps().DeleteFolder(dir / "a"));          // the picture folder's parent
    // The text starts with the picture folder, yet it resolves to the temporary folder itself, so
    // comparing unresolved prefixes would let it through.
    EXPECT_FALSE(ctrl.Maps().DeleteFolder(dir / "a/b/../.."));  // climbing out
    EXPECT_FALSE(ctrl.Maps().DeleteFolder(dir / "a/bc"));       // a sibling sharing the prefix
    EXPECT_TRUE(ctrl.Maps().DeleteFolder(dir / "a/b/c/"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a/b/c"));
    // Only the named folder goes; the picture folder above it stays.
    EXPECT_TRUE(std::filesystem::exists(dir / "a/b"));
}

}  // namespace
