/*
 * Edits the alarm linkage of one scheme through a working document that the data store owns,
 * keeping the tree colours, lists and check boxes in step with it. A tree selection runs through
 * OnSourceChanged, and for channels and IPC devices on through OnTypeChanged, to settle
 * currentSource_ and currentEntry_, which are plain pointers into that document. Edits first call
 * MakeSureOfEntry to create missing records and later PruneEntry to drop records left empty. The
 * selection state (selectedNode_, sourceKind_) points into the tree's nodes, so it has to be reset
 * whenever the tree is cleared. Load copies the stored scheme into the working document before the
 * tree is built, and Save copies it back only after the upload succeeded.
 */
#include "client/alarmcfg/alarmlinkpage.h"

#include <QFont>
#include <QWidget>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/log/clogger.h"
#include "client/shell/clientcontext.h"
#include "client/talk/talkskin.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"

using alarmcfg::Warn;

namespace {

// The type list: its keys in order and the alarm type of each index.
constexpr const char* kTypeKeys[4] = {"Dynamic Detect", "VideoLose", "VideoCover", "Intel Alarm"};
// Runs in parallel with kTypeKeys: list index 3 means type 101. A new type needs both arrays
// extended together with the literal 4 in TypeKey, OnSourceChanged and OnTypeChanged.
constexpr uint8_t kTypeOfIndex[4] = {3, 1, 4, 101};
// The one type an alarm input has. It is kept out of kTypeOfIndex because an input's list holds a
// single item that is not chosen by index.
constexpr uint8_t kInputType = 2;
// Counted in bytes: OnBrowseSound takes a path of exactly 255 and refuses one of 256.
constexpr size_t kMaxSoundPath = 255;

// Looks the type up backwards in kTypeOfIndex: 101 is found at index 3 and gives "Intel Alarm". A
// type outside the table, such as kInputType, falls through to "OutAlarm". The result is a
// translation key, not text for display.
const char* TypeKey(uint8_t type)
{
    for (int i = 0; i < 4; ++i)
        if (kTypeOfIndex[i] == type)
            return kTypeKeys[i];
    return "OutAlarm";
}

}  // namespace

// The sub-dialogs are built from services_, not from the parameter: the base class is initialised
// first and has already moved the parameter's content away.
CAlarmLinkPage::CAlarmLinkPage(AlarmPageServices services, CWnd* parent)
    : CAlarmTreePage(IDD_ALARM_LINK_PAGE, std::move(services), parent), videoDlg_(services_), actionDlg_(services_)
{
    // Done at construction so that the template is registered before the page's window can be
    // created from it.
    RegisterTemplate();
}

CAlarmLinkPage::~CAlarmLinkPage()
{
    // The window has to go while this class's controls and overrides still exist; in the base
    // destructor the members would be destroyed already and virtual calls would no longer arrive
    // here.
    DestroyWindow();
}

// Describes the page's controls in code. The ids must match those bound in DoDataExchange and
// handled in OnCommand and OnNotify. Labels carry 0xFFFF because nothing looks them up, and the
// sound path field is created disabled, so the path changes through Browser and Clear rather than
// by typing.
void CAlarmLinkPage::RegisterTemplate()
{
    const DWORD tree = dlgitem::kTabStop | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    const DWORD list = dlgitem::kTabStop | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    RegisterDialogTemplateOnce(
        IDD_ALARM_LINK_PAGE, 470, 300, WS_CHILD | DS_SETFONT,
        {
            {"Button", "Alarm Device", IDC_LINKPAGE_TREE_GROUP, 4, 4, 150, 292, dlgitem::kGroup},
            {"SysTreeView32", "", IDC_LINKPAGE_TREE, 9, 16, 140, 274, tree},
            {"Static", "Type", 0xFFFF, 162, 10, 30, 10, dlgitem::kChild},
            {"ComboBox", "", IDC_LINKPAGE_TYPE, 194, 8, 90, 80, dlgitem::kTabStop | CBS_DROPDOWNLIST},
            {"Button", "Don't show in alarm information window", IDC_LINKPAGE_DONT_SHOW, 292, 8, 172, 12,
             dlgitem::kTabStop | BS_AUTOCHECKBOX},
            {"Button", "Disable sound", IDC_LINKPAGE_DISABLE_SOUND, 162, 26, 90, 12,
             dlgitem::kTabStop | BS_AUTOCHECKBOX},
            {"Static", "Owner soundPath", 0xFFFF, 162, 44, 70, 10, dlgitem::kChild},
            {"Edit", "", IDC_LINKPAGE_SOUND_PATH, 234, 42, 130, 12,
             dlgitem::kChild | WS_BORDER | ES_AUTOHSCROLL | WS_DISABLED},
            {"Button", "Browser", IDC_LINKPAGE_BROWSE, 370, 41, 44, 14, dlgitem::kTabStop},
            {"Button", "Clear", IDC_LINKPAGE_CLEAR, 418, 41, 44, 14, dlgitem::kTabStop},
            {"Button", "Existed Video", IDC_LINKPAGE_VIDEO_GROUP, 160, 60, 306, 116, dlgitem::kGroup},
            {"SysListView32", "", IDC_LINKPAGE_VIDEO_LIST, 166, 72, 294, 80, list},
            {"Button", "Modify", IDC_LINKPAGE_VIDEO_MODIFY, 410, 156, 50, 14, dlgitem::kTabStop},
            {"Button", "Existed Action", IDC_LINKPAGE_ACTION_GROUP, 160, 180, 306, 116, dlgitem::kGroup},
            {"SysListView32", "", IDC_LINKPAGE_ACTION_LIST, 166, 192, 294, 80, list},
            {"Button", "Modify", IDC_LINKPAGE_ACTION_MODIFY, 410, 276, 50, 14, dlgitem::kTabStop},
        });
}

// Points into the data store, which keeps ownership; null when the page runs without a store, so
// callers check it.
XMLAlarmLinkParser* CAlarmLinkPage::Document() const
{
    return services_.store != nullptr ? &services_.store->m_alarmLinkEdit : nullptr;
}

// Runs in both directions: UpdateData(TRUE) reads the boxes and the path into the members,
// UpdateData(FALSE) writes the members to the controls. A member set without a following
// UpdateData(FALSE) is overwritten by the next read.
void CAlarmLinkPage::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDC_LINKPAGE_TREE, tree_},
                         {IDC_LINKPAGE_TYPE, typeBox_},
                         {IDC_LINKPAGE_VIDEO_LIST, videoList_},
                         {IDC_LINKPAGE_ACTION_LIST, actionList_},
                         {IDC_LINKPAGE_BROWSE, browseButton_},
                         {IDC_LINKPAGE_CLEAR, clearButton_},
                         {IDC_LINKPAGE_VIDEO_MODIFY, videoButton_},
                         {IDC_LINKPAGE_ACTION_MODIFY, actionButton_},
                     });
    DDX_Check(dx, IDC_LINKPAGE_DISABLE_SOUND, disableSound_);
    DDX_Check(dx, IDC_LINKPAGE_DONT_SHOW, dontShow_);
    DDX_Text(dx, IDC_LINKPAGE_SOUND_PATH, soundPath_);
}

BOOL CAlarmLinkPage::OnInitDialog()
{
    CAlarmTreePage::OnInitDialog();
    qel::talk::SkinCombo(typeBox_, nullptr);
    for (CWinXPButtonST* b : {&browseButton_, &clearButton_, &videoButton_, &actionButton_})
        qel::talk::SkinButton(*b);
    const QFont groupFont(QStringLiteral("MS Shell Dlg"), 8);
    for (UINT id : {IDC_LINKPAGE_TREE_GROUP, IDC_LINKPAGE_VIDEO_GROUP, IDC_LINKPAGE_ACTION_GROUP})
        if (CWnd* w = GetDlgItem(static_cast<int>(id)); w != nullptr && w->GetWidget() != nullptr)
            w->GetWidget()->setFont(groupFont);
    for (CListCtrlEx* l : {&videoList_, &actionList_})
        l->SetExtendedStyle(LVS_EX_FULLROWSELECT);
    const struct {
        const char* key;
        int width;
    } videoColumns[] = {{"SerialNum", 70}, {"CameraID", 100},   {"CameraName", 120},
                        {"Wnd", 60},       {"PresetPoint", 80}, {"Staytime(s)", 75}},
      actionColumns[] = {{"SerialNum", 70},  {"AlarmOutID", 100}, {"AlarmOutName", 120},
                         {"Open/Close", 80}, {"Control", 80},     {"Staytime(s)", 75}};
    int column = 0;
    // A head is never cut: a column is as wide as its head needs, at least its width.
    for (const auto& c : videoColumns) {
        const std::string head = services_.translate(c.key);
        videoList_.InsertColumn(column++, head, LVCFMT_CENTER,
                                qel::toolkit::ColumnWidthForHead(videoList_, head, c.width));
    }
    // The second list numbers its columns from 0 again.
    column = 0;
    for (const auto& c : actionColumns) {
        const std::string head = services_.translate(c.key);
        actionList_.InsertColumn(column++, head, LVCFMT_CENTER,
                                 qel::toolkit::ColumnWidthForHead(actionList_, head, c.width));
    }
    // Order matters: the list needs its items before index 0 can be selected, and OnTypeChanged is
    // called by hand because SetCurSel sends no CBN_SELCHANGE. With no source selected yet this
    // sets alarmType_ to 3 and clears the entry controls.
    FillTypes();
    typeBox_.SetCurSel(0);
    OnTypeChanged();
    return TRUE;
}

// ---- Sources and colours -------------------------------------------------------------------

const CAlarmLinkPage::OrgNode* CAlarmLinkPage::NodeOf(HTREEITEM item) const
{
    if (item == nullptr)
        return nullptr;
    // The item data is the organisation node itself, stored as a number. The pointer holds only
    // until the tree is cleared.
    return static_cast<const OrgNode*>(reinterpret_cast<IOrganizationView::Node>(tree_.GetItemData(item)));
}

// Gives the id under which a source is kept in the document. Channels and devices use their own
// id; an alarm input has its id composed from its device's id, the letter A and its number, so
// number 1 on device "d16" gives "d16A1". ItemColor and the lookup and creation of sources all go
// through the same form, so a change here would detach stored linkage from its inputs.
std::string CAlarmLinkPage::SourceIdOf(const OrgNode* node)
{
    if (node == nullptr)
        return {};
    if (node->type == IOrganizationView::kAlarmIn) {
        char id[96];
        std::snprintf(id, sizeof(id), "%sA%d", node->device != nullptr ? node->device->id.data() : "", node->number);
        return id;
    }
    return std::string(node->id);
}

std::string CAlarmLinkPage::SourceId() const
{
    // Kinds of 2 and above are editable sources; without one the id is empty.
    return sourceKind_ >= 2 ? SourceIdOf(selectedNode_) : std::string();
}

// Decides a node's colour from the working document alone: 1 with the colour filled in, or 0 with
// it left untouched. The document must therefore hold the right scheme before the tree asks.
int CAlarmLinkPage::ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl*, int)
{
    const auto* n = static_cast<const OrgNode*>(node);
    XMLAlarmLinkParser* document = Document();
    if (n == nullptr || document == nullptr)
        return 0;
    switch (n->type) {
        case IOrganizationView::kChannel:
        case IOrganizationView::kAlarmIn:
            if (!document->HasDevice(SourceIdOf(n).c_str()))
                return 0;
            *color = kMagenta;
            return 1;
        case IOrganizationView::kDevice: {
            // A device is red when something below it is linked. Its own id counts only for an
            // IPC, because other devices are no alarm source themselves; a linkage stored under a
            // recorder's id colours nothing.
            bool linked = n->typeCode == DEVICE_TYPE_IPC && document->HasDevice(n->id.data());
            for (const OrgNode* c : n->channels)
                linked = linked || document->HasDevice(c->id.data());
            for (const OrgNode* a : n->alarmIns)
                linked = linked || document->HasDevice(SourceIdOf(a).c_str());
            if (!linked)
                return 0;
            *color = kRed;
            return 1;
        }
        default:
            return 0;
    }
}

// Looks at direct children only, where a colour of -1 means none is set. The item passed as except
// is left out, so a caller can ask whether anything other than that item still justifies the
// parent's colour.
bool CAlarmLinkPage::HasColouredChild(HTREEITEM item, HTREEITEM except) const
{
    for (HTREEITEM c = tree_.GetChildItem(item); c != nullptr; c = tree_.GetNextSiblingItem(c))
        if (c != except && tree_.GetItemColor(c) != -1)
            return true;
    return false;
}

// Sets by hand the colours ItemColor would give, so that a confirmed linkage shows without
// reloading the tree. An IPC is itself the device and turns red; a channel or input turns magenta
// and its parent device red and bold.
void CAlarmLinkPage::MarkSource()
{
    HTREEITEM item = tree_.GetSelectedItem();
    if (item == nullptr || sourceKind_ < 2)
        return;
    if (sourceKind_ == 2) {
        tree_.SetItemColor(item, kRed);
        tree_.SetItemBold(item, true);
    } else {
        tree_.SetItemColor(item, kMagenta);
        if (HTREEITEM device = tree_.GetParentItem(item)) {
            tree_.SetItemColor(device, kRed);
            tree_.SetItemBold(device, true);
        }
    }
    tree_.Invalidate();
}

// ---- Loading and saving --------------------------------------------------------------------

void CAlarmLinkPage::ReloadTree()
{
    tree_.Clear();
    // The nodes of the old copy go with it: nothing is selected until the operator picks again.
    selectedNode_ = nullptr;
    deviceNode_ = nullptr;
    // With -1 here MakeSureOfEntry refuses, so no edit can reach the document through the old
    // selection.
    sourceKind_ = -1;
    currentSource_ = nullptr;
    ClearLists();
    ClearEntryControls();
    // Comes last, after the state that pointed into the old nodes is gone.
    LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels | kTreeAlarmInputs);
}

void CAlarmLinkPage::Load()
{
    XMLAlarmLinkParser* document = Document();
    if (document == nullptr)
        return;
    // Scheme 0 skips the copy: the page then shows the working document as it stands.
    if (schemeId_ != 0) {
        XMLAlarmLinkParser* kept = services_.store->GetSchemeAlarmLink(schemeId_);
        if (kept == nullptr) {
            // The working document was emptied for this scheme: nothing of the page may point
            // into it now.
            currentSource_ = nullptr;
            // The tree and its selection stay, so the next edit finds no source pointer and has
            // MakeSureOfEntry create fresh records in the emptied document.
            currentEntry_ = nullptr;
            ClearLists();
            ClearEntryControls();
            return;
        }
        // Has to precede ReloadTree, since the tree's colours are read from the working document.
        document->CopyFrom(kept);
    }
    // Both may point into the content that the copy has just replaced, so they are dropped before
    // anything can use them.
    currentSource_ = nullptr;
    currentEntry_ = nullptr;
    ReloadTree();
    if (HTREEITEM root = tree_.GetRootItem()) {
        tree_.SelectItem(root);
        // Called directly, so that the page's state fits the root before the buttons are set
        // below.
        OnSourceChanged();
    }
    EnableSoundButtons();
    UpdateData(FALSE);
}

// Uploads first and stores second: a result of 0 leaves the scheme's stored document as it was,
// while the edits stay in the working document for another attempt.
int CAlarmLinkPage::Save()
{
    XMLAlarmLinkParser* document = Document();
    if (document == nullptr || !services_.upload)
        return 0;
    const int result = services_.upload(3, static_cast<uint32_t>(schemeId_));
    if (result == 0)
        return 0;
    XMLAlarmLinkParser* kept = services_.store->GetSchemeAlarmLink(schemeId_);
    if (kept == nullptr) {
        auto* made = new XMLAlarmLinkParser();
        made->CopyFrom(document);
        // The store takes ownership when it returns 0; otherwise the copy still belongs to this
        // method and is freed here.
        if (services_.store->SetSchemeAlarmLink(schemeId_, made) != 0)
            delete made;
    } else {
        // An existing document is overwritten in place, so its address in the store does not
        // change.
        kept->CopyFrom(document);
    }
    return result;
}

int CAlarmLinkPage::CloseSubDialogs()
{
    tree_.Clear();
    ClearLists();
    // The tree's nodes are gone with it: the selection may not be used any more.
    selectedNode_ = nullptr;
    deviceNode_ = nullptr;
    sourceKind_ = -1;
    int closed = 0;
    for (CAlarmLinkDlgBase* dialog :
         {static_cast<CAlarmLinkDlgBase*>(&videoDlg_), static_cast<CAlarmLinkDlgBase*>(&actionDlg_)})
        if (dialog->GetSafeHwnd() != 0) {
            // Posted rather than sent, so a dialog running modally ends in its own message loop
            // and returns through RunDialog to ModifyWith.
            dialog->PostMessage(WM_CLOSE);
            closed = 1;
        }
    return closed;
}

// ---- Showing a source and an entry ---------------------------------------------------------

void CAlarmLinkPage::FillTypes()
{
    typeBox_.ResetContent();
    for (const char* key : kTypeKeys)
        typeBox_.AddString(services_.translate(key));
}

void CAlarmLinkPage::ClearLists()
{
    videoList_.DeleteAllItems();
    actionList_.DeleteAllItems();
}

void CAlarmLinkPage::ClearEntryControls()
{
    // Resets only the page's picture of an entry; the document is not changed. currentEntry_ is
    // dropped too, so a later edit cannot write to an entry that is no longer shown.
    disableSound_ = 0;
    dontShow_ = 0;
    soundPath_.clear();
    currentEntry_ = nullptr;
    // The members can be reset before the window exists, but the exchange needs its controls.
    if (GetSafeHwnd() != 0)
        UpdateData(FALSE);
}

void CAlarmLinkPage::EnableSoundButtons()
{
    // Reads the member, not the check box, so disableSound_ must be up to date before the call.
    browseButton_.EnableWindow(disableSound_ == 0);
    clearButton_.EnableWindow(disableSound_ == 0);
}

// Turns the selected node into a source kind: 4 for an alarm input, 3 for a channel, 2 for an IPC
// device and -1 for everything else. Then it finds that source in the document. Looking never
// creates anything: a source without linkage just leaves currentSource_ null.
void CAlarmLinkPage::OnSourceChanged()
{
    HTREEITEM item = tree_.GetSelectedItem();
    if (item == nullptr)
        return;
    ClearLists();
    selectedNode_ = NodeOf(item);
    XMLAlarmLinkParser* document = Document();
    const OrgNode* node = selectedNode_;
    const int kind = node != nullptr ? node->type : -1;
    if (kind == IOrganizationView::kAlarmIn) {
        sourceKind_ = 4;
        deviceNode_ = node->device;
        alarmType_ = kInputType;
        // An input has one fixed type, so the list is reduced to that item and locked. The count
        // of 1 also tells the channel branch later that its index is not worth remembering.
        typeBox_.ResetContent();
        typeBox_.AddString(services_.translate("OutAlarm"));
        typeBox_.SetCurSel(0);
        typeBox_.EnableWindow(FALSE);
        currentSource_ = document != nullptr ? document->FindDevice(SourceIdOf(node).c_str()) : nullptr;
        if (currentSource_ != nullptr) {
            currentEntry_ = currentSource_->FindType(kInputType);
            ShowEntry(currentEntry_);
        } else {
            ClearEntryControls();
        }
    } else if (kind == IOrganizationView::kChannel ||
               (kind == IOrganizationView::kDevice && node->typeCode == DEVICE_TYPE_IPC)) {
        sourceKind_ = kind == IOrganizationView::kChannel ? 3 : 2;
        if (sourceKind_ == 2)
            deviceNode_ = node;
        // A list that held the single input item (or nothing) starts again at its first type.
        int remembered = typeBox_.GetCount() == 4 ? typeBox_.GetCurSel() : 0;
        typeBox_.EnableWindow(TRUE);
        FillTypes();
        // FillTypes dropped the selection, so it is put back: moving from one channel to another
        // with index 2 chosen keeps index 2. A list without a selection reports a negative index
        // and starts at 0.
        typeBox_.SetCurSel(remembered < 0 ? 0 : remembered);
        currentSource_ = document != nullptr ? document->FindDevice(node->id.data()) : nullptr;
        // The old entry belongs to the previous source; OnTypeChanged looks up the new one from
        // currentSource_.
        currentEntry_ = nullptr;
        OnTypeChanged();
    } else {
        currentSource_ = nullptr;
        sourceKind_ = -1;
        ClearEntryControls();
    }
    EnableSoundButtons();
}

void CAlarmLinkPage::OnTypeChanged()
{
    const int index = typeBox_.GetCurSel();
    if (index < 0)
        return;
    ClearLists();
    // For an input the type must stay 2: its only item has index 0, which would otherwise be read
    // as type 3.
    if (sourceKind_ != 4)
        alarmType_ = index < 4 ? kTypeOfIndex[index] : 1;
    if (currentSource_ != nullptr) {
        currentEntry_ = currentSource_->FindType(alarmType_);
        ShowEntry(currentEntry_);
    } else {
        ClearEntryControls();
    }
    UpdateData(TRUE);
    EnableSoundButtons();
}

// Shows an entry and, on the way, removes policies that can no longer be shown. The lists are
// filled from currentEntry_ and not from the parameter, so callers must have set currentEntry_ to
// the same entry first.
void CAlarmLinkPage::ShowEntry(AlarmLinkTypeEntry* entry)
{
    if (entry == nullptr) {
        ClearEntryControls();
        return;
    }
    // Policies whose camera is gone or may not be watched leave the entry, and the operator is
    // told which.
    std::vector<std::string> gone;
    AlarmLinkPolicy policy;
    // The walk returns 0 for as long as it delivers a policy. Cameras are only gathered here and
    // deleted afterwards, so that the list does not change while it is being walked.
    for (int r = entry->GetFirstPolicy(&policy); r == 0; r = entry->GetNextPolicy(&policy)) {
        std::string deviceTitle, channelTitle;
        if (!alarmcfg::CameraVisible(services_.store, policy.cameraId, &deviceTitle, &channelTitle))
            gone.emplace_back(policy.cameraId);
    }
    for (const std::string& camera : gone) {
        // This changes the working document; the scheme's stored one follows at the next
        // successful Save.
        entry->DeletePolicy(camera.c_str());
        const std::string source = selectedNode_ != nullptr ? std::string(selectedNode_->title) : SourceId();
        char line[512];
        std::snprintf(line, sizeof(line), "%s %s: %s %s", source.c_str(),
                      services_.translate(TypeKey(entry->type)).c_str(), camera.c_str(),
                      services_.translate("removed from the video linkage (no right to monitor)").c_str());
        QEL_LOG(LOG_WARNING, "alarm linkage: %s", line);
        if (services_.addInformation)
            services_.addInformation(line);
    }
    FillVideoList();
    FillActionList();
    // The entry's notice flag stands behind "Disable sound" and its view flag behind "Don't show":
    // 1 ticks the box.
    disableSound_ = entry->notice;
    dontShow_ = entry->view;
    soundPath_ = entry->GetSoundFile();
    if (GetSafeHwnd() != 0)
        UpdateData(FALSE);
}

// Rebuilds the list from currentEntry_. A policy whose camera is not visible gets no row, and row
// advances only for rows really added, so the serial numbers have no gaps.
void CAlarmLinkPage::FillVideoList()
{
    videoList_.DeleteAllItems();
    if (currentEntry_ == nullptr)
        return;
    AlarmLinkPolicy policy;
    int row = 0;
    for (int r = currentEntry_->GetFirstPolicy(&policy); r == 0; r = currentEntry_->GetNextPolicy(&policy)) {
        std::string deviceTitle, channelTitle;
        if (!alarmcfg::CameraVisible(services_.store, policy.cameraId, &deviceTitle, &channelTitle))
            continue;
        videoList_.InsertItem(row, std::to_string(row + 1));
        videoList_.SetItemText(row, 1, policy.cameraId);
        // A camera without a channel title of its own is listed under its device's title.
        videoList_.SetItemText(row, 2, channelTitle.empty() ? deviceTitle : channelTitle);
        // Windows are stored from 0 and shown from 1, so a stored 0 reads "1".
        videoList_.SetItemText(row, 3, std::to_string(policy.window + 1));
        // 255 means that no preset is set and leaves the cell blank.
        videoList_.SetItemText(row, 4, policy.preset == 255 ? std::string() : std::to_string(policy.preset));
        videoList_.SetItemText(row, 5, std::to_string(policy.stay));
        ++row;
    }
}

void CAlarmLinkPage::FillActionList()
{
    actionList_.DeleteAllItems();
    if (currentEntry_ == nullptr)
        return;
    AlarmLinkAction action;
    int row = 0;
    for (int r = currentEntry_->GetFirstAction(&action); r == 0; r = currentEntry_->GetNextAction(&action)) {
        std::string deviceTitle, outputName;
        // Unlike a policy without its camera, an action without a visible output stays in the
        // entry and merely gets no row, so it is still saved.
        if (!alarmcfg::OutputVisible(services_.store, action.outputId, &deviceTitle, &outputName))
            continue;
        actionList_.InsertItem(row, std::to_string(row + 1));
        actionList_.SetItemText(row, 1, action.outputId);
        actionList_.SetItemText(row, 2, outputName);
        // Only 1 reads as "Open"; every other value is shown as "Close". The control column treats
        // "Auto" and "Manual" the same way.
        actionList_.SetItemText(row, 3, services_.translate(action.action == 1 ? "Open" : "Close"));
        actionList_.SetItemText(row, 4, services_.translate(action.autoCtrl == 1 ? "Auto" : "Manual"));
        actionList_.SetItemText(row, 5, std::to_string(action.stay));
        ++row;
    }
}

// ---- Editing -------------------------------------------------------------------------------

bool CAlarmLinkPage::MakeSureOfEntry()
{
    // Creates what an edit needs as late as possible: the source if the document lacks it, then
    // the entry for alarmType_. After true, currentEntry_ is valid, and the caller has to call
    // PruneEntry if the edit may leave it empty. False means no document or no editable source,
    // and nothing was made.
    XMLAlarmLinkParser* document = Document();
    if (document == nullptr || sourceKind_ < 2 || selectedNode_ == nullptr)
        return false;
    if (currentSource_ == nullptr) {
        currentSource_ = document->AddDevice(SourceId().c_str());
        // A new source has no entries yet, so the next step must add one.
        currentEntry_ = nullptr;
    }
    if (currentSource_ != nullptr && currentEntry_ == nullptr)
        currentEntry_ = currentSource_->AddType(alarmType_);
    return currentEntry_ != nullptr;
}

// Undoes MakeSureOfEntry from the inside out: an empty entry goes, then a source without other
// types, then the tree colours that stood for it. An entry that still holds something is left
// alone, so it may be called after any edit.
void CAlarmLinkPage::PruneEntry()
{
    if (currentEntry_ == nullptr || !currentEntry_->IsEmpty() || currentSource_ == nullptr)
        return;
    currentSource_->DeleteType(currentEntry_->type);
    currentEntry_ = nullptr;
    // Another type still has linkage, so the source and its colour stay.
    if (!currentSource_->Types().empty())
        return;
    if (XMLAlarmLinkParser* document = Document())
        document->DeleteDevice(currentSource_->GetId());
    currentSource_ = nullptr;
    HTREEITEM item = tree_.GetSelectedItem();
    if (item == nullptr)
        return;
    if (sourceKind_ == 2) {
        // An IPC stays red while one of its children is still coloured.
        if (!HasColouredChild(item, nullptr)) {
            tree_.ClearItemColor(item);
            tree_.SetItemBold(item, false);
        }
    } else {
        tree_.ClearItemColor(item);
        tree_.SetItemBold(item, false);
        HTREEITEM device = tree_.GetParentItem(item);
        // The device loses its red only with its last coloured child: clearing channel 2 while
        // channel 3 is magenta leaves it red.
        if (device != nullptr && !HasColouredChild(device, item)) {
            tree_.ClearItemColor(device);
            tree_.SetItemBold(device, false);
        }
    }
    tree_.Invalidate();
}

void CAlarmLinkPage::OnDisableSound()
{
    // The box must be read first, as both the buttons and the entry depend on disableSound_. The
    // buttons follow the box even when no source is selected.
    UpdateData(TRUE);
    EnableSoundButtons();
    if (sourceKind_ < 2 || !MakeSureOfEntry())
        return;
    currentEntry_->notice = static_cast<uint8_t>(disableSound_ != 0);
    // A ticked box is itself content, so only unticking can empty the entry. Unticking where no
    // entry existed makes one, writes 0 and removes it again here.
    if (disableSound_ == 0)
        PruneEntry();
}

// Works as OnDisableSound does, but for the view flag, and the sound buttons are not affected.
void CAlarmLinkPage::OnDontShow()
{
    UpdateData(TRUE);
    if (sourceKind_ < 2 || !MakeSureOfEntry())
        return;
    currentEntry_->view = static_cast<uint8_t>(dontShow_ != 0);
    if (dontShow_ == 0)
        PruneEntry();
}

void CAlarmLinkPage::OnBrowseSound()
{
    // The entry is made before the file dialog opens; the outcomes that take no file end in
    // PruneEntry below, which removes it again if it holds nothing else.
    if (!MakeSureOfEntry()) {
        Warn(this, services_.translate, "Please select an alarm channel!");
        return;
    }
    std::string path;
    const bool chosen = qel::ui::Hosts::FileDialogs().OpenFile(GetSafeHwnd(), "", "WAVE Files (*.wav) | *.wav|", &path);
    if (chosen && path.size() > kMaxSoundPath) {
        // A cut path would name another file.
        QEL_LOG(LOG_WARNING, "alarm linkage: the sound file's path is longer than %zu bytes, not taken", kMaxSoundPath);
    } else if (chosen) {
        currentEntry_->SetSoundFile(path.c_str());
        soundPath_ = path;
        // Only the path field is written, leaving the check boxes as the operator has them.
        alarmcfg::SetControlText(this, IDC_LINKPAGE_SOUND_PATH, soundPath_);
        return;
    }
    PruneEntry();
}

void CAlarmLinkPage::OnClearSound()
{
    if (!MakeSureOfEntry()) {
        Warn(this, services_.translate, "Please select an alarm channel!");
        return;
    }
    currentEntry_->SetSoundFile("");
    soundPath_.clear();
    alarmcfg::SetControlText(this, IDC_LINKPAGE_SOUND_PATH, "");
    // With its sound gone the entry may be empty, including one made just now for a source that
    // had no linkage.
    PruneEntry();
}

int CAlarmLinkPage::RunDialog(CAlarmLinkDlgBase& dialog)
{
    // A set runDialog replaces the modal run; its return value is read like DoModal's, so IDOK
    // means confirmed.
    return runDialog ? runDialog(dialog) : static_cast<int>(dialog.DoModal());
}

// Lets a dialog edit a clone of the entry and copies it back on OK alone, so Cancel cannot leave
// half an edit in the document. Both linkage dialogs share this path; video selects which list is
// refilled and checked.
void CAlarmLinkPage::ModifyWith(CAlarmLinkDlgBase& dialog, bool video)
{
    if (!MakeSureOfEntry()) {
        Warn(this, services_.translate, "Please select an alarm channel!");
        return;
    }
    std::unique_ptr<AlarmLinkTypeEntry> copy = currentEntry_->Clone();
    dialog.SetEntry(copy.get());
    const int result = RunDialog(dialog);
    // The clone dies with this method, so the dialog must not keep its pointer.
    dialog.SetEntry(nullptr);
    if (result != IDOK)
        return;
    currentEntry_->CopyFrom(copy.get());
    bool any = false;
    if (video) {
        FillVideoList();
        AlarmLinkPolicy policy;
        any = currentEntry_->GetFirstPolicy(&policy) == 0;
    } else {
        FillActionList();
        AlarmLinkAction action;
        any = currentEntry_->GetFirstAction(&action) == 0;
    }
    // The source is coloured only if the edited kind has at least one item left; a list that was
    // emptied is left to PruneEntry.
    if (any)
        MarkSource();
    PruneEntry();
}

void CAlarmLinkPage::OnModifyVideo()
{
    ModifyWith(videoDlg_, true);
}

void CAlarmLinkPage::OnModifyAction()
{
    ModifyWith(actionDlg_, false);
}

// ---- Messages ------------------------------------------------------------------------------

BOOL CAlarmLinkPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The type list reports through its own notification code, so it is tested apart from the
    // buttons and check boxes, which send BN_CLICKED.
    if (id == IDC_LINKPAGE_TYPE && code == CBN_SELCHANGE) {
        OnTypeChanged();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_LINKPAGE_DISABLE_SOUND:
                OnDisableSound();
                return TRUE;
            case IDC_LINKPAGE_DONT_SHOW:
                OnDontShow();
                return TRUE;
            case IDC_LINKPAGE_BROWSE:
                OnBrowseSound();
                return TRUE;
            case IDC_LINKPAGE_CLEAR:
                OnClearSound();
                return TRUE;
            case IDC_LINKPAGE_VIDEO_MODIFY:
                OnModifyVideo();
                return TRUE;
            case IDC_LINKPAGE_ACTION_MODIFY:
                OnModifyAction();
                return TRUE;
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CAlarmLinkPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Only a changed selection in this page's tree is handled here; other notifications go on to
    // the base class.
    if (header != nullptr && header->idFrom == IDC_LINKPAGE_TREE && header->code == TVN_SELCHANGED) {
        OnSourceChanged();
        *result = 0;
        return TRUE;
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
