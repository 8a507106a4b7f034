// CSchemeSheetDlg: a scheme's sheet, one frame for both schemes (the monitor scheme's
// CMonitorProjSetDlg and the TV-wall scheme's CMatrixProjSetDlg): the modeless popup of the bottom
// tool bar with the scheme's pages on tabs and Import, Export and Exit under them. Made once and
// then only shown and hidden; Exit and Esc close it, Enter closes nothing. A scheme's sheet makes
// its pages, shows the one of the chosen tab and does the import and the export. UI thread only.
#pragma once

#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/skin/xpbutton.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/tabctrl.h"

enum SchemeSheetControl : UINT {
    IDC_SHEET_TABS = 1006,
    IDC_SHEET_EXIT = 1146,
    IDC_SHEET_EXPORT = 1125,
    IDC_SHEET_IMPORT = 1124,
};

class CSchemeSheetDlg : public CPopDlgFrame, public monitorpages::Texts {
public:
    ~CSchemeSheetDlg() override;

    virtual void OnTabSelChange() = 0;
    virtual void OnImport() = 0;
    virtual void OnExport() = 0;

    CTabCtrlEx& Tabs() { return tabs_; }

protected:
    // tabs: the tabs' texts, untranslated, in order; context: the services' (its language and
    // skin colours; null: texts as they are, the tabs' own colours).
    CSchemeSheetDlg(const char* title, UINT templateId, CWnd* parent, std::vector<const char*> tabs,
                    const ClientContext* context);
    static void RegisterSheetTemplate(UINT templateId);

    // The pages made on the tab control, the first tab's shown.
    virtual void MakePages() = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CTabCtrlEx tabs_;

private:
    const ClientContext* context_;
    std::vector<const char*> tabTexts_;
    CWinXPButtonST exitButton_, exportButton_, importButton_;
};
