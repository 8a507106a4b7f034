// CMatrixAlarmLinkTaskPage: the TV-wall alarm-link page (dialog 345, a child page): the missions of
// the client's TV-wall alarm-link document, the window links of the selected one, New and Modify
// through the alarm-link editor (which it owns), Delete (uploaded at once) and the period list,
// a working copy that "Apply" writes into the document and uploads. After every deletion, apply
// and import the alarm processor's snapshot is published. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/monitor/monitorpageservices.h"
#include "client/skin/xpbutton.h"
#include "client/tvwall/matrixalarmlinkservices.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/datetimectrl.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/xgroupbox.h"

class AlarmLinkCfg;
class CMatrixAlarmLinkTaskSetDlg;

inline constexpr UINT IDD_MATRIX_ALARMLINK_PAGE = 345;
inline constexpr UINT IDC_ALP_MISSIONS = 1666;
inline constexpr UINT IDC_ALP_LINKS = 1122;
inline constexpr UINT IDC_ALP_PERIODS = 1123;
inline constexpr UINT IDC_ALP_NEW = 1113;
inline constexpr UINT IDC_ALP_MODIFY = 1114;
inline constexpr UINT IDC_ALP_DELETE = 1115;
inline constexpr UINT IDC_ALP_ADD_PERIOD = 1303;
inline constexpr UINT IDC_ALP_DELETE_PERIOD = 1130;
inline constexpr UINT IDC_ALP_UPDATE_PERIOD = 1141;
inline constexpr UINT IDC_ALP_APPLY = 1305;
inline constexpr UINT IDC_ALP_MISSION_COMBO = 1127;
inline constexpr UINT IDC_ALP_START = 1128;
inline constexpr UINT IDC_ALP_END = 1129;

class CMatrixAlarmLinkTaskPage : public CDialog, public monitorpages::Texts {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixAlarmLinkTaskPage)

    explicit CMatrixAlarmLinkTaskPage(MatrixAlarmLinkServices services, CWnd* parent = nullptr);
    ~CMatrixAlarmLinkTaskPage() override;
    static void RegisterTemplate();

    // Refills the mission tree, the mission combo and the period list from the document.
    void LoadMissions();
    // After an import replaced the document: reload and publish the snapshot.
    void OnDocumentImported();
    // The editor closed by Save (1) or Cancel (0).
    void OnEditorClosed(int saved);
    void FillMissionLinks(AlarmLinkCfg* mission);
    void FillPeriodList();
    void ShowSelectedPeriod();

    void OnNewMission();
    void OnModifyMission();
    void OnDeleteMission();
    void OnMissionSelChanged();
    void OnAddPeriod();
    void OnUpdatePeriod();
    void OnDeletePeriod();
    void OnApplyPeriods();
    void OnPeriodDblClk();
    void OnPeriodChanged();

    // How the sheet is hidden and shown around the editor; none: the window two levels up.
    void SetSheetVisibility(std::function<void(bool show)> show) { showSheet_ = std::move(show); }
    void ShowSheet(bool show);

    CTreeCtrlEx& MissionTree() { return missionTree_; }
    CListCtrlEx& LinkList() { return linkList_; }
    CListCtrlEx& PeriodList() { return periodList_; }
    CSkinCbx& MissionCombo() { return missionCombo_; }
    CDateTimeCtrl& StartPicker() { return startPicker_; }
    CDateTimeCtrl& EndPicker() { return endPicker_; }
    CWinXPButtonST& AddButton() { return addButton_; }
    CWinXPButtonST& UpdateButton() { return updateButton_; }
    CMatrixAlarmLinkTaskSetDlg* Editor() { return editor_.get(); }
    const MatrixAlarmLinkServices& Services() const { return services_; }
    // Sets a picker to today at hour:minute:00.
    static void SetPickerTime(CDateTimeCtrl& picker, int hour, int minute);
    static std::string PickerText(const CDateTimeCtrl& picker);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    XMLAlarmLinkTvWallParser* Document() const;
    int SelectedPeriodRow() const;
    std::string SelectedComboText() const;
    // Reads the pickers; false (after its message) when no mission is chosen or end <= start.
    bool ReadPeriod(int* start, int* end);
    // The 0-based row the period conflicts with, -1 none.
    int ConflictingRow(int start, int end, int except) const;
    void DeleteMission(HTREEITEM item, const std::string& name);
    void Publish();
    void Upload();

    MatrixAlarmLinkServices services_;
    CTreeCtrlEx missionTree_;
    CListCtrlEx linkList_, periodList_;
    CWinXPButtonST newButton_, modifyButton_, deleteButton_, addButton_, deletePeriodButton_, updateButton_,
        applyButton_;
    CXGroupBox missionFrame_, linkFrame_, periodFrame_, periodListFrame_;
    CSkinCbx missionCombo_;
    CDateTimeCtrl startPicker_, endPicker_;
    std::unique_ptr<CMatrixAlarmLinkTaskSetDlg> editor_;
    std::function<void(bool)> showSheet_;
    CBrush background_, editBrush_;
};
