// CMatrixAlarmLinkDevTreeDlg: the device picker of the TV-wall alarm-link editor (dialog 359, a
// popup owned by the editor): an alarm-source tree (departments, devices, channels, alarm inputs)
// and a video-source tree (no alarm inputs), one shown at a time. A double-click on an IPC device,
// a channel or (alarm sources only) an alarm input posts the node to the owner (1241 alarm
// source, 1242 video source) and hides the picker; other nodes are ignored. The trees hold nodes
// of the organisation view and are emptied before it is replaced. UI thread only.
#pragma once

#include <memory>

#include "client/devtree/organizationsnapshot.h"
#include "client/monitor/monitorpageservices.h"
#include "client/tvwall/matrixalarmlinkservices.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/cdialog.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/windowcodes.h"
#include "ui/toolkit/xgroupbox.h"

inline constexpr UINT IDD_MATRIX_ALARMLINK_PICKER = 359;
inline constexpr UINT IDC_ALPICK_FRAME = 1099;
inline constexpr UINT IDC_ALPICK_ALARM_TREE = 1667;
inline constexpr UINT IDC_ALPICK_VIDEO_TREE = 1440;

class CMatrixAlarmLinkDevTreeDlg : public CDialog, public monitorpages::Texts {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixAlarmLinkDevTreeDlg)

    CMatrixAlarmLinkDevTreeDlg(const MatrixAlarmLinkServices& services, CWnd* owner);
    ~CMatrixAlarmLinkDevTreeDlg() override;
    static void RegisterTemplate();

    void ShowAlarmSources();
    void ShowVideoSources();
    void ReloadTrees();
    void ClearTrees();
    // -1 without a window; code 2 with first parameter 0 empties the trees, code 3 with 0
    // rebuilds them; 0.
    int OnLogicNotify(const LOGIC_COMMAND& notification);
    void OnAlarmSourceDblClk();
    void OnVideoSourceDblClk();

    // Whether a double-click on the node chooses it (alarm sources also take alarm inputs).
    static bool Choosable(const IOrganizationView& view, IOrganizationView::Node node, bool alarmSources);

    CMyTreeCtrl& AlarmTree() { return alarmTree_; }
    CMyTreeCtrl& VideoTree() { return videoTree_; }
    CXGroupBox& Frame() { return frame_; }
    const IOrganizationView* View() const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void LoadAlarmSourceTree();
    void LoadVideoSourceTree();
    void Choose(CMyTreeCtrl& tree, bool alarmSources);

    const MatrixAlarmLinkServices& services_;
    CWnd* owner_;
    COrganizationSnapshot snapshot_;
    CXGroupBox frame_;
    CMyTreeCtrl alarmTree_, videoTree_;
};
