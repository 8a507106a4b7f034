/*
 * Checks the scheme through its public calls: reading and printing, error codes and texts, the
 * form for one decoder, exports, and task ids. Print and PrintFor return the XML as a string for
 * comparison, and Wrap puts a window fragment inside a minimal valid scheme. The decoder and
 * export tests share the wall built by MakeWallOfTwoTasks and rely on its ids, 1 for task "A" and
 * 2 for task "B".
 */
#include "model/documents/xmltvwallschemeparser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "model/documents/testsupport.h"

namespace {

// The declaration that opens text output, including its line break; expected strings are compared
// byte for byte.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// The buffer holds 65536 bytes, and the result is cut to the reported length so that the unused
// zero bytes do not enter comparisons. EXPECT is used because ASSERT macros need a function that
// returns void.
std::string Print(XMLTVWallSchemeParser& doc)
{
    std::string buffer(1 << 16, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToString(buffer.data(), static_cast<int>(buffer.size()), &length), 0) << doc.GetLastError();
    return buffer.substr(0, static_cast<size_t>(length));
}

// As Print, but with the decoder filter. The id is passed on unchanged, and one that matches
// nothing still has to print successfully.
std::string PrintFor(XMLTVWallSchemeParser& doc, const char* decoder)
{
    std::string buffer(1 << 16, '\0');
    int length = 0;
    EXPECT_EQ(doc.ToStringForDecoder(buffer.data(), static_cast<int>(buffer.size()), &length, decoder), 0);
    return buffer.substr(0, static_cast<size_t>(length));
}

// Provides one task, id 1 and named "t", with two windows, so wndNO 1 and 2 are the only valid
// numbers in the bodies.
std::string Wrap(const std::string& body)
{
    return "<TVWallScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"t\" windows=\"2\" tvWallCfgId=\"1\">" + body +
           "</Task></Tasks></TVWallScheme>";
}

TEST(TVWallScheme, FileAndTextRoundTripByteForByte)
{
    // The fixture must already be in the exact form the writer produces, since the saved file is
    // compared with it byte for byte.
    const std::string fixture = doctest::Fixture("tvwall-scheme-two-tasks.xml");
    XMLTVWallSchemeParser doc;
    ASSERT_EQ(doc.LoadFile(fixture.c_str()), 0) << doc.GetLastError();
    EXPECT_EQ(doc.osd.posY, 65535);
    EXPECT_EQ(doc.GetIdCreator(), 4);
    TVWallTask* lobby = doc.FindTask("Lobby & gate");
    ASSERT_NE(lobby, nullptr);
    TVWallWindow* w = lobby->GetWindow(0);
    EXPECT_EQ(w->GetSubTvCount(), 4u);
    // A sub-TV without items is not written, so it can only come from splitNum when reading.
    EXPECT_EQ(w->GetSubTv(1)->GetFirstItem(), nullptr);
    // The first call just sets the position; the item under test is the second one, returned by
    // GetNextItem.
    TVWallTaskItem* gate = w->GetSubTv(0)->GetFirstItem();
    gate = w->GetSubTv(0)->GetNextItem();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->deviceType, 3);
    EXPECT_EQ(gate->alarmType, 7);
    EXPECT_STREQ(gate->text, "Gate");
    // Windows without a decoder are fresh windows after reading.
    EXPECT_STREQ(lobby->GetWindow(1)->decoderId, "");
    EXPECT_EQ(lobby->GetWindow(1)->visitorMode, -1);
    // The quote inside the password shows that entities are decoded on reading; the comparison
    // with the fixture below covers the way back.
    EXPECT_EQ(doc.GetChannelExterns().Find("cam-1$0")->password, "s\"cret");

    TempDir dir;
    const std::string out = dir.path() + "/scheme.xml";
    ASSERT_EQ(doc.SaveFile(out.c_str()), 0);
    EXPECT_EQ(doctest::ReadBytes(out), doctest::ReadBytes(fixture));
    const std::string text = Print(doc);
    // The text form differs from the file form, so the fixture is converted before comparing.
    EXPECT_EQ(text, doctest::FileFormToTextForm(doctest::ReadBytes(fixture)));
    // A second parser shows that the printed text alone carries the whole scheme, with nothing
    // left over from the first load.
    XMLTVWallSchemeParser again;
    ASSERT_EQ(again.ParseString(text.c_str()), 0);
    EXPECT_EQ(Print(again), text);
}

TEST(TVWallScheme, EmptySchemeAndIoErrors)
{
    XMLTVWallSchemeParser doc;
    // With no tasks, projects, records or changed OSD settings, only the bare root remains.
    EXPECT_EQ(Print(doc), kHead + "<TVWallScheme />\n");
    EXPECT_EQ(doc.ParseString(nullptr), -101);
    EXPECT_STREQ(doc.GetLastError(), "Invalid Param");
    // Gives the failed parse below something to remove, so that the empty list afterwards proves
    // the clearing.
    doc.AddTask("t", 1, 1);
    EXPECT_EQ(doc.ParseString(""), -102);
    EXPECT_STREQ(doc.GetLastError(), "Document Parse Data Failed, Maybe Invalid XML Format");
    EXPECT_EQ(doc.GetFirstTask(), nullptr);  // emptied before parsing
    EXPECT_EQ(doc.LoadFile("/nonexistent/scheme.xml"), -102);
    EXPECT_STREQ(doc.GetLastError(), "Load File Failed");
    // Well-formed XML with the wrong root has its own code, distinct from the -102 for text that
    // cannot be parsed.
    EXPECT_EQ(doc.ParseString("<MonitorScheme/>"), -201);
    EXPECT_STREQ(doc.GetLastError(), "Not Found Root Node");
    EXPECT_EQ(doc.SaveFile("/nonexistent/dir/scheme.xml"), -102);
    EXPECT_STREQ(doc.GetLastError(), "Save File Failed");
    int length = 0;
    // Eight bytes cannot hold even the declaration, so printing has to fail and not return cut-off
    // text.
    char small[8];
    EXPECT_EQ(doc.ToString(small, sizeof(small), &length), -102);
    EXPECT_STREQ(doc.GetLastError(), "Document to String Failed");
    EXPECT_EQ(doc.ToStringForDecoder(nullptr, 10, &length, "d"), -101);
}

TEST(TVWallScheme, WindowAndSubTvOutOfRangeAreSkipped)
{
    // Of the four windows only wndNO 2 fits. The first one holds a SubTv without an id, and SubTv
    // 2 holds a Channel without attributes; neither is an error, because skipped elements are not
    // read further.
    XMLTVWallSchemeParser doc;
    ASSERT_EQ(doc.ParseString(Wrap("<Window wndNO=\"0\" decodeId=\"a\" tvIdx=\"0\" splitNum=\"1\" visitorMode=\"0\">"
                                   "<SubTv/></Window>"
                                   "<Window wndNO=\"3\" decodeId=\"b\" tvIdx=\"0\" splitNum=\"1\" visitorMode=\"0\"/>"
                                   "<Window wndNO=\"-2147483648\" decodeId=\"b\" tvIdx=\"0\" splitNum=\"1\" "
                                   "visitorMode=\"0\"/>"
                                   "<Window wndNO=\"2\" decodeId=\"c\" tvIdx=\"0\" splitNum=\"2\" visitorMode=\"0\">"
                                   "<SubTv id=\"2\"><Channel/></SubTv>"
                                   "<SubTv id=\"1\"><Channel id=\"x\" subStream=\"1\" timeSpan=\"4294967295\" "
                                   "presetPos=\"1\" deviceId=\"d\" no=\"2\"/></SubTv></Window>")
                                  .c_str()),
              0)
        << doc.GetLastError();
    TVWallTask* t = doc.FindTask("t");
    // Still without a decoder: number 0 must not land on the first window.
    EXPECT_STREQ(t->GetWindow(0)->decoderId, "");
    TVWallWindow* w = t->GetWindow(1);
    EXPECT_STREQ(w->decoderId, "c");
    TVWallTaskItem* item = w->GetSubTv(1)->GetFirstItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->stayTime, 2147483647);  // numbers read back clamped to the int32 range
    // devType and alarmType are absent from the channel above, so this checks the values used when
    // optional attributes are missing.
    EXPECT_EQ(item->deviceType, 0);
    EXPECT_EQ(item->alarmType, 0);
}

TEST(TVWallScheme, MissingRequiredAttributes)
{
    struct Case {
        const char* body;
        const char* attribute;
    };
    // Each body leaves out one required attribute. The second uses wndNO 9 in a task of two
    // windows, which shows that attributes are checked before the range.
    const Case cases[] = {
        {"<Window decodeId=\"a\" tvIdx=\"0\" splitNum=\"1\" visitorMode=\"0\"/>", "wndNO"},
        {"<Window wndNO=\"9\" tvIdx=\"0\" splitNum=\"1\" visitorMode=\"0\"/>", "decodeId"},
        {"<Window wndNO=\"1\" decodeId=\"a\" tvIdx=\"0\" splitNum=\"1\"/>", "visitorMode"},
        {"<Window wndNO=\"1\" decodeId=\"a\" tvIdx=\"0\" splitNum=\"1\" visitorMode=\"0\"><SubTv/></Window>", "id"},
        {"<Window wndNO=\"1\" decodeId=\"a\" tvIdx=\"0\" splitNum=\"1\" visitorMode=\"0\"><SubTv id=\"0\">"
         "<Channel id=\"x\" subStream=\"1\" timeSpan=\"1\" presetPos=\"1\" no=\"1\"/></SubTv></Window>",
         "deviceId"},
        {"<Window wndNO=\"1\" decodeId=\"a\" tvIdx=\"0\" splitNum=\"1\" visitorMode=\"0\"><SubTv id=\"0\">"
         "<Channel id=\"x\" subStream=\"1\" timeSpan=\"1\" presetPos=\"1\" deviceId=\"d\"/></SubTv></Window>",
         "no"},
    };
    for (const Case& c : cases) {
        // A fresh parser for each case keeps the task of an earlier case from satisfying the last
        // check.
        XMLTVWallSchemeParser doc;
        EXPECT_EQ(doc.ParseString(Wrap(c.body).c_str()), -202) << c.body;
        EXPECT_EQ(std::string(doc.GetLastError()), std::string("Not Found Attribute=[") + c.attribute + "]");
        EXPECT_NE(doc.FindTask("t"), nullptr);  // what was read before stays
    }
    // Failures outside a window: first in the Task element itself, then in a login record.
    XMLTVWallSchemeParser doc;
    EXPECT_EQ(doc.ParseString("<TVWallScheme><Tasks idCreator=\"1\"><Task id=\"1\" windows=\"1\" name=\"a\"/>"
                              "</Tasks></TVWallScheme>"),
              -202);
    EXPECT_STREQ(doc.GetLastError(), "Not Found Attribute=[tvWallCfgId]");
    // The empty ip is accepted, so the error names password, the first attribute really absent.
    EXPECT_EQ(doc.ParseString("<TVWallScheme><ChnlExtern><Channel id=\"c\" ip=\"\" port=\"1\" username=\"u\" "
                              "no=\"1\"/></ChnlExtern></TVWallScheme>"),
              -202);
    EXPECT_STREQ(doc.GetLastError(), "Not Found Attribute=[password]");
}

TEST(TVWallScheme, ExternalChannelAlreadyListedStays)
{
    XMLTVWallSchemeParser doc;
    // Added before any parsing; the text then offers other values for the same id "c".
    doc.AddChannelExtern("c", "1.1.1.1", 1, "u", "first", 1);
    const char* text =
        "<TVWallScheme><ChnlExtern><Channel id=\"c\" ip=\"2.2.2.2\" port=\"2\" username=\"v\" "
        "password=\"second\" no=\"2\"/><Channel id=\"d\" ip=\"3.3.3.3\" port=\"3\" username=\"w\" "
        "password=\"third\" no=\"3\"/></ChnlExtern></TVWallScheme>";
    ASSERT_EQ(doc.ParseString(text), 0);
    // The second parse checks that login records survive a reload without being doubled.
    ASSERT_EQ(doc.ParseString(text), 0);
    EXPECT_EQ(doc.GetChannelExterns().Find("c")->password, "first");
    EXPECT_EQ(doc.GetChannelExterns().Find("d")->password, "third");
    ChannelExternList& list = doc.GetChannelExterns();
    // Exactly two records are expected, "c" and "d", after four were read and one was added by
    // hand.
    ASSERT_NE(list.GetFirst(), nullptr);
    ASSERT_NE(list.GetNext(), nullptr);
    EXPECT_EQ(list.GetNext(), nullptr);
}

// Two tasks: task A with windows on decoders "B" and "A", task B with one window on "B".
void MakeWallOfTwoTasks(XMLTVWallSchemeParser& doc)
{
    // The third window gets no decoder. Window 0 has visitorMode 1 and window 1 has 0, which
    // decides whose login record ExportTask copies.
    TVWallTask* a = doc.AddTask("A", 3, 1);
    a->GetWindow(0)->SetDecoder("B", 0, 1, 1);
    a->GetWindow(0)->CreateSubTvs(1);
    a->GetWindow(0)->GetSubTv(0)->AddItem("cam1", "dev1", 1, 1, 10, -1, 0);
    a->GetWindow(1)->SetDecoder("A", 1, 1, 0);
    a->GetWindow(1)->CreateSubTvs(1);
    a->GetWindow(1)->GetSubTv(0)->AddItem("cam2", "dev2", 2, 1, 10, -1, 0);
    TVWallTask* b = doc.AddTask("B", 1, 1);
    b->GetWindow(0)->SetDecoder("B", 2, 1, 1);
    MonitorProject* both = doc.AddProject("both");
    // Entries are in reverse id order, 2 before 1, so a test can tell entry order from task order.
    both->AddTask(b->id, 10, 20);
    both->AddTask(a->id, 30, 40);
    // No task has id 99: this project makes ExportProject fail and must be absent from every
    // decoder's text.
    doc.AddProject("other")->AddTask(99, 0, 0);
    doc.AddChannelExtern("cam1", "10.0.0.1", 80, "admin", "pw1", 1);
    doc.AddChannelExtern("cam2", "10.0.0.2", 80, "admin", "pw2", 2);
}

TEST(TVWallScheme, DecodersInByteOrderOnce)
{
    XMLTVWallSchemeParser doc;
    MakeWallOfTwoTasks(doc);
    // An explicitly empty id must not turn up as a decoder.
    doc.FindTask("A")->GetWindow(2)->SetDecoder("", 0, 0, 0);
    EXPECT_STREQ(doc.GetFirstDecoder(), "A");
    EXPECT_STREQ(doc.GetNextDecoder(), "B");
    EXPECT_EQ(doc.GetNextDecoder(), nullptr);
    // The set only grows.
    doc.DeleteTask("A");
    // "A" was used only by the deleted task, yet it is still listed because the set keeps what it
    // collected.
    EXPECT_STREQ(doc.GetFirstDecoder(), "A");
}

TEST(TVWallScheme, PerDecoderForm)
{
    XMLTVWallSchemeParser doc;
    MakeWallOfTwoTasks(doc);
    // Task "A" keeps windows="3" though one window is printed, and idCreator counts the one task
    // written. cam2 has its login record here although its window has visitorMode 0.
    EXPECT_EQ(
        PrintFor(doc, "A"),
        kHead +
            "<TVWallScheme>\n"
            "  <Tasks idCreator=\"1\">\n"
            "    <Task id=\"1\" name=\"A\" windows=\"3\" tvWallCfgId=\"1\">\n"
            "      <Window wndNO=\"2\" decodeId=\"A\" tvIdx=\"1\" splitNum=\"1\" visitorMode=\"0\">\n"
            "        <SubTv id=\"0\">\n"
            "          <Channel id=\"cam2\" subStream=\"1\" timeSpan=\"10\" presetPos=\"-1\" deviceId=\"dev2\" "
            "no=\"2\" devType=\"0\" alarmType=\"0\" />\n"
            "        </SubTv>\n      </Window>\n    </Task>\n  </Tasks>\n"
            "  <Projects>\n    <Project name=\"both\">\n"
            "      <ITask id=\"1\" beginTime=\"30\" endTime=\"40\" />\n    </Project>\n  </Projects>\n"
            "  <ChnlExtern>\n"
            "    <Channel id=\"cam2\" ip=\"10.0.0.2\" port=\"80\" username=\"admin\" password=\"pw2\" no=\"2\" />\n"
            "  </ChnlExtern>\n</TVWallScheme>\n");
    // Both tasks have a window on "B", so idCreator becomes 2. The cam2 check shows that neither
    // the other window nor its login record slips in.
    const std::string forB = PrintFor(doc, "B");
    EXPECT_NE(forB.find("<Tasks idCreator=\"2\">"), std::string::npos);
    EXPECT_NE(forB.find("<ITask id=\"2\" beginTime=\"10\""), std::string::npos);
    EXPECT_EQ(forB.find("cam2"), std::string::npos);
    // With no match the Tasks element stays, with a count of 0, while projects and login records
    // are left out entirely.
    EXPECT_EQ(PrintFor(doc, "none"), kHead + "<TVWallScheme>\n  <Tasks idCreator=\"0\" />\n</TVWallScheme>\n");
}

TEST(TVWallScheme, ExportTaskMakesATemporaryProject)
{
    XMLTVWallSchemeParser doc;
    MakeWallOfTwoTasks(doc);
    XMLTVWallSchemeParser out;
    // An unknown name must leave the destination untouched; the same parser takes the real export
    // next.
    EXPECT_FALSE(doc.ExportTask("missing", &out));
    ASSERT_TRUE(doc.ExportTask("A", &out));
    const std::string text = Print(out);
    // Both times are stored as -1, but endTime is printed unsigned, hence 4294967295.
    EXPECT_NE(
        text.find("<Project name=\"NewTmpName\">\n      <ITask id=\"1\" beginTime=\"-1\" endTime=\"4294967295\" />"),
        std::string::npos)
        << text;
    // Only the window in visitor mode brings its login record along.
    EXPECT_TRUE(out.GetChannelExterns().Contains("cam1"));
    EXPECT_FALSE(out.GetChannelExterns().Contains("cam2"));
    EXPECT_EQ(out.FindTask("A")->id, 1);
    // The task arrived with its id through AppendTask, which does not move the destination's
    // counter.
    EXPECT_EQ(out.GetIdCreator(), 0);
}

TEST(TVWallScheme, ExportProjectCopiesItsTasksUntilOneIsMissing)
{
    XMLTVWallSchemeParser doc;
    MakeWallOfTwoTasks(doc);
    XMLTVWallSchemeParser out;
    EXPECT_EQ(doc.ExportProject("both", &out), 1);
    EXPECT_NE(out.FindProject("both"), nullptr);
    // The copies follow the order of the project's entries, not the order of the source task list.
    EXPECT_EQ(out.GetFirstTask()->id, 2);
    EXPECT_EQ(out.GetNextTask()->id, 1);
    EXPECT_TRUE(out.GetChannelExterns().Contains("cam1"));
    XMLTVWallSchemeParser partial;
    // The project is copied before its entry 99 is looked up, so the call returns 0 and the
    // project is there all the same.
    EXPECT_EQ(doc.ExportProject("other", &partial), 0);
    EXPECT_TRUE(partial.HasProject("other"));
    EXPECT_EQ(doc.ExportProject("nothing", &partial), 0);
}

TEST(TVWallScheme, TaskEditing)
{
    XMLTVWallSchemeParser doc;
    EXPECT_EQ(doc.AddTask(nullptr, 1, 1), nullptr);
    doc.AddTask("one", 1, 1);
    doc.AddTask("two", 1, 1);
    doc.AddTask("three", 1, 1);
    // The new task keeps id 1 but goes to the end, so the walk below gives "two", "three" and then
    // the replacement.
    TVWallTask* replaced = doc.ReplaceTask("one", 6, 9);
    EXPECT_EQ(replaced->id, 1);
    EXPECT_EQ(replaced->windowCount, 6);
    EXPECT_NE(replaced->GetWindow(5), nullptr);
    EXPECT_STREQ(doc.GetFirstTask()->name, "two");
    EXPECT_STREQ(doc.GetNextTask()->name, "three");
    EXPECT_EQ(doc.GetNextTask(), replaced);
    // No task is called "four", so this acts as AddTask. The counter stands at 3, as the
    // replacement above used no new id.
    EXPECT_EQ(doc.ReplaceTask("four", 1, 1)->id, 4);

    doc.AddProject("p")->AddTask(2, 0, 0);
    doc.FindProject("p")->AddTask(3, 0, 0);
    // The two delete calls answer in opposite ways: DeleteTask gives 0 for null and -1 for an
    // unknown name, DeleteProject -1 for null and 0 for an unknown name.
    EXPECT_EQ(doc.DeleteTask(nullptr), 0);
    EXPECT_EQ(doc.DeleteTask("none"), -1);
    EXPECT_EQ(doc.DeleteTask("two"), 0);
    // Deleting "two" (id 2) must also remove its entry from the project, so the entry for task 3
    // is now first and last.
    EXPECT_EQ(doc.FindProject("p")->GetFirstTask()->taskId, 3);
    EXPECT_EQ(doc.FindProject("p")->GetNextTask(), nullptr);
    EXPECT_EQ(doc.DeleteProject(nullptr), -1);
    EXPECT_EQ(doc.DeleteProject("none"), 0);
    EXPECT_EQ(doc.AppendTask(nullptr), nullptr);
    // An appended task keeps its id of 77, however far that lies from the counter.
    EXPECT_EQ(doc.AppendTask(std::make_unique<TVWallTask>("kept", 77, 0, 0))->id, 77);
    doc.ClearTasks();
    EXPECT_EQ(doc.GetIdCreator(), 0);
}

TEST(TVWallScheme, NewTaskIdsSkipIdsReadFromTheFile)
{
    XMLTVWallSchemeParser doc;
    // The counter in the text is 1 while ids 2 and 3 are taken, so counting up by one would give a
    // duplicate.
    ASSERT_EQ(doc.ParseString("<TVWallScheme><Tasks idCreator=\"1\">"
                              "<Task id=\"2\" name=\"a\" windows=\"0\" tvWallCfgId=\"1\"/>"
                              "<Task id=\"3\" name=\"b\" windows=\"0\" tvWallCfgId=\"1\"/>"
                              "</Tasks></TVWallScheme>"),
              0);
    EXPECT_EQ(doc.AddTask("c", 1, 1)->id, 4);
    // The counter follows the id handed out, so the next search starts after 4 and not again from
    // 1.
    EXPECT_EQ(doc.GetIdCreator(), 4);
}

}  // namespace
