/*
 * Checks the alarm matrix document: how channel lists are read and rebuilt, which codes missing
 * parts give, and what stays after a failed read. Print gives the text form and Selected turns an
 * entry's flags into a set, so a test can compare a whole selection at once. Unlike a merge, a new
 * parse starts from an empty entry table, which lets some tests reuse one document for several
 * inputs.
 */
#include "model/documents/xmlalarmmatrixparser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"

namespace {

std::string Print(XMLAlarmMatrixParser& doc)
{
    std::string buffer(1 << 16, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0);
    return buffer.substr(0, static_cast<size_t>(length));
}

// Looks at -2 to 300 and at the largest 32-bit value, which covers the numbers the tests use. A
// channel outside that range would go unnoticed, and a flag other than 1 does not count.
std::set<int> Selected(const AlarmMatrixEntry& e)
{
    std::set<int> out;
    for (int c = -2; c <= 300; ++c)
        if (e.IsChannelSelected(c) == 1)
            out.insert(c);
    if (e.IsChannelSelected(2147483647) == 1)
        out.insert(2147483647);
    return out;
}

TEST(AlarmMatrix, FileAndTextRoundTripByteForByte)
{
    const std::string fixture = doctest::Fixture("alarm-matrix-two-decoders.xml");
    XMLAlarmMatrixParser doc;
    ASSERT_EQ(doc.LoadFile(fixture.c_str()), 0);
    EXPECT_EQ(doc.enable, 1);
    EXPECT_EQ(doc.wndCount, 4);
    EXPECT_EQ(doc.GetMatrixCount(), 2);
    TempDir dir;
    const std::string out = dir.path() + "/alarmMatrix.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));
    EXPECT_EQ(Print(doc), doctest::FileFormToTextForm(doctest::ReadBytes(fixture)));
}

struct ChannelCase {
    const char* text;
    std::set<int> selected;
};

TEST(AlarmMatrix, ChannelListsIncludingTheLastNumberWithoutComma)
{
    // The rows cover the edges of the splitting rule: with and without a final comma, empty
    // pieces, a blank tail, a number longer than the 15 characters that are read, and a negative
    // number.
    const ChannelCase cases[] = {
        {"1,2,5,", {1, 2, 5}},
        {"1,2,5", {1, 2, 5}},
        {"7", {7}},
        {"", {}},
        {",", {}},
        {",3,", {0}},  // the first character never separates: ",3" reads as 0
        {"1,,2,", {0, 1, 2}},
        {"4, ", {4}},
        {"1234567890123456789,", {2147483647}},
        {"-1,300,", {-1, 300}},
    };
    for (const auto& c : cases) {
        // A new entry for each row, since flags from an earlier list would stay set.
        AlarmMatrixEntry e;
        e.ParseChannels(c.text);
        EXPECT_EQ(Selected(e), c.selected) << c.text;
        // Before any write the entry returns the text exactly as given, even where a piece of it
        // selected nothing.
        EXPECT_EQ(e.GetChannelText(), c.text);
    }
}

TEST(AlarmMatrix, ListWithoutFinalCommaIsWrittenWithIt)
{
    XMLAlarmMatrixParser doc;
    ASSERT_EQ(doc.ParseString("<AlarmMatrixConfig enable=\"1\" wndCount=\"9\"><Matrix id=\"m\" channels=\"1,2,5\"/>"
                              "</AlarmMatrixConfig>"),
              0);
    EXPECT_NE(Print(doc).find("channels=\"1,2,5,\""), std::string::npos);
}

TEST(AlarmMatrix, SameIdTwiceGivesTheUnion)
{
    XMLAlarmMatrixParser doc;
    // Both elements reach the same entry, and the second list adds channel 3 without clearing
    // channel 1.
    ASSERT_EQ(doc.ParseString("<AlarmMatrixConfig enable=\"0\" wndCount=\"1\"><Matrix id=\"m\" channels=\"1,\"/>"
                              "<Matrix id=\"m\" channels=\"3,\"/></AlarmMatrixConfig>"),
              0);
    EXPECT_EQ(doc.GetMatrixCount(), 1);
    EXPECT_EQ(Selected(*doc.FindMatrix("m")), (std::set<int>{1, 3}));
}

TEST(AlarmMatrix, FlagTwoIsKeptButNotWritten)
{
    XMLAlarmMatrixParser doc;
    AlarmMatrixEntry* e = doc.AddMatrix("m");
    // A flag of 2 can be stored and read back, but only channels with flag 1 are written, so the
    // list is "6,".
    e->SetChannel(4, 2);
    e->SetChannel(6, 1);
    EXPECT_EQ(e->IsChannelSelected(4), 2);
    EXPECT_NE(Print(doc).find("channels=\"6,\""), std::string::npos);
    // Adding an id that exists must return the old entry with its channels.
    doc.AddMatrix("m");
    EXPECT_EQ(doc.FindMatrix("m")->IsChannelSelected(6), 1);
}

TEST(AlarmMatrix, NumbersAreUnsignedDecimal)
{
    XMLAlarmMatrixParser doc;
    // Both numbers end with all 32 bits set, which is -1 once stored as signed. They are also
    // written back as -1.
    ASSERT_EQ(doc.ParseString("<AlarmMatrixConfig enable=\"-1\" wndCount=\"99999999999\"/>"), 0);
    EXPECT_EQ(doc.enable, -1);
    EXPECT_EQ(doc.wndCount, -1);
    EXPECT_NE(Print(doc).find("enable=\"-1\" wndCount=\"-1\""), std::string::npos);
}

TEST(AlarmMatrix, MissingPartsAndRoot)
{
    XMLAlarmMatrixParser doc;
    doc.AddMatrix("old");
    // enable is read before wndCount, so it is already stored when the code comes back. The entry
    // "old" is gone because the table is emptied first.
    EXPECT_EQ(doc.ParseString("<AlarmMatrixConfig enable=\"1\"/>"), -301);
    EXPECT_EQ(doc.enable, 1);
    EXPECT_EQ(doc.GetMatrixCount(), 0);
    EXPECT_EQ(doc.ParseString("<AlarmMatrixConfig wndCount=\"1\"/>"), -301);
    EXPECT_EQ(doc.ParseString("<AlarmMatrixConfig enable=\"1\" wndCount=\"1\"><Matrix id=\"a\" channels=\"1,\"/>"
                              "<Matrix id=\"b\"/></AlarmMatrixConfig>"),
              -302);
    // The entry read before the incomplete one stays after the error.
    EXPECT_NE(doc.FindMatrix("a"), nullptr);
    EXPECT_EQ(
        doc.ParseString("<AlarmMatrixConfig enable=\"1\" wndCount=\"1\"><Matrix channels=\"1,\"/></AlarmMatrixConfig>"),
        -302);
    doc.AddMatrix("old");
    // A file with another root also empties the table, so "old" does not survive it.
    EXPECT_EQ(doc.LoadFile(doctest::Fixture("base-other-root.xml").c_str()), -1);
    EXPECT_EQ(doc.GetMatrixCount(), 0);
}

TEST(AlarmMatrix, CopyFromAndCursor)
{
    XMLAlarmMatrixParser doc;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("alarm-matrix-two-decoders.xml").c_str()), 0);
    XMLAlarmMatrixParser copy;
    EXPECT_EQ(copy.CopyFrom(nullptr), -1);
    ASSERT_EQ(copy.CopyFrom(&doc), 0);
    // A copy does not take over a walk: without GetFirstMatrix there is no position to go on from.
    EXPECT_EQ(copy.GetNextMatrix(), nullptr);
    ASSERT_NE(copy.GetFirstMatrix(), nullptr);
    EXPECT_EQ(copy.GetFirstMatrix()->id, "decoder-1");
    EXPECT_EQ(copy.GetNextMatrix()->id, "decoder-2");
    EXPECT_EQ(copy.GetNextMatrix(), nullptr);
    // The copy owns its entries, so a channel set in the source later does not show up in it.
    doc.FindMatrix("decoder-1")->SetChannel(9, 1);
    EXPECT_EQ(copy.FindMatrix("decoder-1")->IsChannelSelected(9), 0);
}

}  // namespace
