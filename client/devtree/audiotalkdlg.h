// CAudioTalkDlg: the window "AudioTalk/Broadcast". The operator checks devices and channels in a
// tree of the organisation (channels only under "SVR" devices, which hold them as a one-of
// choice) and talks to one of them or broadcasts to several, and keeps named broadcast groups
// (the data store's audio document, uploaded to the CMS as "audio.xml"). The talk itself is run by
// the talk handler. Made on first use and kept; Reload runs at each opening. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/devtree/audiotalkrules.h"
#include "client/devtree/inputnamedlg.h"
#include "client/devtree/organizationsnapshot.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "model/documents/xmlaudiogroupparser.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/windowcodes.h"

class CDataCenter;
class CTalkHandler;

inline constexpr UINT IDD_AUDIO_TALK = 249;
enum AudioTalkControl : UINT {
    IDC_TALK_DEVICE_TREE = 1483,
    IDC_TALK_GROUP_TREE = 1440,
    IDC_TALK_MODIFY_GROUP = 1297,
    IDC_TALK_DELETE_GROUP = 1130,
    IDC_TALK_CLEAR_GROUPS = 1476,
    IDC_TALK_UPLOAD = 1485,
    IDC_TALK_IMPORT = 1118,
    IDC_TALK_EXPORT = 1119,
    IDC_TALK_SELECT_ALL = 1014,
    IDC_TALK_GROUP_FRAME = 1486,
    IDC_TALK_DEVICE_FRAME = 1487,
    IDC_TALK_FORMAT = 1484,
    IDC_TALK_SAMPLING = 1490,
};

// The window posts itself WM_TALK_UPDATE_BUTTONS after every change: the start button follows the checks and
// the talk state.
class CAudioTalkDlg : public CPopDlgFrame,
                      public CMyTreeCtrl::ISink,
                      public CInputNameDlg::ISink,
                      public ILogicEventSink {
public:
    QEL_DECLARE_RUNTIME_CLASS(CAudioTalkDlg)

    // What the window reaches beyond the data store and the talk handler.
    struct Services {
        CDataCenter* store = nullptr;
        // The organisation shown (default: a copy of the store's, taken at each tree load).
        const IOrganizationView* view = nullptr;
        bool hideEmptyDepartments = false;
        // Uploads the working document (kind 5, "audio.xml"); true when the server took it.
        std::function<bool()> upload;
        // [LocalSet] BroadcastLimit.
        std::function<int()> broadcastLimit;
        // Closes the player library's sound and stops all sound.
        std::function<void()> stopSound;
        // The text of an event that ended a talk.
        std::function<std::string(const LOGIC_COMMAND& event)> eventText;
        CTalkHandler* talk = nullptr;  // none: a handler of the window's own that sends nothing
        // The language of the texts (none: the texts as they are).
        Translator translate;
    };

    explicit CAudioTalkDlg(Services services, CWnd* parent = nullptr);
    ~CAudioTalkDlg() override;
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    void Reload();
    // Answers 1609, 2104 and 2105; -1 when the window does not exist, else 0.
    int OnTalkAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    // Events 2, 3, 5 and 10; -1 when the window does not exist, else 0.
    int OnTalkEvent(const LOGIC_COMMAND& event);
    void ClearDeviceData();
    void ReloadDeviceData();

    // ILogicEventSink: the main window's receiver "TalkWindow".
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override
    {
        OnTalkAnswer(request, answer);
    }
    void OnLogicNotify(const LOGIC_COMMAND& event) override { OnTalkEvent(event); }

    // Handlers (the window's buttons and notifications call them; tests may too).
    void OnStartStop();
    void OnCloseWindow();
    void OnModifyGroup();
    void OnDeleteGroup();
    void OnClearGroups();
    void OnUpload();
    void OnImport();
    void OnExport();
    void OnSelectAll();
    // The check-box rules after a click turned item's box over.
    void OnDeviceTreeClick(HTREEITEM item);
    void OnGroupSelChanged();
    void OnUpdateButtons();
    // Applies a name to a group item (the label edit and the name dialog): false when refused.
    bool ApplyGroupName(HTREEITEM item, const std::string& name);

    // The members the device tree's checks make.
    void CollectCheckedItems(AudioGroup* group);
    int CheckedMemberCount();

    CMyTreeCtrl& DeviceTree() { return deviceTree_; }
    CTreeCtrl& GroupTree() { return groupTree_; }
    CButton& StartButton() { return startButton_; }
    CButton& SelectAllBox() { return selectAll_; }
    CSkinCbx& FormatCombo() { return formatCombo_; }
    CSkinCbx& SamplingCombo() { return samplingCombo_; }
    HTREEITEM NewGroupItem() const;
    bool IsModified() const { return modified_ != 0; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void CloseFrame() override;

    // CMyTreeCtrl::ISink
    int ItemImage(IOrganizationView::Node node, CMyTreeCtrl* tree, int extra) override;
    int ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl* tree, int extra) override;
    // CInputNameDlg::ISink: the name typed for the "New Group" node.
    int Accept(std::string* name) override;

private:
    using Node = IOrganizationView::Node;
    int Ask(const std::string& text, UINT style);
    void Say(const std::string& text);
    CTalkHandler* Talk() const;
    const IOrganizationView* View() const { return services_.view != nullptr ? services_.view : &snapshot_; }
    Node NodeOf(HTREEITEM item) const;
    bool IsSvrDevice(HTREEITEM item) const;
    bool IsSvrChannel(HTREEITEM item) const;
    void SetSubtree(HTREEITEM item, bool checked);
    // Every item of the tree (the organisation's departments are its top items).
    void SetAll(bool checked);
    void WalkUp(HTREEITEM item, bool checked);
    bool CountsChecked(HTREEITEM item) const;
    void UncheckAll();
    void CheckGroupMembers(AudioGroup& group);
    void Collect(HTREEITEM item, AudioGroup* group);
    void LoadDeviceTree();
    void UpdateDeviceImage(const std::string& deviceId);
    void RebuildGroupTree();
    void ShowSelectedGroup(bool keepScratch);
    void SetEditMode(bool editable, bool busy);
    void ShowEditLook(const audiotalkrules::EditLook& look);
    bool Upload();
    void PostUpdate();
    void RestoreBroadcastItem();
    AudioGroup* GroupOf(HTREEITEM item) const;
    void OnBeginLabelEdit(NMTVDISPINFO* info, LRESULT* result);
    void OnEndLabelEdit(NMTVDISPINFO* info, LRESULT* result);

    Services services_;
    std::unique_ptr<CTalkHandler> ownTalk_;  // without a handler in the services
    COrganizationSnapshot snapshot_;
    CMyTreeCtrl deviceTree_;
    CTreeCtrl groupTree_;
    CWinXPButtonST startButton_, exitButton_, modifyButton_, deleteButton_, clearButton_, uploadButton_, importButton_,
        exportButton_;
    CButton selectAll_;
    CSkinCbx formatCombo_, samplingCombo_;
    CFont font_;

    // Window state.
    int modified_ = 0;
    AudioGroup scratch_;  // the checks made while "New Group" is selected
    int newGroupSelected_ = 0;
    HTREEITEM broadcastItem_ = nullptr;
    HTREEITEM startItem_ = nullptr;
    std::string broadcastText_;  // the broadcast item's text before the start
    bool waiting_ = false;       // a start or stop waits for its answer
    bool updatePosted_ = false;
};
