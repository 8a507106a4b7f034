/*
 * Tests the monitor scheme document through its public calls, together with the tasks, windows,
 * projects and OSD settings it holds. Some cases parse a short XML text or a fixture file, check
 * the resulting model and print it again to compare text. Others build the model by hand with
 * AddTask, CreateWindows and AddItem, in that order, since a new task has no windows. A few work
 * on a window, task or project without a document.
 */
#include "model/documents/xmlmonitorschemeparser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"

namespace {

const char* kFixture = "monitor-scheme-osd-tasks-projects.xml";

// ToString is given no size, so the buffer must hold the full kTextLimit. The returned string is
// cut to the reported length, without the zero bytes behind it.
std::string Print(XMLMonitorSchemeParser& doc)
{
    std::string buffer(XMLMonitorSchemeParser::kTextLimit, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), &length), 0);
    return buffer.substr(0, static_cast<size_t>(length));
}

TEST(MonitorScheme, FileAndTextRoundTripByteForByte)
{
    const std::string fixture = doctest::Fixture(kFixture);
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(doc.LoadFile(fixture.c_str()), 0);
    EXPECT_EQ(doc.osd.posY, 65535);
    EXPECT_EQ(doc.GetIdCreator(), 7);
    MonitorTask* lobby = doc.FindTask("Lobby tour");
    ASSERT_NE(lobby, nullptr);
    // The first call only sets the window's position; the item under test is the second channel,
    // which GetNextItem returns.
    MonitorTaskItem* item = lobby->GetWindow(0)->GetFirstItem();
    item = lobby->GetWindow(0)->GetNextItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->stayTime, 2147483647);  // "4294967295" read with atoi semantics
    EXPECT_STREQ(item->text, "Gate & yard");
    EXPECT_EQ(lobby->GetWindow(3)->GetFirstItem()->number, 0);
    // Without this the file would get 2147483647 instead of the fixture's 4294967295, and the byte
    // comparison would fail.
    item->stayTime = -1;  // written with "%u" as it was read

    TempDir dir;
    const std::string out = dir.path() + "/scheme.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));
    const std::string text = Print(doc);
    EXPECT_EQ(text, doctest::FileFormToTextForm(doctest::ReadBytes(fixture)));

    XMLMonitorSchemeParser back;
    ASSERT_EQ(back.ParseString(text.c_str()), 0);
    back.FindTask("Lobby tour")->GetWindow(0)->GetFirstItem();
    back.FindTask("Lobby tour")->GetWindow(0)->GetNextItem()->stayTime = -1;
    EXPECT_EQ(Print(back), text);
}

TEST(MonitorScheme, EmptySchemeAndDisabledOsd)
{
    XMLMonitorSchemeParser doc;
    EXPECT_EQ(Print(doc), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<MonitorScheme />\n");
    doc.osd.enable = 1;
    doc.osd.font = 9;
    // The text has no OsdTxt, so the font set above must survive the read.
    ASSERT_EQ(doc.ParseString("<MonitorScheme/>"), 0);
    EXPECT_EQ(doc.osd.font, 9);
    EXPECT_EQ(doc.GetIdCreator(), 0);
}

// A counter read below the ids of the file's tasks must not hand out an id in use.
TEST(MonitorScheme, AddTaskAfterCounterBehindIdsSkipsIdsInUse)
{
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(doc.ParseString("<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"a\" windows=\"1\"/>"
                              "<Task id=\"2\" name=\"b\" windows=\"1\"/><Task id=\"4\" name=\"c\" windows=\"1\"/>"
                              "</Tasks></MonitorScheme>"),
              0);
    EXPECT_EQ(doc.GetIdCreator(), 1);
    // From counter 1, id 2 is taken and 3 is free; from 3, id 4 is taken and 5 is free.
    EXPECT_EQ(doc.AddTask("d", 1)->id, 3);
    EXPECT_EQ(doc.AddTask("e", 1)->id, 5);
    EXPECT_EQ(doc.FindTaskById(2)->name, std::string("b"));
}

TEST(MonitorScheme, AppendedCloneGetsANewIdAndTheOriginalStays)
{
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture(kFixture).c_str()), 0);
    doc.AddTask("x", 0);
    doc.AddTask("y", 0);
    // The file's counter is 7, so x and y took 8 and 9, and the clone will get 10.
    ASSERT_EQ(doc.GetIdCreator(), 9);
    std::unique_ptr<MonitorTask> clone = doc.FindTaskById(5)->Clone();
    EXPECT_EQ(clone->id, 5);
    ASSERT_EQ(doc.AppendTask(std::move(clone)), 0);
    EXPECT_EQ(doc.GetIdCreator(), 10);
    EXPECT_EQ(doc.FindTaskById(10)->GetWindow(0)->GetItemCount(), 2);
    EXPECT_EQ(doc.FindTaskById(5)->GetWindow(0)->GetItemCount(), 2);
    EXPECT_EQ(doc.AppendTask(nullptr), -1);
}

// wndNO 0 and 65 fail the range check, and 3 is in range but the task has two windows. The Channel
// elements in 65 and 3 have no attributes, so the result 0 also shows that they are not read.
// wndNO 2 lands at index 1.
TEST(MonitorScheme, WindowsOutOfRangeAreSkippedWithTheirChannels)
{
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(doc.ParseString(
                  "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"t\" windows=\"2\">"
                  "<Window wndNO=\"0\"><Channel id=\"a\" subStream=\"0\" timeSpan=\"1\" presetPos=\"1\"/></Window>"
                  "<Window wndNO=\"65\"><Channel/></Window>"
                  "<Window wndNO=\"3\"><Channel/></Window>"
                  "<Window wndNO=\"2\"><Channel id=\"b\" subStream=\"0\" timeSpan=\"1\" presetPos=\"1\"/></Window>"
                  "</Task></Tasks></MonitorScheme>"),
              0);
    MonitorTask* t = doc.FindTask("t");
    EXPECT_EQ(t->GetWindow(0)->GetItemCount(), 0);
    EXPECT_STREQ(t->GetWindow(1)->GetFirstItem()->channelId, "b");
    EXPECT_EQ(t->GetWindow(2), nullptr);
}

TEST(MonitorScheme, SeventyWindowsKeepsTheCountWithoutWindows)
{
    XMLMonitorSchemeParser doc;
    ASSERT_EQ(doc.LoadFile(doctest::Fixture(kFixture).c_str()), 0);
    MonitorTask* wide = doc.FindTask("Wide wall");
    EXPECT_EQ(wide->windowCount, 70);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(wide->GetWindow(i), nullptr);
    // The element closes itself, which shows that no Window was written.
    EXPECT_NE(Print(doc).find("<Task id=\"7\" name=\"Wide wall\" windows=\"70\" />"), std::string::npos);
}

// The second channel lacks presetPos: the first channel stays, the second is not added, and the
// Projects that follow are not read.
TEST(MonitorScheme, MissingAttributeNamesItselfAndKeepsWhatWasRead)
{
    XMLMonitorSchemeParser doc;
    EXPECT_EQ(doc.ParseString("<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"t\" windows=\"1\">"
                              "<Window wndNO=\"1\"><Channel id=\"a\" subStream=\"0\" timeSpan=\"1\" presetPos=\"1\"/>"
                              "<Channel id=\"b\" subStream=\"0\" timeSpan=\"1\"/></Window></Task></Tasks>"
                              "<Projects><Project name=\"p\"/></Projects></MonitorScheme>"),
              -202);
    EXPECT_STREQ(doc.GetLastError(), "Not Found Attribute=[presetPos]");
    ASSERT_NE(doc.FindTask("t"), nullptr);
    EXPECT_EQ(doc.FindTask("t")->GetWindow(0)->GetItemCount(), 1);
    EXPECT_EQ(doc.FindProject("p"), nullptr);

    // Each text leads to one missing attribute, and the second member is the name the error must
    // give. Where a Task without a name also holds a Window without wndNO, the name is reported,
    // because it is checked before the windows.
    const std::pair<const char*, const char*> cases[] = {
        {"<MonitorScheme><OsdTxt enable=\"1\" posX=\"1\" posY=\"1\" color=\"1\" fontSize=\"1\" font=\"1\" bold=\"1\" "
         "transparent=\"1\"/></MonitorScheme>",
         "bkcolor"},
        {"<MonitorScheme><Tasks/></MonitorScheme>", "idCreator"},
        {"<MonitorScheme><Tasks idCreator=\"0\"><Task name=\"t\" windows=\"1\"/></Tasks></MonitorScheme>", "id"},
        {"<MonitorScheme><Tasks idCreator=\"0\"><Task id=\"1\" name=\"t\"/></Tasks></MonitorScheme>", "windows"},
        {"<MonitorScheme><Tasks idCreator=\"0\"><Task id=\"1\" windows=\"1\"><Window/></Task></Tasks></MonitorScheme>",
         "name"},
        {"<MonitorScheme><Tasks idCreator=\"0\"><Task id=\"1\" name=\"t\" windows=\"1\"><Window/></Task></Tasks>"
         "</MonitorScheme>",
         "wndNO"},
        {"<MonitorScheme><Projects><Project/></Projects></MonitorScheme>", "name"},
        {"<MonitorScheme><Projects><Project name=\"p\"><ITask id=\"1\" beginTime=\"1\"/></Project></Projects>"
         "</MonitorScheme>",
         "endTime"},
    };
    for (const auto& [text, name] : cases) {
        XMLMonitorSchemeParser d;
        EXPECT_EQ(d.ParseString(text), -202) << text;
        EXPECT_EQ(std::string(d.GetLastError()), std::string("Not Found Attribute=[") + name + "]") << text;
    }
}

// A null text is refused before the model is touched, so the task stays. Empty text and a file
// that does not load both leave the model emptied, which is why the task is added again between
// them.
TEST(MonitorScheme, InputErrorsAndTheirTexts)
{
    TempDir dir;
    XMLMonitorSchemeParser doc;
    doc.AddTask("keep", 1);
    EXPECT_EQ(doc.ParseString(nullptr), -101);
    EXPECT_STREQ(doc.GetLastError(), "Invalid Param");
    EXPECT_TRUE(doc.HasTask("keep"));
    EXPECT_EQ(doc.ParseString(""), -102);
    EXPECT_STREQ(doc.GetLastError(), "Document Parse Data Failed, Maybe Invalid XML Format");
    EXPECT_FALSE(doc.HasTask("keep"));
    doc.AddTask("keep", 1);
    EXPECT_EQ(doc.LoadFile((dir.path() + "/none.xml").c_str()), -102);
    EXPECT_STREQ(doc.GetLastError(), "Load File Failed");
    EXPECT_FALSE(doc.HasTask("keep"));
    EXPECT_EQ(doc.ParseString("<TVWallScheme/>"), -201);
    EXPECT_STREQ(doc.GetLastError(), "Not Found Root Node");
    EXPECT_EQ(doc.SaveFile((dir.path() + "/no/x.xml").c_str()), -102);
    EXPECT_STREQ(doc.GetLastError(), "Save File Failed");
    int length = 0;
    EXPECT_EQ(doc.ToString(nullptr, &length), -101);
    EXPECT_EQ(doc.ParseString("<MonitorScheme/>"), 0);
    // A successful parse does not clear the error text. This one is left from the null buffer
    // above, so the text means something only after a failure.
    EXPECT_STREQ(doc.GetLastError(), "Invalid Param");
}

TEST(MonitorScheme, TextOfOneMebibyteDoesNotFit)
{
    XMLMonitorSchemeParser doc;
    MonitorTask* t = doc.AddTask("big", 1);
    t->CreateWindows(1);
    const std::string info(255, 'i');
    // A Channel with 255 characters of devInfo prints as more than 300, so counting 300 for each
    // errs on the low side. The loop ends at 3496 items, as 3496 * 300 = 1048800 is the first
    // product above 1048576.
    while (true) {
        MonitorTaskItem* item = t->GetWindow(0)->AddItem("c", 0, 1, 1);
        std::snprintf(item->deviceInfo, sizeof(item->deviceInfo), "%s", info.c_str());
        if (t->GetWindow(0)->GetItemCount() * 300 > XMLMonitorSchemeParser::kTextLimit)
            break;
    }
    std::string buffer(XMLMonitorSchemeParser::kTextLimit, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), &length), -102);
    EXPECT_STREQ(doc.GetLastError(), "Document to String Failed");
    EXPECT_LT(std::strlen(buffer.c_str()), buffer.size());
}

TEST(MonitorScheme, ItemDefaultsWriteOnlyRequiredAttributes)
{
    XMLMonitorSchemeParser doc;
    MonitorTask* t = doc.AddTask("t", 1);
    t->CreateWindows(1);
    // presetPos is a required attribute, so -1 is written; the optional ones are at their defaults
    // and left out.
    t->GetWindow(0)->AddItem("cam", 1, 5, -1);
    EXPECT_NE(Print(doc).find("<Channel id=\"cam\" subStream=\"1\" timeSpan=\"5\" presetPos=\"-1\" />"),
              std::string::npos);
    XMLMonitorSchemeParser back;
    ASSERT_EQ(back.ParseString(Print(doc).c_str()), 0);
    MonitorTaskItem* item = back.FindTask("t")->GetWindow(0)->GetFirstItem();
    EXPECT_EQ(item->number, -1);
    EXPECT_EQ(item->deviceType, 0);
    EXPECT_STREQ(item->deviceId, "");
}

TEST(MonitorScheme, DeleteTaskRemovesItsEntriesFromEveryProject)
{
    XMLMonitorSchemeParser doc;
    MonitorTask* a = doc.AddTask("a", 1);
    MonitorTask* b = doc.AddTask("b", 1);
    MonitorProject* p1 = doc.AddProject("p1");
    MonitorProject* p2 = doc.AddProject("p2");
    p1->AddTask(a->id, 1, 2);
    p1->AddTask(b->id, 3, 4);
    p2->AddTask(a->id, 5, 6);
    // The same task is now twice in one project: both entries must go, not just the first.
    p2->AddTask(a->id, 7, 8);
    EXPECT_EQ(doc.DeleteTask("a"), 0);
    EXPECT_EQ(p1->GetTaskCount(), 1);
    EXPECT_EQ(p2->GetTaskCount(), 0);
    EXPECT_EQ(doc.DeleteTask("a"), -1);
    EXPECT_EQ(doc.DeleteTask(nullptr), 0);
    EXPECT_EQ(doc.DeleteTaskById(99), -1);
    // The id is read before the call; b must not be used afterwards, because the list has
    // destroyed the task.
    EXPECT_EQ(doc.DeleteTaskById(b->id), 0);
    // Projects answer the other way round from tasks: an unknown name gives 0 and null gives -1.
    EXPECT_EQ(doc.DeleteProject("none"), 0);
    EXPECT_EQ(doc.DeleteProject(nullptr), -1);
    EXPECT_EQ(doc.DeleteProject("p1"), 0);
    EXPECT_EQ(doc.FindProject("p1"), nullptr);
}

// With true the cursor steps on and wraps at the end, so a lone item is its own successor. With
// three items, false gives i1 without stepping, and four steps give i2, i3, i1, i2. Clearing the
// items resets the cursor to the new first item.
TEST(MonitorScheme, CyclicPlayCursor)
{
    MonitorTaskWindow w(0);
    EXPECT_EQ(w.GetNextItemCyclic(false), nullptr);
    MonitorTaskItem* i1 = w.AddItem("1", 0, 1, -1);
    EXPECT_EQ(w.GetNextItemCyclic(true), i1);
    EXPECT_EQ(w.GetNextItemCyclic(true), i1);
    MonitorTaskItem* i2 = w.AddItem("2", 0, 1, -1);
    MonitorTaskItem* i3 = w.AddItem("3", 0, 1, -1);
    std::vector<MonitorTaskItem*> seen = {w.GetNextItemCyclic(false)};
    for (int i = 0; i < 4; ++i)
        seen.push_back(w.GetNextItemCyclic(true));
    EXPECT_EQ(seen, (std::vector<MonitorTaskItem*>{i1, i2, i3, i1, i2}));
    w.ClearItems();
    MonitorTaskItem* n1 = w.AddItem("a", 0, 1, -1);
    w.AddItem("b", 0, 1, -1);
    EXPECT_EQ(w.GetNextItemCyclic(true), n1);
}

TEST(MonitorScheme, WindowCountChanges)
{
    MonitorTask t(1, "t", 0);
    EXPECT_EQ(t.CreateWindows(65), -1);
    EXPECT_EQ(t.windowCount, 0);
    ASSERT_EQ(t.CreateWindows(9), 0);
    t.GetWindow(3)->AddItem("keep", 0, 1, -1);
    // Going from 9 to 4 drops indexes 4 to 8 and keeps the channel in index 3; going to 6 later
    // makes index 5 available again.
    ASSERT_EQ(t.SetWindowCount(4), 0);
    EXPECT_EQ(t.GetWindow(4), nullptr);
    EXPECT_EQ(t.GetWindow(8), nullptr);
    EXPECT_EQ(t.GetWindow(3)->GetItemCount(), 1);
    EXPECT_EQ(t.SetWindowCount(65), -1);
    ASSERT_EQ(t.SetWindowCount(6), 0);
    EXPECT_NE(t.GetWindow(5), nullptr);
    EXPECT_EQ(t.GetWindow(64), nullptr);
    EXPECT_EQ(t.GetWindow(-1), nullptr);
    // A negative count is accepted and leaves no windows.
    ASSERT_EQ(t.SetWindowCount(-3), 0);
    EXPECT_EQ(t.GetWindow(0), nullptr);
}

TEST(MonitorScheme, NamesAreCutTo63Characters)
{
    XMLMonitorSchemeParser doc;
    const std::string name(80, 'n');
    MonitorTask* t = doc.AddTask(name.c_str(), 0);
    // The cut happens when the name is stored, so the search below uses the 63-character form.
    EXPECT_EQ(std::string(t->name), name.substr(0, 63));
    EXPECT_EQ(std::string(doc.AddProject(name.c_str())->name), name.substr(0, 63));
    EXPECT_NE(doc.FindTask(name.substr(0, 63).c_str()), nullptr);
}

TEST(MonitorScheme, ProjectCopyAndClone)
{
    MonitorProject p("p");
    p.AddTask(1, 2, 3);
    EXPECT_EQ(p.CopyFrom(nullptr), -1);
    std::unique_ptr<MonitorProject> c = p.Clone();
    EXPECT_STREQ(c->name, "p");
    ASSERT_NE(c->GetFirstTask(), nullptr);
    EXPECT_EQ(c->GetFirstTask()->endTime, 3);
    // The clone has its own entries, so removing one from the source leaves the clone's count at
    // 1.
    p.RemoveTask(1);
    EXPECT_EQ(c->GetTaskCount(), 1);
}

}  // namespace
