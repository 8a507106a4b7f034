// CMatrixProjSingleSetDlg: the TV-wall project editor (dialog 347), run modally by the project page
// for a new project (mode 1) or an existing one (mode 0). Its rows are periods (task, "HH:mm"
// start and end); a period must end after it starts and share no minute with another row. Save
// writes the project into the TV-wall scheme and uploads the scheme; "Save and Send" then sends
// the project to each decoder its tasks use (request 1616, type 0), only after a save that
// succeeded. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "client/monitor/projectentryrules.h"
#include "client/skin/xpbutton.h"
#include "client/tvwall/tvwallpageservices.h"
#include "platform/ui/datetimectrl.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"

inline constexpr UINT IDD_MATRIX_PROJ_SINGLE_SET = 347;
inline constexpr UINT IDC_MATRIX_PROJ_NAME = 1126;
inline constexpr UINT IDC_MATRIX_PROJ_TASK = 1127;
inline constexpr UINT IDC_MATRIX_PROJ_START = 1128;
inline constexpr UINT IDC_MATRIX_PROJ_END = 1129;
inline constexpr UINT IDC_MATRIX_PROJ_ROWS = 1122;
inline constexpr UINT IDC_MATRIX_PROJ_CLEAR = 1012;
inline constexpr UINT IDC_MATRIX_PROJ_ADD = 1303;
inline constexpr UINT IDC_MATRIX_PROJ_DELETE = 1130;
inline constexpr UINT IDC_MATRIX_PROJ_UPDATE = 1141;
inline constexpr UINT IDC_MATRIX_PROJ_SAVE_SEND = 1689;

class CMatrixProjSingleSetDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixProjSingleSetDlg)

    static constexpr int kModeModify = 0;
    static constexpr int kModeAdd = 1;
    // Each decoder's part of a project is printed into a buffer of this size.
    static constexpr int kSendBufferSize = 1 << 20;

    explicit CMatrixProjSingleSetDlg(const TvWallPageServices& services, CWnd* parent = nullptr);
    static void RegisterTemplate();

    // projectName: the project to change (modify), empty for a new one.
    void SetProject(int mode, const std::string& projectName);
    // After IDOK: the project's name.
    const std::string& Name() const { return name_; }

    void OnAddItem();
    void OnDeleteItem();
    void OnUpdateItem();
    void OnClearEntry();
    void OnItemDblClk();
    void OnItemChanged();
    void LoadSelectedItem();
    void OnOK() override;
    void OnSaveAndSend();
    // The periods of a project as rows ("SerialNum", "MissionName", "StartTime", "EndTime").
    void FillItemList(const std::string& projectName);
    // The project named in the name edit, printed per decoder and sent to each.
    void SendToDecoders();

    CMyCharLimitEdit& NameEdit() { return nameEdit_; }
    CSkinCbx& TaskCombo() { return taskCombo_; }
    CListCtrlEx& Rows() { return rows_; }
    CWinXPButtonST& AddButton() { return addButton_; }
    CWinXPButtonST& UpdateButton() { return updateButton_; }
    // The pickers' times as they show them ("HH:mm"), and setting them.
    std::string StartText() const;
    std::string EndText() const;
    void SetStart(int hour, int minute);
    void SetEnd(int hour, int minute);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    int SelectedRow() const;
    std::string SelectedTask() const;
    // The period rules: true when start-end may stand beside the rows other than `except`; else
    // the message has been shown.
    bool PeriodAccepted(const std::string& start, const std::string& end, int except);
    // The start times of the rows, in row order.
    std::vector<std::string> Starts() const;
    void ShowButtons(projectentryrules::EntryButtons buttons);
    // Save: true when the project was written and the scheme uploaded.
    bool Save();
    void Renumber();

    const TvWallPageServices& services_;
    int mode_ = kModeAdd;
    std::string projectName_;
    std::string name_;
    CWinXPButtonST clearButton_, addButton_, deleteButton_, updateButton_, saveButton_, exitButton_, sendButton_;
    CMyCharLimitEdit nameEdit_;
    CSkinCbx taskCombo_;
    CListCtrlEx rows_;
    CDateTimeCtrl startPicker_, endPicker_;
};
