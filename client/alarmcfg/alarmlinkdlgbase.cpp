/*
 * Builds the window that the linkage dialogs share and decides which cameras and outputs may be
 * shown. OnInitDialog has the derived class fill its settings, reloads the organisation snapshot,
 * loads the source tree from it and then has the derived class list the entry's links. Items of
 * both trees refer to nodes of that one snapshot, which is how a selection is turned back into a
 * device, channel or output. OnCommand passes the add and remove buttons to the derived class,
 * while the ways of closing go through End.
 */
#include "client/alarmcfg/alarmlinkdlgbase.h"

#include <QFont>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "client/talk/talkskin.h"
#include "logic/text/logictext.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/organization/rightcodes.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/messagedlg.h"

namespace alarmcfg {

namespace {

// The device's right record grants code for the zero-based number.
bool Granted(CDataCenter* store, const char* deviceId, uint32_t code, int32_t number)
{
    RUD_RIGHTS rights{};
    if (store->GetDeviceRights(deviceId, &rights) != 0)
        return false;
    RUDRightSlot slot{};
    // A right that is not found, a cleared flag or a missing list refuses every number.
    if (!FindRightSlot(&rights, code, &slot) || slot.flag == nullptr || *slot.flag == 0 || slot.list == nullptr)
        return false;
    // The range is tested before the list is read: with a listSize of 4, numbers 0 to 3 are looked
    // up, while -1 and 4 are refused.
    return number >= 0 && static_cast<uint32_t>(number) < slot.listSize && slot.list[number] != 0;
}

std::string TitleOf(CDataCenter* store, const char* id, bool isDevice)
{
    // Starts zeroed, so the title is empty when GetTitle writes nothing.
    char title[512] = {};
    store->GetTitle(id, isDevice, title, sizeof(title));
    return title;
}

}  // namespace

bool CameraVisible(CDataCenter* store, const char* cameraId, std::string* deviceTitle, std::string* channelTitle)
{
    if (store == nullptr || cameraId == nullptr || cameraId[0] == '\0')
        return false;
    auto device = std::make_unique<DEVICE_INFO>();
    // The id is tried as a device first. Once it matches one, the right for number 0 decides, and
    // a refusal does not fall through to the channel lookup.
    if (store->GetDeviceInfo(cameraId, device.get()) == 0) {
        if (!Granted(store, cameraId, RIGHT_LIVE_VIEW, 0))
            return false;
        *deviceTitle = TitleOf(store, cameraId, true);
        // Clears what an earlier call may have left, so the caller can tell a device from a
        // channel by the empty title.
        channelTitle->clear();
        return true;
    }
    CHANNEL_INFO channel{};
    // Rights belong to the device, so a channel is checked under its device's id with its own
    // number. Neither title is written until this has passed.
    if (store->GetChannelInfo(cameraId, &channel) != 0 ||
        !Granted(store, channel.deviceId, RIGHT_LIVE_VIEW, channel.number))
        return false;
    *deviceTitle = TitleOf(store, channel.deviceId, true);
    *channelTitle = TitleOf(store, cameraId, false);
    return true;
}

bool OutputVisible(CDataCenter* store, const char* outputId, std::string* deviceTitle, std::string* outputName)
{
    if (store == nullptr || outputId == nullptr)
        return false;
    char deviceId[32] = {};
    int32_t number = -1;
    // Takes the id apart: d16O1 gives device d16 and number 1. An id that does not split is
    // treated as not visible.
    if (SplitAlarmOutId(outputId, deviceId, sizeof(deviceId), &number) != 0)
        return false;
    auto device = std::make_unique<DEVICE_INFO>();
    if (store->GetDeviceInfo(deviceId, device.get()) != 0 || !Granted(store, deviceId, RIGHT_9010, number))
        return false;
    // Stays false when the device has no node or no output of that number, so a granted right
    // alone does not make an output visible.
    bool found = false;
    // Looked up again under the index lock: the node stays valid only while it is held.
    store->WithDevice(deviceId, [&](const DEVICE_INFO& current) {
        // The name is copied into the caller's string inside the callback, so no pointer to the
        // output outlives the lock.
        if (current.node != nullptr)
            if (RUDAlarmout* out = current.node->GetAlarmout(number)) {
                *outputName = out->title.c_str();
                found = true;
            }
    });
    // The device title is fetched only after WithDevice has returned, so TitleOf does not call the
    // store from inside the callback.
    if (!found)
        return false;
    *deviceTitle = TitleOf(store, deviceId, true);
    return true;
}

void Warn(CWnd* owner, const Translator& translate, const std::string& text)
{
    ShowMessageBoxEx(owner, translate(text), translate("System Prompt"), MB_ICONEXCLAMATION);
}

}  // namespace alarmcfg

void CAlarmLinkDlgBase::RegisterLinkTemplate(UINT templateId, UINT sourceTreeId, const LinkFrame& frame,
                                             const std::vector<DialogItemTemplate>& settings)
{
    const DWORD tree = dlgitem::kTabStop | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    std::vector<DialogItemTemplate> items{
        {"Static", frame.sourceTitle, 0xFFFF, 10, 24, 160, 10, dlgitem::kChild},
        {"SysTreeView32", "", sourceTreeId, 10, 36, 160, 184, tree},
        {"Button", frame.groupTitle, frame.groupId, 176, 32, 104, frame.groupHeight, dlgitem::kGroup},
    };
    // Tab order follows template order, so the settings go in between the source tree and the add
    // button.
    items.insert(items.end(), settings.begin(), settings.end());
    items.insert(items.end(), {
                                  {"Button", ">>", IDC_LINK_ADD, 200, frame.addTop, 56, 14, dlgitem::kTabStop},
                                  {"Button", "<<", IDC_LINK_REMOVE, 200, frame.addTop + 22, 56, 14, dlgitem::kTabStop},
                                  {"Static", frame.linkedTitle, 0xFFFF, 286, 24, 160, 10, dlgitem::kChild},
                                  {"SysTreeView32", "", IDC_LINK_LINKED, 286, 36, 160, 184, tree},
                                  {"Button", "OK", IDC_LINK_OK, 164, 230, 56, 14, dlgitem::kTabStop},
                                  {"Button", "Cancel", IDC_LINK_CANCEL, 236, 230, 56, 14, dlgitem::kTabStop},
                              });
    RegisterDialogTemplateOnce(templateId, 456, 252, WS_POPUP | DS_SETFONT, std::move(items));
}

// snapshot_ is built from services_.store, not from the parameter, which has been moved from by
// then. This relies on services_ being declared before snapshot_ in the class.
CAlarmLinkDlgBase::CAlarmLinkDlgBase(UINT templateId, UINT sourceTreeId, AlarmPageServices services)
    : CPopDlgFrame("", templateId, nullptr, kFrameCloseButton, true),
      services_(std::move(services)),
      snapshot_(services_.store),
      sourceTreeId_(sourceTreeId),
      dialogId_(templateId)
{
}

CAlarmLinkDlgBase::~CAlarmLinkDlgBase()
{
    // Takes the window down while the trees, buttons and snapshot still exist; members are
    // destroyed only after this body.
    DestroyWindow();
}

BOOL CAlarmLinkDlgBase::Create(CWnd* parent)
{
    return CDialog::Create(dialogId_, parent);
}

void CAlarmLinkDlgBase::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, static_cast<int>(sourceTreeId_), sourceTree_);
    DDX_Controls(dx, {
                         {IDC_LINK_LINKED, linkedTree_},
                         {IDC_LINK_ADD, linkButton_},
                         {IDC_LINK_REMOVE, unlinkButton_},
                         {IDC_LINK_OK, okButton_},
                         {IDC_LINK_CANCEL, cancelButton_},
                     });
}

BOOL CAlarmLinkDlgBase::OnInitDialog()
{
    // Comes first because the steps below already use the bound controls.
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    // Reset at each opening, so LastResult does not report how an earlier run of the same object
    // ended.
    lastResult_ = 0;
    for (CWinXPButtonST* b : {&linkButton_, &unlinkButton_, &okButton_, &cancelButton_})
        qel::talk::SkinButton(*b);
    if (CWnd* group = GetDlgItem(static_cast<int>(groupId_)); group != nullptr && group->GetWidget() != nullptr)
        group->GetWidget()->setFont(QFont(QStringLiteral("MS Shell Dlg"), 8));
    FillSettings();
    // stay_ starts at 20 and is kept by the object, so a dialog opened again shows the value it
    // last held.
    SetStayText(std::to_string(stay_));
    sourceTree_.Clear();
    snapshot_.SetStore(services_.store);
    // Must precede LoadTree and AddLinkedItems: the first shows this snapshot, and the second
    // looks up its nodes through FindNode.
    snapshot_.Reload();
    sourceTree_.SetView(&snapshot_);
    sourceTree_.LoadTree(SourceFlags(), services_.HideEmptyDepartments(), false);
    if (HTREEITEM root = sourceTree_.GetRootItem())
        sourceTree_.Expand(root, TVE_EXPAND);
    linkedTree_.Clear();
    linkedTree_.SetView(&snapshot_);
    AddLinkedItems();
    return TRUE;
}

void CAlarmLinkDlgBase::AddLinkedItem(const OrgNode* node, const std::string& text, const std::string& detail)
{
    HTREEITEM root = linkedTree_.InsertItem(text);
    // The pointer passes through the view's Node type on its way in, and NodeOf takes the same
    // steps backwards. A null node is stored as 0.
    linkedTree_.SetItemData(root, reinterpret_cast<uintptr_t>(static_cast<IOrganizationView::Node>(node)));
    HTREEITEM child = linkedTree_.InsertItem(detail, root);
    // The 0 marks a detail line: NodeOf returns null for it, so it cannot be taken for a link.
    linkedTree_.SetItemData(child, 0);
    linkedTree_.Expand(root, TVE_EXPAND);
}

const CAlarmLinkDlgBase::OrgNode* CAlarmLinkDlgBase::FindNode(int type, const std::string& id) const
{
    // A std::function, because the lambda has to call itself for the sub-departments. Devices of a
    // department are searched before its sub-departments, and the first match wins.
    std::function<const OrgNode*(const OrgNode*)> walk = [&](const OrgNode* at) -> const OrgNode* {
        for (const OrgNode* device : at->devices) {
            if (type == IOrganizationView::kDevice && device->id == id)
                return device;
            // Every type but kChannel picks the alarm outputs here; the next test keeps that list
            // from being searched when a device is wanted.
            const auto& children = type == IOrganizationView::kChannel ? device->channels : device->alarmOuts;
            if (type != IOrganizationView::kDevice)
                for (const OrgNode* child : children)
                    if (child->id == id)
                        return child;
        }
        for (const OrgNode* department : at->departments)
            if (const OrgNode* found = walk(department))
                return found;
        return nullptr;
    };
    const auto* root = static_cast<const OrgNode*>(snapshot_.Root());
    return root != nullptr ? walk(root) : nullptr;
}

const CAlarmLinkDlgBase::OrgNode* CAlarmLinkDlgBase::NodeOf(HTREEITEM item, const CMyTreeCtrl& tree) const
{
    if (item == nullptr)
        return nullptr;
    // The tree passed in must be the one the item belongs to, since the item data is read from it.
    return static_cast<const OrgNode*>(reinterpret_cast<IOrganizationView::Node>(tree.GetItemData(item)));
}

std::string CAlarmLinkDlgBase::ItemText(UINT id) const
{
    CWnd* w = GetDlgItem(static_cast<int>(id));
    // A control that does not exist reads as empty text, the same as an empty edit.
    return w != nullptr ? w->GetWindowText() : std::string();
}

void CAlarmLinkDlgBase::SetStayText(const std::string& text)
{
    alarmcfg::SetControlText(this, static_cast<int>(stayId_), text);
}

int CAlarmLinkDlgBase::CheckInput()
{
    // The check writes the parsed number straight into stay_, so after a result of 0 the member
    // holds the stay to use.
    const std::string message = alarmlinkrules::CheckStay(ItemText(stayId_), &stay_);
    if (!message.empty()) {
        alarmcfg::Warn(this, services_.translate, message);
        return -1;
    }
    return 0;
}

alarmlinkrules::Target CAlarmLinkDlgBase::SelectedTarget(std::string* id) const
{
    using alarmlinkrules::Target;
    HTREEITEM item = sourceTree_.GetSelectedItem();
    if (item == nullptr)
        return Target::Nothing;
    const OrgNode* node = NodeOf(item, sourceTree_);
    if (node == nullptr)
        return Target::Unknown;
    *id = node->id;
    // Only an IPC device counts as a camera by itself. Any other device, such as a recorder, ends
    // as Other, as a department does.
    if (node->type == IOrganizationView::kDevice && node->typeCode == DEVICE_TYPE_IPC)
        return Target::IpcDevice;
    if (node->type == IOrganizationView::kChannel)
        return Target::Channel;
    if (node->type == IOrganizationView::kAlarmOut)
        return Target::AlarmOutput;
    return Target::Other;
}

void CAlarmLinkDlgBase::End(int result)
{
    // Recorded apart from EndDialog, because a host that used Create has no DoModal return value
    // to read.
    lastResult_ = result;
    EndDialog(result);
}

BOOL CAlarmLinkDlgBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_LINK_ADD:
                OnLink();
                return TRUE;
            case IDC_LINK_REMOVE:
                OnUnlink();
                return TRUE;
            // OK has no links to collect: they went into the entry as they were made. The result
            // tells the host whether to keep its edited copy.
            case IDC_LINK_OK:
                UpdateData(TRUE);
                End(IDOK);
                return TRUE;
            case IDC_LINK_CANCEL:
            // Esc arrives as IDCANCEL rather than as the Cancel button's own id, so both are
            // handled.
            case IDCANCEL:
                End(IDCANCEL);
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

void CAlarmLinkDlgBase::OnCancel()
{
    // Goes through End, as CloseFrame does, so lastResult_ becomes IDCANCEL however the dialog is
    // dismissed.
    End(IDCANCEL);
}

void CAlarmLinkDlgBase::CloseFrame()
{
    End(IDCANCEL);
}
