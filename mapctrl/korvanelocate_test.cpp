// Locating nodes and maps, entering domains, the node count and key list of a map and emptying the
// control, on a site of nested maps with two domain links (one with a domain of its own inside).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/test/loopback_socket.h"
#include "mapctrl/korvanectrl.h"
#include "mapctrl/korvaneids.h"
#include "mapctrl/korvanekeys.h"
#include "platform/component/component.h"
#include "platform/testing/tempdir.h"

namespace {

using namespace qel::korvane;
using qel::component::DISPID;
using qel::component::Variant;

// Keeps the event ids in the order they were fired and drops their arguments; the tests compare
// which events came, or that none did.
class CountingSink : public qel::component::IEventSink {
public:
    void OnEvent(DISPID event, const std::vector<Variant>&) override { events.push_back(event); }
    std::vector<DISPID> events;
};

// Makes missing folders and replaces an existing file. The temporary stream closes at the end of
// its statement, so the text is on disk when this returns.
void WriteFile(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Writes a 40 by 30 grey PNG. The assertion leaves this helper alone, not the test that called it,
// but still marks the test as failed.
void WritePicture(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(0x808080);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// Wraps image entries and maps into a whole map document. Its image root is a local address from
// which nothing can be fetched, so a picture missing on disk leads to the placeholder.
std::string Document(const std::string& images, const std::string& maps)
{
    return R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:1/">)" + images +
           "</Images><Maps>" + maps + "</Maps></MapInfo>";
}

// The id has to equal the id of the map the picture belongs to. The name, "m" and the id, is what
// comes back in map paths such as "m70<-m1".
std::string Image(int id, const std::string& file)
{
    return R"(<Image id=")" + std::to_string(id) + R"(" name="m)" + std::to_string(id) + R"(" title="t" image=")" +
           file + R"("/>)";
}

// Type and direction choose the icon. The defaults have one; direction 9, used for camera 1009,
// has none.
std::string Camera(const std::string& id, int type = 1, int direction = 0)
{
    return R"(<Camera id=")" + id + R"(" type=")" + std::to_string(type) + R"(" direction=")" +
           std::to_string(direction) + R"(" pos="10:10"/>)";
}

std::string Door(const std::string& id)
{
    return R"(<Door id=")" + id + R"(" physicalid="p" title="t" pos="20:20" type="1" num="1"/>)";
}

// The id is written as a plain number, while keys show it with at least three digits: link 7
// appears as "007" in "7001@007".
std::string DomainLink(int id)
{
    return R"(<Domain id=")" + std::to_string(id) + R"(" pos="30:30" title="d"/>)";
}

// The own document: 1 > 2 > 3 > 4, domain 7 on the top map and domain 8 on map 3. Domain 7's
// document: 70 > 71 with domain 12 on 70; domain 12's: 120; domain 8's: 80.
class KorvaneLocateTest : public ::testing::Test {
protected:
    // The order matters: the picture folder, the pictures and the enabled cameras are in place
    // before the document is loaded, because loading shows the top map and fills its nodes.
    void SetUp() override
    {
        ASSERT_TRUE(host_.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
        ASSERT_NE(ctrl_.CreateControlWindow(host_.m_hWnd, RECT{0, 0, 400, 300}, 1017), HWND{0});
        ctrl_.Maps().SetPictureWaitMs(2000);
        ctrl_.SetImgPath(pictures_);
        const std::string own = dir_ / "own.xml";
        WriteFile(own,
                  Document(Image(1, "1.png") + Image(2, "2.png") + Image(3, "3.png") + Image(4, "4.png"),
                           R"(<Map id="1" linkPos="0:0">)" + Camera("1001") + Camera("1002") + Door("7") +
                               DomainLink(7) + R"(<Map id="2" linkPos="1:1">)" + Camera("1003", 2) +
                               Camera("1009", 1, 9) + R"(<Map id="3" linkPos="2:2">)" + Camera("3001") + DomainLink(8) +
                               R"(<Map id="4" linkPos="3:3">)" + Door("44") + "</Map></Map></Map></Map>"));
        WriteDomain7("7001");
        WriteFile(dir_ / "d12.xml",
                  Document(Image(120, "a.png"), R"(<Map id="120" linkPos="0:0">)" + Camera("1201") + "</Map>"));
        WriteFile(dir_ / "d8.xml",
                  Document(Image(80, "e.png"), R"(<Map id="80" linkPos="0:0">)" + Camera("8001") + "</Map>"));
        // One folder per document: LocalDomain for the own one, otherwise the domain's key prefix,
        // so domain 12 inside domain 7 has "012@007".
        for (const char* file : {"1.png", "2.png", "3.png", "4.png"})
            WritePicture(pictures_ + "/LocalDomain/" + file);
        WritePicture(pictures_ + "/007/n.png");
        WritePicture(pictures_ + "/007/s.png");
        WritePicture(pictures_ + "/012@007/a.png");
        WritePicture(pictures_ + "/008/e.png");
        // Camera 1002 is left out so that the tests have one that exists in the document but is
        // not enabled. Keys of domains are enabled here before those domains are loaded.
        for (const char* key : {"1001", "1009", "1003", "3001", "7001@007", "7002@007", "1201@012@007"})
            ctrl_.EnableCameraNode(key, 1, 0);
        ASSERT_EQ(ctrl_.LoadXMLFile(own), 0);
        // Connected after the load, so the events of showing the top map are not recorded and the
        // tests start with an empty list.
        ctrl_.Advise(&sink_);
    }

    // Domain 7's document with one camera on its top map.
    void WriteDomain7(const std::string& camera)
    {
        // Called again with another camera it overwrites the same file, which lets a test load a
        // changed document for the same domain.
        WriteFile(dir_ / "d7.xml", Document(Image(70, "n.png") + Image(71, "s.png"),
                                            R"(<Map id="70" linkPos="0:0">)" + Camera(camera) + DomainLink(12) +
                                                R"(<Map id="71" linkPos="5:5">)" + Door("77") + "</Map></Map>"));
    }

    // An empty file name is passed on as an empty path, not as the path of the folder.
    int32_t Load(const std::string& file, const std::string& key)
    {
        return ctrl_.LoadDomainXML(file.empty() ? "" : dir_ / file, key);
    }

    // Every key of a map's list, in a buffer of the given size.
    std::string List(int mapId, int size = 256)
    {
        // The buffer starts zeroed, which makes it an empty text for the list to be appended to.
        std::vector<char> buffer(static_cast<size_t>(size), '\0');
        EXPECT_EQ(ctrl_.GetCameraListInEmap(mapId, buffer.data(), size), 0);
        return buffer.data();
    }

    // The keys of the nodes the control holds for display, not of the whole document.
    std::vector<std::string> Keys(CMapNodes::Kind kind)
    {
        std::vector<std::string> keys;
        for (const MapNodeView& view : ctrl_.NodesOf(kind))
            keys.push_back(view.key);
        return keys;
    }

    // A key that is not among the displayed nodes also gives false.
    bool Selected(CMapNodes::Kind kind, const std::string& key)
    {
        for (const MapNodeView& view : ctrl_.NodesOf(kind))
            if (view.key == key)
                return view.selected != 0;
        return false;
    }

    // The declaration order counts: pictures_ is built from dir_, and members are destroyed in
    // reverse, so the control goes before its host window and the folder goes last.
    qel::testing::TempDir dir_;
    std::string pictures_ = dir_ / "pictures";
    CWnd host_;
    CKorvaneCtrl ctrl_;
    CountingSink sink_;
};

// Splits keys directly, without a control. Several domain numbers in one key are told apart by
// which end the two rules start from.
TEST(KorvaneKeyRules, TheDomainPartOfAKey)
{
    struct Case {
        bool camera;
        const char* key;
        int result;
        const char* number;
        const char* rest;
    };
    // On "1001@012@007" the camera rule takes the outermost number 007 and leaves "1001@012". On
    // "12@012@007A3" the other rule takes the innermost 012 and leaves "12@007A3", which splits
    // again into 007 and "12A3". An empty number, as in "1001@", still counts as a split; whether
    // it is a number is for ReadDomainNumber to say.
    const Case cases[] = {
        {true, "1001", -1, "", ""},
        {true, "1001@007", 0, "007", "1001"},
        {true, "1001@012@007", 0, "007", "1001@012"},
        {true, "1001@", 0, "", "1001"},
        {false, "", -1, "", ""},
        {false, "12A3", -1, "", ""},
        {false, "12@", -1, "", ""},
        {false, "12@007", -1, "", ""},  // neither another "@" nor an "A" after it
        {false, "12@007A3", 0, "007", "12A3"},
        {false, "12@012@007A3", 0, "012", "12@007A3"},
        {false, "@A", 0, "", "A"},
    };
    for (const Case& c : cases) {
        std::string number;
        std::string rest;
        const int result = c.camera ? qel::korvane::SplitLastDomain(c.key, &number, &rest)
                                    : qel::korvane::SplitFirstDomain(c.key, &number, &rest);
        EXPECT_EQ(result, c.result) << c.key;
        // After -1 the two output texts are not compared, so their content is left open.
        if (result == 0) {
            EXPECT_EQ(number, c.number) << c.key;
            EXPECT_EQ(rest, c.rest) << c.key;
        }
    }
}

// LocateSubMap moves the current map and nothing else: displayed nodes, history, picture state and
// events stay as they were.
TEST_F(KorvaneLocateTest, LocateSubMapThreeLevelsDownChangesTheMapWithoutLoadingPaintingOrFiring)
{
    // With the picture gone, a load of map 4 would have to fetch it and fail, which would show in
    // the map state checked below.
    std::filesystem::remove(pictures_ + "/LocalDomain/4.png");
    const std::vector<std::string> cameras = Keys(CMapNodes::kCameras);
    const size_t history = ctrl_.Maps().HistorySize();
    ASSERT_EQ(ctrl_.LocateSubMap(4, 0), 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 4);
    EXPECT_TRUE(sink_.events.empty());
    EXPECT_EQ(Keys(CMapNodes::kCameras), cameras);  // the top map's nodes, not filled again
    EXPECT_TRUE(Keys(CMapNodes::kDoors) == std::vector<std::string>{"7"});
    EXPECT_EQ(ctrl_.Maps().HistorySize(), history);
    EXPECT_EQ(ctrl_.MapState(), 1);  // no fetch failed: nothing was loaded
    EXPECT_FALSE(std::filesystem::exists(pictures_ + "/LocalDomain/4.png"));
    // Map 1 is the root, which is matched by its own comparison and not by the search below it.
    EXPECT_EQ(ctrl_.LocateSubMap(1, 0), 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);
    // An id that is nowhere gives -102 and leaves the current map alone.
    EXPECT_EQ(ctrl_.LocateSubMap(5, 0), -102);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);
    EXPECT_TRUE(sink_.events.empty());
}

// Runs LocateToMap through its results on one control, so the current map and the selection left
// by one case are the start of the next.
TEST_F(KorvaneLocateTest, LocateToMapResults)
{
    struct Case {
        const char* what;
        int type;
        const char* id;
        int result;
        int map;  // the current map afterwards
    };
    // The order of the rows is part of the test. The -103 rows need the selection made by an
    // earlier row. Camera 1009 is on map 2, so the map changes before the missing icon gives -102,
    // and camera 1003 is then found on the map already shown. Row three asks for that same camera
    // by its dome type and gets 0 without a map change.
    const Case cases[] = {
        {"a camera not enabled", kNodeCamera, "1002", -1, 1},
        {"an alarm device not enabled", kNodeAlarmDev, "5A1", -1, 1},
        {"a speed dome by its own type", kNodeSpeedDome, "1003", 0, 1},
        {"a kind that is never located", 16, "7", 0, 1},
        {"a door that is nowhere", kNodeDoor, "99", 0, 1},
        {"a camera on the shown map", kNodeCamera, "1001", 0, 1},
        {"the same camera again", kNodeCamera, "1001", -103, 1},
        {"a door on the shown map", kNodeDoor, "7", 0, 1},
        {"a camera without an icon", kNodeCamera, "1009", -102, 2},
        {"a speed dome found as a camera", kNodeCamera, "1003", 0, 2},
        {"a door three maps down", kNodeDoor, "44", 0, 4},
        {"that door again", kNodeDoor, "44", -103, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ctrl_.LocateToMap(c.type, c.id), c.result) << c.what;
        ASSERT_NE(ctrl_.CurrentMap(), nullptr) << c.what;
        EXPECT_EQ(ctrl_.CurrentMap()->id, c.map) << c.what;
        // Checked inside the loop because the next rows show other maps, and the nodes of map 1
        // are then no longer among the displayed ones.
        if (std::strcmp(c.what, "a door on the shown map") == 0) {
            // The earlier selection stays.
            EXPECT_TRUE(Selected(CMapNodes::kCameras, "1001"));
            EXPECT_TRUE(Selected(CMapNodes::kDoors, "7"));
        }
    }
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 3u);  // the top map, map 2, map 4
    EXPECT_TRUE(Selected(CMapNodes::kDoors, "44"));
    EXPECT_FALSE(Selected(CMapNodes::kCameras, "1009"));
}

// The own document is searched even while a domain is shown, and the visit that follows carries no
// domain.
TEST_F(KorvaneLocateTest, LocatingANodeOfTheOwnDocumentLeavesTheDomain)
{
    ASSERT_EQ(Load("d7.xml", "007"), 0);
    ASSERT_EQ(ctrl_.CurrentDomain()->id, 7);
    ASSERT_EQ(ctrl_.LocateToMap(kNodeCamera, "3001"), 0);
    EXPECT_EQ(ctrl_.CurrentDomain(), nullptr);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 3);
    // The key has no domain part again, as the nodes were filled anew from the own document.
    EXPECT_TRUE(Keys(CMapNodes::kCameras) == std::vector<std::string>{"3001"});
    EXPECT_TRUE(Selected(CMapNodes::kCameras, "3001"));
    // Back is domain 7's map again.
    ctrl_.SendMessage(WM_COMMAND, 208, 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 70);
    EXPECT_EQ(ctrl_.CurrentDomain()->id, 7);
}

// First the refusals, with the top map untouched after them, then loads of domain 7 and of domain
// 12 inside it, and last failed reloads while documents of both are in use.
TEST_F(KorvaneLocateTest, LoadDomainXmlResultsAndAFailedLoadChangesNothing)
{
    WriteFile(dir_ / "broken.xml", "<MapInfo><Images");
    // This one is well formed but has no map at all, so it fails later than a file that does not
    // parse: -102 instead of -4.
    WriteFile(dir_ / "nomap.xml", Document(Image(70, "n.png"), ""));
    struct Case {
        const char* what;
        const char* file;
        const char* key;
        int result;
    };
    // The last number in a key is the outermost domain. In "012@009" the lookup of 009 fails, and
    // in "012@007" link 7 is found but has no document yet; both concern an enclosing domain and
    // give -2. The plain "009" has nothing around it and gives -3.
    const Case cases[] = {
        {"no file", "", "007", -1},
        {"no key", "d7.xml", "", -2},
        {"a domain number that is not a number", "d7.xml", "1@x", -2},
        {"an enclosing domain that is not there", "d7.xml", "012@009", -2},
        {"an enclosing domain not loaded yet", "d12.xml", "012@007", -2},
        {"a domain that is not there", "d7.xml", "009", -3},
        {"a file that is not there", "missing.xml", "007", -4},
        {"a file that does not parse", "broken.xml", "007", -4},
        {"a document without a map", "nomap.xml", "007", -102},
    };
    // One control serves all rows, so a change left behind by one failure would show in the checks
    // of the next.
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.file, c.key), c.result) << c.what;
        EXPECT_EQ(ctrl_.CurrentMap()->id, 1) << c.what;
        EXPECT_EQ(ctrl_.CurrentDomain(), nullptr) << c.what;
    }
    EXPECT_TRUE(sink_.events.empty());
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 1u);
    EXPECT_TRUE(Keys(CMapNodes::kCameras) == (std::vector<std::string>{"1001"}));

    // The domain's picture folder comes from the domain found, whatever form the key had.
    ASSERT_EQ(Load("d7.xml", "0007"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(pictures_ + "/007"));
    EXPECT_FALSE(std::filesystem::exists(pictures_ + "/0007"));
    EXPECT_EQ(ctrl_.CurrentDomain()->id, 7);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 70);
    EXPECT_EQ(ctrl_.MapState(), 1);  // its picture from the domain's folder
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 2u);
    EXPECT_TRUE(Keys(CMapNodes::kCameras) == (std::vector<std::string>{"7001@007"}));
    EXPECT_EQ(sink_.events, std::vector<DISPID>{KVE_ONMAPCHANGED});
    // Its own links, not loaded yet, are named from it already (as a double click reports them).
    std::string inner;
    ASSERT_NE(ctrl_.CurrentMap()->FindDomain(12), nullptr);
    // The link's own number comes first, then that of the domain whose document holds it.
    ASSERT_EQ(qel::korvane::BuildDomainPrefix(ctrl_.CurrentMap()->FindDomain(12), &inner), 0);
    EXPECT_EQ(inner, "012@007");

    // Inside it, its own domain 12.
    ASSERT_EQ(Load("d12.xml", "012@007"), 0);
    EXPECT_EQ(ctrl_.CurrentDomain()->id, 12);
    EXPECT_TRUE(Keys(CMapNodes::kCameras) == (std::vector<std::string>{"1201@012@007"}));
    std::string path;
    ASSERT_EQ(ctrl_.Maps().BuildMapPath(&path), 0);
    // Innermost map first, by image name and across documents: domain 12's map, domain 7's, then
    // the top map.
    EXPECT_EQ(path, "m120<-m70<-m1");

    // Domain 7 again, from a file that does not parse, while its inner domain is shown: all stays
    // as it was and everything that points into domain 7's document still works.
    ASSERT_EQ(ctrl_.FlashInMap(kNodeCamera, "7001@007"), 0);
    EXPECT_EQ(Load("broken.xml", "007"), -4);
    EXPECT_EQ(Load("nomap.xml", "007"), -102);
    EXPECT_EQ(ctrl_.CurrentDomain()->id, 12);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 120);
    // Domain 12 hangs on a link inside domain 7's document, so this key comes out whole only while
    // that document is still there.
    EXPECT_EQ(List(120), "1201@012@007#");
    ASSERT_EQ(ctrl_.Maps().BuildMapPath(&path), 0);
    EXPECT_EQ(path, "m120<-m70<-m1");
    ctrl_.SendMessage(WM_TIMER, CKorvaneBlinker::kFlashTimerId, 0);
    ctrl_.SendMessage(WM_COMMAND, 208, 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 70);
    // The blink begun before the failed loads still reaches its camera.
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras).at(0).state, 3);
    // Command 209 goes forward in the history as 208 goes back, so the entry for map 120 has
    // survived too.
    ctrl_.SendMessage(WM_COMMAND, 209, 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 120);
}

// A successful reload replaces the document, so history entries, blinks and inner domains that
// point into the old one have to go with it, while those of the own document stay.
TEST_F(KorvaneLocateTest, ReloadingALoadedDomainDropsWhatPointedIntoItsOldDocument)
{
    ASSERT_EQ(Load("d7.xml", "007"), 0);
    // The history is now 1, 70, 1. Going back to 70 and loading domain 12 from there replaces the
    // last entry, which gives the three maps counted below.
    ASSERT_EQ(ctrl_.LocateToMap(kNodeDoor, "7"), 0);  // back in the own document: history 3
    ctrl_.SendMessage(WM_COMMAND, 208, 0);
    ASSERT_EQ(Load("d12.xml", "012@007"), 0);
    // Three blinks, one in each loaded document, to see which of them outlive the reload of domain
    // 7.
    ASSERT_EQ(ctrl_.FlashInMap(kNodeCamera, "7001@007"), 0);
    ASSERT_EQ(ctrl_.FlashInMap(kNodeCamera, "1201@012@007"), 0);
    ASSERT_EQ(ctrl_.FlashInMap(kNodeCamera, "1001"), 0);
    ASSERT_EQ(ctrl_.Maps().HistorySize(), 3u);  // 1, 70 (domain 7), 120 (domain 12)

    // Domain 7 anew, with camera 7002 for 7001: its old document and domain 12 inside it go.
    WriteDomain7("7002");
    ASSERT_EQ(Load("d7.xml", "007"), 0);
    EXPECT_EQ(ctrl_.CurrentDomain()->id, 7);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 70);
    EXPECT_TRUE(Keys(CMapNodes::kCameras) == (std::vector<std::string>{"7002@007"}));
    // Both old entries are gone, 70 for the replaced document and 120 for the domain inside it;
    // the new map 70 is added after map 1.
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 2u);  // the top map, the new domain 7 map
    EXPECT_FALSE(ctrl_.Blinker().IsBlinking("7001@007"));
    EXPECT_FALSE(ctrl_.Blinker().IsBlinking("1201@012@007"));  // its domain is not loaded any more
    EXPECT_TRUE(ctrl_.Blinker().IsBlinking("1001"));
    ASSERT_EQ(ctrl_.FlashInMap(kNodeCamera, "7002@007"), 0);
    // A tick after the reload makes the blinker go through its entries, which must by now be those
    // of live documents.
    ctrl_.SendMessage(WM_TIMER, CKorvaneBlinker::kFlashTimerId, 0);
    // The inner domain is unloaded in the new document: it is loaded anew.
    EXPECT_EQ(ctrl_.FlashInMap(kNodeCamera, "1201@012@007"), -2);
    // The key gave -2 because link 12 in the new document has no document of its own yet. After
    // this load the same key can be resolved.
    ASSERT_EQ(Load("d12.xml", "012@007"), 0);
    EXPECT_EQ(ctrl_.FlashInMap(kNodeCamera, "1201@012@007"), 0);
    ctrl_.SendMessage(WM_COMMAND, 208, 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 70);
    // The blink started on the new camera 7002 shows when its map is displayed again.
    EXPECT_EQ(ctrl_.NodesOf(CMapNodes::kCameras).at(0).state, 3);
    ctrl_.SendMessage(WM_COMMAND, 208, 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 1);
    EXPECT_EQ(ctrl_.CurrentDomain(), nullptr);

    // The domain that is current, loaded again: it stays enclosed by the domain that holds its
    // link, so its chain of names and its folder stay finite.
    ctrl_.SendMessage(WM_COMMAND, 209, 0);
    // Two steps forward from map 1, over map 70 to map 120, so that domain 12 is the current one
    // when it is loaded again.
    ctrl_.SendMessage(WM_COMMAND, 209, 0);
    ASSERT_EQ(ctrl_.CurrentDomain()->id, 12);
    ASSERT_EQ(Load("d12.xml", "012@007"), 0);
    // Loaded once from inside domain 12 and once while domain 7 itself is current. Neither place
    // may become its enclosing domain.
    ASSERT_EQ(Load("d7.xml", "007"), 0);
    ASSERT_EQ(Load("d7.xml", "007"), 0);
    std::string prefix;
    ASSERT_EQ(qel::korvane::BuildDomainPrefix(ctrl_.CurrentDomain(), &prefix), 0);
    // Still one number after the repeated loads, not "007@007".
    EXPECT_EQ(prefix, "007");
    std::string path;
    ASSERT_EQ(ctrl_.Maps().BuildMapPath(&path), 0);
    EXPECT_EQ(path, "m70<-m1");
}

// The count covers enabled cameras and alarm devices, while the list also names doors and the
// other kinds, so the two can differ for the same map.
TEST_F(KorvaneLocateTest, TheCountAndTheKeyListOfAMap)
{
    // Map 1 holds cameras 1001 and 1002 and door 7. Camera 1002 is not enabled, so one node is
    // counted and two keys are listed.
    EXPECT_EQ(ctrl_.GetCameraCountInEmap(1, 0), 1);
    EXPECT_EQ(List(1), "1001#7#");
    EXPECT_EQ(ctrl_.GetCameraCountInEmap(3, 0), 1);  // a grandchild of the shown map
    EXPECT_EQ(List(3), "3001#");
    EXPECT_EQ(ctrl_.GetCameraCountInEmap(-1, 0), -1);
    EXPECT_EQ(ctrl_.GetCameraCountInEmap(9, 0), -1);
    char none[4] = "";
    // An unknown map is reported before the buffer is looked at; a missing buffer for a known map
    // gives 0.
    EXPECT_EQ(ctrl_.GetCameraListInEmap(9, none, sizeof none), -1);
    EXPECT_EQ(ctrl_.GetCameraListInEmap(1, nullptr, 8), 0);

    // Appended to what the buffer holds, never past its size, a key whole or not at all.
    struct Case {
        const char* before;
        int size;
        const char* after;
    };
    // "1001#" takes 5 bytes and the terminator a sixth, so size 5 gets nothing and size 6 the
    // first key. "7#" needs two more: size 7 still ends after the first key and size 8 holds both.
    // With "ab" in front the same steps come at 9 and 10.
    const Case cases[] = {
        {"", 1, ""},
        {"", 5, ""},
        {"", 6, "1001#"},
        {"", 7, "1001#"},
        {"", 8, "1001#7#"},
        {"ab", 9, "ab1001#"},
        {"ab", 10, "ab1001#7#"},
        {"abcdefg", 8, "abcdefg"},
        {"abcdefgh", 8, "abcdefg"},  // not terminated within its size: it ends in its last byte
    };
    for (const Case& c : cases) {
        char buffer[32];
        // The fill makes a write past the given size visible, since those bytes must still read
        // "~" afterwards.
        std::memset(buffer, '~', sizeof buffer);
        // The terminator is copied for texts shorter than 8. The 8-character text goes in without
        // one, so that row has no end of text within its size.
        std::memcpy(buffer, c.before, std::strlen(c.before) + (std::strlen(c.before) < 8 ? 1 : 0));
        EXPECT_EQ(ctrl_.GetCameraListInEmap(1, buffer, c.size), 0) << c.size;
        EXPECT_EQ(std::string(buffer, strnlen(buffer, static_cast<size_t>(c.size))), c.after) << c.size;
        EXPECT_LT(strnlen(buffer, static_cast<size_t>(c.size)), static_cast<size_t>(c.size)) << c.size;
        for (size_t k = static_cast<size_t>(c.size); k < sizeof buffer; ++k)
            ASSERT_EQ(buffer[k], '~') << c.size << " wrote at " << k;
    }
}

// Clearing drops maps, domains, history, blinks and the picture folder, and the calls made on the
// emptied control afterwards still return their codes.
TEST_F(KorvaneLocateTest, ClearMapCtrlEmptiesTheControlAndDeletesOnlyThePictureFolder)
{
    ASSERT_EQ(Load("d7.xml", "007"), 0);
    ASSERT_EQ(ctrl_.FlashInMap(kNodeCamera, "7001@007"), 0);
    ASSERT_EQ(ctrl_.InputDomainNameInfo("007", "North", 0), 0);
    EXPECT_EQ(ctrl_.InputDomainNameInfo("", "North", 0), -1);
    // Lies beside the picture folder, so it would vanish if more than that folder were deleted.
    WriteFile(dir_ / "keep.txt", "keep");
    EXPECT_EQ(ctrl_.ClearMapCtrl(), 0);
    EXPECT_EQ(ctrl_.CurrentMap(), nullptr);
    EXPECT_EQ(ctrl_.CurrentDomain(), nullptr);
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 0u);
    EXPECT_EQ(ctrl_.View().PictureWidth(), 0);
    EXPECT_EQ(ctrl_.MapState(), 1);
    EXPECT_EQ(ctrl_.View().SliderPos(), 10);
    EXPECT_FALSE(ctrl_.Blinker().IsBlinking("7001@007"));
    EXPECT_FALSE(std::filesystem::exists(pictures_));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "keep.txt"));
    // Without an own document the two locating calls differ: LocateToMap gives 0, LocateSubMap
    // gives -102.
    EXPECT_EQ(ctrl_.LocateToMap(kNodeDoor, "7"), 0);
    EXPECT_EQ(ctrl_.LocateSubMap(1, 0), -102);
    // The file still exists, but there is no own map left on which link 7 could be found.
    EXPECT_EQ(Load("d7.xml", "007"), -3);
    EXPECT_EQ(ctrl_.RefreshCurrentMap(), 0);
    EXPECT_EQ(ctrl_.CurrentMap(), nullptr);

    // A control whose picture folder was never set deletes nothing.
    CKorvaneCtrl unset;
    EXPECT_EQ(unset.ClearMapCtrl(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "keep.txt"));
}

// A refresh loads the picture and fills the nodes anew, yet adds no step to the history.
TEST_F(KorvaneLocateTest, RefreshCurrentMapShowsTheCurrentMapAgain)
{
    ASSERT_EQ(ctrl_.LocateToMap(kNodeDoor, "44"), 0);
    ASSERT_EQ(ctrl_.Maps().HistorySize(), 2u);
    // Removed after the map was shown, so the refresh has to notice that the picture is no longer
    // on disk.
    std::filesystem::remove(pictures_ + "/LocalDomain/4.png");
    EXPECT_EQ(ctrl_.RefreshCurrentMap(), 0);
    EXPECT_EQ(ctrl_.CurrentMap()->id, 4);
    EXPECT_EQ(ctrl_.MapState(), 3);  // the picture is gone and cannot be fetched: the placeholder
    EXPECT_EQ(ctrl_.Maps().HistorySize(), 2u);
    // The nodes were filled again, and the selection made by LocateToMap is not carried over.
    EXPECT_FALSE(Selected(CMapNodes::kDoors, "44"));
}

// Domain documents a server could send: each gives a clear result, the control stays usable and
// nothing is written outside the picture folder.
TEST_F(KorvaneLocateTest, HostileDomainDocuments)
{
    // Builds map 70 with 80 maps nested inside one another, 81 levels in all. The second loop
    // closes the 80 and the last line closes map 70.
    std::string deep = R"(<Map id="70" linkPos="0:0">)";
    for (int k = 0; k < 80; ++k)
        deep += R"(<Map id=")" + std::to_string(100 + k) + R"(" linkPos="1:1">)";
    for (int k = 0; k < 80; ++k)
        deep += "</Map>";
    deep += "</Map>";
    struct Case {
        const char* what;
        std::string text;
        int result;
        int state;  // the map state after a load, 0: not looked at
    };
    // The picture that climbs out starts in the folder "pictures/007": three steps up lead past
    // "pictures" and the test folder to its parent, where the check after the loop looks.
    // Documents with such picture names still load, with the placeholder. In the last row the
    // image entry has id 5 and the map id 70, so no entry matches and the result is -102.
    const Case cases[] = {
        {"not a document", "\x01\x02<<>>", -4, 0},
        {"a map without its id", Document(Image(70, "n.png"), R"(<Map linkPos="0:0"/>)"), -4, 0},
        {"images without their root", R"(<MapInfo><Images id="1"/><Maps/></MapInfo>)", -4, 0},
        {"maps nested too deep", Document(Image(70, "n.png"), deep), -4, 0},
        {"a camera without a position",
         Document(Image(70, "n.png"), R"(<Map id="70" linkPos="0:0"><Camera id="1"/></Map>)"), 0, 1},
        {"a picture climbing out", Document(Image(70, "../../../escape.png"), R"(<Map id="70" linkPos="0:0"/>)"), 0, 3},
        {"a picture by an absolute path", Document(Image(70, "/tmp/escape.png"), R"(<Map id="70" linkPos="0:0"/>)"), 0,
         3},
        {"a domain link of a negative number",
         Document(Image(70, "n.png"), R"(<Map id="70" linkPos="0:0">)" + DomainLink(-1) + "</Map>"), 0, 1},
        {"a map without a picture entry", Document(Image(5, "n.png"), R"(<Map id="70" linkPos="0:0"/>)"), -102, 0},
    };
    // Lists the files and folders under the test folder at the time of the call.
    const auto before = [&] {
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path()))
            files.push_back(e.path().string());
        return files;
    };
    for (const Case& c : cases) {
        WriteFile(dir_ / "hostile.xml", c.text);
        // Taken after the document itself is written, so that file does not count as new; what
        // appears later comes from the load.
        const std::vector<std::string> files = before();
        EXPECT_EQ(Load("hostile.xml", "007"), c.result) << c.what;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
            const std::string file = e.path().string();
            // Anything new must have a path that begins with the picture folder; rfind from
            // position 0 is a test for that prefix.
            if (std::find(files.begin(), files.end(), file) == files.end())
                EXPECT_EQ(file.rfind(pictures_ + "/", 0), 0u) << c.what << ": " << file;
        }
        if (c.result == 0) {
            EXPECT_EQ(ctrl_.CurrentDomain()->id, 7) << c.what;
            EXPECT_EQ(ctrl_.CurrentMap()->id, 70) << c.what;
            EXPECT_EQ(ctrl_.MapState(), c.state) << c.what;  // 3: no picture, the placeholder
        }
        // Leads back to map 1 from a loaded domain and leaves map 1 in place after a refused load,
        // so the rows start alike.
        ctrl_.SendMessage(WM_COMMAND, 210, 0);
        ASSERT_NE(ctrl_.CurrentMap(), nullptr) << c.what;
        EXPECT_EQ(ctrl_.CurrentMap()->id, 1) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_.path()).parent_path() / "escape.png"));
    // Keys of hostile shape resolve to a result code.
    for (const char* key : {"@", "@@@", "7@-1", "1@99999999999999999999", "..@007", "007@..", "12@00A7A@"})
        EXPECT_LT(Load("d7.xml", key), 0) << key;
}

// An empty ImgPath put leaves "/", which names no picture folder: a document loads with the
// placeholder, and nothing is fetched, made or deleted.
TEST(KorvaneEmptyPictureFolder, NothingIsFetchedWrittenOrDeleted)
{
    qel::testing::TempDir dir;
    int32_t port = 0;
    // A real listener stands behind the image root, so an attempt to fetch the picture would leave
    // a connection waiting there.
    const int listener = ListeningLoopbackSocket(4, &port, SOCK_CLOEXEC);
    ASSERT_GE(listener, 0);
    const std::string doc = dir / "site.xml";
    WriteFile(doc, R"(<?xml version="1.0"?><MapInfo><Images id="1" imgRoot="http://127.0.0.1:)" + std::to_string(port) +
                       R"(/"><Image id="1" name="m1" title="t" image="1.png"/></Images>)" +
                       R"(<Maps><Map id="1" linkPos="0:0">)" + DomainLink(7) + "</Map></Maps></MapInfo>");
    // The domain's picture is missing as well, so both loads have to manage without a picture
    // folder.
    WriteFile(dir / "d7.xml", Document(Image(70, "n.png"), R"(<Map id="70" linkPos="0:0"/>)"));
    CWnd host;
    ASSERT_TRUE(host.Create("Host", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    CKorvaneCtrl ctrl;
    ASSERT_NE(ctrl.CreateControlWindow(host.m_hWnd, RECT{0, 0, 400, 300}, 1017), HWND{0});
    ctrl.Maps().SetPictureWaitMs(2000);
    ctrl.SetImgPath("");
    ASSERT_EQ(ctrl.GetImgPath(), "/");
    ASSERT_EQ(ctrl.LoadXMLFile(doc), 0);
    EXPECT_EQ(ctrl.MapState(), 3);
    ASSERT_EQ(ctrl.LoadDomainXML(dir / "d7.xml", "007"), 0);
    EXPECT_EQ(ctrl.MapState(), 3);
    // With a timeout of 0 poll returns at once, and 0 means that no connection is waiting on the
    // listener.
    pollfd pending{listener, POLLIN, 0};
    EXPECT_EQ(::poll(&pending, 1, 0), 0);  // no picture was asked for
    EXPECT_EQ(ctrl.ClearMapCtrl(), 0);
    // The document lies below "/", so it would be gone if that had been taken for the folder to
    // delete.
    EXPECT_TRUE(std::filesystem::exists(doc));
    ::close(listener);
}

}  // namespace
