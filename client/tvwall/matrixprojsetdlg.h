// CMatrixProjSetDlg: the TV-wall configuration sheet (dialog 332), the shared scheme sheet of the
// bottom tool bar: the TV-wall tasks, projects and alarm links on three tabs ("MatrixTask",
// "MatrixProject", "VideoLink"), the sheet's title following the tab, and the export and import of
// the two TV-wall documents ("TVMatrixAlarmLink.xml", "TVMatrixTask.xml") in a folder. Made once,
// then only shown and hidden. The task and alarm-link pages are handed in as a table (each page's
// maker, dialog id and reload), so the sheet does not know their classes.
//
// An import reads each file once into a scratch document and installs that document only when it
// loaded; a file that does not load leaves the live document as it was. Exported files are
// owner-only and read-only (mode 0400: the scheme carries device logins). UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/monitor/schemesheetdlg.h"
#include "client/services/mainwndsinks.h"
#include "client/tvwall/matrixprojpage.h"
#include "client/tvwall/tvwallpageservices.h"

inline constexpr UINT IDD_MATRIX_PROJ_SET = 332;

inline constexpr const char* kTvWallAlarmLinkFile = "TVMatrixAlarmLink.xml";
inline constexpr const char* kTvWallTaskFile = "TVMatrixTask.xml";

// One page of the sheet that another part of the client makes: the page (a child dialog made on
// the tab control from dialogId) and what reloading the sheet does on it.
struct TvWallSheetPage {
    UINT dialogId = 0;
    std::function<std::unique_ptr<CDialog>()> make;
    std::function<void(CDialog& page)> reload;
    // What the page does with the logic events the sheet receives (each may be empty).
    std::function<void(CDialog& page, const LOGIC_COMMAND& record)> notify;
    std::function<void(CDialog& page, const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)> answer;
};

struct TvWallSheetPages {
    TvWallSheetPage tasks;       // the "MatrixTask" tab
    TvWallSheetPage alarmLinks;  // the "VideoLink" tab
};

class CMatrixProjSetDlg : public CSchemeSheetDlg, public ILogicEventSink {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixProjSetDlg)

    static constexpr int kTabTasks = 0;
    static constexpr int kTabProjects = 1;
    static constexpr int kTabAlarmLinks = 2;

    CMatrixProjSetDlg(CWnd* parent, TvWallSheetPages pages, TvWallPageServices services);
    ~CMatrixProjSetDlg() override;
    static void RegisterTemplate() { RegisterSheetTemplate(IDD_MATRIX_PROJ_SET); }

    // The project page, then the task page, then the alarm-link page.
    void ReloadPages();
    void OnTabSelChange() override;
    void OnImport() override;
    void OnExport() override;

    // The main window's events for the TV-wall sheet, handed on to the pages that take them.
    void OnLogicNotify(const LOGIC_COMMAND& record) override;
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override;

    CSchemeProjectPage& ProjectPage() { return *projectPage_; }
    CDialog* TaskPage() { return taskPage_.get(); }
    CDialog* AlarmLinkPage() { return alarmLinkPage_.get(); }
    TvWallPageServices& Services() { return services_; }
    const std::string& Title() const { return title_; }

protected:
    void MakePages() override;

private:
    void MakePage(const TvWallSheetPage& page, std::unique_ptr<CDialog>* made, bool shown);
    bool ImportAlarmLinks(const std::string& folder);
    bool ImportScheme(const std::string& folder);

    TvWallPageServices services_;
    TvWallSheetPages pages_;
    std::unique_ptr<CSchemeProjectPage> projectPage_;
    std::unique_ptr<CDialog> taskPage_;
    std::unique_ptr<CDialog> alarmLinkPage_;
};
