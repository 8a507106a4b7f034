/*
 * Feeds small map documents to the parser and checks the result code, the error text and the model
 * left behind. Doc, Camera and Load build the text and hand it over from memory, so a test spells
 * out just the part of the document it is about. The later tests turn to cursors on items built
 * without a parser, to field widths, to the nesting cap and to documents on disk. Where one parser
 * loads twice, the order of the loads matters, because the error text outlives a successful load.
 */
#include "mapctrl/xmlmapparser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"

namespace {

// Leaves the Maps element open for kTail to close, so the two are well-formed only together. Image
// 1, "Campus", is what the file tests look up afterwards.
const char kHead[] = R"(<?xml version="1.0"?><MapInfo><Images id="4" imgRoot="http://127.0.0.1:8080/maps/">)"
                     R"(<Image id="1" name="Campus" title="t" image="campus.jpg"/></Images><Maps>)";
const char kTail[] = "</Maps></MapInfo>";

std::string Doc(const std::string& maps)
{
    return std::string(kHead) + maps + kTail;
}

// The id is pasted in unescaped, so it must hold no quotes or markup characters.
std::string Camera(const std::string& id)
{
    return R"(<Camera id=")" + id + R"(" type="1" direction="2" pos="10:20"/>)";
}

// Moves the map's own camera cursor through to its end and gives the ids in the order the map
// enumerates them.
std::vector<std::string> CameraIds(XMLMapItem* map)
{
    std::vector<std::string> ids;
    for (XMLCamera* c = map->GetFirstCamera(); c != nullptr; c = map->GetNextCamera())
        ids.push_back(c->id);
    return ids;
}

// Passes the length explicitly; an empty document arrives as a non-null pointer with length 0.
int Load(XMLMapParser& parser, const std::string& text)
{
    return parser.LoadText(text.data(), text.size());
}

TEST(XMLMapParserTest, DocumentsGiveTheirResultAndModel)
{
    // The name is printed with a failed check, and hasRoot says whether GetFirstMap must give a
    // map after the load.
    struct Case {
        const char* name;
        std::string text;
        int result;
        const char* errorText;
        bool hasRoot;
    };
    // How far in a missing attribute sits decides the result. On Images, an Image or the root map
    // it fails the load with kMapNoAttribute and leaves no root; on a device inside the root map
    // the load returns 0, keeps the root and only sets the error text, as the Domain row shows. A
    // document that parses but lacks MapInfo or Maps fails with an empty error text, unlike one
    // that cannot be parsed.
    const std::vector<Case> cases = {
        {"maps without a map", Doc(""), 0, "", false},
        {"empty", "", kMapLoadFailed, "Load File Failed", false},
        {"not well-formed", "<MapInfo><Images>", kMapLoadFailed, "Load File Failed", false},
        {"no MapInfo", "<Other/>", kMapLoadFailed, "", false},
        {"no Images", "<MapInfo><Maps/></MapInfo>", kMapNoRootPath, "Not Found Root Path", false},
        {"Images without imgRoot", R"(<MapInfo><Images id="1"/><Maps/></MapInfo>)", kMapNoAttribute,
         "Not Found Attribute=[imgRoot]", false},
        {"Image without title",
         R"(<MapInfo><Images id="1" imgRoot="r"><Image id="1" name="n" image="i"/>)"
         R"(</Images><Maps/></MapInfo>)",
         kMapNoAttribute, "Not Found Attribute=[title]", false},
        {"no Maps", R"(<MapInfo><Images id="1" imgRoot="r"/></MapInfo>)", kMapLoadFailed, "", false},
        {"root map without linkPos", Doc(R"(<Map id="1"/>)"), kMapNoAttribute, "Not Found Attribute=[linkPos]", false},
        {"domain without title", Doc(R"(<Map id="1" linkPos="0:0"><Domain id="3" pos="1:1"/></Map>)"), 0,
         "Not Found Attribute=[title]", true},
        {"second map ignored", Doc(R"(<Map id="1" linkPos=""/><Map id="2" linkPos=""/>)"), 0, "", true},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh parser: an error text left by the row before would break the rows
        // that expect an empty one.
        XMLMapParser parser;
        EXPECT_EQ(Load(parser, c.text), c.result) << c.name;
        EXPECT_STREQ(parser.errorText, c.errorText) << c.name;
        XMLMapItem* root = parser.GetFirstMap();
        EXPECT_EQ(root != nullptr, c.hasRoot) << c.name;
        // For the row with two maps, this also shows that the first was kept and not replaced by
        // map 2.
        if (root != nullptr)
            EXPECT_EQ(root->id, 1) << c.name;
    }
}

TEST(XMLMapParserTest, MissingLevelKeepsWhatCameBeforeAndSkipsTheRestOfThatMap)
{
    XMLMapParser parser;
    // In map 2 the input a2 has no level. Camera c1, door d1 and input a1 stand before it; input
    // a3, output o1, device v1 and map 5 stand after it. Map 3 is a sibling of the broken map,
    // with a camera of its own.
    const std::string text =
        Doc(R"(<Map id="1" linkPos="0:0">)"
            R"(<Map id="2" linkPos="5:5">)" +
            Camera("c1") +
            R"(<Door id="d1" physicalid="p" title="t" pos="1:1" type="1" num="2"/>)"
            R"(<AlarmInput id="a1" physicalid="p" title="t" pos="1:1" num="1" type="1" level="3"/>)"
            R"(<AlarmInput id="a2" physicalid="p" title="t" pos="1:1" num="1" type="1"/>)"
            R"(<AlarmInput id="a3" physicalid="p" title="t" pos="1:1" num="1" type="1" level="1"/>)"
            R"(<AlarmOutput id="o1" physicalid="p" title="t" pos="1:1" type="1" num="1"/>)"
            R"(<AlarmDev id="v1" type="1" pos="1:1"/><Map id="5" linkPos="1:1"/></Map>)"
            R"(<Map id="3" linkPos="6:6">)" +
            Camera("c9") + "</Map></Map>");
    // A map whose reading stopped early does not fail the load; the error text is the only sign of
    // it.
    EXPECT_EQ(Load(parser, text), 0);
    EXPECT_STREQ(parser.errorText, "Not Found Attribute=[level]");
    XMLMapItem* root = parser.GetFirstMap();
    ASSERT_NE(root, nullptr);
    XMLMapItem* broken = root->FindChildMap(2);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->parent, root);
    EXPECT_NE(broken->FindCamera("c1"), nullptr);
    EXPECT_NE(broken->FindDoor("d1"), nullptr);
    EXPECT_NE(broken->FindAlarmInput("a1"), nullptr);
    // Input a3 is complete and of the same kind as a2, so its absence shows that the reading stops
    // at a2 instead of skipping that one element.
    EXPECT_EQ(broken->FindAlarmInput("a3"), nullptr);
    EXPECT_EQ(broken->FindAlarmOutput("o1"), nullptr);
    EXPECT_EQ(broken->FindAlarmDev("v1"), nullptr);
    EXPECT_EQ(broken->FindChildMap(5), nullptr);
    // The next sibling is read whatever happened to the one before.
    ASSERT_NE(root->FindChildMap(3), nullptr);
    EXPECT_NE(root->FindChildMap(3)->FindCamera("c9"), nullptr);
}

TEST(XMLMapParserTest, TextKeysEnumerateInByteOrderAndLaterDuplicatesWin)
{
    XMLMapParser parser;
    // The ids are chosen so that text order and number order differ: as text they run 10, 2, 7, 9,
    // as numbers they would run 2, 7, 9, 10. Camera 7 comes twice, with different positions.
    const std::string text = Doc(R"(<Map id="1" linkPos="0:0">)" + Camera("9") + Camera("10") + Camera("2") +
                                 R"(<Camera id="7" type="1" direction="0" pos="1:1"/>)"
                                 R"(<Camera id="7" type="abc" direction="" pos="2:2"/></Map>)");
    ASSERT_EQ(Load(parser, text), 0);
    XMLMapItem* root = parser.GetFirstMap();
    ASSERT_NE(root, nullptr);
    // The id 7 is listed once, so the second element took the place of the first and did not add
    // an entry.
    EXPECT_EQ(CameraIds(root), (std::vector<std::string>{"10", "2", "7", "9"}));
    XMLCamera* seven = root->FindCamera("7");
    ASSERT_NE(seven, nullptr);
    EXPECT_STREQ(seven->pos, "2:2");
    // The text "abc" holds no number and reads as 0. An attribute that is present but unusable, or
    // empty like the direction here, does not count as missing, so the camera is still added.
    EXPECT_EQ(seven->type, 0);
    EXPECT_EQ(seven->owner, root);
}

TEST(XMLMapParserTest, CursorsEndCleanly)
{
    // Items can be built and filled without a parser; a root has a null parent.
    XMLMapItem empty(1, "0:0", nullptr);
    // Asking for the next camera before the first must give null, since no walk has begun.
    EXPECT_EQ(empty.GetNextCamera(), nullptr);
    EXPECT_EQ(empty.GetFirstCamera(), nullptr);
    EXPECT_EQ(empty.GetNextCamera(), nullptr);
    XMLMapItem one(2, "0:0", nullptr);
    ASSERT_NE(one.AddCamera("c", 1, 0, "1:1"), nullptr);
    EXPECT_NE(one.GetFirstCamera(), nullptr);
    EXPECT_EQ(one.GetNextCamera(), nullptr);
    // A second call after the end must give null again and not step any further.
    EXPECT_EQ(one.GetNextCamera(), nullptr);
    // A null id or a null text adds nothing, and the caller learns it from the null result.
    EXPECT_EQ(one.AddCamera(nullptr, 1, 0, "1:1"), nullptr);
    EXPECT_EQ(one.AddDoor("d", nullptr, "t", "p", 1, 1), nullptr);
}

TEST(XMLMapParserTest, TextsAreCutToTheirFields)
{
    XMLMapParser parser;
    // Each long text exceeds its field, and a cut text keeps one place for the terminator: of 1100
    // characters the 1024-byte imgRoot keeps 1023.
    const std::string longRoot(1100, 'r');
    const std::string longTitle(300, 't');
    const std::string text =
        R"(<MapInfo><Images id="9" imgRoot=")" + longRoot + R"("><Image id="1" name="n" title="t" image=")" +
        std::string(80, 'i') +
        R"("/></Images><Maps><Map id="1" linkPos="12345678901234567890">)"
        R"(<Door id=")" +
        std::string(40, 'd') + R"(" physicalid="p" title=")" + longTitle +
        R"(" pos="1:1" type="1" num="2"/>)"
        R"(<SpotInput id="s" physicalid="p" title="t" pos="1:1" type="2" storespantime="30")"
        R"( changerate="0.5" level1="1.25" level2="x" level3="-3" num="4"/></Map></Maps></MapInfo>)";
    ASSERT_EQ(Load(parser, text), 0);
    EXPECT_EQ(std::string(parser.imgRoot), longRoot.substr(0, 1023));
    EXPECT_EQ(parser.imageSetId, 9);
    ASSERT_NE(parser.FindImage(1), nullptr);
    EXPECT_EQ(std::string(parser.FindImage(1)->image), std::string(63, 'i'));
    XMLMapItem* root = parser.GetFirstMap();
    ASSERT_NE(root, nullptr);
    // The linkPos in the document has 20 characters, of which the first 16 are kept.
    EXPECT_STREQ(root->linkPos, "1234567890123456");
    // The door is found by its full 40-character id although its id field holds only 31 of them.
    // The key is therefore not cut with the field, and a lookup must use the id as the document
    // gives it.
    XMLDoor* door = root->FindDoor(std::string(40, 'd').c_str());
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(std::string(door->id), std::string(31, 'd'));
    EXPECT_EQ(std::string(door->title), longTitle.substr(0, 255));
    XMLSpotInput* spot = root->FindSpotInput("s");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->type, 2);
    EXPECT_EQ(spot->storespantime, 30);
    EXPECT_DOUBLE_EQ(spot->changerate, 0.5);
    EXPECT_DOUBLE_EQ(spot->level1, 1.25);
    // The level "x" holds no number and reads as 0, while the negative level after it keeps its
    // sign.
    EXPECT_DOUBLE_EQ(spot->level2, 0.0);
    EXPECT_DOUBLE_EQ(spot->level3, -3.0);
    EXPECT_EQ(spot->num, 4);

    // A short image root is kept whole; clearing the tables leaves it.
    const std::string shortRoot(200, 's');
    // Loaded into the same parser, so the 200 characters must fully replace the 1023 of the
    // earlier root, with nothing of its tail left.
    ASSERT_EQ(Load(parser, R"(<MapInfo><Images id="1" imgRoot=")" + shortRoot + R"("/><Maps/></MapInfo>)"), 0);
    EXPECT_EQ(std::string(parser.imgRoot), shortRoot);
    parser.ClearImages();
    EXPECT_EQ(std::string(parser.imgRoot), shortRoot);
    EXPECT_EQ(parser.imageSetId, 1);
}

TEST(XMLMapParserTest, NestingBeyondTheCapRefusesTheDocument)
{
    // Builds maps numbered from 1 at the outside to the given level at the inside, with one camera
    // in the innermost. Two levels give map 1 holding map 2 holding the camera.
    auto nested = [](int levels) {
        std::string maps;
        for (int i = 0; i < levels; ++i)
            maps += R"(<Map id=")" + std::to_string(i + 1) + R"(" linkPos="1:1">)";
        maps += Camera("deep");
        for (int i = 0; i < levels; ++i)
            maps += "</Map>";
        return Doc(maps);
    };
    XMLMapParser parser;
    // Exactly 64 levels are still accepted; the cap counts the root map as level 1.
    ASSERT_EQ(Load(parser, nested(kMapMaxNesting)), 0);
    XMLMapItem* map = parser.GetFirstMap();
    // The walk starts at level 2 because GetFirstMap already gave level 1. It stops at the first
    // missing child, which the check after the loop then reports.
    for (int level = 2; level <= kMapMaxNesting && map != nullptr; ++level)
        map = map->FindChildMap(level);
    ASSERT_NE(map, nullptr);
    EXPECT_NE(map->FindCamera("deep"), nullptr);

    // One level more refuses the whole document, not just the part too deep. The model of the load
    // before is gone too, so no root is left.
    EXPECT_EQ(Load(parser, nested(kMapMaxNesting + 1)), kMapLoadFailed);
    EXPECT_STREQ(parser.errorText, "Load File Failed");
    EXPECT_EQ(parser.GetFirstMap(), nullptr);
}

TEST(XMLMapParserTest, LoadFileReadsTheFileAndReplacesTheModel)
{
    TempDir dir;
    const std::string path = dir.path() + "/map.xml";
    XMLMapParser parser;
    // A null path has a result of its own, apart from that of a file that cannot be read.
    EXPECT_EQ(parser.LoadFile(nullptr), kMapInvalidParam);
    EXPECT_STREQ(parser.errorText, "Invalid Param");
    // Nothing has been written at this path yet.
    EXPECT_EQ(parser.LoadFile(path.c_str()), kMapLoadFailed);
    EXPECT_STREQ(parser.errorText, "Load File Failed");

    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadFile opens it.
    std::ofstream(path) << Doc(R"(<Map id="1" linkPos="0:0">)" + Camera("a") + "</Map>");
    ASSERT_EQ(parser.LoadFile(path.c_str()), 0);
    // A successful load leaves the earlier error text.
    EXPECT_STREQ(parser.errorText, "Load File Failed");
    ASSERT_NE(parser.GetFirstMap(), nullptr);
    EXPECT_STREQ(parser.imgRoot, "http://127.0.0.1:8080/maps/");
    EXPECT_STREQ(parser.FindImage(1)->name, "Campus");

    // Opening the stream truncates the file, so the second document replaces the first under the
    // same path.
    std::ofstream(path) << R"(<MapInfo><Images id="2" imgRoot="x"><Image id="8" name="n" title="t" image="i"/>)"
                           R"(</Images><Maps><Map id="8" linkPos=""/></Maps></MapInfo>)";
    ASSERT_EQ(parser.LoadFile(path.c_str()), 0);
    // Image 1 came from the first document only; finding it here would mean that the tables were
    // merged and not replaced.
    EXPECT_EQ(parser.FindImage(1), nullptr);
    ASSERT_NE(parser.GetFirstMap(), nullptr);
    EXPECT_EQ(parser.GetFirstMap()->id, 8);
}

// What a host may name as its document and is no document file: each loads as nothing, with the
// reading's result, and leaves the model of an earlier document empty.
TEST(XMLMapParserTest, PathsThatAreNoFileDoNotLoad)
{
    TempDir dir;
    const std::string folder = dir.path() + "/folder.xml";
    std::filesystem::create_directory(folder);
    const std::string good = dir.path() + "/map.xml";
    std::ofstream(good) << Doc(R"(<Map id="1" linkPos="0:0">)" + Camera("a") + "</Map>");
    // The three differ in how they fail: a directory with a document's name, a device that gives
    // no bytes, and a name with nothing behind it.
    for (const std::string& path : {folder, std::string("/dev/null"), dir.path() + "/missing.xml"}) {
        XMLMapParser parser;
        // Loading a good document first gives the parser a map and an image, so the null checks
        // below prove that the failed load cleared them.
        ASSERT_EQ(parser.LoadFile(good.c_str()), 0);
        EXPECT_EQ(parser.LoadFile(path.c_str()), kMapLoadFailed) << path;
        EXPECT_STREQ(parser.errorText, "Load File Failed") << path;
        EXPECT_EQ(parser.GetFirstMap(), nullptr) << path;
        EXPECT_EQ(parser.FindImage(1), nullptr) << path;
    }
}

}  // namespace
