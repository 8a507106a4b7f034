/*
 * Checks the cruise document from outside, through its text and its cursors. The text tests parse
 * a string, look at the cruises it left and often print them again; the others build cruises with
 * AddCruise and AddPoint and check ids, order and limits. Result codes are written as plain
 * numbers, so a changed constant shows up here.
 */
#include "model/documents/xmlcruiseconfigparser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/documents/testsupport.h"

namespace {

// The buffer has the full kTextLimit bytes that ToString requires; the result is cut to the
// reported length, which leaves out the terminator.
std::string Print(XMLCruiseConfigParser& doc)
{
    std::string buffer(XMLCruiseConfigParser::kTextLimit, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), &length), 0);
    return buffer.substr(0, static_cast<size_t>(length));
}

TEST(Cruise, TextRoundTripAndPointCounter)
{
    const std::string text =
        doctest::FileFormToTextForm(doctest::ReadBytes(doctest::Fixture("cruise-two-cruises.xml")));
    std::string input = text;
    // Both replacements make the input differ from the fixture in ways that reading and writing
    // even out again. The counts are the lengths of the replaced pieces, 12 and 10 characters; if
    // a piece is not found, replace throws and the test fails.
    input.replace(input.find("pointId=\"13\""), 12, "pointId=\"10\"");
    input.replace(input.find("4294967295"), 10, "-1");
    XMLCruiseConfigParser doc;
    ASSERT_EQ(doc.ParseString(input.c_str()), 0);
    PtzCruise* c = doc.FindCruise(1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pointId, 13);  // 10 plus the three points read
    std::vector<int> ids;
    for (PtzCruisePoint* p = c->GetFirstPoint(); p != nullptr; p = c->GetNextPoint())
        ids.push_back(p->id);
    // These are the ids from the text, not the 11, 12 and 13 that AddPoint handed out while
    // reading.
    EXPECT_EQ(ids, (std::vector<int>{4, 7, 9}));
    // The counter is back at 13 and -1 prints as 4294967295, so the output equals the unedited
    // fixture.
    EXPECT_EQ(Print(doc), text);
    EXPECT_EQ(c->AddPoint(3, 3)->id, 14);
}

TEST(Cruise, EmptyDocumentAndErrors)
{
    XMLCruiseConfigParser doc;
    EXPECT_EQ(Print(doc), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<CruiseConfig />\n");
    // This cruise shows which failures clear the document: unparsable text keeps it, while
    // well-formed text with the wrong root removes it.
    doc.AddCruise(1, "keep");
    EXPECT_EQ(doc.ParseString(""), -101);
    EXPECT_EQ(doc.ParseString(nullptr), -101);
    EXPECT_TRUE(doc.HasCruise(1));
    EXPECT_EQ(doc.ParseString("<Other/>"), -201);
    EXPECT_FALSE(doc.HasCruise(1));
    int length = 0;
    EXPECT_EQ(doc.ToString(nullptr, &length), -101);
}

// The second point lacks "stay" and is refused before it is added, so the cruise keeps exactly one
// point.
TEST(Cruise, MissingAttributeKeepsThePointsBefore)
{
    XMLCruiseConfigParser doc;
    EXPECT_EQ(doc.ParseString(
                  "<CruiseConfig><Cruise id=\"2\" name=\"c\" pointId=\"0\"><PrePoint id=\"1\" code=\"1\" stay=\"1\"/>"
                  "<PrePoint id=\"2\" code=\"2\"/></Cruise></CruiseConfig>"),
              -202);
    ASSERT_NE(doc.FindCruise(2), nullptr);
    EXPECT_EQ(doc.FindCruise(2)->GetPointCount(), 1);
    // Each text leaves out one of the three required cruise attributes.
    for (const char* text : {"<CruiseConfig><Cruise name=\"c\" pointId=\"0\"/></CruiseConfig>",
                             "<CruiseConfig><Cruise id=\"1\" pointId=\"0\"/></CruiseConfig>",
                             "<CruiseConfig><Cruise id=\"1\" name=\"c\"/></CruiseConfig>"})
        EXPECT_EQ(doc.ParseString(text), -202) << text;
}

TEST(Cruise, RunCursorIsCyclic)
{
    PtzCruise c(1, "c");
    EXPECT_EQ(c.GetNextRunPoint(), nullptr);
    EXPECT_EQ(c.GetFirstRunPoint(), nullptr);
    PtzCruisePoint* a = c.AddPoint(1, 1);
    EXPECT_EQ(c.GetNextRunPoint(), nullptr);  // never started
    EXPECT_EQ(c.GetFirstRunPoint(), a);
    // With a single point the run wraps onto that same point.
    EXPECT_EQ(c.GetNextRunPoint(), a);
    PtzCruisePoint* b = c.AddPoint(2, 1);
    PtzCruisePoint* d = c.AddPoint(3, 1);
    std::vector<PtzCruisePoint*> seen = {c.GetFirstRunPoint()};
    for (int i = 0; i < 4; ++i)
        seen.push_back(c.GetNextRunPoint());
    EXPECT_EQ(seen, (std::vector<PtzCruisePoint*>{a, b, d, a, b}));
    EXPECT_EQ(c.DeletePoint(b->id), 0);  // the run cursor stood on it
    // Deleting the current point stops the run; it does not move on to the next point.
    EXPECT_EQ(c.GetNextRunPoint(), nullptr);
    EXPECT_EQ(c.DeletePoint(99), -1);
}

TEST(Cruise, DuplicateIdsActOnTheFirstAndWritingMovesTheEditCursor)
{
    XMLCruiseConfigParser doc;
    EXPECT_EQ(doc.AddCruise(1, nullptr), nullptr);
    PtzCruise* first = doc.AddCruise(1, "first");
    doc.AddCruise(1, "second")->AddPoint(5, 5);
    EXPECT_EQ(doc.FindCruise(1), first);
    first->AddPoint(1, 1);
    first->GetFirstPoint();
    Print(doc);
    EXPECT_EQ(first->GetNextPoint(), nullptr);
    // This frees the cruise behind `first`, so the pointer must not be used below; the second
    // cruise with id 1 is now the one found.
    EXPECT_EQ(doc.DeleteCruise(1), 0);
    EXPECT_STREQ(doc.FindCruise(1)->name, "second");
    EXPECT_EQ(doc.DeleteCruise(7), -1);
    EXPECT_EQ(std::strlen(doc.AddCruise(2, std::string(40, 'n').c_str())->name), 31u);
}

// Each point takes at least 42 bytes of text, so 300 points need over 12600, well beyond the
// limit.
TEST(Cruise, TextAbove7168BytesIsNotDelivered)
{
    XMLCruiseConfigParser doc;
    PtzCruise* c = doc.AddCruise(1, "long");
    for (int i = 0; i < 300; ++i)
        c->AddPoint(i, i);
    std::string buffer(XMLCruiseConfigParser::kTextLimit, 'Z');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), &length), -102);
    // The buffer was filled with 'Z', so a shorter string length proves that a terminator was
    // written inside it.
    EXPECT_LT(std::strlen(buffer.c_str()), buffer.size());
}

TEST(Cruise, PointCounterAtMaximumWraps)
{
    PtzCruise c(1, "c");
    c.pointId = 2147483647;
    // The minimum is spelled as a subtraction because 2147483648 does not fit an int before the
    // minus sign is applied.
    EXPECT_EQ(c.AddPoint(1, 1)->id, -2147483647 - 1);
}

}  // namespace
