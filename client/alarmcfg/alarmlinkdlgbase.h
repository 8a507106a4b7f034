// What the video and output linkage dialogs share: a tree of what can be linked on the left, a tree
// of what is linked on the right (one root item per link, with one detail child), the stay edit,
// ">>", "<<", OK and Cancel, over a deep copy of one linkage entry that the linkage page hands in.
// Also the rights tests that decide whether a link's target may be shown, shared with the page.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/alarmcfg/alarmlinkrules.h"
#include "client/alarmcfg/alarmpageservices.h"
#include "client/devtree/organizationsnapshot.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/popdlgframe.h"

class AlarmLinkTypeEntry;

enum AlarmLinkDlgControl : UINT {
    IDC_LINK_ADD = 1303,     // ">>"
    IDC_LINK_REMOVE = 1130,  // "<<"
    IDC_LINK_OK = 1424,
    IDC_LINK_CANCEL = 1395,
    IDC_LINK_LINKED = 1440,  // the tree of what is linked
};

namespace alarmcfg {

// The display names of a camera id (an IPC device's id or a channel id) when it is known to the
// data store and its device grants the live-view right for it: the device title and, for a
// channel, the channel title. False when unknown or not granted.
bool CameraVisible(CDataCenter* store, const char* cameraId, std::string* deviceTitle, std::string* channelTitle);
// The same for an output id ("<device id>O<number>"): known, existing and granted the
// alarm-output right; the device title and the output name.
bool OutputVisible(CDataCenter* store, const char* outputId, std::string* deviceTitle, std::string* outputName);
// The message box of these windows: caption "System Prompt", warning icon, both translated.
void Warn(CWnd* owner, const Translator& translate, const std::string& text);

}  // namespace alarmcfg

class CAlarmLinkDlgBase : public CPopDlgFrame {
public:
    CAlarmLinkDlgBase(UINT templateId, UINT sourceTreeId, AlarmPageServices services);
    ~CAlarmLinkDlgBase() override;

    // The copy being edited (owned by the page); none: ">>" and "<<" do nothing.
    void SetEntry(AlarmLinkTypeEntry* entry) { entry_ = entry; }
    AlarmLinkTypeEntry* Entry() const { return entry_; }
    // Modeless, for hosts that drive the dialog themselves (DoModal is the usual way).
    BOOL Create(CWnd* parent);

    virtual void OnLink() = 0;
    virtual void OnUnlink() = 0;
    // The settings: 0 when they pass, else -1 after the message.
    virtual int CheckInput();

    CMyTreeCtrl& SourceTree() { return sourceTree_; }
    CMyTreeCtrl& LinkedTree() { return linkedTree_; }
    void SetStayText(const std::string& text);
    // The code the dialog last ended with (IDOK, IDCANCEL), 0 while it has not ended.
    int LastResult() const { return lastResult_; }

protected:
    using OrgNode = COrganizationSnapshot::OrgNode;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    void CloseFrame() override;

    // What a link dialog's template holds beside its own settings: the source list over its tree,
    // the settings' group box, the add and remove buttons (from addTop down), the linked list over
    // its tree, OK and Cancel.
    struct LinkFrame {
        const char* sourceTitle;
        const char* groupTitle;
        const char* linkedTitle;
        UINT groupId;
        int groupHeight;
        int addTop;
    };
    static void RegisterLinkTemplate(UINT templateId, UINT sourceTreeId, const LinkFrame& frame,
                                     const std::vector<DialogItemTemplate>& settings);

    // Tree flags of the source tree; the setting lists filled; the linked items of the entry.
    virtual unsigned SourceFlags() const = 0;
    virtual void FillSettings() = 0;
    virtual void AddLinkedItems() = 0;
    // Adds a root item for node with its detail line, expanded.
    void AddLinkedItem(const OrgNode* node, const std::string& text, const std::string& detail);
    // The node of a device, channel or alarm output by id in this dialog's organisation copy.
    const OrgNode* FindNode(int type, const std::string& id) const;
    const OrgNode* NodeOf(HTREEITEM item, const CMyTreeCtrl& tree) const;
    // The source tree's selection as a link target; *id the camera's or the output's node id.
    alarmlinkrules::Target SelectedTarget(std::string* id) const;
    std::string ItemText(UINT id) const;
    void End(int result);

    AlarmPageServices services_;
    COrganizationSnapshot snapshot_;
    AlarmLinkTypeEntry* entry_ = nullptr;
    CMyTreeCtrl sourceTree_;
    CMyTreeCtrl linkedTree_;
    UINT sourceTreeId_;
    UINT dialogId_;
    UINT stayId_ = 0;
    UINT groupId_ = 0;
    int stay_ = 20;
    CWinXPButtonST linkButton_, unlinkButton_, okButton_, cancelButton_;
    int lastResult_ = 0;
};
