/*
 * Runs the talk and broadcast window: the user ticks devices in one tree, keeps named groups of
 * them in another, and starts or stops a broadcast to what is ticked. Group items point straight
 * into the store's m_audioConfigEdit, so the group tree is rebuilt whenever that document is
 * replaced; Upload copies it back to m_audioConfig. Ticks made for the unnamed last node are
 * parked in scratch_ while a real group is shown. A start or stop sets waiting_ until an answer or
 * event clears it, and button updates go through one posted message to OnUpdateButtons.
 */
#include "client/devtree/audiotalkdlg.h"

#include <QWidget>
#include <cstring>
#include <iterator>
#include <utility>

#include "base/log/clogger.h"
#include "client/shell/initlanguage.h"
#include "client/skin/checkskin.h"
#include "client/talk/talkhandler.h"
#include "client/talk/talkskin.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/talkrecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/hosts.h"
#include "platform/ui/uithreadcheck.h"
#include "ui/toolkit/messagedlg.h"

namespace {

// Sampling items: text, sample rate, bits per sample.
struct Sampling {
    const char* text;
    int rate;
    int bits;
};
// The combo items store an index into this table. The first row is also the fallback when no
// usable item is selected.
constexpr Sampling kSamplings[] = {{"8K-8bits", 8000, 8}, {"8K-16bits", 8000, 16}, {"16K-16bits", 16000, 16}};
// Audio format items: text, format code.
constexpr std::pair<const char*, int> kFormats[] = {{"PCM", 1}, {"G711a", 2}, {"G711u", 4},
                                                    {"AMR", 3}, {"G726", 5},  {"G722", 101}};
// The longest group name the label edit takes.
constexpr int kGroupNameChars = 23;
const char* const kNewGroup = "New Group";

// Translates the handler's state into the one the audiotalkrules functions decide on. A state
// other than idle and the two broadcasts counts as talking, so a new handler state would land
// there as well.
audiotalkrules::Talk TalkOf(const CTalkHandler& talk)
{
    switch (talk.GetState()) {
        case CTalkHandler::kIdle:
            return audiotalkrules::Talk::Idle;
        case CTalkHandler::kBroadcastDevice:
            return audiotalkrules::Talk::BroadcastDevice;
        case CTalkHandler::kBroadcastGroup:
            return audiotalkrules::Talk::BroadcastGroup;
        default:
            return audiotalkrules::Talk::Talking;
    }
}

}  // namespace

// The base class is built first and still reads the parameter's translate; after the move into
// services_ the store has to be read from the member.
CAudioTalkDlg::CAudioTalkDlg(Services services, CWnd* parent)
    : CPopDlgFrame(services.translate("AudioTalk/Broadcast"), IDD_AUDIO_TALK, parent, kFrameCloseButton, false),
      services_(std::move(services)),
      snapshot_(services_.store)
{
    // Without a shared handler the window owns one, so Talk() has a handler to return in either
    // case.
    if (services_.talk == nullptr)
        ownTalk_ = std::make_unique<CTalkHandler>();
    // The template must be registered before Create refers to it by id.
    RegisterTemplate();
}

CAudioTalkDlg::~CAudioTalkDlg()
{
    // The window is destroyed while the control members still exist, since they are bound to its
    // child windows.
    DestroyWindow();
}

void CAudioTalkDlg::RegisterTemplate()
{
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD button = child | WS_TABSTOP;
    const DWORD tree = child | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
    // The child ids used here must match those in DoDataExchange, OnCommand and OnNotify. The
    // plain labels share 0xFFFF because no code looks them up.
    RegisterDialogTemplateOnce(
        IDD_AUDIO_TALK, 380, 270, WS_POPUP | DS_SETFONT,
        {
            {"Button", "Broadcast Group", IDC_TALK_GROUP_FRAME, 8, 24, 150, 200, child | BS_GROUPBOX},
            {"SysTreeView32", "", IDC_TALK_GROUP_TREE, 14, 36, 138, 182, tree | TVS_EDITLABELS},
            {"Button", "Device Tree", IDC_TALK_DEVICE_FRAME, 166, 24, 206, 200, child | BS_GROUPBOX},
            {"SysTreeView32", "", IDC_TALK_DEVICE_TREE, 172, 36, 194, 166, tree | TVS_CHECKBOXES},
            {"Button", "", IDC_TALK_SELECT_ALL, 172, 206, 10, 12, button | BS_AUTOCHECKBOX},
            {"Static", "SelectAll", 0xFFFF, 186, 207, 60, 10, child},
            {"Static", "Audio Format:", 0xFFFF, 8, 232, 58, 10, child},
            {"ComboBox", "", IDC_TALK_FORMAT, 66, 230, 56, 80, button | CBS_DROPDOWNLIST},
            {"Static", "Sampling:", 0xFFFF, 128, 232, 40, 10, child},
            {"ComboBox", "", IDC_TALK_SAMPLING, 170, 230, 70, 80, button | CBS_DROPDOWNLIST},
            {"Button", "ModifyGroup", IDC_TALK_MODIFY_GROUP, 8, 250, 50, 14, button},
            {"Button", "Delete", IDC_TALK_DELETE_GROUP, 60, 250, 40, 14, button},
            {"Button", "Clear", IDC_TALK_CLEAR_GROUPS, 102, 250, 40, 14, button},
            {"Button", "Upload", IDC_TALK_UPLOAD, 144, 250, 40, 14, button},
            {"Button", "Import", IDC_TALK_IMPORT, 186, 250, 40, 14, button},
            {"Button", "Export", IDC_TALK_EXPORT, 228, 250, 40, 14, button},
            {"Button", "StartTalk", IDOK, 250, 230, 60, 14, button},
            {"Button", "Exit", IDCANCEL, 312, 250, 60, 14, button},
        });
}

BOOL CAudioTalkDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_AUDIO_TALK, parent);
}

// Translates the text itself, so callers pass the untranslated key. Returns the id of the pressed
// button.
int CAudioTalkDlg::Ask(const std::string& text, UINT style)
{
    return ShowMessageBoxEx(this, services_.translate(text), services_.translate("System Prompt"), style);
}

// Shows the text as it is, for messages that are already composed, such as the event text in
// OnTalkEvent.
void CAudioTalkDlg::Say(const std::string& text)
{
    ShowMessageBoxEx(this, text, services_.translate("System Prompt"), MB_ICONEXCLAMATION);
}

CTalkHandler* CAudioTalkDlg::Talk() const
{
    return services_.talk != nullptr ? services_.talk : ownTalk_.get();
}

void CAudioTalkDlg::DoDataExchange(CDataExchange* dx)
{
    // Runs within the base class's OnInitDialog, so the controls are bound by the time the code
    // after that call uses them.
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_TALK_DEVICE_TREE, deviceTree_);
    DDX_Control(dx, IDC_TALK_GROUP_TREE, groupTree_);
    DDX_Control(dx, IDOK, startButton_);
    DDX_Control(dx, IDCANCEL, exitButton_);
    DDX_Control(dx, IDC_TALK_MODIFY_GROUP, modifyButton_);
    DDX_Control(dx, IDC_TALK_DELETE_GROUP, deleteButton_);
    DDX_Control(dx, IDC_TALK_CLEAR_GROUPS, clearButton_);
    DDX_Control(dx, IDC_TALK_UPLOAD, uploadButton_);
    DDX_Control(dx, IDC_TALK_IMPORT, importButton_);
    DDX_Control(dx, IDC_TALK_EXPORT, exportButton_);
    DDX_Control(dx, IDC_TALK_SELECT_ALL, selectAll_);
    DDX_Control(dx, IDC_TALK_FORMAT, formatCombo_);
    DDX_Control(dx, IDC_TALK_SAMPLING, samplingCombo_);
}

BOOL CAudioTalkDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    font_.CreatePointFont(90, "Arial");
    for (CWinXPButtonST* b : {&startButton_, &exitButton_, &modifyButton_, &deleteButton_, &clearButton_,
                              &uploadButton_, &importButton_, &exportButton_})
        qel::talk::SkinButton(*b);
    for (CSkinCbx* combo : {&formatCombo_, &samplingCombo_})
        qel::talk::SkinCombo(*combo, &font_);
    if (QWidget* tree = deviceTree_.GetWidget())
        tree->setStyleSheet(QStringLiteral("QToolTip { max-width: 190px; }"));
    // The tick boxes of the members and of "SelectAll" read on the dark ground.
    qel::bars::SkinCheckBoxes(deviceTree_);
    qel::bars::SkinCheckBoxes(selectAll_);
    // The sink is set before the tree is loaded, so that ItemImage and ItemColor can be asked for
    // the new items.
    deviceTree_.m_sink = this;
    LoadDeviceTree();
    for (const auto& [text, code] : kFormats) {
        const int index = formatCombo_.AddString(services_.translate(text));
        // The code travels as item data because it does not follow the position: "G711u" is the
        // third item but has code 4.
        formatCombo_.SetItemData(index, static_cast<uintptr_t>(code));
    }
    formatCombo_.SetCurSel(0);
    for (size_t i = 0; i < std::size(kSamplings); ++i) {
        const int index = samplingCombo_.AddString(services_.translate(kSamplings[i].text));
        samplingCombo_.SetItemData(index, i);
    }
    samplingCombo_.SetCurSel(0);
    return TRUE;
}

// --- The device tree ---------------------------------------------------------------------------

void CAudioTalkDlg::LoadDeviceTree()
{
    // The dialog's own snapshot is refreshed just when the services bring no view; a given view is
    // used as it stands.
    if (services_.view == nullptr) {
        snapshot_.SetStore(services_.store);
        snapshot_.Reload();
    }
    deviceTree_.SetView(View());
    deviceTree_.LoadTree(kTreeNoChannels | kTreeDepartments | kTreeDevices, services_.hideEmptyDepartments, false);
    if (HTREEITEM root = deviceTree_.GetRootItem())
        deviceTree_.Expand(root, TVE_EXPAND);
}

CAudioTalkDlg::Node CAudioTalkDlg::NodeOf(HTREEITEM item) const
{
    // The item data holds the view's node pointer. A null item gives a null node, so callers may
    // pass the result of a failed search directly.
    return item != nullptr ? reinterpret_cast<Node>(deviceTree_.GetItemData(item)) : nullptr;
}

bool CAudioTalkDlg::IsSvrDevice(HTREEITEM item) const
{
    Node node = NodeOf(item);
    return node != nullptr && View()->Type(node) == IOrganizationView::kDevice && View()->TypeText(node) == "SVR";
}

// The node must be a channel and its parent item an "SVR" device; channels of other devices follow
// the normal cascade.
bool CAudioTalkDlg::IsSvrChannel(HTREEITEM item) const
{
    Node node = NodeOf(item);
    return node != nullptr && View()->Type(node) == IOrganizationView::kChannel &&
           IsSvrDevice(deviceTree_.GetParentItem(item));
}

// Sets everything below the item but not the item itself. For an "SVR" device in a ticked
// department, the device gets the tick and its channels are cleared, so it joins as a whole
// device.
void CAudioTalkDlg::SetSubtree(HTREEITEM item, bool checked)
{
    for (HTREEITEM child = deviceTree_.GetChildItem(item); child != nullptr;
         child = deviceTree_.GetNextSiblingItem(child)) {
        // A cascade never picks an "SVR" device's channel: they are a one-of choice.
        deviceTree_.SetCheck(child, checked && !IsSvrChannel(child));
        SetSubtree(child, checked);
    }
}

// An "SVR" device counts as picked through its own tick or through one of its channels, because
// ticking a channel clears the device's tick. Without this a department holding such a device
// could not become fully ticked.
bool CAudioTalkDlg::CountsChecked(HTREEITEM item) const
{
    if (deviceTree_.GetCheck(item))
        return true;
    if (!IsSvrDevice(item))
        return false;
    for (HTREEITEM c = deviceTree_.GetChildItem(item); c != nullptr; c = deviceTree_.GetNextSiblingItem(c))
        if (deviceTree_.GetCheck(c))
            return true;
    return false;
}

// Brings the ancestors in line after one item changed. Clearing an item clears its ancestors;
// ticking one ticks a parent when all its children count as checked. With children A ticked and B
// not, ticking B ticks the parent and the walk goes on upwards.
void CAudioTalkDlg::WalkUp(HTREEITEM item, bool checked)
{
    HTREEITEM parent = deviceTree_.GetParentItem(item);
    while (parent != nullptr) {
        // The tick of an "SVR" device means the whole device, so it is not derived from its
        // channels; the walk passes over it to its parent.
        if (!IsSvrDevice(parent)) {
            const bool now = deviceTree_.GetCheck(parent) != FALSE;
            bool next = now;
            if (!checked) {
                next = false;
            } else {
                next = true;
                for (HTREEITEM c = deviceTree_.GetChildItem(parent); c != nullptr && next;
                     c = deviceTree_.GetNextSiblingItem(c))
                    next = CountsChecked(c);
            }
            // An unchanged parent means that nothing above it changes either, "SelectAll"
            // included, so the walk can end here. This relies on the ticks having been consistent
            // before the change.
            if (next == now)
                return;
            deviceTree_.SetCheck(parent, next);
        }
        parent = deviceTree_.GetParentItem(parent);
    }
    // Past the top: the box is checked when every top item is.
    bool all = checked;
    // Starting from checked skips the scan when an item was cleared, as the box must then be off.
    for (HTREEITEM top = deviceTree_.GetRootItem(); top != nullptr && all; top = deviceTree_.GetNextSiblingItem(top))
        all = CountsChecked(top);
    selectAll_.SetCheck(all ? BST_CHECKED : BST_UNCHECKED);
}

// Leaves the "SelectAll" box alone: OnSelectAll has just read it, and UncheckAll clears it
// separately.
void CAudioTalkDlg::SetAll(bool checked)
{
    for (HTREEITEM top = deviceTree_.GetRootItem(); top != nullptr; top = deviceTree_.GetNextSiblingItem(top)) {
        deviceTree_.SetCheck(top, checked);
        SetSubtree(top, checked);
    }
}

void CAudioTalkDlg::OnDeviceTreeClick(HTREEITEM item)
{
    if (item == nullptr || !deviceTree_.IsWindowEnabled())
        return;
    // The tick is taken as the state after the click, and the rest of the tree is adjusted to it.
    const bool checked = deviceTree_.GetCheck(item) != FALSE;
    if (IsSvrChannel(item)) {
        if (checked) {
            HTREEITEM device = deviceTree_.GetParentItem(item);
            // Device and channel are alternatives: a ticked channel clears the device's own tick
            // and the sibling channels. With channel 1 ticked, a click on channel 2 leaves just
            // channel 2.
            deviceTree_.SetCheck(device, FALSE);
            for (HTREEITEM c = deviceTree_.GetChildItem(device); c != nullptr; c = deviceTree_.GetNextSiblingItem(c))
                if (c != item)
                    deviceTree_.SetCheck(c, FALSE);
        }
    } else if (IsSvrDevice(item)) {
        // The reverse choice: the whole device replaces a channel picked earlier. Clearing the
        // device needs no loop, since no channel was ticked beside it.
        if (checked)
            for (HTREEITEM c = deviceTree_.GetChildItem(item); c != nullptr; c = deviceTree_.GetNextSiblingItem(c))
                deviceTree_.SetCheck(c, FALSE);
    } else {
        SetSubtree(item, checked);
    }
    // Must follow the changes above, because CountsChecked reads the ticks they set.
    WalkUp(item, checked);
    PostUpdate();
}

void CAudioTalkDlg::OnSelectAll()
{
    SetAll(selectAll_.GetCheck() == BST_CHECKED);
    PostUpdate();
}

void CAudioTalkDlg::UncheckAll()
{
    SetAll(false);
    selectAll_.SetCheck(BST_UNCHECKED);
}

// Visits the item, its later siblings and everything below them, adding ticked devices and
// channels to the group. Ticked departments add nothing themselves; their devices are reached by
// the recursion. A null item ends it at once, which covers an empty tree and leaves.
void CAudioTalkDlg::Collect(HTREEITEM item, AudioGroup* group)
{
    for (; item != nullptr; item = deviceTree_.GetNextSiblingItem(item)) {
        Node node = NodeOf(item);
        if (node != nullptr && deviceTree_.GetCheck(item)) {
            const int type = View()->Type(node);
            if (type == IOrganizationView::kDevice) {
                group->AddDevice(View()->Id(node).c_str(), 1);
            } else if (type == IOrganizationView::kChannel && View()->DeviceOf(node) != nullptr) {
                const std::string deviceId = View()->Id(View()->DeviceOf(node));
                AudioGroupDevice* device = group->FindDevice(deviceId.c_str());
                // The device of a lone channel is added with flag 0, unlike the 1 for a ticked
                // device, so CheckGroupMembers later ticks the channel and not the whole device. A
                // second channel of the same device finds the existing entry.
                if (device == nullptr)
                    device = group->AddDevice(deviceId.c_str(), 0);
                device->AddChannel(View()->ChannelNumber(node), View()->Id(node).c_str());
            }
        }
        Collect(deviceTree_.GetChildItem(item), group);
    }
}

void CAudioTalkDlg::CollectCheckedItems(AudioGroup* group)
{
    Collect(deviceTree_.GetRootItem(), group);
}

// Counts by collecting into a temporary group, so the number follows the same rules as the group
// that a start would use.
int CAudioTalkDlg::CheckedMemberCount()
{
    AudioGroup group;
    CollectCheckedItems(&group);
    return group.GetMemberCount();
}

// Adds ticks and removes none, so callers that want exactly this group clear the tree first.
// Members without an item in the tree are passed over.
void CAudioTalkDlg::CheckGroupMembers(AudioGroup& group)
{
    for (AudioGroupDevice* device = group.GetFirstDevice(); device != nullptr; device = group.GetNextDevice()) {
        HTREEITEM deviceItem = deviceTree_.FindDeviceItem(device->id);
        if (deviceItem != nullptr && device->IsEnabled()) {
            deviceTree_.SetCheck(deviceItem, TRUE);
            // An "SVR" device is ticked alone, as its channels are alternatives to it; other
            // devices take their subtree along.
            if (!IsSvrDevice(deviceItem))
                SetSubtree(deviceItem, true);
            // Ancestors are updated member by member, so a department gets its tick as soon as its
            // last missing device is ticked.
            WalkUp(deviceItem, true);
        }
        for (AudioGroupChannel* c = device->GetFirstChannel(); c != nullptr; c = device->GetNextChannel()) {
            HTREEITEM channelItem = deviceTree_.FindChannelItem(c->CameraId);
            if (channelItem == nullptr)
                continue;
            deviceTree_.SetCheck(channelItem, TRUE);
            WalkUp(channelItem, true);
        }
    }
}

int CAudioTalkDlg::ItemImage(Node node, CMyTreeCtrl*, int)
{
    if (node == nullptr || View()->Type(node) != IOrganizationView::kDevice)
        return -1;  // the shared table's choice
    // Rows of the shared table: devices, IP cameras and servers, by online state.
    const std::string type = View()->TypeText(node);
    // An online "SVR" device gives Index(18, 1), an offline "IPC" Index(2, 0); device types
    // without a row of their own use row 1.
    const int row = type == "SVR" ? 18 : type == "IPC" ? 2 : 1;
    return TreeImages::Index(row, View()->IsOnline(node) ? 1 : 0);
}

void CAudioTalkDlg::UpdateDeviceImage(const std::string& deviceId)
{
    HTREEITEM item = deviceTree_.FindDeviceItem(deviceId);
    Node node = NodeOf(item);
    // Also covers a device id that has no item in the tree, since NodeOf maps a null item to a
    // null node.
    if (node == nullptr)
        return;
    deviceTree_.SetItemImage(item, ItemImage(node, &deviceTree_, 0));
}

int CAudioTalkDlg::ItemColor(Node, COLORREF*, CMyTreeCtrl*, int)
{
    return 0;
}

// --- Groups --------------------------------------------------------------------------------------

AudioGroup* CAudioTalkDlg::GroupOf(HTREEITEM item) const
{
    return item != nullptr ? reinterpret_cast<AudioGroup*>(groupTree_.GetItemData(item)) : nullptr;
}

// The node for a new group is the last top-level item and has no group behind it; if the last item
// is a real group, there is none.
HTREEITEM CAudioTalkDlg::NewGroupItem() const
{
    HTREEITEM last = nullptr;
    for (HTREEITEM item = groupTree_.GetRootItem(); item != nullptr; item = groupTree_.GetNextSiblingItem(item))
        last = item;
    return last != nullptr && GroupOf(last) == nullptr ? last : nullptr;
}

// The items hold raw pointers to the groups of m_audioConfigEdit, so this must run after that
// document was copied over or cleared and before an item's group is used again.
void CAudioTalkDlg::RebuildGroupTree()
{
    groupTree_.DeleteAllItems();
    // Both handles belong to deleted items; kept, they would let RestoreBroadcastItem write to an
    // item that is gone.
    broadcastItem_ = nullptr;
    startItem_ = nullptr;
    if (services_.store != nullptr) {
        XMLAudioGroupParser& document = services_.store->m_audioConfigEdit;
        for (AudioGroup* group = document.GetFirstGroup(); group != nullptr; group = document.GetNextGroup()) {
            HTREEITEM item = groupTree_.InsertItem(group->name);
            groupTree_.SetItemData(item, reinterpret_cast<uintptr_t>(group));
        }
    }
    groupTree_.InsertItem(services_.translate(kNewGroup));
}

// Goes back to the last uploaded state: m_audioConfig overwrites the edited copy, so changes that
// were not uploaded are dropped and modified_ is reset.
void CAudioTalkDlg::Reload()
{
    if (GetSafeHwnd() == 0)
        return;
    if (services_.store != nullptr)
        services_.store->m_audioConfigEdit.CopyFrom(&services_.store->m_audioConfig);
    RebuildGroupTree();
    scratch_.ClearDevices();
    // The ticks are cleared before the selection below changes: that change may run
    // ShowSelectedGroup(true), which would collect leftover ticks into scratch_.
    UncheckAll();
    newGroupSelected_ = 1;
    broadcastItem_ = nullptr;
    startItem_ = nullptr;
    modified_ = 0;
    groupTree_.SelectItem(NewGroupItem());
    SetEditMode(true, false);
    PostUpdate();
}

void CAudioTalkDlg::SetEditMode(bool editable, bool busy)
{
    ShowEditLook(audiotalkrules::EditLookOf(editable, busy));
}

// The device tree's enabled state doubles as the edit flag: OnModifyGroup and OnDeviceTreeClick
// ask the tree whether editing is on.
void CAudioTalkDlg::ShowEditLook(const audiotalkrules::EditLook& look)
{
    modifyButton_.SetWindowText(services_.translate(look.modifyText));
    modifyButton_.EnableWindow(look.modifyEnabled);
    selectAll_.EnableWindow(look.editable);
    deviceTree_.EnableWindow(look.editable);
}

// Shows the selected node's members as ticks. keepScratch is true for a selection change by the
// user and false where the present ticks are stale, as after a delete or a reload of the tree.
void CAudioTalkDlg::ShowSelectedGroup(bool keepScratch)
{
    // newGroupSelected_ still describes the node that was left. Its ticks must be saved before
    // UncheckAll wipes them, or an unfinished new group would be lost by looking at another one.
    if (keepScratch && newGroupSelected_) {
        scratch_.ClearDevices();
        CollectCheckedItems(&scratch_);
    }
    UncheckAll();
    HTREEITEM selected = groupTree_.GetSelectedItem();
    AudioGroup* group = GroupOf(selected);
    const bool running = Talk()->IsBroadcasting();
    if (group != nullptr) {
        CheckGroupMembers(*group);
        newGroupSelected_ = 0;
        // A real group and the "New Group" node get different looks, and a running broadcast is
        // taken into account for both.
        ShowEditLook(audiotalkrules::ShownGroupLook(true, running));
    } else if (selected != nullptr) {
        CheckGroupMembers(scratch_);
        newGroupSelected_ = 1;
        ShowEditLook(audiotalkrules::ShownGroupLook(false, running));
    }
    PostUpdate();
}

void CAudioTalkDlg::OnGroupSelChanged()
{
    ShowSelectedGroup(true);
}

// One button with two roles: with the tree locked it switches editing on, with the tree open it
// saves the ticks into the selected group, asking for a name first when the node is new.
void CAudioTalkDlg::OnModifyGroup()
{
    if (!deviceTree_.IsWindowEnabled()) {
        SetEditMode(true, false);
        return;
    }
    HTREEITEM selected = groupTree_.GetSelectedItem();
    // The ticks are collected before the name dialog, so that they can be checked before the user
    // types a name.
    AudioGroup members;
    if (selected != nullptr)
        CollectCheckedItems(&members);
    if (const std::string message = audiotalkrules::CheckSaveGroup(selected != nullptr, members.GetMemberCount());
        !message.empty()) {
        Ask(message, MB_ICONEXCLAMATION);
        return;
    }
    // Accept, through ApplyGroupName, attaches a new group to the selected node, so GroupOf finds
    // one after the dialog. The group is still empty then and is filled below.
    if (GroupOf(selected) == nullptr) {
        CInputNameDlg name(services_.translate("Input group name"), this, this, services_.translate);
        if (name.DoModal() != IDOK)
            return;
        selected = groupTree_.GetSelectedItem();
    }
    AudioGroup* group = GroupOf(selected);
    if (group == nullptr)
        return;
    // CopyFrom also brings over the temporary group's id and name, so both are saved first and put
    // back afterwards. Without this the saved group would lose its identity in the document.
    const uint32_t id = group->id;
    const std::string groupName = group->name;
    group->CopyFrom(members);
    group->id = id;
    group->SetName(groupName.c_str());
    modified_ = 1;
    SetEditMode(false, false);
    PostUpdate();
}

// Returns 1 when the name was taken for the selected node. On 0 the user has been told of a name
// clash, or there was no node, store or new group to work with.
int CAudioTalkDlg::Accept(std::string* name)
{
    return name != nullptr && ApplyGroupName(groupTree_.GetSelectedItem(), *name) ? 1 : 0;
}

// Renames the item's group, or creates one when the item is the "New Group" node. False leaves the
// item's text and the document's groups as they were.
bool CAudioTalkDlg::ApplyGroupName(HTREEITEM item, const std::string& name)
{
    if (item == nullptr || services_.store == nullptr)
        return false;
    XMLAudioGroupParser& document = services_.store->m_audioConfigEdit;
    AudioGroup* same = document.FindGroupByName(name.c_str());
    AudioGroup* group = GroupOf(item);
    // Finding the group itself is no clash, so giving a group its present name again is accepted.
    if (const std::string message = audiotalkrules::CheckGroupName(same != nullptr && same != group);
        !message.empty()) {
        Ask(message, MB_ICONEXCLAMATION);
        return false;
    }
    if (group != nullptr) {
        group->SetName(name.c_str());
        groupTree_.SetItemText(item, name);
    } else {
        group = document.AddGroup(name.c_str());
        if (group == nullptr)
            return false;
        groupTree_.SetItemData(item, reinterpret_cast<uintptr_t>(group));
        groupTree_.SetItemText(item, name);
        // The former "New Group" node is now a real group, so a fresh one is appended;
        // NewGroupItem expects it to be last.
        groupTree_.InsertItem(services_.translate(kNewGroup));
        // The new node's checks went into the group: the next new group starts empty.
        scratch_.ClearDevices();
        // Keeps the next selection change from collecting this group's ticks into scratch_.
        newGroupSelected_ = 0;
    }
    modified_ = 1;
    return true;
}

void CAudioTalkDlg::OnBeginLabelEdit(NMTVDISPINFO* info, LRESULT* result)
{
    // Only real groups are renamed in place.
    *result = GroupOf(info->item.hItem) == nullptr ? 1 : 0;
    // Limits the typed name to 23 characters; a refused edit, where the result is 1, needs no
    // limit.
    if (*result == 0)
        groupTree_.LimitEditText(kGroupNameChars);
}

void CAudioTalkDlg::OnEndLabelEdit(NMTVDISPINFO* info, LRESULT* result)
{
    *result = 0;
    // A null text means that the edit was cancelled, so the old name stays.
    if (info->item.pszText == nullptr)
        return;
    const std::string name = info->item.pszText;
    const audiotalkrules::Rename rename = audiotalkrules::CheckRename(name, groupTree_.GetItemText(info->item.hItem));
    if (!rename.message.empty())
        Ask(rename.message, MB_ICONEXCLAMATION);
    // ApplyGroupName sets the text itself.
    if (rename.apply)
        ApplyGroupName(info->item.hItem, name);
}

void CAudioTalkDlg::OnDeleteGroup()
{
    HTREEITEM selected = groupTree_.GetSelectedItem();
    AudioGroup* group = GroupOf(selected);
    // The node a broadcast was started from is protected in both phases: startItem_ is set when
    // the start is sent, broadcastItem_ when it is confirmed.
    const audiotalkrules::Step step =
        audiotalkrules::CheckDelete(group != nullptr, selected == broadcastItem_ || selected == startItem_);
    if (step.Refused()) {
        Ask(step.message, MB_ICONEXCLAMATION);
        return;
    }
    if (Ask(step.message, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    if (services_.store != nullptr)
        services_.store->m_audioConfigEdit.DeleteGroup(group->id);
    // There is a next item for a real group, because the "New Group" node stays at the end.
    HTREEITEM next = groupTree_.GetNextSiblingItem(selected);
    // The group is already deleted, so the pointer is cleared before the selection change and the
    // removal can lead back to GroupOf with this item.
    groupTree_.SetItemData(selected, 0);
    groupTree_.SelectItem(next);
    groupTree_.DeleteItem(selected);
    // The ticks are rebuilt for the new selection without being collected, so scratch_ keeps what
    // belongs to the new group.
    ShowSelectedGroup(false);
    modified_ = 1;
}

void CAudioTalkDlg::OnClearGroups()
{
    // The count includes the "New Group" node: three groups give 4, and an empty list gives 1.
    const audiotalkrules::Step step =
        audiotalkrules::CheckClear(Talk()->IsBroadcasting(), static_cast<int>(groupTree_.GetCount()));
    if (step.Refused()) {
        Ask(step.message, MB_ICONEXCLAMATION);
        return;
    }
    if (Ask(step.message, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (services_.store != nullptr)
        services_.store->m_audioConfigEdit.ClearGroups();
    // Clearing the document leaves the items with pointers to groups that are gone, so the tree is
    // rebuilt before the selection is touched.
    RebuildGroupTree();
    groupTree_.SelectItem(NewGroupItem());
    ShowSelectedGroup(false);
    modified_ = 1;
}

// Sends the edited groups through the upload service. On success the edited copy becomes the new
// base, so a later Reload does not undo it; on failure modified_ keeps its value and closing asks
// again.
bool CAudioTalkDlg::Upload()
{
    if (!services_.upload || !services_.upload())
        return false;
    modified_ = 0;
    if (services_.store != nullptr)
        services_.store->m_audioConfig.CopyFrom(&services_.store->m_audioConfigEdit);
    return true;
}

void CAudioTalkDlg::OnUpload()
{
    if (Upload())
        Ask("Upload successfully!", MB_ICONEXCLAMATION);
}

void CAudioTalkDlg::OnImport()
{
    CTalkHandler* talk = Talk();
    if (const std::string message = audiotalkrules::CheckImport(talk->IsBroadcasting(), talk->GetChannelFlag() != 0);
        !message.empty()) {
        Ask(message, MB_ICONEXCLAMATION);
        return;
    }
    std::string path;
    if (!qel::ui::Hosts::FileDialogs().OpenFile(GetSafeHwnd(), services_.translate("Import"),
                                                "XML Files (*.xml) | *.xml|", &path))
        return;
    // The file is read into a separate document, so an unreadable one leaves the current groups
    // untouched.
    XMLAudioGroupParser loaded;
    if (loaded.LoadFile(path.c_str()) < 0) {
        QEL_LOG(LOG_WARNING, "talk window: the groups file %s could not be read", path.c_str());
        Ask("failed to load xml!", MB_ICONEXCLAMATION);
        return;
    }
    if (services_.store == nullptr)
        return;
    services_.store->m_audioConfigEdit.CopyFrom(&loaded);
    modified_ = 1;
    // A failed upload still keeps the imported groups in the edited copy, with modified_ set, so
    // the user can upload them later.
    if (Upload()) {
        Reload();
        return;
    }
    // The items pointed into the groups the file replaced.
    RebuildGroupTree();
    groupTree_.SelectItem(NewGroupItem());
    ShowSelectedGroup(false);
}

void CAudioTalkDlg::OnExport()
{
    std::string path;
    if (!qel::ui::Hosts::FileDialogs().SaveFile(GetSafeHwnd(), services_.translate("Export"),
                                                "XML Files (*.xml) | *.xml|All Files(*.*)|*.*|", &path))
        return;
    path = audiotalkrules::ExportPath(path);
    // Writes the edited copy, so the file includes changes that have not been uploaded yet.
    if (services_.store == nullptr || services_.store->m_audioConfigEdit.SaveFile(path.c_str()) < 0)
        Ask("Failed to export!", MB_ICONEXCLAMATION);
}

// --- Start and stop -------------------------------------------------------------------------------

void CAudioTalkDlg::OnStartStop()
{
    CTalkHandler* talk = Talk();
    if (talk->IsBroadcasting()) {
        talk->StopTalk();
        if (services_.store != nullptr)
            services_.store->SetBroadcastGroup(AudioGroup{});
        // This merely posts a message, so OnUpdateButtons runs later and already sees waiting_ as
        // true.
        PostUpdate();
        waiting_ = true;
        startButton_.EnableWindow(FALSE);
        return;
    }
    if (const std::string message = audiotalkrules::CheckStartIdle(TalkOf(*talk)); !message.empty()) {
        Ask(message, MB_ICONEXCLAMATION);
        return;
    }
    AudioGroup group;
    CollectCheckedItems(&group);
    // StartBroadcast below takes no members, so the group has to be in the store before that call.
    // OnTalkEvent and OnCloseWindow read it back from there too.
    if (services_.store != nullptr)
        services_.store->SetBroadcastGroup(group);
    // With no limit service the limit is 20.
    const int limit = services_.broadcastLimit ? services_.broadcastLimit() : 20;
    const int members = group.GetMemberCount();
    const audiotalkrules::Start start = audiotalkrules::DecideStart(members, limit);
    if (!start.refusal.empty()) {
        Ask(start.refusal, MB_ICONEXCLAMATION);
        return;
    }
    if (start.askOverLimit) {
        // The number sits between two translated parts, so the finished text goes straight to the
        // box; Ask would try to translate the joined sentence.
        const std::string question =
            services_.translate("Broadcast over") + " " + std::to_string(limit) + " " +
            services_.translate("device must make quality influence, would you like to broadcast?");
        if (ShowMessageBoxEx(this, question, services_.translate("System Prompt"), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    if (services_.stopSound)
        services_.stopSound();
    const int broadcast = start.broadcast ? 1 : 0;
    // With no selection the first format is used, code 1 for "PCM".
    const int format = formatCombo_.GetCurSel() >= 0
                           ? static_cast<int>(formatCombo_.GetItemData(formatCombo_.GetCurSel()))
                           : kFormats[0].second;
    const size_t sampling = samplingCombo_.GetCurSel() >= 0
                                ? static_cast<size_t>(samplingCombo_.GetItemData(samplingCombo_.GetCurSel()))
                                : 0;
    // The index is checked against the table, so a missing or odd value gives 8000 Hz with 8 bits.
    const Sampling& s = kSamplings[sampling < std::size(kSamplings) ? sampling : 0];
    HTREEITEM selected = groupTree_.GetSelectedItem();
    // A start from the "New Group" node parks its members in scratch_, so they show again when the
    // user comes back to the node.
    if (selected != nullptr && GroupOf(selected) == nullptr) {
        scratch_.ClearDevices();
        scratch_.CopyFrom(group);
    }
    QEL_LOG(LOG_INFO, "talk window: %s to %d members, format %d, %d Hz, %d bits", broadcast ? "broadcast" : "talk",
            members, format, s.rate, s.bits);
    talk->StartBroadcast(broadcast, format, s.rate, s.bits);
    startItem_ = selected;
    SetEditMode(false, true);
    waiting_ = true;
    startButton_.EnableWindow(FALSE);
}

// Puts back the text saved when the start was confirmed, which removes the mark. Without a marked
// item it does nothing, so it may be called again.
void CAudioTalkDlg::RestoreBroadcastItem()
{
    if (broadcastItem_ != nullptr)
        groupTree_.SetItemText(broadcastItem_, broadcastText_);
    broadcastItem_ = nullptr;
}

void CAudioTalkDlg::OnUpdateButtons()
{
    // Reset before the work and before the window check, so that later changes can post a new
    // update.
    updatePosted_ = false;
    if (GetSafeHwnd() == 0)
        return;
    CTalkHandler* talk = Talk();
    const audiotalkrules::StartLook look =
        audiotalkrules::StartLookOf(TalkOf(*talk), talk->IsStopRequested(), CheckedMemberCount(), waiting_);
    startButton_.SetWindowText(services_.translate(look.text));
    // The mark is added to the saved text, not to the shown one, so repeated updates replace it
    // and do not pile up.
    if (!look.mark.empty() && broadcastItem_ != nullptr)
        groupTree_.SetItemText(broadcastItem_,
                               broadcastText_ + "\xE3\x80\x90" + services_.translate(look.mark) + "\xE3\x80\x91");
    startButton_.EnableWindow(look.enabled);
}

// Merges a burst of changes into one message: while an update is pending, further calls do
// nothing. OnUpdateButtons walks the whole device tree to count ticks, so running it on every
// change would be costly.
void CAudioTalkDlg::PostUpdate()
{
    if (GetSafeHwnd() == 0 || updatePosted_)
        return;
    updatePosted_ = true;
    PostMessage(WM_TALK_UPDATE_BUTTONS);
}

int CAudioTalkDlg::OnTalkAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    QEL_ASSERT_UI_THREAD();
    (void)request;
    // The window may not exist when an answer comes; -1 reports that it was not handled here.
    if (GetSafeHwnd() == 0)
        return -1;
    switch (answer.id) {
        case LOT_Talk_StartBroadcast: {
            waiting_ = false;
            HTREEITEM selected = groupTree_.GetSelectedItem();
            if (answer.result == LR_OK) {
                broadcastItem_ = selected;
                // The plain text is saved before OnUpdateButtons adds a mark, since
                // RestoreBroadcastItem writes it back.
                broadcastText_ = selected != nullptr ? groupTree_.GetItemText(selected) : std::string();
            } else if (selected == nullptr) {
                newGroupSelected_ = 0;
                return 0;
            } else if (GroupOf(selected) == nullptr) {
                // After a failed start the new group is open for editing again, while a real group
                // goes back to its locked view.
                SetEditMode(true, false);
            } else {
                SetEditMode(false, false);
            }
            PostUpdate();
            break;
        }
        case LOT_Talk_StopBroadcast: {
            waiting_ = false;
            RestoreBroadcastItem();
            startItem_ = nullptr;
            PostUpdate();
            // Editing reopens for the "New Group" node; a real group stays locked until the user
            // presses the modify button.
            SetEditMode(GroupOf(groupTree_.GetSelectedItem()) == nullptr, false);
            break;
        }
        case LOT_Cms_DeviceStatus:
            UpdateDeviceImage(records::CmsDeviceStatus::Read(answer).deviceId);
            break;
        default:
            break;
    }
    return 0;
}

int CAudioTalkDlg::OnTalkEvent(const LOGIC_COMMAND& event)
{
    QEL_ASSERT_UI_THREAD();
    if (GetSafeHwnd() == 0)
        return -1;
    switch (event.id) {
        case LOT_Ui_ConnectionState:
            // State 0 clears the device data and stops the talk; a relogin that did not fail loads
            // the tree again.
            if (records::ConnectionState::Read(event).state == 0)
                ClearDeviceData();
            break;
        case LOT_Ui_ReloginResult:
            if (records::ReloginResult::Read(event).failed == 0)
                ReloadDeviceData();
            break;
        case LOT_Ui_DeviceStatus:
            UpdateDeviceImage(records::DeviceStatus::Read(event).deviceId);
            break;
        case LOT_Ui_TalkEnded: {
            AudioGroup group;
            if (services_.store != nullptr)
                services_.store->GetBroadcastGroup(&group);
            const int members = group.GetMemberCount();
            if (members == 1) {
                // With a single member the end of its talk is the end of everything, so the
                // event's own text is shown.
                Say(services_.eventText ? services_.eventText(event) : std::string());
            } else if (members > 1 && records::TalkEvent::Read(event).detail == 4) {
                Ask("Audio broadcast was terminated, because all devices were canceled!", MB_ICONEXCLAMATION);
            } else {
                // Leaves the switch before the clean-up below: for a larger group, one ended talk
                // does not finish the broadcast.
                break;
            }
            waiting_ = false;
            RestoreBroadcastItem();
            PostUpdate();
            SetEditMode(GroupOf(groupTree_.GetSelectedItem()) == nullptr, false);
            break;
        }
        default:
            break;
    }
    return 0;
}

// Ends the talk and empties everything that refers to devices. The groups themselves stay, as does
// the group tree.
void CAudioTalkDlg::ClearDeviceData()
{
    Talk()->StopTalk();
    if (services_.store != nullptr)
        services_.store->SetBroadcastGroup(AudioGroup{});
    PostUpdate();
    scratch_.ClearDevices();
    deviceTree_.Clear();
    selectAll_.SetCheck(BST_UNCHECKED);
}

void CAudioTalkDlg::ReloadDeviceData()
{
    LoadDeviceTree();
    // The new tree carries no ticks yet, so they must not be collected: true would overwrite
    // scratch_ with an empty group.
    ShowSelectedGroup(false);
    // For the "New Group" node during a broadcast, the members are taken from the store's
    // broadcast group, because ClearDeviceData may have emptied scratch_.
    if (Talk()->IsBroadcasting() && GroupOf(groupTree_.GetSelectedItem()) == nullptr && services_.store != nullptr) {
        AudioGroup group;
        services_.store->GetBroadcastGroup(&group);
        CheckGroupMembers(group);
    }
}

// --- Closing -------------------------------------------------------------------------------------

void CAudioTalkDlg::OnCloseWindow()
{
    if (modified_ != 0 &&
        Ask("Data was modified, would you like to upload it?", MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        Upload();
    if (Talk()->IsBroadcasting()) {
        AudioGroup group;
        if (services_.store != nullptr)
            services_.store->GetBroadcastGroup(&group);
        if (Ask(audiotalkrules::CloseQuestion(group.GetMemberCount()), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
        // A broadcast is running here, so this call takes the stopping branch.
        OnStartStop();
    }
    // The window is hidden, not destroyed, so answers and events that arrive later still find it.
    ShowWindow(SW_HIDE);
}

// Overridden so that cancelling passes through the same questions; the dialog's default would end
// it without them.
void CAudioTalkDlg::OnCancel()
{
    OnCloseWindow();
}

void CAudioTalkDlg::CloseFrame()
{
    OnCloseWindow();
}

// --- Messages ------------------------------------------------------------------------------------

BOOL CAudioTalkDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDOK:
                OnStartStop();
                return TRUE;
            case IDCANCEL:
                OnCloseWindow();
                return TRUE;
            case IDC_TALK_MODIFY_GROUP:
                OnModifyGroup();
                return TRUE;
            case IDC_TALK_DELETE_GROUP:
                OnDeleteGroup();
                return TRUE;
            case IDC_TALK_CLEAR_GROUPS:
                OnClearGroups();
                return TRUE;
            case IDC_TALK_UPLOAD:
                OnUpload();
                return TRUE;
            case IDC_TALK_IMPORT:
                OnImport();
                return TRUE;
            case IDC_TALK_EXPORT:
                OnExport();
                return TRUE;
            case IDC_TALK_SELECT_ALL:
                OnSelectAll();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CAudioTalkDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->idFrom == IDC_TALK_DEVICE_TREE && header->code == NM_CLICK) {
        UINT flags = 0;
        HTREEITEM item = deviceTree_.HitTest(deviceTree_.GetLastClickPoint(), &flags);
        // A click counts when it lands on the tick box; one on the text or image just selects the
        // item and must not cascade.
        if (item != nullptr && (flags & TVHT_ONITEMSTATEICON))
            OnDeviceTreeClick(item);
        *result = 0;
        return TRUE;
    }
    if (header->idFrom == IDC_TALK_GROUP_TREE) {
        switch (header->code) {
            case TVN_SELCHANGED:
                // Selection changes made by the code may come through here as well, which is why
                // ticks and newGroupSelected_ are put in order before SelectItem is called.
                OnGroupSelChanged();
                *result = 0;
                return TRUE;
            case TVN_BEGINLABELEDIT:
                OnBeginLabelEdit(reinterpret_cast<NMTVDISPINFO*>(lParam), result);
                return TRUE;
            case TVN_ENDLABELEDIT:
                OnEndLabelEdit(reinterpret_cast<NMTVDISPINFO*>(lParam), result);
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}

LRESULT CAudioTalkDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TALK_UPDATE_BUTTONS) {
        OnUpdateButtons();
        return 0;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}
