// The project editor, the project page and the sheet offscreen: the editor's row rules and name
// rules, rows of tasks that have gone, the page's guards for the running project, neighbours
// selected after a delete, and the sheet's import (refused while running; a file that is not a
// monitor scheme changes nothing) and export.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/monitor/monitorprojpage.h"
#include "client/monitor/monitorprojsetdlg.h"
#include "client/monitor/monitorprojsinglesetdlg.h"
#include "client/monitor/monitortestsupport.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/testlayout.h"

namespace {

using qel::monitor::testing::Boxes;
using qel::monitor::testing::SchemeFixture;

// The begin times are parameters because they depend on the day of the run. "Cam" is also the
// beginning of "Camera tour", which tests the lookup by exact name; "Lobby" has no entries, and
// "Gate" refers to task 9, which does not exist.
std::string SchemeWith(int32_t eight, int32_t twenty)
{
    return "<MonitorScheme><Tasks idCreator=\"3\">"
           "<Task id=\"1\" name=\"Camera tour\" windows=\"1\"/>"
           "<Task id=\"2\" name=\"Cam\" windows=\"1\"/>"
           "<Task id=\"3\" name=\"Night\" windows=\"1\"/></Tasks><Projects>"
           "<Project name=\"Daily\"><ITask id=\"1\" beginTime=\"" +
           std::to_string(eight) + "\" endTime=\"0\"/><ITask id=\"3\" beginTime=\"" + std::to_string(twenty) +
           "\" endTime=\"0\"/></Project>"
           "<Project name=\"Lobby\"/><Project name=\"Gate\"><ITask id=\"9\" beginTime=\"" +
           std::to_string(eight) + "\" endTime=\"0\"/></Project></Projects></MonitorScheme>";
}

// The count is of pieces, not bytes: forty times a two-byte character gives 80 bytes.
std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

class ProjectPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f_.Load(SchemeWith(monitorpages::TodayAt(8, 0), monitorpages::TodayAt(20, 0))));
    }

    // SetProject comes before Create, so the editor knows its mode and project while it is set up.
    // Create is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::unique_ptr<CMonitorProjSingleSetDlg> Editor(int mode, const std::string& project)
    {
        auto editor = std::make_unique<CMonitorProjSingleSetDlg>(f_.services);
        editor->SetProject(mode, project);
        EXPECT_TRUE(editor->Create(IDD_MONITOR_PROJ_SINGLE_SET, nullptr));
        editor->ShowWindow(SW_SHOW);
        return editor;
    }
    // Joins the three columns, number, task and start, with single spaces; an empty task name
    // therefore shows as two spaces in a row.
    static std::vector<std::string> Rows(CListCtrlEx& list)
    {
        std::vector<std::string> out;
        for (int row = 0; row < list.GetItemCount(); ++row)
            out.push_back(list.GetItemText(row, 0) + " " + list.GetItemText(row, 1) + " " + list.GetItemText(row, 2));
        return out;
    }
    static void Choose(CSchemeProjectEditor& editor, const std::string& task, int hour, int minute)
    {
        // The exact search from -1 covers the whole list and keeps "Cam" from matching "Camera
        // tour". This fills in the fields; adding or updating a row is left to the caller.
        editor.TaskCombo().SetCurSel(editor.TaskCombo().FindStringExact(-1, task));
        editor.SetStart(hour, minute);
    }
    // name: "HH:MM" of each entry, "?" for a task that has gone.
    std::string Entries(const std::string& project)
    {
        // A project that does not exist gives "none", while one without entries gives an empty
        // text; the tests rely on the difference.
        std::string out;
        f_.store.WithMonitorScheme([&](XMLMonitorSchemeParser& s) {
            MonitorProject* p = s.FindProject(project.c_str());
            if (p == nullptr) {
                out = "none";
                return;
            }
            // The project itself keeps the position of this walk, so a second walk over the same
            // project must not be started inside the loop.
            for (MonitorProjectTask* e = p->GetFirstTask(); e != nullptr; e = p->GetNextTask()) {
                MonitorTask* t = s.FindTaskById(e->taskId);
                out += std::string(out.empty() ? "" : " ") + (t ? t->name : "?") + "@" +
                       monitorpages::StartText(e->beginTime);
            }
        });
        return out;
    }

    // The editors and pages are made from this fixture's services, so it has to outlive them.
    SchemeFixture f_;
};

TEST_F(ProjectPages, TheEditorsRowsAreKnownByTheirStartTime)
{
    auto editor = Editor(CMonitorProjSingleSetDlg::kModeModify, "Daily");
    EXPECT_EQ(editor->StartPicker().GetWidget() != nullptr, true);
    EXPECT_EQ(Rows(editor->Rows()), (std::vector<std::string>{"1 Camera tour 08:00", "2 Night 20:00"}));
    // Collects the message boxes shown from here on and answers them from a script.
    Boxes boxes;
    editor->OnAddItem();  // no task chosen
    Choose(*editor, "Cam", 8, 0);
    editor->OnAddItem();
    Choose(*editor, "Cam", 8, 1);
    editor->OnAddItem();
    Choose(*editor, "Cam", 9, 30);
    editor->OnAddItem();
    // Four adds give two refusals: one has no task and one clashes with the row at 08:00. The adds
    // at 08:01 and 09:30 go through silently.
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Please select a task firstly!", "Time is exist!Can't be added!"}));
    // New rows go to the end and are not sorted by time, so 09:30 is number 4 although 20:00
    // stands above it.
    EXPECT_EQ(Rows(editor->Rows()).back(), "4 Cam 09:30");

    // A row updated to its own time; to another row's time refused.
    boxes.shown.clear();
    // No row has been loaded for editing yet, so this call is the source of the "select a subItem"
    // message.
    editor->OnUpdateItem();
    editor->Rows().SetItemSelected(1, TRUE);
    editor->OnItemDblClk();
    EXPECT_TRUE(editor->UpdateButton().IsWindowEnabled());
    EXPECT_FALSE(editor->AddButton().IsWindowEnabled());
    EXPECT_EQ(editor->StartText(), "20:00");
    // 20:00 is the loaded row's own time, so the row is not compared with itself and the change of
    // task is accepted.
    Choose(*editor, "Cam", 20, 0);
    editor->OnUpdateItem();
    // 09:30 belongs to the last row, so this update is refused and the loaded row stays at 20:00.
    Choose(*editor, "Cam", 9, 30);
    editor->OnUpdateItem();
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Please select a subItem first!", "Time is exist!Can't be added!"}));
    EXPECT_EQ(Rows(editor->Rows())[1], "2 Cam 20:00");

    // The second of four deleted: the rest renumbered.
    boxes.answers = {IDYES};
    editor->OnDeleteItem();
    EXPECT_EQ(Rows(editor->Rows()), (std::vector<std::string>{"1 Camera tour 08:00", "2 Cam 08:01", "3 Cam 09:30"}));

    // Until now the changes were made in the editor's rows; OK writes them to the scheme in row
    // order.
    editor->OnOK();
    EXPECT_EQ(Entries("Daily"), "Camera tour@08:00 Cam@08:01 Cam@09:30");
}

TEST_F(ProjectPages, ARowSelectsTheTaskOfExactlyItsName)
{
    auto editor = Editor(CMonitorProjSingleSetDlg::kModeModify, "Daily");
    Choose(*editor, "Cam", 10, 0);
    editor->OnAddItem();
    // Row 2 is the one just added, after the two that "Daily" came with. A search by prefix could
    // choose "Camera tour" for it.
    editor->Rows().SetItemSelected(2, TRUE);
    editor->LoadSelectedItem();
    std::string chosen;
    editor->TaskCombo().GetLBText(editor->TaskCombo().GetCurSel(), chosen);
    EXPECT_EQ(chosen, "Cam");
    EXPECT_EQ(editor->StartText(), "10:00");
}

// The skinned name edit and task combo box have no frame of their own: they are drawn with the
// set's edit and combo images.
TEST_F(ProjectPages, TheEditorsNameAndTaskFieldsAreDrawnWithTheSetsImages)
{
    // Must be in place before the editors are made, as the expected colour below comes from this
    // image.
    qel::monitor::testing::SolidEditImage image;
    for (int mode : {CMonitorProjSingleSetDlg::kModeAdd, CMonitorProjSingleSetDlg::kModeModify}) {
        auto editor = Editor(mode, mode == CMonitorProjSingleSetDlg::kModeAdd ? "" : "Daily");
        EXPECT_EQ(qel::monitor::testing::ShownNearTheEndOf(*editor, editor->NameEdit()), "#208040") << mode;
        EXPECT_EQ(qel::monitor::testing::ShownNearTheEndOf(*editor, editor->TaskCombo()), "#208040") << mode;
    }
}

TEST_F(ProjectPages, NoLabelOfTheEditorNorHeadOfItsRowsIsCut)
{
    auto editor = Editor(CMonitorProjSingleSetDlg::kModeModify, "Daily");
    // Comparing with an empty list, rather than testing a count, makes a failure print the labels
    // that are cut.
    EXPECT_EQ(qel::toolkit::testing::CutLabels(*editor), std::vector<std::string>{});
    EXPECT_EQ(qel::toolkit::testing::CutHeads(editor->Rows()), std::vector<std::string>{});
}

TEST_F(ProjectPages, TheEditorsNameRules)
{
    struct Case {
        std::string typed;
        const char* refusal;
    };
    // The limit counts bytes: forty two-byte characters are 80 bytes and are refused, while 63
    // single-byte ones just fit. A name of blanks gets a different message from an empty one, and
    // blanks around a name are kept.
    const Case cases[] = {
        {"", "Project name can't be empty!"},
        {"   ", "Project name can't be blank!"},
        {Repeat("\xC3\xA9", 40), "The name should be less than 64!"},
        {"Daily", "This project has exited!"},
        {Repeat("a", 63), nullptr},
        {" Spaced ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Boxes boxes;
        // The whole scheme as text, so that a refused name can be shown to have changed nothing at
        // all.
        const std::string before = f_.Text();
        auto editor = Editor(CMonitorProjSingleSetDlg::kModeAdd, "");
        editor->NameEdit().SetWindowText(c.typed);
        editor->OnOK();
        if (c.refusal != nullptr) {
            EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.refusal});
            // After a refusal the editor stays open, so the operator can correct the name.
            EXPECT_TRUE(editor->IsWindowVisible());
            EXPECT_EQ(f_.Text(), before);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
            EXPECT_EQ(editor->Name(), c.typed) << "stored as typed, blanks and all";
            // The empty text proves that the project was stored, as a missing one would give
            // "none".
            EXPECT_EQ(Entries(c.typed), "");
        }
    }
}

TEST_F(ProjectPages, TheNameTakesAtMostSixtyThreeCharacters)
{
    // Typed: the edit's limit holds what the operator types (a text set by the program is kept).
    auto editor = Editor(CMonitorProjSingleSetDlg::kModeAdd, "");
    // Sends one key more than the limit allows; the 64th must leave the text as it is.
    for (int i = 0; i < 64; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(editor->NameEdit().GetWidget(), &press);
    }
    EXPECT_EQ(editor->NameEdit().GetWindowText(), Repeat("a", 63));
}

TEST_F(ProjectPages, RowsOfTasksThatHaveGoneAreDroppedOnSave)
{
    auto editor = Editor(CMonitorProjSingleSetDlg::kModeModify, "Daily");
    // The task goes after the editor has read its rows, so the editor still holds a row for
    // "Night" when it saves.
    f_.store.WithMonitorScheme([](XMLMonitorSchemeParser& s) { s.DeleteTask("Night"); });
    editor->OnOK();
    // An entry saved for the deleted task would show here as "?@20:00".
    EXPECT_EQ(Entries("Daily"), "Camera tour@08:00");
}

class ProjectPage : public ProjectPages {
protected:
    void SetUp() override
    {
        // The scheme has to be loaded first, since ReloadProjects below fills the tree from it.
        ProjectPages::SetUp();
        page_ = std::make_unique<CMonitorProjPage>(f_.services);
        ASSERT_TRUE(page_->Create(IDD_MONITOR_PROJ_PAGE, nullptr));
        page_->ShowWindow(SW_SHOW);
        page_->ReloadProjects();
    }
    // The page is destroyed while the fixture and the services it was made from still exist.
    void TearDown() override { page_.reset(); }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (HTREEITEM i = page_->ProjectTree().GetRootItem(); i; i = page_->ProjectTree().GetNextSiblingItem(i))
            out.push_back(page_->ProjectTree().GetItemText(i));
        return out;
    }
    std::string Selected()
    {
        HTREEITEM item = page_->ProjectTree().GetSelectedItem();
        return item ? page_->ProjectTree().GetItemText(item) : std::string();
    }
    // A name that is not in the tree leaves the selection as it was.
    void Select(const std::string& name)
    {
        for (HTREEITEM i = page_->ProjectTree().GetRootItem(); i; i = page_->ProjectTree().GetNextSiblingItem(i))
            if (page_->ProjectTree().GetItemText(i) == name)
                page_->ProjectTree().SelectItem(i);
    }
    std::unique_ptr<CSchemeProjectPage> page_;
};

TEST_F(ProjectPage, ShowsTheEntriesOfTheSelectedProject)
{
    EXPECT_EQ(Names(), (std::vector<std::string>{"Daily", "Lobby", "Gate"}));
    // No row was selected by the test: loading the projects selects the first one and shows its
    // entries.
    EXPECT_EQ(Rows(page_->EntryList()), (std::vector<std::string>{"1 Camera tour 08:00", "2 Night 20:00"}));
    Select("Gate");
    // The entry of the missing task 9 keeps its number and time and has an empty name, hence the
    // two spaces.
    EXPECT_EQ(Rows(page_->EntryList()), std::vector<std::string>{"1  08:00"}) << "a task that has gone";
}

TEST_F(ProjectPage, NoHeadOfItsEntryListIsCut)
{
    EXPECT_EQ(qel::toolkit::testing::CutHeads(page_->EntryList()), std::vector<std::string>{});
}

TEST_F(ProjectPage, TheRunningProjectIsNeitherChangedNorDeleted)
{
    // The second argument tells a project from a task; "Daily" is also the project selected on
    // loading, so both calls below meet the guard.
    f_.Run("Daily", true, 2);
    int opened = 0;
    // Takes the place of the modal editor and counts its openings, which shows that the guard
    // refuses before an editor is opened. IDCANCEL leaves the project unchanged, so nothing is
    // uploaded.
    page_->SetEditorRunner([&](CSchemeProjectEditor&) {
        ++opened;
        return IDCANCEL;
    });
    Boxes boxes;
    page_->OnModifyProject();
    page_->OnDeleteProject();
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Project is now running.Can't be changed!",
                                                       "Project is now running.Can't be deleted!"}));
    EXPECT_EQ(opened, 0);
    Select("Lobby");
    page_->OnModifyProject();
    EXPECT_EQ(opened, 1) << "other projects may be edited during a run";
    EXPECT_EQ(f_.uploads, 0);
}

TEST_F(ProjectPage, DeletingSelectsTheNextOrElseThePreviousProject)
{
    Boxes boxes;
    // One answer for each of the four deletes. The No keeps all three projects; then "Daily" goes
    // and "Lobby" follows it, "Gate" goes as the last row and "Lobby" before it is taken, and the
    // final delete empties the tree.
    boxes.answers = {IDNO, IDYES, IDYES, IDYES};
    page_->OnDeleteProject();
    EXPECT_EQ(Names().size(), 3u);
    page_->OnDeleteProject();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Lobby", "Gate"}));
    EXPECT_EQ(Selected(), "Lobby");
    Select("Gate");
    page_->OnDeleteProject();
    EXPECT_EQ(Selected(), "Lobby");
    page_->OnDeleteProject();
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(page_->EntryList().GetItemCount(), 0);
    // Three uploads for four calls: the delete answered with No sends nothing.
    EXPECT_EQ(f_.uploads, 3);
    EXPECT_EQ(Entries("Daily"), "none");
}

TEST_F(ProjectPage, NewProjectsNeedATaskAndAreAppendedAndUploaded)
{
    // Does what an operator would do in the dialog: name the project, add one entry and confirm.
    // The page acts on the returned IDOK.
    page_->SetEditorRunner([&](CSchemeProjectEditor& editor) {
        if (!editor.Create(IDD_MONITOR_PROJ_SINGLE_SET, page_.get()))
            return IDCANCEL;
        editor.NameEdit().SetWindowText("Evening");
        Choose(editor, "Night", 18, 30);
        editor.OnAddItem();
        editor.OnOK();
        return IDOK;
    });
    page_->OnNewProject();
    EXPECT_EQ(Names().back(), "Evening");
    EXPECT_EQ(Selected(), "Evening");
    EXPECT_EQ(Rows(page_->EntryList()), std::vector<std::string>{"1 Night 18:30"});
    EXPECT_EQ(f_.uploads, 1);

    // A scheme without tasks, so that the page has to refuse the new project; the message and the
    // empty tree show that it did.
    ASSERT_TRUE(f_.Load("<MonitorScheme/>"));
    page_->ReloadProjects();
    Boxes boxes;
    page_->OnNewProject();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please add some tasks firstly!"});
    EXPECT_TRUE(Names().empty());
}

// The sheet with scripted file dialogs.
class ProjectSheet : public ProjectPages {
protected:
    void SetUp() override
    {
        ProjectPages::SetUp();
        // The scripted host answers with the paths a test sets and records the titles of the
        // dialogs opened, so no real file dialog appears.
        files_ = std::make_shared<qel::ui::ScriptedFileDialogHost>();
        qel::ui::Hosts::Set(files_);
        // The hook is set before the sheet is made from the services, so the sheet has it from the
        // start.
        f_.services.collapseDeviceTree = [this] { ++collapsed_; };
        sheet_ = std::make_unique<CMonitorProjSetDlg>(nullptr, f_.services);
        ASSERT_TRUE(sheet_->Create(IDD_MONITOR_PROJ_SET, nullptr));
        sheet_->ShowWindow(SW_SHOW);
        sheet_->ReloadPages();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = std::filesystem::temp_directory_path() / ("qel-monitor-sheet-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        sheet_.reset();
        // Takes the scripted host away again, so that it does not stay in force for later tests.
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
        std::filesystem::remove_all(dir_);
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir_ / name).string();
        // The unnamed stream is closed at the end of the statement, so the file is complete when
        // the path is returned. Binary mode keeps the text byte for byte.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files_;
    std::unique_ptr<CMonitorProjSetDlg> sheet_;
    std::filesystem::path dir_;
    int collapsed_ = 0;
};

TEST_F(ProjectSheet, ImportIsRefusedWhileRunningAndABadFileChangesNothing)
{
    Boxes boxes;
    f_.Run("Night", false, 3);
    // The file is a valid scheme, so the refusal can come from nothing but the running task.
    files_->paths = {Write("good.xml", "<MonitorScheme/>")};
    sheet_->OnImport();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please stop the running project or task first!"});
    EXPECT_TRUE(files_->titles.empty()) << "no file dialog";
    // Clears the run, or the imports below would be refused for that reason and not for their
    // files.
    f_.state.monitorRun.RunningItem() = {};

    const std::string before = f_.Text();
    // Four ways to fail: no XML at all, another root element, the right root with a task that
    // lacks its id and window count, and a file that does not exist.
    const std::string bad[] = {Write("text.xml", "not xml at all"), Write("other.xml", "<AlarmScheme/>"),
                               Write("broken.xml", "<MonitorScheme><Tasks><Task name=\"x\"/></Tasks></MonitorScheme>"),
                               (dir_ / "missing.xml").string()};
    for (const std::string& path : bad) {
        SCOPED_TRACE(path);
        boxes.shown.clear();
        files_->paths = {path};
        sheet_->OnImport();
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"failed to load xml!"});
        // A file is refused as a whole: even the one with the right root leaves no trace in the
        // scheme.
        EXPECT_EQ(f_.Text(), before);
        EXPECT_EQ(sheet_->TaskPage().TaskTree().GetCount(), 3u);
    }
    EXPECT_EQ(f_.uploads, 0);
    files_->paths = {""};  // cancelled
    sheet_->OnImport();
    EXPECT_EQ(f_.uploads, 0);
}

TEST_F(ProjectSheet, ExportThenImportGivesTheSameScheme)
{
    const std::string before = f_.Text();
    // The name has no extension on purpose; the export adds ".xml", as the next check shows.
    const std::string path = (dir_ / "scheme").string();
    files_->paths = {path};
    sheet_->OnExport();
    ASSERT_TRUE(std::filesystem::exists(path + ".xml"));
    // Empties the scheme in the store, so that what is compared after the import can come only
    // from the file.
    ASSERT_TRUE(f_.Load("<MonitorScheme/>"));
    sheet_->ReloadPages();
    EXPECT_EQ(sheet_->ProjectPage().ProjectTree().GetCount(), 0u);
    files_->paths = {path + ".xml"};
    sheet_->OnImport();
    EXPECT_EQ(f_.Text(), before);
    // The one upload is the import's; neither the export nor the fixture's own loading counts.
    EXPECT_EQ(f_.uploads, 1);
    EXPECT_EQ(sheet_->ProjectPage().ProjectTree().GetCount(), 3u);
    EXPECT_EQ(sheet_->TaskPage().TaskTree().GetCount(), 3u);

    Boxes boxes;
    // The folder was not created, so the file cannot be opened for writing.
    files_->paths = {(dir_ / "no-such-folder" / "x.xml").string()};
    sheet_->OnExport();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Failed to export file!"});
}

TEST_F(ProjectSheet, TabsSwitchPagesAndExitOrEscHidesTheSheet)
{
    EXPECT_EQ(sheet_->Tabs().TabText(0), "MonitorTask");
    EXPECT_EQ(sheet_->Tabs().TabText(1), "MonitorProject");
    EXPECT_TRUE(sheet_->TaskPage().IsWindowVisible());
    EXPECT_FALSE(sheet_->ProjectPage().IsWindowVisible());
    sheet_->Tabs().SetCurSel(1);
    sheet_->OnTabSelChange();
    EXPECT_TRUE(sheet_->ProjectPage().IsWindowVisible());
    EXPECT_FALSE(sheet_->TaskPage().IsWindowVisible());

    // Set by hand, so that the 0 found below proves that closing the sheet clears it.
    f_.state.monitorRun.RunningItem().settingsWindowOpen = 1;
    MSG esc{};
    // The key is addressed to the page and not to the sheet, which shows that Esc pressed inside a
    // page reaches the sheet and hides it. A true result means the key was consumed.
    esc.hwnd = sheet_->ProjectPage().GetSafeHwnd();
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    EXPECT_TRUE(sheet_->ProjectPage().PreTranslateMessage(&esc));
    EXPECT_FALSE(sheet_->IsWindowVisible());
    EXPECT_EQ(f_.state.monitorRun.RunningItem().settingsWindowOpen, 0);
    EXPECT_EQ(collapsed_, 1);

    sheet_->ShowWindow(SW_SHOW);
    sheet_->ReloadPages();
    EXPECT_EQ(sheet_->Tabs().GetCurSel(), 1) << "the tab left selected stays";
    // Goes through the button's command message, with the control id in the low word and the click
    // code in the high word, so the link from the button to its handler is tested too.
    sheet_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SHEET_EXIT, BN_CLICKED), 0);
    EXPECT_FALSE(sheet_->IsWindowVisible());
    // The second hiding collapses the device tree again, so both ways out run the hook.
    EXPECT_EQ(collapsed_, 2);
}

}  // namespace
