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
#include "client/shell/initlanguage.h"
#include "client/video/saveastask.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/toolkitskin.h"

namespace {

using qel::monitor::testing::SchemeFixture;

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
    wnd->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(wnd, file);
}

void AddEntries(SchemeFixture& f)
{
    f.store.WithMonitorScheme([](XMLMonitorSchemeParser& s) {
        MonitorProject* daily = s.FindProject("Daily");
        daily->AddTask(1, monitorpages::TodayAt(8, 0), 0);
        daily->AddTask(2, monitorpages::TodayAt(20, 30), 0);
    });
}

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
        std::unique_ptr<MonitorTask> copy;
        f.store.WithMonitorScheme([&](XMLMonitorSchemeParser& s) { copy = s.FindTask("Lobby tour")->Clone(); });
        editor.OpenTask(0, copy.get());
        if (name == "monitor-task-editor-window") {
            editor.Tabs().ActivatePage(2);
            editor.OnTabActivated(2, 2);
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
            sheet.Tabs().SetCurSel(1);
            sheet.OnTabSelChange();
        }
        return Save(&sheet, file);
    }
    if (name == "monitor-project-editor") {
        CMonitorProjSingleSetDlg editor(f.services);
        editor.SetProject(CMonitorProjSingleSetDlg::kModeModify, "Daily");
        if (!editor.Create(IDD_MONITOR_PROJ_SINGLE_SET, nullptr))
            return false;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qel::ui::InitializeUiLayer();
    const char* names =
        "monitor-task-editor monitor-task-editor-window monitor-task-list monitor-project-list "
        "monitor-project-editor monitor-save-as-task";
    if (argc != 3) {
        std::fprintf(stderr, "usage: qel-monitor-screenshot NAME FILE.png\nnames: %s\n", names);
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qel-monitor-shot-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::string root = pattern + "/";
    std::filesystem::copy(QEL_CLIENT_RESOURCES, root, std::filesystem::copy_options::recursive);
    std::ofstream(root + "Qel_Config.ini") << "[Interface]\nLanguage=English\nSolution=Default\n";
    CInitLanguage::GetInstance()->Init(root);
    CInitLanguage::GetInstance()->SelectFromConfig();
    qel::toolkit::LoadToolkitSkin(root, "Interface\\Default");
    const bool ok = Shot(argv[1], argv[2]);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    if (!ok) {
        std::fprintf(stderr, "qel-monitor-screenshot: %s could not be saved to %s\nnames: %s\n", argv[1], argv[2],
                     names);
        return 1;
    }
    return 0;
}
