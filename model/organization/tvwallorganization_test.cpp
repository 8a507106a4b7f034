/*
 * Checks reading, copying and merging of the TV-wall tree, mostly on small documents built in the
 * tests and partly on a fixture file. The text helpers nest into one another to make the XML,
 * Parse turns it into a tree, and the test then looks at single nodes or compares whole trees
 * through Dump. Organisations are not shared between tests, since Parse adds to what an object
 * already holds. The later tests cover the limits on depth and length, repeated merging, and who
 * owns a node that an adder refuses.
 */
#include "model/organization/tvwallorganization.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/ov_api/ov_string.h"
#include "base/test/source_path.h"

namespace {

// Binary mode hands Parse the bytes as they are on disk. A fixture that can't be opened gives an
// empty string, which Parse answers with -101, so the ASSERT_EQ on the result stops the test.
std::string Fixture(const char* name)
{
    std::ifstream in(SourcePath(std::string("model/organization/testdata/") + name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Org(const std::string& body)
{
    return "<Organization>" + body + "</Organization>";
}

// The arguments go into the XML unescaped, so they must already be legal there. Each department
// gets id 1, name n and an empty type; in a dump only the coding and the content tell two of them
// apart.
std::string Department(const std::string& coding, const std::string& body)
{
    return "<Department id=\"1\" type=\"\" name=\"n\" coding=\"" + coding + "\">" + body + "</Department>";
}

// Leaves out name, coding, width and height, so these walls also cover missing attributes. The
// rights attribute is written even when empty; RightsTexts builds its own element to test a wall
// without it.
std::string Wall(int id, const std::string& body = "", const std::string& rights = "")
{
    return "<Tvwall id=\"" + std::to_string(id) + "\" rights=\"" + rights + "\">" + body + "</Tvwall>";
}

// A text picture of an organisation, for comparing whole trees.
void DumpDepartment(const TVWallDepartment& d, const std::string& indent, std::string& out)
{
    out += indent + "department " + d.coding + " " + std::to_string(d.id) + " " + d.name + " " + d.type + "\n";
    // The maps hand out their children in key order, so two trees with the same content give the
    // same text whatever order they were filled in.
    for (const auto& [id, wall] : d.tvWalls.Items()) {
        out += indent + " wall " + std::to_string(id) + " " + wall->name + " r" + std::to_string(wall->rightValue) +
               " " + std::to_string(wall->width) + "x" + std::to_string(wall->height) + " " + wall->coding + "\n";
        for (const auto& [sid, s] : wall->screens.Items())
            out += indent + "  screen " + std::to_string(sid) + " " + s->screenname + " " + s->decoder + " " +
                   std::to_string(s->channelnum) + "\n";
        for (const auto& [bid, b] : wall->bigScreens.Items()) {
            out += indent + "  big " + std::to_string(bid) + " " + b->screenname + "\n";
            for (const auto& [sid, s] : b->screens.Items())
                out += indent + "   screen " + std::to_string(sid) + " " + std::to_string(s->signalid) + "\n";
        }
    }
    // Each level is indented one blank more, so a node that ends up under the wrong parent changes
    // the text even when its own fields are right.
    for (const auto& [coding, sub] : d.departments.Items())
        DumpDepartment(*sub, indent + " ", out);
}

// Only what is printed takes part in a comparison. A screen's left, top and type, for instance,
// are not; add a field to DumpDepartment before relying on Dump to check it.
std::string Dump(const TVWallOrganization& org)
{
    std::string out = "grade " + std::to_string(org.grade) + " time " + std::to_string(org.modifiedTime) + "\n";
    for (const auto& [coding, d] : org.departments.Items())
        DumpDepartment(*d, "", out);
    return out;
}

TEST(TVWallOrganization, ReadsTheFixture)
{
    TVWallOrganization org;
    ASSERT_EQ(org.Parse(Fixture("tvwall-two-walls.xml").c_str()), 0);
    EXPECT_EQ(org.grade, 2);
    EXPECT_EQ(org.modifiedTime, 1700000000123ull);
    ASSERT_EQ(org.departments.Size(), 2u);
    TVWallDepartment* room = org.departments.Items().at("A01");
    EXPECT_EQ(room->id, 1);
    EXPECT_STREQ(room->name, "Control room");
    EXPECT_STREQ(room->type, "site");
    TVWall* wall = room->tvWalls.Items().at(10);
    EXPECT_EQ(wall->nodeType, 19);
    // The field comes from RUDXmlNode and stays null: the department's map owns the wall, and the
    // wall gets no link back.
    EXPECT_EQ(wall->parent, nullptr);
    EXPECT_EQ(wall->rightValue, 3);
    EXPECT_EQ(wall->width, 3);
    EXPECT_EQ(wall->height, 2);
    EXPECT_STREQ(wall->name, "Main wall");
    EXPECT_STREQ(wall->coding, "w10");
    ASSERT_EQ(wall->screens.Size(), 2u);
    TVWallScreen* s1 = wall->screens.Items().at(1);
    EXPECT_STREQ(s1->screenname, "S1");
    EXPECT_STREQ(s1->decoder, "dec-1");
    EXPECT_EQ(s1->channelnum, 2);
    EXPECT_EQ(s1->decodertype, 4);
    EXPECT_EQ(s1->type, 1);
    EXPECT_EQ(s1->signalid, 0);  // only read under a big screen
    EXPECT_EQ(wall->screens.Items().at(2)->left, 1);
    TVWallBigScreen* big = wall->bigScreens.Items().at(5);
    EXPECT_EQ(big->channelnum, 1);
    EXPECT_STREQ(big->decoder, "dec-2");
    EXPECT_EQ(big->width, 2);
    ASSERT_EQ(big->screens.Size(), 2u);
    EXPECT_EQ(big->screens.Items().at(3)->signalid, 11);
    EXPECT_EQ(big->screens.Items().at(4)->signalid, 12);
    EXPECT_STREQ(big->screens.Items().at(4)->screenname, "W1");
    EXPECT_EQ(room->departments.Items().at("A01-1")->tvWalls.Items().at(11)->rightValue, 0);  // code 9001
    EXPECT_EQ(org.departments.Items().at("B01")->tvWalls.Items().at(12)->rightValue, 0);      // no colon
}

// The departments column shows how far reading got. A department joins its parent only after its
// own content has been read, so a repeated key inside b loses b as a whole while a, finished
// earlier, stays: result -1, one department. Repeated screen ids are milder: they cut the wall
// short but the result is still 0.
TEST(TVWallOrganization, ParseResults)
{
    struct Case {
        const char* name;
        std::string text;
        int result;
        size_t departments;  // top-level departments afterwards
    } cases[] = {
        {"empty organisation", Org(""), 0, 0},
        {"not well formed", "<Organization><Department>", -101, 0},
        {"empty text", "", -101, 0},
        {"other root", "<Organisation><Department coding=\"a\"/></Organisation>", -1, 0},
        {"duplicate top-level coding", Org(Department("a", "") + Department("a", "") + Department("b", "")), -1, 1},
        {"duplicate nested coding discards the parent",
         Org(Department("a", "") + Department("b", Department("x", "") + Department("x", ""))), -1, 1},
        {"duplicate wall id", Org(Department("a", Wall(1) + Wall(1))), -1, 0},
        {"duplicate screen id ends the wall quietly",
         Org(Department("a", Wall(1, "<Screen id=\"1\"/><Screen id=\"1\"/><Screen id=\"2\"/>"))), 0, 1},
        {"duplicate big screen id ends the wall quietly",
         Org(Department("a", Wall(1, "<Bigscreen id=\"1\"/><Bigscreen id=\"1\"/>"))), 0, 1},
        {"missing coding is the empty key", Org("<Department id=\"1\"/>"), 0, 1},
        {"missing codings collide", Org("<Department id=\"1\"/><Department id=\"2\"/>"), -1, 1},
        {"elements other than departments are skipped", Org("<Tvwall id=\"1\"/>" + Department("a", "")), 0, 1},
    };
    for (const Case& c : cases) {
        // A new object for each case: codings left from the case before would collide and turn a 0
        // into -1.
        TVWallOrganization org;
        EXPECT_EQ(org.Parse(c.text.c_str()), c.result) << c.name;
        EXPECT_EQ(org.departments.Size(), c.departments) << c.name;
    }
    TVWallOrganization none;
    EXPECT_EQ(none.Parse(nullptr), -101);
}

TEST(TVWallOrganization, DuplicateScreenKeepsTheFirstAndDropsTheRest)
{
    TVWallOrganization org;
    ASSERT_EQ(org.Parse(Org(Department("a", Wall(1,
                                                 "<Screen id=\"1\" screenname=\"first\"/>"
                                                 "<Screen id=\"1\" screenname=\"second\"/>"
                                                 "<Screen id=\"2\"/><Bigscreen id=\"3\"/>")))
                            .c_str()),
              0);
    TVWall* wall = org.departments.Items().at("a")->tvWalls.Items().at(1);
    // The second screen with id 1 ends the reading of this wall, so screen 2 and big screen 3 are
    // not reached.
    ASSERT_EQ(wall->screens.Size(), 1u);
    EXPECT_STREQ(wall->screens.Items().at(1)->screenname, "first");
    EXPECT_TRUE(wall->bigScreens.Empty());

    // Window and Screen children of a big screen share one set of keys: Window 1 is stored, Screen
    // 1 collides with it, and Screen 2 is no longer read.
    TVWallOrganization big;
    ASSERT_EQ(big.Parse(Org(Department("a", Wall(1,
                                                 "<Bigscreen id=\"3\"><Window id=\"1\"/><Screen id=\"1\"/>"
                                                 "<Screen id=\"2\"/></Bigscreen><Screen id=\"9\"/>")))
                            .c_str()),
              0);
    TVWall* bigWall = big.departments.Items().at("a")->tvWalls.Items().at(1);
    EXPECT_EQ(bigWall->bigScreens.Items().at(3)->screens.Size(), 1u);  // stopped at the repeated id
    EXPECT_EQ(bigWall->screens.Items().count(9), 1u);                  // but the wall read on
}

// The value counts only when the number before the colon is 9025, and it ends at a second colon,
// so 9025:7:8 gives 7. A leading blank and leading zeros are accepted up to a length: the last two
// zero-padded cases differ by a single zero, and the longer one gives 0.
TEST(TVWallOrganization, RightsTexts)
{
    struct Case {
        const char* rights;  // null: no attribute
        int32_t value;
    } cases[] = {
        {"9025:3", 3},
        {"9001:3", 0},
        {"9025", 0},
        {nullptr, 0},
        {"", 0},
        {"9025:", 0},
        {"9025:7:8", 7},
        {" 9025:4", 4},
        {"009025:5", 5},
        {"000000000009025:6", 6},
        {"0000000000009025:6", 0},
        {"9025:-1", -1},
    };
    for (const Case& c : cases) {
        // A null entry leaves the attribute out altogether, which is a different input from an
        // empty text; both must give 0.
        std::string wall =
            c.rights == nullptr ? "<Tvwall id=\"1\"/>" : "<Tvwall id=\"1\" rights=\"" + std::string(c.rights) + "\"/>";
        TVWallOrganization org;
        ASSERT_EQ(org.Parse(Org(Department("a", wall)).c_str()), 0);
        EXPECT_EQ(org.departments.Items().at("a")->tvWalls.Items().at(1)->rightValue, c.value)
            << (c.rights ? c.rights : "(none)");
    }
}

TEST(TVWallOrganization, NumbersAreUnsignedDecimalsAndTextsAreCut)
{
    TVWallOrganization org;
    const std::string longName(300, 'n');
    // 4294967295 is the largest uint32_t, so the id would be lost if it were read into a signed
    // 32-bit number. The sizes check that digits are taken up to the first other character: 12px
    // gives 12, and x gives 0.
    ASSERT_EQ(org.Parse(Org(Department("a", "<Tvwall id=\"4294967295\" width=\"12px\" height=\"x\" name=\"" + longName +
                                                "\"/>"))
                            .c_str()),
              0);
    TVWall* wall = org.departments.Items().at("a")->tvWalls.Items().at(4294967295u);
    EXPECT_EQ(wall->width, 12);
    EXPECT_EQ(wall->height, 0);
    // The field has 256 chars and the last one is needed for the terminating zero, so 255 of the
    // 300 letters remain.
    EXPECT_EQ(std::string(wall->name), longName.substr(0, 255));
}

TEST(TVWallOrganization, DeepNestingIsRefusedNotOverflowed)
{
    // Writes depth opening texts followed by as many closing ones. Every department may use the
    // coding a here, because keys need to differ only among siblings.
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text = "<Organization>";
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text + "</Organization>";
    };
    TVWallOrganization ok;
    // 1000 nested departments are the most that is accepted; one more gives -1.
    EXPECT_EQ(ok.Parse(nested(1000, "<Department coding=\"a\">", "</Department>").c_str()), 0);
    TVWallOrganization departments;
    EXPECT_EQ(departments.Parse(nested(1001, "<Department coding=\"a\">", "</Department>").c_str()), -1);
    // Quoted "/>", comments and empty elements do not hide the nesting from the check.
    TVWallOrganization deep;
    // At 200000 levels the answer is -101 rather than the -1 of 1001 departments: the text is
    // turned away as a whole.
    EXPECT_EQ(deep.Parse(nested(200000, "<a x=\"/>\"><!-- <b/> --><c/>", "</a>").c_str()), -101);
    TVWallOrganization flat;
    // The opposite shape: 5000 siblings, none inside another. Were an empty element, a comment or
    // a CDATA section counted as a level left open, the depth would climb with every sibling and
    // this document would be refused.
    std::string wide = "<Organization>";
    for (int i = 0; i < 5000; ++i)
        wide += "<Department coding=\"" + std::to_string(i) + "\"/><!-- > --><![CDATA[<x>]]>";
    EXPECT_EQ(flat.Parse((wide + "</Organization>").c_str()), 0);
    EXPECT_EQ(flat.departments.Size(), 5000u);
}

TEST(TVWallOrganization, ParsingTheSameTextTwiceFailsAtTheFirstDepartment)
{
    TVWallOrganization org;
    const std::string text = Fixture("tvwall-two-walls.xml");
    ASSERT_EQ(org.Parse(text.c_str()), 0);
    const std::string once = Dump(org);
    // A01 is already present, so the second reading fails on its first department and adds
    // nothing; the equal dumps prove that the existing tree was not touched either.
    EXPECT_EQ(org.Parse(text.c_str()), -1);
    EXPECT_EQ(Dump(org), once);
}

TEST(TVWallOrganization, CopyFromIsDeepAndReplaces)
{
    TVWallOrganization source;
    ASSERT_EQ(source.Parse(Fixture("tvwall-two-walls.xml").c_str()), 0);
    TVWallOrganization copy;
    // Gives the target something to lose: the department old must be gone after CopyFrom, which
    // replaces where Parse adds.
    ASSERT_EQ(copy.Parse(Org(Department("old", "")).c_str()), 0);
    ASSERT_EQ(copy.CopyFrom(&source), 0);
    EXPECT_EQ(Dump(copy), Dump(source));
    // Equal dumps would also result from shared nodes. Both maps delete their children, so a
    // shared node would be deleted twice; the pointers are therefore compared at the top and at
    // the deepest level.
    EXPECT_NE(copy.departments.Items().at("A01"), source.departments.Items().at("A01"));
    EXPECT_NE(
        copy.departments.Items().at("A01")->tvWalls.Items().at(10)->bigScreens.Items().at(5)->screens.Items().at(3),
        source.departments.Items().at("A01")->tvWalls.Items().at(10)->bigScreens.Items().at(5)->screens.Items().at(3));
    EXPECT_EQ(copy.CopyFrom(nullptr), -1);
    EXPECT_EQ(Dump(copy), Dump(source));
    // Copying onto itself must succeed and keep the tree. Clearing the target before cloning the
    // source would empty both, as they are the same object.
    EXPECT_EQ(copy.CopyFrom(&copy), 0);
    EXPECT_EQ(Dump(copy), Dump(source));
}

// The source offers one example of each situation: a wall both sides have (1 and 5), a wall only
// the source has (2 and 6), and departments only the source has (a3 and b).
TEST(TVWallOrganization, MergeAddsMissingWallsOnly)
{
    TVWallOrganization resident;
    ASSERT_EQ(
        resident.Parse(("<Organization grade=\"1\">" +
                        Department("a", Wall(1, "", "9025:1") + Department("a1", Wall(5)) + Department("a2", "")) +
                        "</Organization>")
                           .c_str()),
        0);
    TVWallOrganization source;
    ASSERT_EQ(source.Parse(("<Organization grade=\"9\" modifiedTime=\"5\">" +
                            Department("a", Wall(1, "<Screen id=\"1\"/>", "9025:2") + Wall(2) +
                                                Department("a1", Wall(5, "<Screen id=\"1\"/>") + Wall(6)) +
                                                Department("a3", Wall(7))) +
                            Department("b", Wall(3)) + "</Organization>")
                               .c_str()),
              0);

    TVWallOrganization expected;
    // Walls 2 and 6 are added. Wall 1 keeps right value 1 and gets no screen, a3 and b stay out
    // with their walls 7 and 3, and grade stays 1 although the source says 9.
    ASSERT_EQ(expected.Parse(("<Organization grade=\"1\">" +
                              Department("a", Wall(1, "", "9025:1") + Wall(2) + Department("a1", Wall(5) + Wall(6)) +
                                                  Department("a2", "")) +
                              "</Organization>")
                                 .c_str()),
              0);
    EXPECT_EQ(resident.Merge(&source), 0);
    EXPECT_EQ(Dump(resident), Dump(expected));
    // Walls 2 and 6 are now present by id, so a second merge finds nothing to add.
    EXPECT_EQ(resident.Merge(&source), 0);
    EXPECT_EQ(Dump(resident), Dump(expected)) << "twice differs from once";
    EXPECT_EQ(resident.Merge(nullptr), 0);
}

TEST(TVWallOrganization, MergeSkipsSubDepartmentsWhenTheResidentHasNone)
{
    TVWallOrganization resident;
    ASSERT_EQ(resident.Parse(Org(Department("a", "")).c_str()), 0);
    TVWallOrganization source;
    ASSERT_EQ(source.Parse(Org(Department("a", Department("a1", Wall(1)))).c_str()), 0);
    resident.Merge(&source);
    EXPECT_TRUE(resident.departments.Items().at("a")->departments.Empty());
}

TEST(TVWallDepartment, CloneAndAddersRefuseDuplicates)
{
    TVWallDepartment department;
    OV_CopyString(department.coding, "c");
    auto* wall = new TVWall();
    wall->id = 4;
    ASSERT_EQ(department.AddTvWall(wall), 0);
    // A refused node stays with the caller. This one lives on the stack, so if the map kept it,
    // its destructor would delete memory that was never allocated with new.
    TVWall twin;
    twin.id = 4;
    EXPECT_EQ(department.AddTvWall(&twin), -1);
    EXPECT_EQ(department.AddTvWall(nullptr), -1);
    auto* screen = new TVWallScreen();
    screen->id = 2;
    screen->signalid = 8;
    ASSERT_EQ(wall->AddScreen(screen), 0);
    TVWallScreen other;
    other.id = 2;
    EXPECT_EQ(wall->AddScreen(&other), -1);
    auto* big = new TVWallBigScreen();
    // The big screen still has its default id 0, which is a key like any other.
    ASSERT_EQ(wall->AddBigScreen(big), 0);
    EXPECT_EQ(big->AddScreen(nullptr), -1);

    TVWallDepartment* clone = department.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->coding, "c");
    ASSERT_EQ(clone->tvWalls.Items().count(4), 1u);
    EXPECT_NE(clone->tvWalls.Items().at(4), wall);
    EXPECT_EQ(clone->tvWalls.Items().at(4)->screens.Items().at(2)->signalid, 8);
    EXPECT_EQ(clone->tvWalls.Items().at(4)->bigScreens.Size(), 1u);
    // The clone belongs to the caller. Deleting it must leave the originals alone; screen, still
    // owned by department, is read again below.
    delete clone;

    TVWallScreen copy;
    EXPECT_EQ(copy.CopyFrom(nullptr), -1);
    EXPECT_EQ(copy.CopyFrom(screen), 0);
    EXPECT_EQ(copy.signalid, 8);
}

}  // namespace
