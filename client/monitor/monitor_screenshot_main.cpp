// Shows one of the monitor scheme's windows offscreen over a sample scheme and organisation and
// saves it as a PNG:
//   qel-monitor-screenshot NAME FILE.png     (no NAME: lists the names)
// The program folder is a copy of the project's own language and interface sets.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "client/monitor/monitorprojsetdlg.h"
#include "client/monitor/monitorprojsinglesetdlg.h"
#include "client/monitor/monitortestsupport.h"
#include "client/services/reviewshot.h"
#include "client/shell/initlanguage.h"
#include "client/video/saveastask.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

using qel::monitor::testing::SchemeFixture;

// Both projects are left empty here, since an entry's begin time is a count of seconds that
// depends on the day; AddEntries puts them in after loading. idCreator equals the highest task id,
// 2. The name "Lobby tour" and the order of the tasks matter to the shots below.
constexpr const char* kScheme =
    "<MonitorScheme><Tasks idCreator=\"2\">"
    "<Task id=\"1\" name=\"Lobby tour\" windows=\"4\">"
    "<Window wndNO=\"1\"><Channel id=\"ipc-1\" subStream=\"1\" timeSpan=\"10\" presetPos=\"-1\"/>"
    "<Channel id=\"nvr-1-0\" subStream=\"2\" timeSpan=\"15\" presetPos=\"3\"/></Window>"
    "<Window wndNO=\"2\"><Channel id=\"nvr-1-1\" subStream=\"1\" timeSpan=\"20\" presetPos=\"-1\"/>"
    "<Channel id=\"nvr-1-2\" subStream=\"1\" timeSpan=\"10\" presetPos=\"-1\"/></Window>"
    "<Window wndNO=\"3\"><Channel id=\"ipc-2\" subStream=\"1\" timeSpan=\"30\" presetPos=\"12\"/></Window>"
    "<Window wndNO=\"4\"><Channel id=\"nvr-1-3\" subStream=\"1\" timeSpan=\"10\" presetPos=\"-1\"/></Window></Task>"
    "<Task id=\"2\" name=\"Night round\" windows=\"1\">"
    "<Window wndNO=\"1\"><Channel id=\"ipc-2\" subStream=\"1\" timeSpan=\"60\" presetPos=\"-1\"/></Window></Task>"
    "</Tasks><Projects><Project name=\"Daily\"/><Project name=\"Weekend\"/></Projects></MonitorScheme>";

bool Save(CWnd* wnd, const std::string& file)
{
    return qel::review::SaveShown(wnd, file);
}

// Gives "Daily" its two starts, 08:00 and 20:30 of the current day, under the scheme's lock.
// kScheme must be loaded first, because the project found by name is used without a null test.
void AddEntries(SchemeFixture& f)
{
    f.store.WithMonitorScheme([](XMLMonitorSchemeParser& s) {
        MonitorProject* daily = s.FindProject("Daily");
        daily->AddTask(1, monitorpages::TodayAt(8, 0), 0);
        daily->AddTask(2, monitorpages::TodayAt(20, 30), 0);
    });
}

// Builds a new fixture on every call, so one picture's changes to the scheme do not show in
// another. False means that the scheme did not load, the window could not be created or the name
// is unknown.
bool Shot(const std::string& name, const std::string& file)
{
    SchemeFixture f(8);
    if (!f.Load(kScheme))
        return false;
    AddEntries(f);
    if (name == "monitor-task-editor" || name == "monitor-task-editor-window") {
        CMonitorTaskSetDlg editor(nullptr, f.services);
        if (!editor.Create(IDD_MONITOR_TASK_SET, nullptr))
            return false;
        // The task is cloned while the scheme is locked, so that no pointer into the scheme is
        // used after the lock is released.
        std::unique_ptr<MonitorTask> copy;
        f.store.WithMonitorScheme([&](XMLMonitorSchemeParser& s) { copy = s.FindTask("Lobby tour")->Clone(); });
        editor.OpenTask(0, copy.get());
        if (name == "monitor-task-editor-window") {
            editor.Tabs().ActivatePage(2);
            editor.OnTabActivated(2, 2);
            // The row is selected first because the double-click handler is told the page and not
            // the row.
            editor.List(2)->SelectRow(1);
            editor.OnItemDblClk(2);
        }
        return Save(&editor, file);
    }
    if (name == "monitor-task-list" || name == "monitor-project-list") {
        CMonitorProjSetDlg sheet(nullptr, f.services);
        if (!sheet.Create(IDD_MONITOR_PROJ_SET, nullptr))
            return false;
        sheet.ShowWindow(SW_SHOW);
        sheet.ReloadPages();
        if (name == "monitor-project-list") {
            // Selecting a tab from code sends no change notice, as in MFC, so the handler that
            // switches the pages is called by hand.
            sheet.Tabs().SetCurSel(1);
            sheet.OnTabSelChange();
        }
        return Save(&sheet, file);
    }
    if (name == "monitor-project-editor") {
        CMonitorProjSingleSetDlg editor(f.services);
        // Mode and project name are set before Create so that they are in place while the window
        // is being set up.
        editor.SetProject(CMonitorProjSingleSetDlg::kModeModify, "Daily");
        if (!editor.Create(IDD_MONITOR_PROJ_SINGLE_SET, nullptr))
            return false;
        // These two lines fill in the input fields without adding a row, so the list still shows
        // the two entries from AddEntries.
        editor.TaskCombo().SetCurSel(1);
        editor.SetStart(22, 15);
        return Save(&editor, file);
    }
    if (name == "monitor-save-as-task") {
        CSaveAsTaskDlg dialog(&f.store);
        if (!dialog.Create(IDD_SAVE_AS_TASK, nullptr))
            return false;
        dialog.NameEdit().SetWindowText("Front gate");
        return Save(&dialog, file);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // This list is kept by hand beside the comparisons in Shot; a new picture needs its name in
    // both places.
    const char* names =
        "monitor-task-editor monitor-task-editor-window monitor-task-list monitor-project-list "
        "monitor-project-editor monitor-save-as-task";
    return qel::review::RunShotProgram(
        argc, argv, "qel-monitor-screenshot", names,
        [](const std::string& name, const std::string& file, const std::string&) { return Shot(name, file); });
}
