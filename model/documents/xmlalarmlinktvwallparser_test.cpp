/*
 * Checks the alarm link document for the TV wall through its public calls. Text or a fixture file
 * goes in through ParseString or LoadFile, and the outcome is checked by lookups by id, by
 * First/Next walks and by printing the document again. Each test builds its own document, so
 * nothing passes from one test to the next. Inside a test the order of calls matters, because a
 * parse merges into what the document already holds and a walk keeps its position between calls.
 */
#include "model/documents/xmlalarmlinktvwallparser.h"

#include <gtest/gtest.h>

#include <string>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"

namespace {

std::string Print(XMLAlarmLinkTvWallParser& doc)
{
    // Room for 65536 bytes. ToString reports the real text length, and cutting to it keeps the
    // unused zero bytes out of the comparisons.
    std::string buffer(1 << 16, '\0');
    int length = 0;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a string.
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0);
    return buffer.substr(0, static_cast<size_t>(length));
}

const char* const kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

TEST(AlarmLinkTvWall, FileAndTextRoundTripByteForByte)
{
    const std::string fixture = doctest::Fixture("tvwall-alarmlink-two-missions.xml");
    XMLAlarmLinkTvWallParser doc;
    ASSERT_EQ(doc.LoadFile(fixture.c_str()), 0);
    EXPECT_EQ(doc.idCreator, 7);
    AlarmLinkCfg* cfg = doc.FindCfg(3);
    ASSERT_NE(cfg, nullptr);
    // Well-formed XML holds this ampersand in escaped form, so the check covers decoding, and the
    // byte comparison further down covers escaping it again.
    EXPECT_STREQ(cfg->name, "Night & day");
    EXPECT_EQ(cfg->GetSplitNum(0), 4);
    // The window index was built while reading: cell (2, 0) shows two alarm sources.
    AlarmLinkCfgWindow* first = cfg->GetFirstWindowLink(2, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->stay, 45);
    // GetNextWindowLink takes no cell; it goes on from the last GetFirstWindowLink. The first call
    // gives the second source and the next one null.
    ASSERT_NE(cfg->GetNextWindowLink(), nullptr);
    EXPECT_EQ(cfg->GetNextWindowLink(), nullptr);
    // The wall id is signed here. The byte comparison below also requires that -1 goes back out in
    // the form the fixture uses.
    EXPECT_EQ(doc.FindCfg(7)->tvWallCfgId, -1);
    LinkPeriod* period = doc.periods.GetFirstPeriod();
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->beginHour, 7);
    EXPECT_EQ(period->beginMinute, 5);
    EXPECT_EQ(period->alarmschemeId, 3);

    TempDir dir;
    const std::string out = dir.path() + "/links.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    // Comparing raw bytes pins indentation, attribute order and line ends as well as the values.
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));
    const std::string text = Print(doc);
    EXPECT_EQ(text, doctest::FileFormToTextForm(doctest::ReadBytes(fixture)));

    XMLAlarmLinkTvWallParser again;
    // Printing what was parsed from a print must change nothing, so the text form loses no data
    // that the writer puts out.
    ASSERT_EQ(again.ParseString(text.c_str()), 0);
    EXPECT_EQ(Print(again), text);
}

TEST(AlarmLinkTvWall, EmptyDocumentAndEmptyMission)
{
    XMLAlarmLinkTvWallParser doc;
    // Both containers are written even when they hold nothing, each with its counter at 0.
    EXPECT_EQ(Print(doc), std::string(kHead) +
                              "<AlarmLinkTvWall>\n  <AlarmLinkCfgs idCreator=\"0\" />\n"
                              "  <AlarmLinkPeriod idCreator=\"0\" />\n</AlarmLinkTvWall>\n");
    // A mission with nothing set still writes its WindowExtern element, but no element for an
    // alarm type.
    doc.AddCfg(1);
    LinkPeriod* p = doc.periods.AddPeriod(4);
    p->beginHour = 7;
    p->beginMinute = 5;
    // Two digits are a minimum width and not a limit: 7 and 5 print as "07:05", while 123 and 0
    // print as "123:00".
    p->endHour = 123;
    p->endMinute = 0;
    EXPECT_EQ(Print(doc), std::string(kHead) +
                              "<AlarmLinkTvWall>\n  <AlarmLinkCfgs idCreator=\"0\">\n"
                              "    <AlarmLinkCfg id=\"1\" tvWallCfgId=\"0\" name=\"\">\n      <WindowExtern />\n"
                              "    </AlarmLinkCfg>\n  </AlarmLinkCfgs>\n  <AlarmLinkPeriod idCreator=\"0\">\n"
                              "    <Period id=\"4\" name=\"\" begintime=\"07:05\" endtime=\"123:00\" "
                              "alarmschemeId=\"0\" enable=\"0\" />\n  </AlarmLinkPeriod>\n</AlarmLinkTvWall>\n");
}

TEST(AlarmLinkTvWall, ParseErrorsAndMissingRoot)
{
    XMLAlarmLinkTvWallParser doc;
    doc.AddCfg(5);
    // Null, empty and unclosed text share the code -101, while well-formed text with another root
    // gives -201.
    EXPECT_EQ(doc.ParseString(nullptr), -101);
    EXPECT_EQ(doc.ParseString(""), -101);
    EXPECT_EQ(doc.ParseString("<AlarmLinkTvWall>"), -101);
    EXPECT_EQ(doc.ParseString("<Other/>"), -201);
    EXPECT_EQ(doc.LoadFile(nullptr), -101);
    EXPECT_EQ(doc.LoadFile("/nonexistent/links.xml"), -102);
    // None of the failed calls above may remove the mission added at the start.
    EXPECT_NE(doc.FindCfg(5), nullptr);
    // Neither missions nor periods: still a document.
    EXPECT_EQ(doc.ParseString("<AlarmLinkTvWall/>"), 0);
    // A successful parse without a mission list leaves the earlier missions in place too.
    EXPECT_NE(doc.FindCfg(5), nullptr);
    int length = 0;
    EXPECT_EQ(doc.ToString(nullptr, 10, &length), -101);
    EXPECT_EQ(doc.SaveFile(nullptr), -101);
}

TEST(AlarmLinkTvWall, ReadingMergesMissionsById)
{
    XMLAlarmLinkTvWallParser doc;
    std::snprintf(doc.AddCfg(1)->name, 64, "kept");
    std::snprintf(doc.AddCfg(3)->name, 64, "old");
    // The text names mission 3 only. Mission 3 takes the new name, mission 1 is not touched, and
    // the counter comes from the text.
    ASSERT_EQ(doc.ParseString("<AlarmLinkTvWall><AlarmLinkCfgs idCreator=\"9\">"
                              "<AlarmLinkCfg id=\"3\" tvWallCfgId=\"1\" name=\"new\"/></AlarmLinkCfgs>"
                              "</AlarmLinkTvWall>"),
              0);
    EXPECT_STREQ(doc.FindCfg(1)->name, "kept");
    EXPECT_STREQ(doc.FindCfg(3)->name, "new");
    EXPECT_EQ(doc.idCreator, 9);
}

TEST(AlarmLinkTvWall, MissionWithoutIdStopsTheListOthersIgnoreBadElements)
{
    XMLAlarmLinkTvWallParser doc;
    // Incomplete elements sit at several levels of one input. Mission "b" has no id and ends the
    // mission list, so "c" is lost. Inside mission "a" an incomplete device, policy or window
    // costs only itself, and the siblings after it are still read.
    ASSERT_EQ(doc.ParseString("<AlarmLinkTvWall><AlarmLinkCfgs idCreator=\"2\">"
                              "<AlarmLinkCfg id=\"1\" tvWallCfgId=\"1\" name=\"a\">"
                              "<VideoLost><AlarmDevice/><AlarmDevice id=\"d\">"
                              "<Policy prePoint=\"1\"/>"
                              "<Policy cameraId=\"c1\"><Window wndNO=\"0\" subTvIdx=\"0\" subStream=\"1\" stay=\"5\"/>"
                              "</Policy>"
                              "<Policy cameraId=\"c2\" prePoint=\"258\">"
                              "<Window wndNO=\"1\" subTvIdx=\"0\" subStream=\"1\"/>"
                              "<Window wndNO=\"1\" subTvIdx=\"1\" subStream=\"0\" stay=\"7\"/></Policy>"
                              "</AlarmDevice></VideoLost>"
                              "<WindowExtern><Window decodeId=\"x\"/><Window wndNO=\"3\" tvIdx=\"1\"/>"
                              "<Window wndNO=\"4\" decodeId=\"y\" tvIdx=\"1\" splitNum=\"9\"/></WindowExtern>"
                              "</AlarmLinkCfg>"
                              "<AlarmLinkCfg tvWallCfgId=\"1\" name=\"b\"/>"
                              "<AlarmLinkCfg id=\"2\" tvWallCfgId=\"1\" name=\"c\"/>"
                              "</AlarmLinkCfgs></AlarmLinkTvWall>"),
              0);
    EXPECT_NE(doc.FindCfg(1), nullptr);
    EXPECT_EQ(doc.FindCfg(2), nullptr);  // after the mission without "id"
    // Type entry 1 is the one the VideoLost element fills. Finding "d" shows that the device
    // without an id before it was passed over.
    AlarmLinkCfgDevice* device = doc.FindCfg(1)->GetTypeEntry(1)->GetDevice("d");
    ASSERT_NE(device, nullptr);
    // A policy without a preset keeps its camera id, so a rewrite keeps the link.
    AlarmLinkCfgPolicy* c1 = device->GetPolicy("c1");
    ASSERT_NE(c1, nullptr);
    EXPECT_STREQ(c1->cameraId, "c1");
    // A missing prePoint reads as 255, not 0. The window of this policy is dropped although it has
    // all its attributes.
    EXPECT_EQ(c1->prePoint, 255);
    EXPECT_EQ(c1->GetFirstWindow(), nullptr);
    AlarmLinkCfgPolicy* c2 = device->GetPolicy("c2");
    // Only the low eight bits remain: 258 - 256 = 2.
    EXPECT_EQ(c2->prePoint, 2);
    EXPECT_FALSE(c2->HasWindow(1, 0));  // no "stay": not read at all
    EXPECT_TRUE(c2->HasWindow(1, 1));
    EXPECT_EQ(doc.FindCfg(1)->FindWindowExtern(3)->tvIdx, 0);  // stays zeroed
    // Window 4 gives splitNum 9 in the text, yet the lookup returns 0.
    EXPECT_EQ(doc.FindCfg(1)->GetSplitNum(4), 0);
    const std::string text = Print(doc);
    EXPECT_NE(text.find("<Policy cameraId=\"c1\" prePoint=\"255\" />"), std::string::npos) << text;
}

TEST(AlarmLinkTvWall, PeriodsReadAsFarAsTheyGo)
{
    XMLAlarmLinkTvWallParser doc;
    // Period 1 has all its attributes but odd values, period 2 stops after its begin time, and the
    // third has no id.
    ASSERT_EQ(doc.ParseString("<AlarmLinkTvWall><AlarmLinkPeriod idCreator=\"5\">"
                              "<Period id=\"1\" name=\"a\" begintime=\"123:4\" endtime=\":30\" alarmschemeId=\"2\" "
                              "enable=\"7\"/>"
                              "<Period id=\"2\" name=\"b\" begintime=\"1:2\"/>"
                              "<Period name=\"c\"/>"
                              "</AlarmLinkPeriod></AlarmLinkTvWall>"),
              0);
    EXPECT_EQ(doc.periods.idCreator, 5);
    LinkPeriod* a = doc.periods.GetFirstPeriod();
    ASSERT_NE(a, nullptr);
    // "123:4" leaves hour and minute both at 0; the 4 is not taken on its own.
    EXPECT_EQ(a->beginHour, 0);
    EXPECT_EQ(a->beginMinute, 0);
    EXPECT_EQ(a->endHour, 0);
    // An empty hour counts as 0, so ":30" is accepted as 0:30.
    EXPECT_EQ(a->endMinute, 30);
    // The flag is reduced to 0 or 1, so 7 becomes 1.
    EXPECT_EQ(a->enable, 1);
    LinkPeriod* b = doc.periods.GetNextPeriod();
    ASSERT_NE(b, nullptr);
    // What was read before the missing end time is kept, and the fields after it stay at their
    // defaults.
    EXPECT_EQ(b->beginHour, 1);
    EXPECT_EQ(b->beginMinute, 2);
    EXPECT_EQ(b->alarmschemeId, 0);
    EXPECT_EQ(doc.periods.GetNextPeriod(), nullptr);
}

TEST(AlarmLinkTvWall, HasCfgNameMovesTheWalk)
{
    XMLAlarmLinkTvWallParser doc;
    std::snprintf(doc.AddCfg(1)->name, 64, "one");
    std::snprintf(doc.AddCfg(2)->name, 64, "two");
    std::snprintf(doc.AddCfg(3)->name, 64, "three");
    ASSERT_EQ(doc.GetFirstCfg()->id, 1);
    // The search moves the same position the walk uses. It stops on mission 2, so the next step
    // gives 3 and not 2.
    EXPECT_TRUE(doc.HasCfgName("two"));
    EXPECT_EQ(doc.GetNextCfg()->id, 3);
    // Names are compared with case. A search without a hit runs to the end of the list, so the
    // walk is over afterwards.
    EXPECT_FALSE(doc.HasCfgName("TWO"));
    EXPECT_EQ(doc.GetNextCfg(), nullptr);
    EXPECT_EQ(doc.DeleteCfg(2), 0);
    EXPECT_EQ(doc.DeleteCfg(2), -1);
}

TEST(AlarmLinkTvWall, FitRule)
{
    XMLAlarmLinkTvWallParser doc;
    const std::string text = Print(doc);
    // A text of n characters needs a stated size of n + 2: n + 1 is refused with -102, although
    // one terminator would fit. The reported length is n, without the terminator.
    std::string buffer(text.size() + 2, 'x');
    int length = -1;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(text.size()) + 1, &length), -102);
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(text.size()) + 2, &length), 0);
    EXPECT_EQ(length, static_cast<int>(text.size()));
}

}  // namespace
