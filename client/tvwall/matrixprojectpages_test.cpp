// The TV-wall project editor, the project page and the sheet offscreen: the period rules, the name
// rules, "Save and Send" per decoder, the page's delete, the sheet's titles per tab and its export
// and import in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "client/monitor/monitorpageservices.h"
#include "client/monitor/monitortestsupport.h"
#include "client/tvwall/matrixprojpage.h"
#include "client/tvwall/matrixprojsetdlg.h"
#include "client/tvwall/matrixprojsinglesetdlg.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "platform/ui/hosts.h"

// Texts only a fallback font draws (the folder dialog's title); the font library keeps what that
// look-up allocated for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its name, hence the C linkage. A leak whose stack
    // touches a module or function matching the pattern after "leak:" is not reported.
    return "leak:libfontconfig\n";
}

namespace {

using qel::monitor::testing::Boxes;

// One recorded call of the sendMatrixTask service, with the text rebuilt from its pointer and
// length.
struct SentTask {
    std::string decoder;
    int32_t type;
    std::string text;
    int32_t tvIndex;
    int32_t value;
};

// A TV-wall scheme with the tasks "Lobby wall" (window 0 on decA, window 1 on decB) and "Night"
// (window 0 on decA), and the services over it.
struct TvWallFixture {
    // The service lambdas capture the fixture's address, so it must stay where it was built and
    // outlive the pages that use the services.
    XMLTVWallSchemeParser scheme;
    XMLAlarmLinkTvWallParser alarmLinks;
    TvWallPageServices services;
    int uploads = 0;
    std::vector<SentTask> sent;
    // The project reported as running; the test sets it by name and clears it to let a delete
    // through.
    std::string running;

    TvWallFixture()
    {
        // The two tasks get the ids 1 and 2 in the order they are added. Tests that build projects
        // by task id rely on this order.
        TVWallTask* lobby = scheme.AddTask("Lobby wall", 2, 7);
        lobby->CreateWindows(2);
        AddCamera(lobby->GetWindow(0), "decA", 0, "cam-a");
        AddCamera(lobby->GetWindow(1), "decB", 1, "cam-b");
        TVWallTask* night = scheme.AddTask("Night", 1, 7);
        night->CreateWindows(1);
        AddCamera(night->GetWindow(0), "decA", 0, "cam-n");
        // The import test looks for this configuration 4 to see that the alarm links came back.
        alarmLinks.AddCfg(4);
        // Hands out the live object, so a change a test makes to the scheme later is seen by a
        // page that is already open.
        services.scheme = [this] { return &scheme; };
        services.alarmLinks = [this] { return &alarmLinks; };
        services.uploadScheme = [this] { ++uploads; };
        services.sendMatrixTask = [this](const std::string& decoder, int32_t type, const char* text, int32_t length,
                                         int32_t tvIndex, int32_t value) {
            // The text is copied by its length, so the record does not depend on the caller's
            // buffer or on a terminating zero.
            sent.push_back({decoder, type, std::string(text, static_cast<size_t>(length)), tvIndex, value});
        };
        services.monitorProjectRunning = [this](const std::string& name) { return name == running; };
    }
    static void AddCamera(TVWallWindow* window, const char* decoder, int32_t tv, const char* camera)
    {
        // The window must exist already (CreateWindows comes first), and the sub-TV must be
        // created before the camera can be put on it.
        window->SetDecoder(decoder, tv, 1, 0);
        window->CreateSubTvs(1);
        window->GetSubTv(0)->AddItem(camera, "dev", 0, 1, 10, -1, 0);
    }
    // "task HH:MM-HH:MM" per period of the project; "none" without one.
    std::string Periods(const std::string& name)
    {
        MonitorProject* project = scheme.FindProject(name.c_str());
        if (project == nullptr)
            return "none";
        std::string out;
        for (MonitorProjectTask* e = project->GetFirstTask(); e != nullptr; e = project->GetNextTask()) {
            // A period whose task id no longer resolves prints as "?", which tells it apart from a
            // period that was dropped.
            TVWallTask* task = scheme.FindTaskById(e->taskId);
            out += std::string(task != nullptr ? task->name : "?") + " " + tvwallpages::TimeText(e->beginTime) + "-" +
                   tvwallpages::TimeText(e->endTime) + ";";
        }
        return out;
    }
};

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Base of the other fixtures here. Their pages and sheets are members of derived classes, so they
// are destroyed before the scheme and services in f_.
class MatrixProjectEditor : public ::testing::Test {
protected:
    std::unique_ptr<CMatrixProjSingleSetDlg> Editor(int mode, const std::string& project = {})
    {
        auto editor = std::make_unique<CMatrixProjSingleSetDlg>(f_.services);
        // The mode and project are set before Create, so the dialog knows them when its window is
        // built. A failed Create is reported with EXPECT because ASSERT can't be used in a
        // function that returns a value.
        editor->SetProject(mode, project);
        EXPECT_TRUE(editor->Create(IDD_MATRIX_PROJ_SINGLE_SET, nullptr));
        editor->ShowWindow(SW_SHOW);
        return editor;
    }
    // Only fills the controls; the caller then chooses between OnAddItem and OnUpdateItem, so both
    // are tested with the same input.
    static void Period(CMatrixProjSingleSetDlg& editor, const std::string& task, int h1, int m1, int h2, int m2)
    {
        editor.TaskCombo().SetCurSel(editor.TaskCombo().FindStringExact(-1, task));
        editor.SetStart(h1, m1);
        editor.SetEnd(h2, m2);
    }
    // Joins the row number, task, start and end with blanks. An empty task name therefore shows as
    // two blanks in a row, as in "2  12:00 13:00".
    static std::vector<std::string> Rows(CListCtrlEx& list)
    {
        std::vector<std::string> out;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            std::string line;
            for (int column = 0; column < 4; ++column)
                line += (column > 0 ? " " : "") + list.GetItemText(row, column);
            out.push_back(line);
        }
        return out;
    }
    TvWallFixture f_;
    Boxes boxes_;
};

TEST_F(MatrixProjectEditor, PeriodsMustEndAfterTheyStartAndShareNoMinute)
{
    auto editor = Editor(CMatrixProjSingleSetDlg::kModeAdd);
    Period(*editor, "Lobby wall", 8, 0, 9, 0);
    editor->OnAddItem();
    ASSERT_TRUE(boxes_.shown.empty());
    struct Case {
        int h1, m1, h2, m2;
        const char* message;  // empty: added (and taken out again)
    };
    // Both ends of a period belong to it. Against 08:00 to 09:00, a start at 09:00 clashes and
    // 09:01 is the first free minute. A period of no length, 10:00 to 10:00, is invalid just like
    // a reversed one.
    const Case cases[] = {
        {9, 0, 10, 0, "The time is conflict with Period 1!"},   // begins where row 1 ends
        {7, 0, 8, 0, "The time is conflict with Period 1!"},    // ends where row 1 begins
        {7, 0, 10, 0, "The time is conflict with Period 1!"},   // encloses row 1
        {8, 10, 8, 50, "The time is conflict with Period 1!"},  // inside row 1
        {9, 1, 10, 0, ""},
        {10, 0, 10, 0, "The time is invalid!"},
        {11, 0, 10, 0, "The time is invalid!"},
    };
    for (const Case& c : cases) {
        boxes_.shown.clear();
        Period(*editor, "Night", c.h1, c.m1, c.h2, c.m2);
        editor->OnAddItem();
        if (c.message[0] == '\0') {
            EXPECT_TRUE(boxes_.shown.empty()) << c.h1;
            ASSERT_EQ(editor->Rows().GetItemCount(), 2);
            EXPECT_EQ(Rows(editor->Rows())[1], "2 Night 09:01 10:00");
            // The added row is taken out again, so each case is checked against row 1 alone.
            editor->Rows().DeleteItem(1);
        } else {
            EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{c.message}) << c.h1 << ":" << c.m1;
            EXPECT_EQ(editor->Rows().GetItemCount(), 1);
        }
    }
    boxes_.shown.clear();
    // The last case set 11:00 to 10:00, which is invalid too, yet only the message about the task
    // is expected: the selection is checked before the times.
    editor->TaskCombo().SetCurSel(-1);
    editor->OnAddItem();
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please select a task firstly!"});
}

TEST_F(MatrixProjectEditor, UpdateTakesStartAndEndUnderTheSameRules)
{
    auto editor = Editor(CMatrixProjSingleSetDlg::kModeAdd);
    Period(*editor, "Lobby wall", 8, 0, 9, 0);
    editor->OnAddItem();
    Period(*editor, "Night", 20, 0, 22, 0);
    editor->OnAddItem();
    // Rows count from 0, so this is the Night period. The double click loads its times into the
    // controls, and the updates below apply to it.
    editor->Rows().SetItemSelected(1, TRUE);
    editor->OnItemDblClk();
    EXPECT_EQ(editor->StartText(), "20:00");
    EXPECT_EQ(editor->EndText(), "22:00");
    struct Case {
        int h1, m1, h2, m2;
        const char* message;
    };
    // The first case starts at 08:00 like row 1 and also overlaps it, but gets the "exist"
    // message, so equal starts are checked before overlaps. The last case overlaps 20:00 to 22:00,
    // the row being edited, which is left out of the check.
    const Case cases[] = {
        {8, 0, 23, 0, "Time is exist!Can't be added!"},
        {19, 0, 18, 0, "The time is invalid!"},
        {8, 30, 10, 0, "The time is conflict with Period 1!"},
        {21, 0, 23, 30, ""},  // its own old period does not count
    };
    for (const Case& c : cases) {
        boxes_.shown.clear();
        Period(*editor, "Lobby wall", c.h1, c.m1, c.h2, c.m2);
        editor->OnUpdateItem();
        if (c.message[0] == '\0')
            EXPECT_TRUE(boxes_.shown.empty());
        else
            EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{c.message});
    }
    // The refused updates left no trace. The accepted one replaced the task as well as the times,
    // so row 2 now names Lobby wall instead of Night.
    EXPECT_EQ(Rows(editor->Rows()), (std::vector<std::string>{"1 Lobby wall 08:00 09:00", "2 Lobby wall 21:00 23:30"}));
}

TEST_F(MatrixProjectEditor, SaveTakesNameRulesAndUploadsTheScheme)
{
    struct Case {
        std::string name;
        const char* message;
    };
    // The limit counts bytes, not characters: 22 characters of three bytes make 66 and are
    // refused, while 63 single-byte letters pass.
    const Case cases[] = {
        {"", "Project name can't be empty!"},
        {Repeat("\xe5\x90\x8d", 22), "The name should be less than 64!"},  // 22 characters, 66 bytes
        {"   ", ""},                                                       // blanks only are accepted
        {std::string(63, 'y'), ""},
    };
    for (const Case& c : cases) {
        boxes_.shown.clear();
        // The cases share one fixture, so uploads are compared with the count before the case. The
        // saved projects stay in the scheme too.
        const int uploads = f_.uploads;
        auto editor = Editor(CMatrixProjSingleSetDlg::kModeAdd);
        editor->NameEdit().SetWindowText(c.name);
        Period(*editor, "Night", 8, 0, 9, 0);
        editor->OnAddItem();
        editor->OnOK();
        if (c.message[0] == '\0') {
            EXPECT_TRUE(boxes_.shown.empty()) << c.name;
            EXPECT_EQ(f_.uploads, uploads + 1);
            EXPECT_EQ(f_.Periods(c.name), "Night 08:00-09:00;");
        } else {
            EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{c.message});
            EXPECT_EQ(f_.uploads, uploads);
        }
    }
    boxes_.shown.clear();
    // The loop has already saved a project named with three blanks, so the same name is now
    // refused as a duplicate, and the refusal empties the name field.
    auto editor = Editor(CMatrixProjSingleSetDlg::kModeAdd);
    editor->NameEdit().SetWindowText("   ");
    editor->OnOK();
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"This project has exited!"});
    EXPECT_EQ(editor->NameEdit().GetWindowText(), "");
}

TEST_F(MatrixProjectEditor, AnOpenedProjectShowsItsPeriodsAndKeepsThemWhenSaved)
{
    MonitorProject* project = f_.scheme.AddProject("Weekdays");
    // Ids 1 and 2 are the fixture's Lobby wall and Night; no task has the id 99.
    project->AddTask(1, monitorpages::TodayAt(8, 0), monitorpages::TodayAt(9, 30));
    project->AddTask(99, monitorpages::TodayAt(12, 0), monitorpages::TodayAt(13, 0));  // a deleted task
    project->AddTask(2, monitorpages::TodayAt(18, 0), monitorpages::TodayAt(23, 0));
    auto editor = Editor(CMatrixProjSingleSetDlg::kModeModify, "Weekdays");
    EXPECT_EQ(Rows(editor->Rows()),
              (std::vector<std::string>{"1 Lobby wall 08:00 09:30", "2  12:00 13:00", "3 Night 18:00 23:00"}));
    // The period of the missing task is listed with an empty name but not written back, so three
    // rows become two saved periods.
    editor->OnOK();
    EXPECT_EQ(f_.Periods("Weekdays"), "Lobby wall 08:00-09:30;Night 18:00-23:00;");
}

TEST_F(MatrixProjectEditor, SaveAndSendSendsEachDecoderOnlyItsWindowsAfterASave)
{
    auto editor = Editor(CMatrixProjSingleSetDlg::kModeAdd);
    editor->NameEdit().SetWindowText("Shifts");
    Period(*editor, "Lobby wall", 8, 0, 9, 0);
    editor->OnAddItem();
    // Lobby wall has one window on decA and one on decB, so a single project leads to two sends,
    // one for each decoder.
    editor->OnSaveAndSend();
    ASSERT_EQ(f_.sent.size(), 2u);
    EXPECT_EQ(f_.sent[0].decoder, "decA");
    EXPECT_EQ(f_.sent[1].decoder, "decB");
    // The project name goes to both decoders, whereas the checks after the loop show that a camera
    // appears only in the text of the decoder that shows it.
    for (const SentTask& s : f_.sent) {
        EXPECT_EQ(s.type, 0);
        EXPECT_EQ(s.tvIndex, -1);
        EXPECT_EQ(s.value, -1);
        EXPECT_NE(s.text.find("Shifts"), std::string::npos);
    }
    EXPECT_NE(f_.sent[0].text.find("cam-a"), std::string::npos);
    EXPECT_EQ(f_.sent[0].text.find("cam-b"), std::string::npos);
    EXPECT_NE(f_.sent[1].text.find("cam-b"), std::string::npos);
    EXPECT_EQ(f_.sent[1].text.find("cam-a"), std::string::npos);

    // A refused save (a name in use) sends nothing, although a project of that name exists.
    f_.sent.clear();
    auto second = Editor(CMatrixProjSingleSetDlg::kModeAdd);
    second->NameEdit().SetWindowText("Shifts");
    second->OnSaveAndSend();
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"This project has exited!"});
    EXPECT_TRUE(f_.sent.empty());
}

// Adds a project page over two projects: Alpha, with one good period and one whose task 42 does
// not exist, and Beta, with none. The projects are added before ReloadProjects, which reads them
// into the page.
class MatrixProjectPage : public MatrixProjectEditor {
protected:
    void SetUp() override
    {
        MonitorProject* a = f_.scheme.AddProject("Alpha");
        a->AddTask(1, monitorpages::TodayAt(8, 0), monitorpages::TodayAt(9, 0));
        a->AddTask(42, monitorpages::TodayAt(10, 0), monitorpages::TodayAt(11, 0));
        f_.scheme.AddProject("Beta");
        page_ = std::make_unique<CMatrixProjPage>(f_.services);
        ASSERT_TRUE(page_->Create(IDD_MATRIX_PROJ_PAGE, nullptr));
        page_->ReloadProjects();
    }
    // Held as the shared base class, so the tests use the interface the page inherits.
    std::unique_ptr<CSchemeProjectPage> page_;
};

TEST_F(MatrixProjectPage, ListsPeriodsAndDeletesAfterTheQuestionThenTheRunningCheck)
{
    // The test selects nothing, so the two entries show that the reload itself selected the first
    // project, Alpha.
    EXPECT_EQ(page_->EntryList().GetItemCount(), 2);
    EXPECT_EQ(page_->EntryList().GetItemText(0, 1), "Lobby wall");
    EXPECT_EQ(page_->EntryList().GetItemText(1, 1), "");  // the task has gone
    EXPECT_EQ(page_->EntryList().GetItemText(1, 2), "10:00");

    // The question comes first and is answered with yes; only then does the running check refuse.
    // Neither a delete nor an upload follows.
    f_.running = "Alpha";
    boxes_.answers = {IDYES};
    page_->OnDeleteProject();
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"Are you sure to delete this project?",
                                                        "Project is now running.Can't be deleted!"}));
    EXPECT_EQ(f_.uploads, 0);

    // With no project running, the same steps delete Alpha and upload once, and the selection
    // moves to Beta.
    f_.running.clear();
    boxes_.shown.clear();
    boxes_.answers = {IDYES};
    page_->OnDeleteProject();
    EXPECT_EQ(f_.Periods("Alpha"), "none");
    EXPECT_EQ(f_.uploads, 1);
    EXPECT_EQ(page_->ProjectTree().GetItemText(page_->ProjectTree().GetSelectedItem()), "Beta");

    int runs = 0;
    // Takes the place of running the editor dialog, so the test can count the calls and end each
    // one as cancelled.
    page_->SetEditorRunner([&](CSchemeProjectEditor&) {
        ++runs;
        return IDCANCEL;
    });
    page_->OnModifyProject();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(f_.uploads, 1);  // Modify and New never upload from the page
}

TEST_F(MatrixProjectPage, NewNeedsATask)
{
    // Without tasks there is nothing a period could refer to, so the page shows a message instead
    // of opening an editor. No editor runner is set because none should be needed.
    f_.scheme.ClearTasks();
    page_->OnNewProject();
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Please add some tasks firstly!"});
}

// The sheet with stand-in pages on the task and alarm-link tabs and scripted folder dialogs.
class MatrixSheet : public MatrixProjectEditor {
protected:
    static constexpr UINT kStandInPage = 0x7E01;
    void SetUp() override
    {
        // The registered template outlives a single test and SetUp runs for each one, so it is
        // registered only when it is not found.
        if (FindDialogTemplate(kStandInPage) == nullptr) {
            DialogTemplate t;
            t.id = kStandInPage;
            t.cx = 200;
            t.cy = 100;
            t.style = WS_CHILD | DS_SETFONT;
            t.items = {{"Static", "stand-in page", 0xFFFF, 8, 8, 120, 10, WS_CHILD | WS_VISIBLE}};
            RegisterDialogTemplate(t);
        }
        // The test and the host registry share this object, so a test can script the folders
        // through files_ and read the titles afterwards.
        files_ = std::make_shared<qel::ui::ScriptedFileDialogHost>();
        qel::ui::Hosts::Set(files_);
        TvWallSheetPages pages;
        pages.tasks = {kStandInPage,
                       [] { return std::make_unique<CDialog>(kStandInPage, nullptr); },
                       [this](CDialog&) { ++taskReloads_; },
                       {},
                       {}};
        pages.alarmLinks = {kStandInPage,
                            [] { return std::make_unique<CDialog>(kStandInPage, nullptr); },
                            [this](CDialog&) { ++linkReloads_; },
                            {},
                            {}};
        sheet_ = std::make_unique<CMatrixProjSetDlg>(nullptr, std::move(pages), f_.services);
        ASSERT_TRUE(sheet_->Create(IDD_MATRIX_PROJ_SET, nullptr));
        sheet_->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The sheet is destroyed while the dialog host is still in place; then the scripted host
        // is taken out so that it does not reach the next test.
        sheet_.reset();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
    }
    std::string Path(const char* file) const { return (std::filesystem::path(dir_.path()) / file).string(); }

    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files_;
    std::unique_ptr<CMatrixProjSetDlg> sheet_;
    TempDir dir_;
    int taskReloads_ = 0;
    int linkReloads_ = 0;
};

TEST_F(MatrixSheet, TheTitleFollowsTheTabAndOnlyTheProjectTabReloads)
{
    ASSERT_NE(sheet_->TaskPage(), nullptr);
    ASSERT_NE(sheet_->AlarmLinkPage(), nullptr);
    // Added after the sheet was created. The project tree can hold it later only if switching to
    // the project tab reads the scheme again.
    f_.scheme.AddProject("Added later");
    struct Case {
        int tab;
        const char* title;
        bool tasks, projects, links;
    };
    // Tab 0 comes last, so going back to it is tested as well. In each case only the page of the
    // chosen tab may be visible.
    const Case cases[] = {{1, "MatrixProject", false, true, false},
                          {2, "MatrixAlarmLink", false, false, true},
                          {0, "MatrixTask", true, false, false}};
    for (const Case& c : cases) {
        sheet_->Tabs().SetCurSel(c.tab);
        sheet_->OnTabSelChange();
        EXPECT_EQ(sheet_->Title(), c.title);
        EXPECT_EQ(sheet_->TaskPage()->IsWindowVisible() != FALSE, c.tasks) << c.tab;
        EXPECT_EQ(sheet_->ProjectPage().IsWindowVisible() != FALSE, c.projects) << c.tab;
        EXPECT_EQ(sheet_->AlarmLinkPage()->IsWindowVisible() != FALSE, c.links) << c.tab;
    }
    EXPECT_EQ(sheet_->ProjectPage().ProjectTree().GetCount(), 1u);
    EXPECT_EQ(taskReloads_ + linkReloads_, 0);
    sheet_->ReloadPages();
    EXPECT_EQ(taskReloads_, 1);
    EXPECT_EQ(linkReloads_, 1);
}

TEST_F(MatrixSheet, ExportWritesOwnerOnlyReadOnlyFilesAndASecondExportFails)
{
    // One folder for each export, since each one opens the folder dialog once.
    files_->paths = {dir_.path(), dir_.path()};
    sheet_->OnExport();
    EXPECT_TRUE(boxes_.shown.empty());
    for (const char* file : {kTvWallAlarmLinkFile, kTvWallTaskFile}) {
        struct stat info {};
        ASSERT_EQ(::stat(Path(file).c_str(), &info), 0) << file;
        // The mask drops the file type bits from the mode; 0400 leaves read permission for the
        // owner and nothing else.
        EXPECT_EQ(info.st_mode & 0777, 0400u) << file;
    }
    // The read-only files of the first export are still there. Both messages are expected, so a
    // failure on the first document does not stop the attempt on the second.
    sheet_->OnExport();
    EXPECT_EQ(boxes_.Texts(), (std::vector<std::string>{"Failed to export TVMatrixAlarmLink  file!",
                                                        "Failed to export TVMatrixTask file!"}));
    EXPECT_EQ(files_->titles, (std::vector<std::string>{"", ""}));
}

TEST_F(MatrixSheet, ImportInstallsWhatLoadedAndKeepsTheLiveDocumentOtherwise)
{
    files_->paths = {dir_.path()};
    sheet_->OnExport();
    // Changed after the export: the import brings the exported state back and uploads nothing.
    f_.scheme.AddProject("After export");
    // Not in the exported file, so it must be gone after the import, while configuration 4 must
    // still be there.
    f_.alarmLinks.AddCfg(9);
    files_->paths = {dir_.path()};
    sheet_->OnImport();
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(f_.scheme.FindProject("After export"), nullptr);
    EXPECT_NE(f_.scheme.FindTask("Lobby wall"), nullptr);
    EXPECT_EQ(f_.alarmLinks.FindCfg(9), nullptr);
    EXPECT_NE(f_.alarmLinks.FindCfg(4), nullptr);
    EXPECT_EQ(f_.uploads, 0);
    // The list also holds the title of the export dialog, so the last entry is the one the import
    // used.
    EXPECT_EQ(files_->titles.back(), "选择文件目录");

    // Only the scheme file, and it is broken: both messages; the live documents stay.
    std::filesystem::remove(Path(kTvWallAlarmLinkFile));
    // The exported file is read-only, so it is removed before the broken one is written; removing
    // it depends on the folder's permissions, not the file's.
    std::filesystem::remove(Path(kTvWallTaskFile));
    // The temporary stream closes at the end of this statement, so the cut-off text is on disk
    // before the import reads it.
    std::ofstream(Path(kTvWallTaskFile)) << "<TVWallScheme><Tasks";
    boxes_.shown.clear();
    files_->paths = {dir_.path()};
    sheet_->OnImport();
    EXPECT_EQ(boxes_.Texts(),
              (std::vector<std::string>{"TVMatrixAlarmLink.xml does not exist!", "failed to load TVMatrixTask xml!"}));
    EXPECT_NE(f_.scheme.FindTask("Night"), nullptr);
    EXPECT_NE(f_.alarmLinks.FindCfg(4), nullptr);

    // A folder with only a good scheme file imports the scheme.
    XMLTVWallSchemeParser other;
    other.AddTask("Elsewhere", 1, 1);
    // Overwrites the broken file. The alarm-link file is still missing from the folder.
    ASSERT_EQ(other.SaveFile(Path(kTvWallTaskFile).c_str()), 0);
    boxes_.shown.clear();
    files_->paths = {dir_.path()};
    sheet_->OnImport();
    EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"TVMatrixAlarmLink.xml does not exist!"});
    EXPECT_NE(f_.scheme.FindTask("Elsewhere"), nullptr);
    // The import replaces the scheme and does not merge: the old tasks are gone, although the
    // missing alarm-link file was reported.
    EXPECT_EQ(f_.scheme.FindTask("Night"), nullptr);
}

}  // namespace
