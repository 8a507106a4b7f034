// CMonitorProjSingleSetDlg: the monitor project editor (dialog 176), run modally by the project
// page for a new project (mode 1) or an existing one (mode 0). Its rows (task and "HH:mm" start,
// the start being a row's identity) are a working copy; OK writes the name and the rows into the
// monitor scheme under its lock (rows whose task has gone are dropped). Uploading is the caller's.
// UI thread only.
#pragma once

#include <string>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/projectentryrules.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/datetimectrl.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"

inline constexpr UINT IDD_MONITOR_PROJ_SINGLE_SET = 176;
inline constexpr UINT IDC_PROJ_NAME = 1126;
inline constexpr UINT IDC_PROJ_TASK = 1127;
inline constexpr UINT IDC_PROJ_START = 1128;
inline constexpr UINT IDC_PROJ_ROWS = 1122;
inline constexpr UINT IDC_PROJ_CLEAR = 1012;
inline constexpr UINT IDC_PROJ_ADD = 1303;
inline constexpr UINT IDC_PROJ_DELETE = 1130;
inline constexpr UINT IDC_PROJ_UPDATE = 1141;

class CMonitorProjSingleSetDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorProjSingleSetDlg)

    static constexpr int kModeModify = 0;
    static constexpr int kModeAdd = 1;

    CMonitorProjSingleSetDlg(const MonitorPageServices& services, CWnd* parent = nullptr);
    static void RegisterTemplate();

    // projectName: the project to change (modify), empty for a new one.
    void SetProject(int mode, const std::string& projectName);
    // After IDOK: the name (untrimmed, as stored).
    const std::string& Name() const { return name_; }

    void OnAddItem();
    void OnDeleteItem();
    void OnUpdateItem();
    void OnClearEntry();
    void OnItemDblClk();
    void OnItemChanged();
    void LoadSelectedItem();
    void OnOK() override;
    // The rows of a project in the list ("SerialNum", "MissionName", "StartTime").
    void FillItemList(const std::string& projectName);

    CMyCharLimitEdit& NameEdit() { return nameEdit_; }
    CSkinCbx& TaskCombo() { return taskCombo_; }
    CDateTimeCtrl& StartPicker() { return startPicker_; }
    CListCtrlEx& Rows() { return rows_; }
    CWinXPButtonST& AddButton() { return addButton_; }
    CWinXPButtonST& UpdateButton() { return updateButton_; }
    // The start as the picker shows it ("HH:mm").
    std::string StartText() const;
    void SetStart(int hour, int minute);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int SelectedRow() const;
    std::string SelectedTask() const;
    // The start times of the rows, in row order.
    std::vector<std::string> Starts() const;
    void ShowButtons(projectentryrules::EntryButtons buttons);
    void Renumber();

    const MonitorPageServices& services_;
    int mode_ = kModeAdd;
    std::string projectName_;
    std::string name_;
    CWinXPButtonST clearButton_, addButton_, deleteButton_, updateButton_, okButton_, exitButton_;
    CMyCharLimitEdit nameEdit_;
    CSkinCbx taskCombo_;
    CListCtrlEx rows_;
    CDateTimeCtrl startPicker_;
    CToolTipCtrl tooltip_;
};
