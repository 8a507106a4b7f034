// CMatrixAlarmLinkTaskSetDlg: the TV-wall alarm-link editor (dialog 346, 1024 x 739, a popup frame
// that hides when closed). Mappings (alarm source, alarm type, linked camera, preset) are built
// with the device picker and added to the mapped tree and the mission's record at once; camera
// items dropped on a window of the TV wall become window links {stream 1, stay 20}; Save names the
// mission, writes one decoder record per screen, uploads the document and publishes the alarm
// processor's snapshot. Cancel on a new mission that was never saved removes the nameless record
// its first mapping made. The editor writes into the document's record in place. UI thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/skin/xpbutton.h"
#include "client/tvwall/alarmlinkeditorstate.h"
#include "client/tvwall/alarmlinkmappings.h"
#include "client/tvwall/alarmlinkwindowlinks.h"
#include "client/tvwall/matrixalarmlinkdevtreedlg.h"
#include "client/tvwall/matrixalarmlinkservices.h"
#include "client/tvwall/videowndmanagedlg.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"
#include "ui/toolkit/xgroupbox.h"

class AlarmLinkCfg;

inline constexpr UINT IDD_MATRIX_ALARMLINK_EDITOR = 346;
inline constexpr UINT IDC_ALE_ALARM_SOURCE = 1690;
inline constexpr UINT IDC_ALE_VIDEO_SOURCE = 1691;
inline constexpr UINT IDC_ALE_PRESET = 1692;
inline constexpr UINT IDC_ALE_NAME = 1693;
inline constexpr UINT IDC_ALE_ALARM_TYPE = 1020;
inline constexpr UINT IDC_ALE_TV_WALL = 1663;
inline constexpr UINT IDC_ALE_MAPPED_TREE = 1694;
inline constexpr UINT IDC_ALE_LINKS = 1122;
inline constexpr UINT IDC_ALE_ADD_TO_TREE = 1120;
inline constexpr UINT IDC_ALE_RESET = 1523;
inline constexpr UINT IDC_ALE_DELETE_LINK = 1130;
inline constexpr UINT IDC_ALE_SAVE = 1118;
inline constexpr UINT IDC_ALE_CANCEL = 1134;
inline constexpr UINT IDC_ALE_FOCUS_LABEL = 1053;
inline constexpr UINT IDC_ALE_GRID_PLACE = 1664;
inline constexpr UINT IDC_ALE_STAY_EDIT = 10030;
inline constexpr UINT IDC_ALE_STREAM_COMBO = 10031;

// A control that tells its owner when it gains and loses the focus (and where the focus went).
template <typename Base>
class FocusNotified : public Base {
public:
    std::function<void()> onSetFocus;
    std::function<void(CWnd* newWnd)> onKillFocus;

protected:
    void OnSetFocus(CWnd* oldWnd) override
    {
        Base::OnSetFocus(oldWnd);
        if (onSetFocus)
            onSetFocus();
    }
    void OnKillFocus(CWnd* newWnd) override
    {
        Base::OnKillFocus(newWnd);
        if (onKillFocus)
            onKillFocus(newWnd);
    }
};

class CMatrixAlarmLinkTaskSetDlg : public CPopDlgFrame, public CMyTreeCtrl::ISink, public monitorpages::Texts {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixAlarmLinkTaskSetDlg)

    // What the editor tells the task page that opened it (each may be empty): it closed, saved 1
    // or cancelled 0; it closed by its frame, the sheet shown again and the page not refreshed.
    struct PageLink {
        std::function<void(int saved)> closed;
        std::function<void()> showSheet;
    };

    CMatrixAlarmLinkTaskSetDlg(const MatrixAlarmLinkServices& services, PageLink page = {});
    ~CMatrixAlarmLinkTaskSetDlg() override;
    static void RegisterTemplate();

    // Opens a new mission (isNew 1) or the given one; returns isNew.
    int OpenMission(int isNew, AlarmLinkCfg* mission);
    // 1 when the window exists (the TV-wall combo refilled), else 0.
    int ReloadTvWalls();
    void ReloadTrees();
    void ClearTrees();
    int OnLogicNotify(const LOGIC_COMMAND& notification);
    // A camera item of the mapped tree dropped on window "%d-%d" (1-based screen and window).
    void AddLinkToWindow(HTREEITEM item, const std::string& text) { links_->AddLinkToWindow(item, text); }

    void OnAlarmSourceChosen(IOrganizationView::Node node) { mappings_->OnAlarmSourceChosen(node); }
    void OnVideoSourceChosen(IOrganizationView::Node node) { mappings_->OnVideoSourceChosen(node); }
    void OnAlarmSourceSetFocus() { mappings_->OnAlarmSourceSetFocus(); }
    void OnVideoSourceSetFocus() { mappings_->OnVideoSourceSetFocus(); }
    // A source edit lost the focus to newWnd (none: outside the program's windows).
    void OnSourceKillFocus(CWnd* newWnd) { mappings_->OnSourceKillFocus(newWnd); }
    // A click on a cell of the link list: the stay (column 4) and stream (column 6) cells open
    // their editors over the cell; the editors end when they lose the focus.
    void OnLinkListClick(int row, int column) { links_->OnLinkListClick(row, column); }
    void OnStayEditKillFocus() { links_->OnStayEditKillFocus(); }
    void OnStreamComboKillFocus() { links_->OnStreamComboKillFocus(); }
    void OnAddToTree() { mappings_->OnAddToTree(); }
    void OnReset() { mappings_->OnReset(); }
    void OnDeleteLink() { links_->OnDeleteLink(); }
    void OnTvWallChanged();
    void OnSave();
    void OnCancelButton();
    void CloseFrame() override;
    // The window selected on the grid (1-based; window 0: none): its links are listed.
    void OnScreenWindowSelected(int screen, int window) { links_->OnScreenWindowSelected(screen, window); }
    // A screen's split changed on the grid (0-based; the grid keeps the split in its record).
    void OnScreenSplitChanged(int screen) { links_->OnScreenSplitChanged(screen); }
    // Edits of the link list's stay (column 4) and stream (column 6) cells, as the cell editors
    // end them.
    void EditStay(int row, const std::string& text) { links_->EditStay(row, text); }
    void EditStream(int row, const std::string& text) { links_->EditStream(row, text); }
    // 1 when stored; the body of Save.
    int StoreMission();
    void BuildAlarmTypeRoots() { mappings_->BuildAlarmTypeRoots(); }
    void LoadMappedTree() { mappings_->LoadMappedTree(); }
    void FillLinkList(int screen, int window) { links_->FillLinkList(screen, window); }
    // The count a window shows ("0".."6"); -1 when nothing is shown.
    int LinkCount(int screen, int window) { return links_->LinkCount(screen, window); }
    void ShowScreenLinkCounts(int screen) { links_->ShowScreenLinkCounts(screen); }
    std::string GetSourceName(const std::string& id) const { return mappings_->GetSourceName(id); }

    int MissionId() const { return missionId_; }
    int IsNewMission() const { return state_.IsNew() ? 1 : 0; }
    int Modified() const { return state_.Modified() ? 1 : 0; }
    int TvWallIndex() const { return tvWallIndex_; }
    const LinkKey& Current() const { return mappings_->Current(); }
    // The mapping a camera item stands for; null for other items.
    const LinkKey* KeyOf(HTREEITEM item) const { return mappings_->KeyOf(item); }
    // The split of each screen record of the grid, in screen order.
    std::vector<int32_t> ScreenSplits() const { return links_->ScreenSplits(); }
    CVideoWndManageDlg& Grid() { return grid_; }

    CMatrixAlarmLinkDevTreeDlg& Picker() { return picker_; }
    CEditEx& VideoSourceEdit() { return videoSourceEdit_; }
    CEditEx& PresetEdit() { return presetEdit_; }
    CMyCharLimitEdit& NameEdit() { return nameEdit_; }
    CEditEx& StayEdit() { return stayEdit_; }
    CComboBox& StreamCombo() { return streamCombo_; }
    CSkinCbx& AlarmTypeCombo() { return alarmTypeCombo_; }
    CSkinCbx& TvWallCombo() { return tvWallCombo_; }
    CMyTreeCtrl& MappedTree() { return mappedTree_; }
    CListCtrlEx& LinkList() { return linkList_; }

    // CMyTreeCtrl::ISink: the mapped tree holds no organisation nodes.
    int ItemImage(IOrganizationView::Node, CMyTreeCtrl*, int) override { return -1; }
    int ItemColor(IOrganizationView::Node, COLORREF*, CMyTreeCtrl*, int) override { return 1; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    XMLAlarmLinkTvWallParser* Document() const;
    AlarmLinkCfg* Mission() const;
    // The mission a new mapping goes into: made in the document when the editor has none yet.
    AlarmLinkCfg* MissionForMapping();
    std::vector<AlarmLinkWall> Walls() const;
    void FillChannelAlarmTypes() { mappings_->FillChannelAlarmTypes(); }
    void ResetForNewMission();
    void LoadWall(const AlarmLinkWall& wall);
    void ApplyMissionSplits(AlarmLinkCfg& mission);
    void HidePicker() { mappings_->HidePicker(); }
    bool InWindow(const CWnd& wnd, POINT screenPoint) const { return mappings_->InWindow(wnd, screenPoint); }

    const MatrixAlarmLinkServices& services_;
    PageLink page_;
    CMatrixAlarmLinkDevTreeDlg picker_;
    AlarmLinkEditorState state_;
    int tvWallIndex_ = -1;
    int missionId_ = -1;
    int32_t wallId_ = 0;  // the wall the grid shows, 0 none

    FocusNotified<CEditEx> alarmSourceEdit_, videoSourceEdit_, stayEdit_;
    FocusNotified<CComboBox> streamCombo_;
    CEditEx presetEdit_;
    CMyCharLimitEdit nameEdit_;
    CSkinCbx alarmTypeCombo_, tvWallCombo_;
    CMyTreeCtrl mappedTree_;
    CListCtrlEx linkList_;
    CXGroupBox mappedFrame_, configFrame_, linksFrame_, newFrame_;
    CWinXPButtonST addButton_, resetButton_, deleteButton_, saveButton_, cancelButton_;
    CStatic focusLabel_;
    CVideoWndManageDlg grid_;

    // The mappings and the window links own their state and work on the controls above, which the
    // editor hands them with what they ask of it.
    std::unique_ptr<CAlarmLinkMappings> mappings_;
    std::unique_ptr<CAlarmLinkWindowLinks> links_;
};
