// CAlarmLinkPage: the "LinkageStrategy" page of the alarm configuration dialog. For one scheme it
// edits the data store's working linkage document (`CDataCenter::m_alarmLinkEdit`): per alarm
// source (an IPC device, a channel or an alarm input) and alarm type the cameras put up, the
// outputs driven, the sound and whether the alarm stays out of the information window. Sources
// with linkage are coloured in the tree (channels and inputs magenta, their devices red). A policy
// whose camera is gone or may no longer be watched is removed as its entry is shown, and a line
// naming source, alarm type and camera goes to the information centre. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/alarmcfg/alarmlinkactiondlg.h"
#include "client/alarmcfg/alarmlinkvideodlg.h"
#include "client/alarmcfg/alarmtreepage.h"
#include "client/skin/xpbutton.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/skincombo.h"

class AlarmLinkDevice;
class AlarmLinkTypeEntry;
class XMLAlarmLinkParser;

inline constexpr UINT IDD_ALARM_LINK_PAGE = 151;
enum AlarmLinkPageControl : UINT {
    IDC_LINKPAGE_TREE_GROUP = 1099,
    IDC_LINKPAGE_TREE = 1151,
    IDC_LINKPAGE_TYPE = 1384,
    IDC_LINKPAGE_DONT_SHOW = 1382,
    IDC_LINKPAGE_DISABLE_SOUND = 1381,
    IDC_LINKPAGE_SOUND_PATH = 1012,
    IDC_LINKPAGE_BROWSE = 1049,
    IDC_LINKPAGE_CLEAR = 1050,
    IDC_LINKPAGE_VIDEO_GROUP = 1100,
    IDC_LINKPAGE_VIDEO_LIST = 1292,
    IDC_LINKPAGE_VIDEO_MODIFY = 1303,
    IDC_LINKPAGE_ACTION_GROUP = 1102,
    IDC_LINKPAGE_ACTION_LIST = 1293,
    IDC_LINKPAGE_ACTION_MODIFY = 1304,
};

class CAlarmLinkPage : public CAlarmTreePage {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAlarmLinkPage)

    static constexpr COLORREF kMagenta = 0xFF00FF;
    static constexpr COLORREF kRed = 0x0000FF;

    explicit CAlarmLinkPage(AlarmPageServices services, CWnd* parent = nullptr);
    ~CAlarmLinkPage() override;
    static void RegisterTemplate();

    // ---- What the configuration dialog calls ----
    void Load();
    // Uploads the working document (kind 3); on success it becomes the scheme's. The result.
    int Save();
    void ReloadTree();
    // Empties the tree and the lists and closes an open linkage dialog: 1 when one was open.
    int CloseSubDialogs();

    // ---- The page's own steps (public for the tests) ----
    void OnSourceChanged();
    void OnTypeChanged();
    void OnDisableSound();
    void OnDontShow();
    void OnBrowseSound();
    void OnClearSound();
    void OnModifyVideo();
    void OnModifyAction();

    // CMyTreeCtrl::ISink
    int ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl* tree, int extra) override;

    CSkinCbx& TypeBox() { return typeBox_; }
    CListCtrlEx& VideoList() { return videoList_; }
    CListCtrlEx& ActionList() { return actionList_; }
    XMLAlarmLinkParser* Document() const;
    AlarmLinkDevice* CurrentSource() const { return currentSource_; }
    AlarmLinkTypeEntry* CurrentEntry() const { return currentEntry_; }
    int SourceKind() const { return sourceKind_; }
    int AlarmType() const { return alarmType_; }
    int DisableSound() const { return disableSound_; }
    int DontShow() const { return dontShow_; }
    const std::string& SoundPath() const { return soundPath_; }
    // Runs a linkage dialog over the entry's copy (tests replace the modal run).
    std::function<int(CAlarmLinkDlgBase& dialog)> runDialog;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    const OrgNode* NodeOf(HTREEITEM item) const;
    static std::string SourceIdOf(const OrgNode* node);
    std::string SourceId() const;
    void FillTypes();
    void ClearEntryControls();
    void ClearLists();
    void ShowEntry(AlarmLinkTypeEntry* entry);
    void FillVideoList();
    void FillActionList();
    bool MakeSureOfEntry();
    void PruneEntry();
    void MarkSource();
    bool HasColouredChild(HTREEITEM item, HTREEITEM except) const;
    void EnableSoundButtons();
    int RunDialog(CAlarmLinkDlgBase& dialog);
    void ModifyWith(CAlarmLinkDlgBase& dialog, bool video);

    CSkinCbx typeBox_;
    CListCtrlEx videoList_, actionList_;
    CWinXPButtonST browseButton_, clearButton_, videoButton_, actionButton_;
    const OrgNode* selectedNode_ = nullptr;
    int sourceKind_ = -1;
    const OrgNode* deviceNode_ = nullptr;
    uint8_t alarmType_ = 3;
    AlarmLinkDevice* currentSource_ = nullptr;
    AlarmLinkTypeEntry* currentEntry_ = nullptr;
    int disableSound_ = 0;
    int dontShow_ = 0;
    std::string soundPath_;
    CAlarmLinkVideoDlg videoDlg_;
    CAlarmLinkActionDlg actionDlg_;
};
