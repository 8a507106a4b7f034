/*
 * Lets an operator choose which channels and alarm inputs of each device raise alarms in a scheme,
 * with a checkable device tree on one side and a paged grid of boxes on the other. Both edit one
 * working document in the data store; loading copies the stored scheme into it, and saving copies
 * it back after the upload has succeeded. Selecting a device builds its pages and fills the grid
 * fields from its record, and PushValues then carries those fields to the controls. Ticking a
 * device arms it whole and locks the grid. Records are made on demand and dropped when nothing in
 * them is armed, so a record pointer must not be used after pruning.
 */
#include "client/alarmcfg/alarmenablepage.h"

#include <QFont>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "client/shell/clientcontext.h"
#include "client/talk/talkskin.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/documents/xmlalarmenableparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"

namespace {

// The type switches in control order and the alarm type each stands for.
constexpr uint8_t kSwitchTypes[6] = {3, 1, 4, 2, 6, 101};
// An index into the switches, not an alarm type: kSwitchTypes[4] is 6. OnTreeCheck passes over
// this switch, whose control the template keeps hidden.
constexpr int kFiberSwitch = 4;
constexpr COLORREF kRed = 255;
// The grid in dialog units: the heads below the page box, then the 16 rows and the select-all row.
constexpr int kHeadTop = 68;
// Row r starts at 88 + 12r, so the sixteenth starts at 268. The select-all row follows at 88 + 192
// + 2 = 282 and ends at 292, inside the frame that ends at 302. More rows or a larger pitch need a
// taller page.
constexpr int kRowTop = 88;
constexpr int kRowPitch = 12;

}  // namespace

CAlarmEnablePage::CAlarmEnablePage(AlarmPageServices services, CWnd* parent)
    : CAlarmTreePage(IDD_ALARM_ENABLE_PAGE, std::move(services), parent)
{
    RegisterTemplate();
}

// The window is destroyed here, while the page's members and overrides still exist, because
// destroying it can still send messages to the page.
CAlarmEnablePage::~CAlarmEnablePage()
{
    DestroyWindow();
}

void CAlarmEnablePage::RegisterTemplate()
{
    // The template is registered once for the whole program; a second page finds it by its id and
    // leaves it alone.
    if (FindDialogTemplate(IDD_ALARM_ENABLE_PAGE) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_ALARM_ENABLE_PAGE;
    t.cx = 470;
    t.cy = 306;
    t.style = WS_CHILD | DS_SETFONT;
    const DWORD box = dlgitem::kTabStop | BS_AUTOCHECKBOX;
    const DWORD tree =
        dlgitem::kTabStop | TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    // Items that no code addresses carry the id 0xFFFF. OnInitDialog picks out the frames and
    // captions by that id to set their font, so a control that gets it takes that font too.
    t.items = {
        {"Button", "Alarm Device", 0xFFFF, 4, 4, 150, 298, dlgitem::kGroup},
        {"SysTreeView32", "", IDC_ENABLE_TREE, 9, 16, 140, 280, tree},
        {"Button", "Alarm Type", 0xFFFF, 160, 4, 306, 38, dlgitem::kGroup},
        // The switches below the frame's title line.
        {"Button", "Dynamic Detect", IDC_ENABLE_TYPE_FIRST, 166, 17, 90, 10, box},
        {"Button", "Video Lose", IDC_ENABLE_TYPE_FIRST + 1, 266, 17, 90, 10, box},
        {"Button", "Video Cover", IDC_ENABLE_TYPE_FIRST + 2, 366, 17, 90, 10, box},
        {"Button", "Outer Alarm", IDC_ENABLE_TYPE_FIRST + 3, 166, 29, 90, 10, box},
        {"Button", "Intel Alarm", IDC_ENABLE_TYPE_FIRST + 5, 266, 29, 90, 10, box},
        // In the template without being shown.
        {"Button", "FiberAlarm", IDC_ENABLE_TYPE_FIRST + 4, 366, 29, 90, 10, WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX},
        {"Button", "Add&RemoveDefend", 0xFFFF, 160, 44, 306, 258, dlgitem::kGroup},
        // The page box above the heads, at the right, over the alarm inputs' column.
        {"ComboBox", "", IDC_ENABLE_PAGE_BOX, 400, 54, 60, 80, WS_CHILD | WS_TABSTOP | CBS_DROPDOWNLIST},
        // The heads over the columns have room for two lines ("Motion Detection" wraps); the
        // alarm inputs' column is headed by the type they raise.
        {"Static", "Dynamic Detect", 0xFFFF, 200, kHeadTop, 50, 19, dlgitem::kChild},
        {"Static", "Video Lose", 0xFFFF, 250, kHeadTop, 50, 19, dlgitem::kChild},
        {"Static", "Video Cover", 0xFFFF, 300, kHeadTop, 50, 19, dlgitem::kChild},
        {"Static", "Intel Alarm", 0xFFFF, 350, kHeadTop, 50, 19, dlgitem::kChild},
        {"Static", "Outer Alarm", 0xFFFF, 398, kHeadTop, 62, 19, dlgitem::kChild},
    };
    // Each column's ids run on from its first id, one per row. OnCommand and ToggleColumn get the
    // row back by subtraction, so the blocks must not overlap. The row controls lack the visible
    // style and appear only when ShowDevicePage finds a number for them.
    for (int r = 0; r < kRows; ++r) {
        const int y = kRowTop + r * kRowPitch;
        const auto id = [r](UINT first) { return first + static_cast<UINT>(r); };
        t.items.push_back({"Static", "", id(IDC_ENABLE_CAM_LABEL_FIRST), 166, y, 34, 10, WS_CHILD});
        t.items.push_back({"Button", "", id(IDC_ENABLE_MOTION_FIRST), 214, y, 12, 10, WS_CHILD | BS_AUTOCHECKBOX});
        t.items.push_back({"Button", "", id(IDC_ENABLE_LOST_FIRST), 264, y, 12, 10, WS_CHILD | BS_AUTOCHECKBOX});
        t.items.push_back({"Button", "", id(IDC_ENABLE_COVER_FIRST), 314, y, 12, 10, WS_CHILD | BS_AUTOCHECKBOX});
        t.items.push_back({"Button", "", id(IDC_ENABLE_INTEL_FIRST), 364, y, 12, 10, WS_CHILD | BS_AUTOCHECKBOX});
        t.items.push_back({"Static", "", id(IDC_ENABLE_INPUT_LABEL_FIRST), 398, y, 40, 10, WS_CHILD});
        t.items.push_back({"Button", "", id(IDC_ENABLE_INPUT_FIRST), 444, y, 12, 10, WS_CHILD | BS_AUTOCHECKBOX});
    }
    const int y = kRowTop + kRows * kRowPitch + 2;
    t.items.push_back({"Static", "SelectAll", 0xFFFF, 166, y, 40, 10, dlgitem::kChild});
    t.items.push_back({"Button", "", IDC_ENABLE_ALL_MOTION, 214, y, 12, 10, box});
    t.items.push_back({"Button", "", IDC_ENABLE_ALL_LOST, 264, y, 12, 10, box});
    t.items.push_back({"Button", "", IDC_ENABLE_ALL_COVER, 314, y, 12, 10, box});
    t.items.push_back({"Button", "", IDC_ENABLE_ALL_INTEL, 364, y, 12, 10, box});
    t.items.push_back({"Button", "", IDC_ENABLE_ALL_INPUT, 444, y, 12, 10, box});
    RegisterDialogTemplate(t);
}

// The working copy belongs to the store, not to the page. Without a store this is null, and the
// callers then do nothing or return 0.
XMLAlarmEnableParser* CAlarmEnablePage::Document() const
{
    return services_.store != nullptr ? &services_.store->m_alarmEnableEdit : nullptr;
}

void CAlarmEnablePage::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Binds the tree and the page box to their controls; the set-up in OnInitDialog that uses them
    // depends on it.
    DDX_Control(dx, IDC_ENABLE_TREE, tree_);
    DDX_Control(dx, IDC_ENABLE_PAGE_BOX, pageBox_);
}

BOOL CAlarmEnablePage::OnInitDialog()
{
    CAlarmTreePage::OnInitDialog();
    qel::talk::SkinCombo(pageBox_, nullptr);
    const QFont groupFont(QStringLiteral("MS Shell Dlg"), 8);
    for (CWnd* w = GetWindow(GW_CHILD); w != nullptr; w = w->GetWindow(GW_HWNDNEXT))
        if (w->GetDlgCtrlID() == 0xFFFF && w->GetWidget() != nullptr)
            w->GetWidget()->setFont(groupFont);
    // No device is selected yet, so the rows and the page box stay hidden until a selection fills
    // them.
    HideRows();
    ShowControl(IDC_ENABLE_PAGE_BOX, false);
    PushValues();
    return TRUE;
}

// ---- Device facts --------------------------------------------------------------------------

const CAlarmEnablePage::OrgNode* CAlarmEnablePage::DeviceOf(HTREEITEM item) const
{
    if (item == nullptr || item == TVI_ROOT)
        return nullptr;
    // The item data holds the organization node as an integer. It goes back through the same node
    // type before the cast to OrgNode. Departments give null, which callers take as "not a
    // device".
    const auto* node = static_cast<const OrgNode*>(reinterpret_cast<IOrganizationView::Node>(tree_.GetItemData(item)));
    return node != nullptr && node->type == IOrganizationView::kDevice ? node : nullptr;
}

int CAlarmEnablePage::ChannelCount(const OrgNode* device)
{
    // The device reports its own count, so it is held between 0 and kMaxNumbers before it bounds a
    // loop that indexes the record's arrays.
    return std::clamp(device->channelCount, 0, kMaxNumbers);
}

int CAlarmEnablePage::CountedChannels(const OrgNode* device)
{
    // An IPC counts for one channel at most: a reported 4 gives 1, and a reported 0 stays 0. Other
    // devices keep their clamped count.
    return device->typeCode == DEVICE_TYPE_IPC ? std::min(1, ChannelCount(device)) : ChannelCount(device);
}

int CAlarmEnablePage::InputCount(const OrgNode* device)
{
    return std::clamp(device->alarmInCount, 0, kMaxNumbers);
}

bool CAlarmEnablePage::ChannelCounts(const OrgNode* device, int number)
{
    // A channel number counts when it lies below the clamped count and its flag is set. The range
    // is tested first, so the flags are never asked about a number outside it.
    return number >= 0 && number < ChannelCount(device) && device->ChannelFlags().test(static_cast<size_t>(number));
}

bool CAlarmEnablePage::InputCounts(const OrgNode* device, int number)
{
    return number >= 0 && number < InputCount(device) && device->AlarmInFlags().test(static_cast<size_t>(number));
}

size_t CAlarmEnablePage::ColumnIndex(int type)
{
    // This order is shared by rows_, selectAll_ and columnUsable_ and by the tables in FirstId and
    // SelectAllId, so a change here has to be made there as well. The intelligent type has no case
    // of its own and falls under the default, index 4.
    switch (type) {
        case kMotion:
            return 0;
        case kLost:
            return 1;
        case kCover:
            return 2;
        case kInput:
            return 3;
        default:
            return 4;
    }
}

UINT CAlarmEnablePage::FirstId(int type)
{
    static constexpr UINT kFirst[5] = {IDC_ENABLE_MOTION_FIRST, IDC_ENABLE_LOST_FIRST, IDC_ENABLE_COVER_FIRST,
                                       IDC_ENABLE_INPUT_FIRST, IDC_ENABLE_INTEL_FIRST};
    return kFirst[ColumnIndex(type)];
}

UINT CAlarmEnablePage::SelectAllId(int type)
{
    static constexpr UINT kAll[5] = {IDC_ENABLE_ALL_MOTION, IDC_ENABLE_ALL_LOST, IDC_ENABLE_ALL_COVER,
                                     IDC_ENABLE_ALL_INPUT, IDC_ENABLE_ALL_INTEL};
    return kAll[ColumnIndex(type)];
}

// Returns a reference into the record, so callers both read and assign through it. It ends with
// the record, and the number has to fit into eight bits. Inputs live in the outside array, the
// other types in the channel.
uint8_t& CAlarmEnablePage::Flag(AlarmEnableDevice* record, int type, int number)
{
    const auto n = static_cast<uint8_t>(number);
    AlarmEnableChannel* channel = record->GetChannel(n);
    switch (type) {
        case kMotion:
            return channel->motion;
        case kLost:
            return channel->lost;
        case kCover:
            return channel->cover;
        case kInput:
            return record->outside[n];
        default:
            return channel->intelalarm;
    }
}

bool CAlarmEnablePage::AllSet(const OrgNode* device, AlarmEnableDevice* record, int type)
{
    // Separates "all set" from "nothing to set": a device with no counted number gives false, so
    // its select-all box is not ticked for an empty column.
    bool any = false;
    if (type == kInput) {
        for (int i = 0; i < InputCount(device); ++i)
            if (InputCounts(device, i)) {
                any = true;
                if (record->outside[i] == 0)
                    return false;
            }
        return any;
    }
    for (int i = 0; i < CountedChannels(device); ++i)
        if (ChannelCounts(device, i)) {
            any = true;
            if (Flag(record, type, i) == 0)
                return false;
        }
    return any;
}

AlarmEnableDevice* CAlarmEnablePage::FindRecord(const OrgNode* device) const
{
    XMLAlarmEnableParser* document = Document();
    return document != nullptr && device != nullptr ? document->FindDevice(device->id.data()) : nullptr;
}

AlarmEnableDevice* CAlarmEnablePage::FindOrCreate(const OrgNode* device, bool* made)
{
    *made = false;
    AlarmEnableDevice* record = FindRecord(device);
    XMLAlarmEnableParser* document = Document();
    if (record == nullptr && document != nullptr && device != nullptr) {
        record = document->AddDevice(device->id.data());
        *made = record != nullptr;
    }
    return record;
}

bool CAlarmEnablePage::DeleteIfEmpty(const OrgNode* device, AlarmEnableDevice* record)
{
    // True means that the record has been deleted and the pointer passed in is dead. Only counted
    // channels and inputs are tested: a flag on a number that the device doesn't count doesn't
    // keep the record.
    if (device == nullptr || record == nullptr)
        return false;
    for (int i = 0; i < CountedChannels(device); ++i) {
        if (!ChannelCounts(device, i))
            continue;
        const AlarmEnableChannel& c = record->channels[i];
        if (c.motion != 0 || c.lost != 0 || c.cover != 0 || c.intelalarm != 0)
            return false;
    }
    for (int i = 0; i < InputCount(device); ++i)
        if (InputCounts(device, i) && record->outside[i] != 0)
            return false;
    Document()->DeleteDevice(device->id.data());
    return true;
}

void CAlarmEnablePage::PruneEmptyRecord(const OrgNode* device, AlarmEnableDevice* record)
{
    // The mark is taken off the selected item, not looked up from the device, so the device passed
    // in has to be the selected one. ShowDevicePage and ToggleColumn both take it from the
    // selection.
    if (DeleteIfEmpty(device, record))
        if (HTREEITEM selected = tree_.GetSelectedItem())
            MarkDefault(selected);
}

// ---- Tree marks and checks -----------------------------------------------------------------

void CAlarmEnablePage::MarkRed(HTREEITEM item)
{
    tree_.SetItemColor(item, kRed);
    tree_.SetItemBold(item, true);
}

void CAlarmEnablePage::MarkDefault(HTREEITEM item)
{
    tree_.ClearItemColor(item);
    tree_.SetItemBold(item, false);
}

int CAlarmEnablePage::ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl*, int)
{
    const auto* device = static_cast<const OrgNode*>(node);
    if (device == nullptr || device->type != IOrganizationView::kDevice)
        return 0;
    // Asking for a colour can change the document: a record without an armed number is deleted
    // here and its device keeps the default colour. Returning 1 means that the colour was set.
    AlarmEnableDevice* record = FindRecord(device);
    if (record == nullptr || DeleteIfEmpty(device, record))
        return 0;
    *color = kRed;
    return 1;
}

void CAlarmEnablePage::InitDeviceChecks(HTREEITEM item)
{
    // Null and TVI_ROOT both stand for the top level, where the walk begins at the first root item
    // and there are no ancestors to mark.
    const bool top = item == nullptr || item == TVI_ROOT;
    for (HTREEITEM child = top ? tree_.GetRootItem() : tree_.GetChildItem(item); child != nullptr;
         child = tree_.GetNextSiblingItem(child)) {
        // A red child needs no descent; its mark is carried up to the department above it. Any
        // other child is searched first, so marks and ticks from deeper levels are in place before
        // the child itself is tested.
        if (IsRed(child)) {
            // The item and its ancestors below the root.
            for (HTREEITEM up = top ? nullptr : item; up != nullptr && tree_.GetParentItem(up) != nullptr;
                 up = tree_.GetParentItem(up))
                MarkRed(up);
        } else {
            InitDeviceChecks(child);
        }
        const OrgNode* device = DeviceOf(child);
        if (device == nullptr)
            continue;
        bool made = false;
        AlarmEnableDevice* record = FindOrCreate(device, &made);
        if (record == nullptr)
            continue;
        // Fully armed: something counts, and every counted channel has motion, lost and cover
        // and every counted input is armed (intelligent is not tested).
        bool any = false, full = true;
        // Stops at the first counted number that isn't armed. With two counted channels that have
        // motion, lost and cover set, and no counted input, any and full both end true and the
        // device is ticked; with nothing counted, any stays false and it isn't.
        for (int i = 0; i < ChannelCount(device) && full; ++i) {
            if (!ChannelCounts(device, i))
                continue;
            const AlarmEnableChannel& c = record->channels[i];
            any = true;
            full = c.motion != 0 && c.lost != 0 && c.cover != 0;
        }
        for (int i = 0; i < InputCount(device) && full; ++i)
            if (InputCounts(device, i)) {
                any = true;
                full = record->outside[i] != 0;
            }
        full = full && any;
        if (full) {
            // The tick comes first because UpdateParentChecks reads it. armedCount_ counts devices
            // alone; departments ticked through their children don't add to it.
            tree_.SetCheck(child, TRUE);
            ++armedCount_;
            UpdateParentChecks(child);
        }
    }
}

// Ticks each parent whose children are all ticked and stops at the first that is ticked already or
// has an unticked child. While the tree is being set up, a department of three devices is
// therefore ticked when the third is reached.
void CAlarmEnablePage::UpdateParentChecks(HTREEITEM item)
{
    for (HTREEITEM parent = tree_.GetParentItem(item); parent != nullptr; parent = tree_.GetParentItem(parent)) {
        if (tree_.GetCheck(parent))
            return;
        for (HTREEITEM child = tree_.GetChildItem(parent); child != nullptr; child = tree_.GetNextSiblingItem(child))
            if (!tree_.GetCheck(child))
                return;
        tree_.SetCheck(parent, TRUE);
    }
}

// Climbs until a parent has a red child, then marks that parent and everything above it, the root
// included. Parents passed on the way have no red child and lose their mark.
void CAlarmEnablePage::MarkAncestors(HTREEITEM item)
{
    for (HTREEITEM parent = tree_.GetParentItem(item); parent != nullptr; parent = tree_.GetParentItem(parent)) {
        bool redChild = false;
        for (HTREEITEM child = tree_.GetChildItem(parent); child != nullptr && !redChild;
             child = tree_.GetNextSiblingItem(child))
            redChild = IsRed(child);
        if (redChild) {
            for (HTREEITEM up = parent; up != nullptr; up = tree_.GetParentItem(up))
                MarkRed(up);
            return;
        }
        MarkDefault(parent);
    }
}

void CAlarmEnablePage::SetSubtreeCheck(HTREEITEM item, BOOL check)
{
    for (HTREEITEM child = tree_.GetChildItem(item); child != nullptr; child = tree_.GetNextSiblingItem(child)) {
        // Only a child whose state really changes is marked, armed and counted, which keeps
        // armedCount_ equal to the number of ticked devices. The descent goes on either way,
        // because a child in the right state can still have others below it.
        if ((tree_.GetCheck(child) != FALSE) != (check != FALSE)) {
            tree_.SetCheck(child, check);
            if (check)
                MarkRed(child);
            else
                MarkDefault(child);
            if (DeviceOf(child) != nullptr) {
                ArmDevice(child, check != FALSE);
                armedCount_ += check ? 1 : -1;
            }
        }
        SetSubtreeCheck(child, check);
    }
}

void CAlarmEnablePage::ArmDevice(HTREEITEM item, bool on)
{
    const OrgNode* device = DeviceOf(item);
    if (device == nullptr)
        return;
    bool made = false;
    AlarmEnableDevice* record = FindOrCreate(device, &made);
    if (record == nullptr)
        return;
    // Switching a device off removes its whole record instead of clearing the flags, so the
    // document holds nothing for it.
    if (!on) {
        Document()->DeleteDevice(device->id.data());
        return;
    }
    // All channels up to the count get the four flags, intelligent included, without asking
    // ChannelCounts; inputs are armed only where InputCounts agrees.
    for (int i = 0; i < ChannelCount(device); ++i) {
        AlarmEnableChannel* c = record->GetChannel(static_cast<uint8_t>(i));
        c->motion = c->lost = c->cover = c->intelalarm = 1;
    }
    for (int i = 0; i < InputCount(device); ++i)
        if (InputCounts(device, i))
            record->SetOutsideEnable(static_cast<uint8_t>(i), 1);
}

void CAlarmEnablePage::OnTreeCheck(HTREEITEM item, BOOL newCheck)
{
    if (item == nullptr)
        return;
    // A root item is not marked red when it is ticked, but it does lose its mark when the tick is
    // removed.
    if (newCheck && tree_.GetParentItem(item) != nullptr)
        MarkRed(item);
    else if (!newCheck)
        MarkDefault(item);
    SetSubtreeCheck(item, newCheck);
    if (DeviceOf(item) != nullptr) {
        // SetSubtreeCheck handles what lies below the item, so the item itself is counted and
        // armed here.
        armedCount_ += newCheck ? 1 : -1;
        ArmDevice(item, newCheck != FALSE);
    }
    // The switches follow whether anything is armed; the fiber switch stays as it is.
    XMLAlarmEnableParser* document = Document();
    // One armed device is enough to switch the types on, and the last one gone switches them off.
    // This replaces what the operator chose on the switches, and it is written to the page and the
    // document together.
    const int on = armedCount_ < 1 ? 0 : 1;
    for (int i = 0; i < 6; ++i) {
        if (i == kFiberSwitch)
            continue;
        typeSwitch_[static_cast<size_t>(i)] = on;
        if (document != nullptr)
            document->typeEnables[kSwitchTypes[i]] = static_cast<uint8_t>(on);
    }
    // For the selected item no selection change will come, so the visible rows are updated here.
    // For another item, SelectItem brings the notification that has ShowDevicePage load them.
    if (tree_.GetSelectedItem() == item) {
        if (const OrgNode* device = DeviceOf(item)) {
            for (int r = 0; r < kRows; ++r) {
                const int n = pageOffset_ + r;
                if (ChannelCounts(device, n))
                    for (int type : {kMotion, kLost, kCover, kIntel})
                        rows_[static_cast<size_t>(r)][ColumnIndex(type)] = newCheck ? 1 : 0;
                if (InputCounts(device, n))
                    rows_[static_cast<size_t>(r)][ColumnIndex(kInput)] = newCheck ? 1 : 0;
            }
        }
        selectAll_.fill(newCheck ? 1 : 0);
    } else {
        tree_.SelectItem(item);
    }
    // A ticked device is armed whole, so its single boxes are locked until the tick is removed.
    EnableGrid(!newCheck);
    PushValues();
}

void CAlarmEnablePage::OnTypeSwitch(UINT control)
{
    const int index = static_cast<int>(control) - IDC_ENABLE_TYPE_FIRST;
    if (index < 0 || index >= 6)
        return;
    // The value goes to the field as well as to the document, since PushValues paints the switches
    // from the field and would otherwise undo the click.
    typeSwitch_[static_cast<size_t>(index)] = CheckOf(control);
    if (XMLAlarmEnableParser* document = Document())
        document->typeEnables[kSwitchTypes[index]] = static_cast<uint8_t>(typeSwitch_[static_cast<size_t>(index)]);
}

// ---- Loading and saving --------------------------------------------------------------------

void CAlarmEnablePage::ReloadTree()
{
    tree_.Clear();
    // No box is checked in a new tree: the count starts again with the checks made on it.
    armedCount_ = 0;
    // Departments and devices are loaded without their channels, which the grid shows instead.
    LoadTree(kTreeDepartments | kTreeDevices);
}

void CAlarmEnablePage::LoadArming()
{
    XMLAlarmEnableParser* document = Document();
    if (document == nullptr)
        return;
    // Scheme id 0 is a new scheme with no stored copy: the working document is shown as it stands.
    // For any other id a missing stored copy ends the load with nothing changed.
    if (schemeId_ != 0) {
        XMLAlarmEnableParser* kept = services_.store->GetSchemeAlarmEnable(schemeId_);
        if (kept == nullptr)
            return;
        document->CopyFrom(kept);
    }
    for (int i = 0; i < 6; ++i)
        typeSwitch_[static_cast<size_t>(i)] = document->GetTypeEnable(kSwitchTypes[i]);
    // The document has to be filled before the tree is loaded, because ItemColor looks up each
    // device's record in it.
    ReloadTree();
    armedCount_ = 0;
    if (HTREEITEM root = tree_.GetRootItem())
        tree_.SelectItem(root);
    InitDeviceChecks(TVI_ROOT);
    // Comes after the ticks are set, because ShowDevicePage reads the selected item's tick to
    // decide whether the grid is locked.
    ShowDevicePage(-1);
    PushValues();
}

int CAlarmEnablePage::SaveArming()
{
    XMLAlarmEnableParser* document = Document();
    if (document == nullptr || !services_.upload)
        return 0;
    // Part 2 is the arming part of the scheme. A result of 0 is a failure, and the stored copy
    // then stays as it was.
    const int result = services_.upload(2, static_cast<uint32_t>(schemeId_));
    if (result == 0)
        return result;
    XMLAlarmEnableParser* kept = services_.store->GetSchemeAlarmEnable(schemeId_);
    if (kept == nullptr) {
        // A scheme without a stored copy gets a new one, which the store takes over. A result
        // other than 0 means that it did not, so the parser is deleted here.
        auto* made = new XMLAlarmEnableParser();
        made->CopyFrom(document);
        if (services_.store->SetSchemeAlarmEnable(schemeId_, made) != 0)
            delete made;
    } else {
        kept->CopyFrom(document);
    }
    return result;
}

void CAlarmEnablePage::ClearPage()
{
    // Empties what the page shows and leaves the working document alone. The type switches keep
    // their fields and are painted again with them.
    tree_.Clear();
    for (auto& row : rows_)
        row.fill(0);
    selectAll_.fill(0);
    PushValues();
}

// ---- The grid ------------------------------------------------------------------------------

void CAlarmEnablePage::ShowControl(UINT id, bool show)
{
    if (CWnd* w = GetDlgItem(static_cast<int>(id)))
        w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CAlarmEnablePage::SetCheckOf(UINT id, int value)
{
    if (auto* b = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(id))))
        b->SetCheck(value != 0 ? BST_CHECKED : BST_UNCHECKED);
}

int CAlarmEnablePage::CheckOf(UINT id) const
{
    auto* b = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(id)));
    // A missing control and a control that isn't a button both read as 0, like an unticked box.
    return b != nullptr && b->GetCheck() == BST_CHECKED ? 1 : 0;
}

bool CAlarmEnablePage::ChannelRowShown(int row) const
{
    CWnd* w = GetDlgItem(static_cast<int>(IDC_ENABLE_MOTION_FIRST) + row);
    // The motion box stands for the whole channel row, as ShowDevicePage shows the boxes of a row
    // together. isHidden() is asked, so the answer doesn't change when the page itself lies on a
    // tab that isn't shown.
    return w != nullptr && w->GetWidget() != nullptr && !w->GetWidget()->isHidden();
}

bool CAlarmEnablePage::InputRowShown(int row) const
{
    // Inputs are asked separately, because a row can have an input without a channel or a channel
    // without an input.
    CWnd* w = GetDlgItem(static_cast<int>(IDC_ENABLE_INPUT_FIRST) + row);
    return w != nullptr && w->GetWidget() != nullptr && !w->GetWidget()->isHidden();
}

void CAlarmEnablePage::HideRows()
{
    for (int r = 0; r < kRows; ++r) {
        const auto u = static_cast<UINT>(r);
        for (UINT first :
             {IDC_ENABLE_CAM_LABEL_FIRST, IDC_ENABLE_MOTION_FIRST, IDC_ENABLE_LOST_FIRST, IDC_ENABLE_COVER_FIRST,
              IDC_ENABLE_INTEL_FIRST, IDC_ENABLE_INPUT_LABEL_FIRST, IDC_ENABLE_INPUT_FIRST})
            ShowControl(first + u, false);
    }
}

void CAlarmEnablePage::EnableGrid(bool enable)
{
    for (int type : {kMotion, kLost, kCover, kInput, kIntel}) {
        for (int r = 0; r < kRows; ++r)
            if (CWnd* w = GetDlgItem(static_cast<int>(FirstId(type)) + r))
                w->EnableWindow(enable);
        // A select-all box also needs a column with something to select; columnUsable_ holds what
        // BuildPages found for the device.
        if (CWnd* w = GetDlgItem(static_cast<int>(SelectAllId(type))))
            w->EnableWindow(enable && columnUsable_[ColumnIndex(type)]);
    }
}

void CAlarmEnablePage::PushValues()
{
    // Works in one direction, from the fields to the controls. Code that changes a field has to
    // call this afterwards or set the control itself.
    for (int i = 0; i < 6; ++i)
        SetCheckOf(IDC_ENABLE_TYPE_FIRST + static_cast<UINT>(i), typeSwitch_[static_cast<size_t>(i)]);
    for (int type : {kMotion, kLost, kCover, kInput, kIntel}) {
        SetCheckOf(SelectAllId(type), selectAll_[ColumnIndex(type)]);
        for (int r = 0; r < kRows; ++r)
            SetCheckOf(FirstId(type) + static_cast<UINT>(r), rows_[static_cast<size_t>(r)][ColumnIndex(type)]);
    }
}

int CAlarmEnablePage::BuildPages(const OrgNode* device, AlarmEnableDevice* record)
{
    // Stays at -1 until a counted number is found. Channels and inputs share the rows, so the
    // higher of the two decides the number of pages.
    int highest = -1;
    bool anyChannel = false, anyInput = false;
    for (int i = 0; i < CountedChannels(device); ++i)
        if (ChannelCounts(device, i)) {
            anyChannel = true;
            highest = std::max(highest, i);
        }
    for (int type : {kMotion, kLost, kCover, kIntel}) {
        columnUsable_[ColumnIndex(type)] = anyChannel;
        selectAll_[ColumnIndex(type)] = anyChannel && AllSet(device, record, type) ? 1 : 0;
    }
    for (int i = 0; i < InputCount(device); ++i)
        if (InputCounts(device, i)) {
            anyInput = true;
            highest = std::max(highest, i);
        }
    columnUsable_[ColumnIndex(kInput)] = anyInput;
    selectAll_[ColumnIndex(kInput)] = anyInput && AllSet(device, record, kInput) ? 1 : 0;
    // A return of 0 tells ShowDevicePage that the device has nothing to show.
    if (!anyChannel && !anyInput) {
        selectAll_.fill(0);
        return 0;
    }
    // Numbers start at 0: a highest number of 15 gives 15 / 16 + 1 = 1 page, and 16 gives 2. Gaps
    // between counted numbers still take up their rows.
    const int pages = highest / kRows + 1;
    pageBox_.ResetContent();
    if (pages < 2) {
        ShowControl(IDC_ENABLE_PAGE_BOX, false);
        return pages;
    }
    for (int p = 1; p <= pages; ++p) {
        char text[64];
        std::snprintf(text, sizeof(text), "%d%s", p, services_.translate("Page").c_str());
        pageBox_.AddString(text);
    }
    // The first page is chosen to agree with ShowDevicePage, which continues with page 0 after the
    // build.
    pageBox_.SetCurSel(0);
    ShowControl(IDC_ENABLE_PAGE_BOX, true);
    return pages;
}

// Page -1 means that the device has changed: the select-all values and the page list are worked
// out again before its first page is shown. Any other value turns to that page of the same device.
// The rows are hidden first and only the counted ones come back.
void CAlarmEnablePage::ShowDevicePage(int page)
{
    HideRows();
    if (page == -1) {
        ShowControl(IDC_ENABLE_PAGE_BOX, false);
        selectAll_.fill(0);
    }
    HTREEITEM item = tree_.GetSelectedItem();
    const OrgNode* device = DeviceOf(item);
    if (device == nullptr)
        return;
    bool made = false;
    AlarmEnableDevice* record = FindOrCreate(device, &made);
    if (record == nullptr)
        return;
    // Viewing a device needs a record, so a new one is made and marked for now. If it is still
    // empty at the end, PruneEmptyRecord removes both the record and the mark.
    if (made)
        MarkRed(item);
    if (page == -1) {
        if (BuildPages(device, record) == 0) {
            MarkDefault(item);
            return;
        }
        page = 0;
    }
    // Page 1 gives the offset 16, so its rows stand for the numbers 16 to 31. The clamp keeps the
    // offset within kMaxNumbers.
    pageOffset_ = std::clamp(page, 0, kMaxNumbers / kRows - 1) * kRows;
    for (int r = 0; r < kRows; ++r) {
        const int n = pageOffset_ + r;
        const auto u = static_cast<UINT>(r);
        char text[64];
        // The labels count from 1 while the numbers count from 0: the first row of the second page
        // reads 17.
        std::snprintf(text, sizeof(text), "%s%d", services_.translate("CAM").c_str(), n + 1);
        alarmcfg::SetControlText(this, static_cast<int>(IDC_ENABLE_CAM_LABEL_FIRST + u), text);
        std::snprintf(text, sizeof(text), "%s%d", services_.translate("Alarm").c_str(), n + 1);
        alarmcfg::SetControlText(this, static_cast<int>(IDC_ENABLE_INPUT_LABEL_FIRST + u), text);
        auto& row = rows_[static_cast<size_t>(r)];
        if (ChannelCounts(device, n)) {
            for (int type : {kMotion, kLost, kCover, kIntel}) {
                row[ColumnIndex(type)] = Flag(record, type, n);
                ShowControl(FirstId(type) + u, true);
            }
            ShowControl(IDC_ENABLE_CAM_LABEL_FIRST + u, true);
        }
        if (InputCounts(device, n)) {
            row[ColumnIndex(kInput)] = record->outside[n];
            ShowControl(IDC_ENABLE_INPUT_LABEL_FIRST + u, true);
            ShowControl(IDC_ENABLE_INPUT_FIRST + u, true);
        }
    }
    EnableGrid(!tree_.GetCheck(item));
    // Has to come last, since it may delete the record that the loop above reads from.
    PruneEmptyRecord(device, record);
}

// A positive control is the id of one box in the column; -1 stands for the column's select-all
// box.
void CAlarmEnablePage::ToggleColumn(int type, int control)
{
    HTREEITEM item = tree_.GetSelectedItem();
    const OrgNode* device = DeviceOf(item);
    if (device == nullptr)
        return;
    bool made = false;
    AlarmEnableDevice* record = FindOrCreate(device, &made);
    if (record == nullptr)
        return;
    if (made) {
        MarkRed(item);
        MarkAncestors(item);
    }
    const size_t column = ColumnIndex(type);
    bool unchecked = false;
    if (control > 0) {
        const int row = control - static_cast<int>(FirstId(type));
        // With the second page shown the offset is 16, so the third box, row 2, changes number 18.
        const int number = pageOffset_ + row;
        if (row < 0 || row >= kRows || number >= kMaxNumbers)
            return;
        const int value = CheckOf(static_cast<UINT>(control));
        rows_[static_cast<size_t>(row)][column] = value;
        Flag(record, type, number) = static_cast<uint8_t>(value);
        unchecked = value == 0;
        // One cleared box settles that the column isn't full. A ticked one may have completed it,
        // so the record is searched, which also covers the pages not shown.
        selectAll_[column] = unchecked ? 0 : (AllSet(device, record, type) ? 1 : 0);
    } else {
        const int value = CheckOf(SelectAllId(type));
        if (type == kInput) {
            for (int i = 0; i < InputCount(device); ++i)
                if (InputCounts(device, i))
                    record->SetOutsideEnable(static_cast<uint8_t>(i), static_cast<uint8_t>(value));
        } else {
            // Select-all reaches every counted channel of the device, on all pages. The loop over
            // the rows below then brings the visible page into line.
            for (int i = 0; i < CountedChannels(device); ++i)
                if (ChannelCounts(device, i))
                    Flag(record, type, i) = static_cast<uint8_t>(value);
        }
        for (int r = 0; r < kRows; ++r) {
            const int n = pageOffset_ + r;
            const bool counts =
                type == kInput ? InputCounts(device, n) : n < CountedChannels(device) && ChannelCounts(device, n);
            if (counts) {
                rows_[static_cast<size_t>(r)][column] = value;
                SetCheckOf(FirstId(type) + static_cast<UINT>(r), value);
            }
        }
        selectAll_[column] = value;
        unchecked = value == 0;
    }
    SetCheckOf(SelectAllId(type), selectAll_[column]);
    // Only clearing a flag can leave a record empty, so the search for armed numbers is skipped
    // after a tick.
    if (unchecked)
        PruneEmptyRecord(device, record);
}

// ---- Messages ------------------------------------------------------------------------------

BOOL CAlarmEnablePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_ENABLE_PAGE_BOX && code == CBN_SELCHANGE) {
        // The page box's selection is the page number counted from 0, as ShowDevicePage expects
        // it.
        ShowDevicePage(pageBox_.GetCurSel());
        PushValues();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        if (id >= IDC_ENABLE_TYPE_FIRST && id < IDC_ENABLE_TYPE_FIRST + 6) {
            OnTypeSwitch(id);
            return TRUE;
        }
        // Each type owns a block of kRows ids and one select-all id, so the id alone tells the
        // column and, inside the block, the row.
        for (int type : {kMotion, kLost, kCover, kInput, kIntel}) {
            if (id >= FirstId(type) && id < FirstId(type) + kRows) {
                ToggleColumn(type, static_cast<int>(id));
                return TRUE;
            }
            if (id == SelectAllId(type)) {
                ToggleColumn(type, -1);
                return TRUE;
            }
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CAlarmEnablePage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_ENABLE_TREE) {
        if (header->code == TVN_SELCHANGED) {
            // A new selection always starts with a rebuilt first page, since the next device can
            // have other channels and another number of pages.
            ShowDevicePage(-1);
            PushValues();
            *result = 0;
            return TRUE;
        }
        if (header->code == NM_CLICK) {
            UINT flags = 0;
            // The click message names no item, so the item is found from the point of the last
            // click. The flags tell a click on the tick box from one on the text, which only
            // selects.
            HTREEITEM item = tree_.HitTest(tree_.GetLastClickPoint(), &flags);
            // The box has already turned over: its tick now is the new state.
            if (item != nullptr && (flags & TVHT_ONITEMSTATEICON))
                OnTreeCheck(item, tree_.GetCheck(item));
            *result = 0;
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
