/*
 * Checks the alarm scheme document: the fixed table of six periods, the schemes kept by id, the
 * counter that gives out new ids, and the codes for missing parts. Several tests put values into a
 * document before reading, because a read replaces the schemes but leaves period values that the
 * input does not supply. Print gives the text form for comparing whole documents or finding one
 * attribute pair. One fixture, whose counter is lower than its scheme ids, serves the tests for
 * partial periods, duplicate ids and new ids.
 */
#include "model/documents/xmlalarmschemeparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"

namespace {

std::string Print(XMLAlarmSchemeParser& doc)
{
    std::string buffer(1 << 16, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0);
    // Cut to the reported length, so the rest of the 65536-byte buffer does not count in
    // comparisons.
    return buffer.substr(0, static_cast<size_t>(length));
}

TEST(AlarmScheme, FileAndTextRoundTripByteForByte)
{
    const std::string fixture = doctest::Fixture("alarm-scheme-two-schemes.xml");
    XMLAlarmSchemeParser doc;
    ASSERT_EQ(doc.LoadFile(fixture.c_str()), 0);
    EXPECT_EQ(doc.GetPeriod(1)->beginHour, 8);
    EXPECT_EQ(doc.GetPeriod(1)->endMinute, 30);
    // The field is a signed 32-bit number, so the largest unsigned id is held as -1. The cast
    // brings back the value from the file.
    EXPECT_EQ(static_cast<uint32_t>(doc.GetPeriod(5)->schemeId), 4294967295u);
    ASSERT_NE(doc.FindScheme(2), nullptr);
    EXPECT_EQ(doc.FindScheme(2)->name, "Night & weekend");

    TempDir dir;
    const std::string out = dir.path() + "/alarmScheme.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));

    const std::string text = Print(doc);
    // File form and text form are not compared directly; the helper converts the fixture's bytes
    // first.
    EXPECT_EQ(text, doctest::FileFormToTextForm(doctest::ReadBytes(fixture)));
    XMLAlarmSchemeParser back;
    ASSERT_EQ(back.ParseString(text.c_str()), 0);
    EXPECT_EQ(Print(back), text);
}

TEST(AlarmScheme, NewDocumentWritesSixEmptyPeriods)
{
    XMLAlarmSchemeParser doc;
    // The period table has a fixed size, so all six rows are written even if none was ever set.
    EXPECT_EQ(Print(doc),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<AlarmScheme>\n  <AlarmPeriod>\n"
              "    <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\" />\n"
              "    <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\" />\n"
              "    <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\" />\n"
              "    <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\" />\n"
              "    <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\" />\n"
              "    <Period begintime=\"00:00\" endtime=\"00:00\" schemeId=\"0\" />\n"
              "  </AlarmPeriod>\n  <Schemes idCreator=\"0\" />\n</AlarmScheme>\n");
}

TEST(AlarmScheme, FourPeriodsKeepTheLastTwoAndBadTimesKeepTheirValues)
{
    XMLAlarmSchemeParser doc;
    // Values set before loading show which fields the read leaves alone: the begin time of period
    // 0 has a malformed text in the file, and period 5 has no element there.
    doc.GetPeriod(0)->beginHour = 11;
    doc.GetPeriod(0)->beginMinute = 12;
    doc.GetPeriod(5)->schemeId = 9;
    doc.GetPeriod(5)->endHour = 23;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("alarm-scheme-counter-behind-ids.xml").c_str()), 0);
    const AlarmSchemePeriod* p0 = doc.GetPeriod(0);
    EXPECT_EQ(p0->beginHour, 11);  // "0800" has no colon
    EXPECT_EQ(p0->beginMinute, 12);
    // The end time is read on its own, so it changes although the begin time of the same period
    // was refused.
    EXPECT_EQ(p0->endHour, 7);
    EXPECT_EQ(p0->endMinute, 5);
    EXPECT_EQ(p0->schemeId, 3);
    EXPECT_EQ(doc.GetPeriod(5)->schemeId, 9);
    EXPECT_EQ(doc.GetPeriod(5)->endHour, 23);
    // The kept begin time and the new end time are written side by side in one element.
    EXPECT_NE(Print(doc).find("begintime=\"11:12\" endtime=\"07:05\""), std::string::npos);
}

TEST(AlarmScheme, EightPeriodsFillTheTableFromTheFirstSix)
{
    std::string text = "<AlarmScheme><AlarmPeriod>";
    // The single digit after "0" gives begin times 01:00 to 08:00, and the scheme ids 1 to 8 tell
    // the elements apart.
    for (int i = 1; i <= 8; ++i)
        text += "<Period begintime=\"0" + std::to_string(i) + ":00\" endtime=\"09:00\" schemeId=\"" +
                std::to_string(i) + "\"/>";
    text += "</AlarmPeriod><Schemes idCreator=\"0\"/></AlarmScheme>";
    XMLAlarmSchemeParser doc;
    ASSERT_EQ(doc.ParseString(text.c_str()), 0);
    // Row i holds element i + 1, so rows 0 to 5 carry schemes 1 to 6, and elements 7 and 8 leave
    // no trace.
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(doc.GetPeriod(i)->schemeId, static_cast<int>(i + 1));
    EXPECT_EQ(doc.GetPeriod(6), nullptr);
    // The largest unsigned value must fail the bound check just as 6 does.
    EXPECT_EQ(doc.GetPeriod(~0u), nullptr);
}

TEST(AlarmScheme, DuplicateIdKeepsTheLaterScheme)
{
    XMLAlarmSchemeParser doc;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("alarm-scheme-counter-behind-ids.xml").c_str()), 0);
    // The fixture gives id 3 twice, and the second name wins.
    EXPECT_EQ(doc.FindScheme(3)->name, "three again");
    std::vector<uint32_t> ids;
    for (AlarmSchemeInfo* s = doc.GetFirstScheme(); s != nullptr; s = doc.GetNextScheme())
        ids.push_back(s->id);
    // The walk goes in ascending id order, and the repeated id shows up once.
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(doc.GetNextScheme(), nullptr);
}

// A counter read from the file below its scheme ids must not let a new scheme replace one.
TEST(AlarmScheme, AddSchemeAfterCounterBehindIdsSkipsIdsInUse)
{
    XMLAlarmSchemeParser doc;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("alarm-scheme-counter-behind-ids.xml").c_str()), 0);
    EXPECT_EQ(doc.GetIdCreator(), 2u);
    AlarmSchemeInfo* added = doc.AddScheme("new");
    ASSERT_NE(added, nullptr);
    // Counting on from 2, the ids 3, 4 and 5 are in use, so 6 is the first free one. The counter
    // moves to 6 with it.
    EXPECT_EQ(added->id, 6u);
    EXPECT_EQ(doc.FindScheme(3)->name, "three again");
    EXPECT_EQ(doc.GetIdCreator(), 6u);
}

TEST(AlarmScheme, DeleteNeverLetsAnIdComeBack)
{
    XMLAlarmSchemeParser doc;
    // A refused name must not use up an id: the counter stays at 0 and the first real scheme gets
    // 1.
    EXPECT_EQ(doc.AddScheme(nullptr), nullptr);
    EXPECT_EQ(doc.GetIdCreator(), 0u);
    EXPECT_EQ(doc.AddScheme("a")->id, 1u);
    EXPECT_EQ(doc.AddScheme("b")->id, 2u);
    EXPECT_EQ(doc.DeleteScheme(2), 0);
    EXPECT_EQ(doc.DeleteScheme(2), -1);
    // Deleting does not lower the counter, so the next scheme gets 3 and a period that still names
    // 2 cannot point to a new scheme by accident.
    EXPECT_EQ(doc.GetIdCreator(), 2u);
    EXPECT_EQ(doc.AddScheme("c")->id, 3u);
}

TEST(AlarmScheme, CursorEndsWhenItsSchemeIsDeleted)
{
    XMLAlarmSchemeParser doc;
    doc.AddScheme("a");
    doc.AddScheme("b");
    ASSERT_NE(doc.GetFirstScheme(), nullptr);
    EXPECT_EQ(doc.DeleteScheme(1), 0);
    // The walk stood on the deleted scheme, so it ends here although scheme 2 is still there.
    // Starting again finds it.
    EXPECT_EQ(doc.GetNextScheme(), nullptr);
    EXPECT_EQ(doc.GetFirstScheme()->id, 2u);
}

struct MissingCase {
    const char* text;
    int code;
};

TEST(AlarmScheme, MissingPartsGiveTheirCodesAndKeepWhatWasRead)
{
    const char* p = "<AlarmPeriod><Period begintime=\"01:00\" endtime=\"02:00\" schemeId=\"1\"/></AlarmPeriod>";
    const std::string ok = std::string("<AlarmScheme>") + p;
    // Each of these stops before any scheme is read. In the last row both times are present, so
    // the missing schemeId decides the code.
    const MissingCase cases[] = {
        {"<Other/>", -201},
        {"<AlarmScheme><Schemes idCreator=\"1\"/></AlarmScheme>", -202},
        {"<AlarmScheme><AlarmPeriod><Period endtime=\"02:00\" schemeId=\"1\"/></AlarmPeriod></AlarmScheme>", -302},
        {"<AlarmScheme><AlarmPeriod><Period begintime=\"02:00\" schemeId=\"1\"/></AlarmPeriod></AlarmScheme>", -302},
        {"<AlarmScheme><AlarmPeriod><Period begintime=\"1:0\" endtime=\"02:00\"/></AlarmPeriod></AlarmScheme>", -301},
    };
    for (const auto& c : cases) {
        XMLAlarmSchemeParser doc;
        EXPECT_EQ(doc.ParseString(c.text), c.code) << c.text;
    }
    // These are appended to an opening with one complete period, so the failure comes from the
    // schemes part.
    const MissingCase tails[] = {
        {"</AlarmScheme>", -203},
        {"<Schemes/></AlarmScheme>", -301},
        {"<Schemes idCreator=\"7\"><Scheme id=\"1\" name=\"a\"/><Scheme name=\"b\"/></Schemes></AlarmScheme>", -301},
        {"<Schemes idCreator=\"7\"><Scheme id=\"1\" name=\"a\"/><Scheme id=\"2\"/></Schemes></AlarmScheme>", -302},
    };
    for (const auto& c : tails) {
        XMLAlarmSchemeParser doc;
        // This scheme gets id 1, the same id that two of the tails use.
        doc.AddScheme("old");
        EXPECT_EQ(doc.ParseString((ok + c.text).c_str()), c.code) << c.text;
        // The period was stored before the failure and must stay.
        EXPECT_EQ(doc.GetPeriod(0)->endHour, 2) << c.text;
        // Scheme 1 may be absent or may be the "a" just read, but it must not be the one from
        // before the parse.
        EXPECT_EQ(doc.FindScheme(1) != nullptr && doc.FindScheme(1)->name == "old", false) << c.text;
    }
}

TEST(AlarmScheme, CopyFromIsDeep)
{
    XMLAlarmSchemeParser doc;
    EXPECT_EQ(doc.CopyFrom(nullptr), -1);
    ASSERT_EQ(doc.LoadFile(doctest::Fixture("alarm-scheme-two-schemes.xml").c_str()), 0);
    XMLAlarmSchemeParser copy;
    // Takes id 1 in the copy, so it also shows that old schemes are removed and not merged.
    copy.AddScheme("lost");
    ASSERT_EQ(copy.CopyFrom(&doc), 0);
    EXPECT_EQ(Print(copy), Print(doc));
    // Changing the source afterwards must not reach the copy, which has scheme objects of its own.
    doc.FindScheme(1)->name = "changed";
    EXPECT_EQ(copy.FindScheme(1)->name, "Working hours");
}

}  // namespace
