/*
 * Checks the document cursor from both sides: walking and reading a parsed text, then building one
 * and printing it. Each test has its own CXmlMsgDoc and drives it through a sequence in which
 * later steps depend on where earlier ones left the cursor. Failing calls are mixed into these
 * sequences on purpose, with ThrownBy turning the thrown text into a value to compare, so the
 * steps after them also show that the cursor did not move.
 */
#include "base/xml/cxmlmsgdoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Catches std::string alone; an exception of another type passes through and fails the test. The
// marker returned at the end differs from the expected messages, so a call that wrongly succeeds
// shows up in the comparison.
std::string ThrownBy(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::string& text) {
        return text;
    }
    return "<nothing thrown>";
}

// The note splits the run of plan elements, n starts with a space, u is the largest uint32_t, e
// has no text node, and none holds text that is no number.
const char* kAlarms =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
    "<result count=\"3\" flag=\"\"><plan name=\"a\"/><note>x</note><plan name=\"b\"/><plan name=\"c\"/>"
    "<n> -12</n><u>4294967295</u><e></e><none>abc</none></result>";

TEST(CXmlMsgDoc, OpenOnlyOnce)
{
    CXmlMsgDoc doc;
    EXPECT_EQ(ThrownBy([&] { doc.enterChild("result"); }), "xml doc is not opened");
    doc.loadString(kAlarms);
    EXPECT_EQ(ThrownBy([&] { doc.loadString(kAlarms); }), "xml doc is already opened");
    EXPECT_EQ(ThrownBy([&] { doc.newDocument("1.0", "UTF-8", ""); }), "xml doc is already opened");

    CXmlMsgDoc bad;
    // The end tag of b is missing, so the parse fails. The document stays unopened, which the
    // hasChild call after it shows.
    EXPECT_EQ(ThrownBy([&] { bad.loadString("<a><b></a>"); }), "loadString parse failed");
    EXPECT_EQ(ThrownBy([&] { bad.hasChild("a"); }), "xml doc is not opened");
}

TEST(CXmlMsgDoc, WalksRepeatedElementsAndLeaves)
{
    CXmlMsgDoc doc;
    doc.loadString(kAlarms);
    EXPECT_EQ(ThrownBy([&] { doc.enterChild("missing"); }), "missing not found");
    doc.enterChild("result");
    EXPECT_EQ(doc.getAttrValue("count"), "3");
    EXPECT_EQ(doc.getAttrValue("flag"), "");
    EXPECT_EQ(ThrownBy([&] { doc.getAttrValue("nope"); }), "could not found attr,item=nope");
    doc.enterChild("plan");
    std::string names = doc.getAttrValue("name");
    // nextSibling replaces the current element without adding to the stack, so a single leaveChild
    // returns to result however many plans were visited.
    while (doc.nextSibling("plan"))
        names += doc.getAttrValue("name");
    EXPECT_EQ(names, "abc");  // the note between them is skipped
    doc.leaveChild();
    EXPECT_TRUE(doc.hasChild("note"));
    doc.leaveChild();  // back at the document level
    EXPECT_EQ(ThrownBy([&] { doc.leaveChild(); }), "node stack is empty");
    EXPECT_EQ(ThrownBy([&] { doc.nextSibling("plan"); }), "current node is NULL when found next which name=plan");
    EXPECT_EQ(ThrownBy([&] { doc.getString("n"); }), "current node is NULL when get string value,item=n");
    EXPECT_EQ(ThrownBy([&] { doc.getInt("n"); }), "current node is NULL when get int value,item=n");
    EXPECT_EQ(ThrownBy([&] { doc.enterChild(nullptr); }), "nodeName is NULL");
}

TEST(CXmlMsgDoc, ReadsItems)
{
    CXmlMsgDoc doc;
    doc.loadString(kAlarms);
    doc.enterChild("result");
    EXPECT_EQ(doc.getInt("n"), -12);
    EXPECT_EQ(doc.getUInt("u"), 4294967295u);
    // Text without digits reads as 0, but an element with no text at all is an error for the int
    // readers, while getString gives an empty string for it.
    EXPECT_EQ(doc.getInt("none"), 0);
    EXPECT_EQ(doc.getString("e"), "");
    EXPECT_EQ(ThrownBy([&] { doc.getInt("e"); }), "NONE firstChild found for item=e");
    EXPECT_EQ(ThrownBy([&] { doc.getString("zz"); }), "not found item =zz");
    // Three bytes leave room for two characters and the terminator, so "abc" is cut to "ab".
    char small[3];
    doc.getStringToBuffer("none", small, sizeof(small));
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(ThrownBy([&] { doc.getStringToBuffer("none", nullptr, 3); }), "item value is NULL");
    EXPECT_EQ(ThrownBy([&] { doc.getString(nullptr); }), "item name is NULL");
}

TEST(CXmlMsgDoc, BuildsAndPrints)
{
    CXmlMsgDoc doc;
    doc.newDocument("1.0", "UTF-8", "");
    EXPECT_EQ(ThrownBy([&] { doc.setString("a", "1"); }), "current node is NULL when set_string,item=a");
    doc.addChild("body");
    doc.setString("name", "first");
    // Setting an item again replaces its text: the output below has one name element.
    doc.setString("name", "second");
    doc.setInt("n", -3);
    // Above the int32_t maximum of 2147483647, so a detour through a signed value would print a
    // negative number.
    doc.setUInt("u", 4000000000u);
    doc.addChild("plan");
    doc.setAttrValue("name", "p");
    doc.setAttrInt("id", -1);
    doc.leaveChild();
    // The refusal must come before an element is made, since the printed body has no x.
    EXPECT_EQ(ThrownBy([&] { doc.setString("x", nullptr); }), "item value is NULL");
    std::string out;
    doc.saveString(out, 5120, 10485760);
    EXPECT_EQ(out,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<body>\n    <name>second</name>\n    <n>-3</n>\n"
              "    <u>4000000000</u>\n    <plan name=\"p\" id=\"-1\" />\n</body>\n");
}

TEST(CXmlMsgDoc, SaveStringGivesUpAfterTheLargestSize)
{
    CXmlMsgDoc doc;
    doc.newDocument("1.0", "UTF-8", "");
    doc.addChild("body");
    doc.setString("t", std::string(200, 'x').c_str());
    std::string out = "kept";
    // The 200 characters of text alone exceed the largest size of 100, so no try can succeed, and
    // out must keep its old content.
    EXPECT_EQ(ThrownBy([&] { doc.saveString(out, 10, 100); }), "saveString failed");
    EXPECT_EQ(out, "kept");
    doc.saveString(out, 10, 400);  // the third or later try fits
    EXPECT_NE(out.find(std::string(200, 'x')), std::string::npos);
    doc.saveString(out, 0, 0);  // the system's sizes
    EXPECT_FALSE(out.empty());
}

}  // namespace
