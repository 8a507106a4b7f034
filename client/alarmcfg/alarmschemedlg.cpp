/*
 * Edits the scheme list on a working copy in the data store, apart from the documents in force.
 * LoadSchemes copies the list in force into that copy and fills the tree, boxes and time edits
 * from it. Scheme choices and deletions go into the copy at once, while times wait in the edits
 * and periods_ until SaveSchemes. SaveSchemes checks the periods, uploads, and only after a
 * successful upload copies the working list back over the one in force. While a scheme is edited
 * in the configuration dialog this window is hidden, and a message brings it back. state_ carries
 * what must outlast a single handler, such as deleted ids and the add mode.
 */
#include "client/alarmcfg/alarmschemedlg.h"

#include <cstdlib>
#include <utility>

#include "base/log/clogger.h"
#include "client/shell/alarmschemeinforce.h"
#include "client/shell/clientcontext.h"
#include "client/shell/initlanguage.h"
#include "client/talk/talkskin.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/messagedlg.h"

std::string WithNumbers(std::string text, const std::vector<int>& numbers)
{
    // The search resumes behind the digits just inserted, so replaced text is not scanned again.
    // Surplus numbers are ignored and a surplus "%d" stays in the text: "%d and %d" with {2, 1}
    // gives "2 and 1".
    size_t from = 0;
    for (int number : numbers) {
        const size_t at = text.find("%d", from);
        if (at == std::string::npos)
            break;
        const std::string digits = std::to_string(number);
        text.replace(at, 2, digits);
        from = at + digits.size();
    }
    return text;
}

PeriodControlIds PeriodControls(int period)
{
    // The last period has ids of its own because the formula would collide: with p = 6 its end
    // hour would be 1023, which is already the begin minute of the first period (1020 + 3).
    if (period == kPeriodCount - 1)
        return {1038, 1039, 1040, 1041, 1042};
    const auto p = static_cast<UINT>(period + 1);
    return {1010 + 2 * p, 1020 + 3 * p, 1011 + 2 * p, 1021 + 3 * p, 1022 + 3 * p};
}

void CPeriodTimeEdit::OnKillFocus(CWnd* newWnd)
{
    // The base class finishes the focus change first; the dialog's handler for the notification
    // may then rewrite the edit's text.
    CEdit::OnKillFocus(newWnd);
    NotifyParentCommand(EN_KILLFOCUS);
}

// The frame title is translated from the parameter, since the base is built before services_
// exists. After the move only services_ may be used, and it must stay declared ahead of tr_ and
// config_, which are built from it.
CAlarmSchemeDlg::CAlarmSchemeDlg(AlarmConfigServices services, CWnd* parent)
    : CPopDlgFrame(Translator(services.context)("Alarm Scheme"), IDD_ALARM_SCHEME, parent, kFrameCloseButton, false),
      services_(std::move(services)),
      tr_(services_.context),
      config_(services_, this)
{
    RegisterTemplate();
}

CAlarmSchemeDlg::~CAlarmSchemeDlg()
{
    // Both windows are destroyed here, while the members they use are still alive, the owned
    // configuration dialog first.
    config_.DestroyWindow();
    DestroyWindow();
}

void CAlarmSchemeDlg::RegisterTemplate()
{
    // Each constructor calls this, so a template that is already registered is left as it is.
    if (FindDialogTemplate(IDD_ALARM_SCHEME) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_ALARM_SCHEME;
    t.cx = 300;
    t.cy = 232;
    t.style = WS_POPUP | DS_SETFONT;
    const DWORD edit = dlgitem::kTabStop | WS_BORDER | ES_NUMBER | ES_CENTER;
    t.items = {
        {"Button", "Alarm Scheme", IDC_SCHEME_GROUP, 6, 22, 112, 180, dlgitem::kGroup},
        {"SysTreeView32", "", IDC_SCHEME_TREE, 12, 34, 100, 144,
         dlgitem::kTabStop | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS},
        {"Button", "New", IDC_SCHEME_NEW, 12, 184, 31, 13, dlgitem::kTabStop},
        {"Button", "Modify", IDC_SCHEME_MODIFY, 46, 184, 31, 13, dlgitem::kTabStop},
        {"Button", "Delete", IDC_SCHEME_DELETE, 80, 184, 31, 13, dlgitem::kTabStop},
        {"Button", "Period Settings", IDC_SCHEME_PERIOD_GROUP, 124, 22, 170, 180, dlgitem::kGroup},
    };
    for (int p = 0; p < kPeriodCount; ++p) {
        const PeriodControlIds ids = PeriodControls(p);
        // Rows are 25 units apart: the first period's edits sit at y = 44, the sixth's at 44 + 5 *
        // 25 = 169, still inside the group box, which ends at 202.
        const int y = 44 + p * 25;
        t.items.push_back({"Static", "Period " + std::to_string(p + 1), 0xFFFF, 130, y - 9, 60, 8, dlgitem::kChild});
        t.items.push_back({"Edit", "", ids.beginHour, 130, y, 14, 12, edit});
        t.items.push_back({"Static", ":", 0xFFFF, 145, y + 2, 4, 8, dlgitem::kChild});
        t.items.push_back({"Edit", "", ids.beginMinute, 150, y, 14, 12, edit});
        t.items.push_back({"Static", "-", 0xFFFF, 166, y + 2, 5, 8, dlgitem::kChild});
        t.items.push_back({"Edit", "", ids.endHour, 172, y, 14, 12, edit});
        t.items.push_back({"Static", ":", 0xFFFF, 187, y + 2, 4, 8, dlgitem::kChild});
        t.items.push_back({"Edit", "", ids.endMinute, 192, y, 14, 12, edit});
        // The combo style has no CBS_SORT on purpose of row order: OnDeleteScheme finds a scheme's
        // row from its place in the tree, so rows must stay in the order they were added.
        t.items.push_back({"ComboBox", "", ids.box, 212, y, 76, 80, dlgitem::kTabStop | CBS_DROPDOWNLIST});
    }
    t.items.push_back({"Button", "Import", IDC_SCHEME_IMPORT, 6, 210, 40, 14, dlgitem::kTabStop});
    t.items.push_back({"Button", "Export", IDC_SCHEME_EXPORT, 50, 210, 40, 14, dlgitem::kTabStop});
    t.items.push_back({"Button", "OK", IDOK, 160, 210, 40, 14, dlgitem::kTabStop});
    t.items.push_back({"Button", "Cancel", IDCANCEL, 204, 210, 40, 14, dlgitem::kTabStop});
    t.items.push_back({"Button", "Apply", IDC_SCHEME_APPLY, 248, 210, 40, 14, dlgitem::kTabStop});
    RegisterDialogTemplate(t);
}

BOOL CAlarmSchemeDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_ALARM_SCHEME, parent);
}

int CAlarmSchemeDlg::Tell(const std::string& text, UINT style)
{
    return ShowMessageBoxEx(this, text, tr_("System Prompt"), style);
}

// The working copy, not the list in force; null when there is no data store, which callers have to
// check.
XMLAlarmSchemeParser* CAlarmSchemeDlg::Work() const
{
    return services_.store != nullptr ? &services_.store->m_alarmSchemeEdit : nullptr;
}

void CAlarmSchemeDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_SCHEME_TREE, tree_);
    DDX_Control(dx, IDC_SCHEME_NEW, newButton_);
    DDX_Control(dx, IDC_SCHEME_MODIFY, modifyButton_);
    DDX_Control(dx, IDC_SCHEME_DELETE, deleteButton_);
    DDX_Control(dx, IDOK, okButton_);
    DDX_Control(dx, IDCANCEL, cancelButton_);
    DDX_Control(dx, IDC_SCHEME_APPLY, applyButton_);
    DDX_Control(dx, IDC_SCHEME_IMPORT, importButton_);
    DDX_Control(dx, IDC_SCHEME_EXPORT, exportButton_);
    DDX_Control(dx, IDC_SCHEME_GROUP, schemeGroup_);
    DDX_Control(dx, IDC_SCHEME_PERIOD_GROUP, periodGroup_);
    for (int p = 0; p < kPeriodCount; ++p) {
        const PeriodControlIds ids = PeriodControls(p);
        const UINT times[] = {ids.beginHour, ids.beginMinute, ids.endHour, ids.endMinute};
        // Edits lie flat, four to a period, as begin hour, begin minute, end hour, end minute. The
        // second period's end hour is edits_[1 * 4 + 2], that is edits_[6]. ReadPeriodEdits and
        // WritePeriodEdits rely on the same order.
        for (int k = 0; k < 4; ++k)
            DDX_Control(dx, static_cast<int>(times[k]), edits_[static_cast<size_t>(p * 4 + k)]);
        DDX_Control(dx, static_cast<int>(ids.box), boxes_[static_cast<size_t>(p)]);
    }
}

BOOL CAlarmSchemeDlg::OnInitDialog()
{
    // The base call comes first because the controls used below are attached by DoDataExchange
    // during it.
    CPopDlgFrame::OnInitDialog();
    tr_.Dialog(this);
    for (CWinXPButtonST* b : {&newButton_, &modifyButton_, &deleteButton_, &okButton_, &cancelButton_, &applyButton_,
                              &importButton_, &exportButton_})
        qel::talk::SkinButton(*b);
    for (CSkinCbx& box : boxes_)
        qel::talk::SkinCombo(box, nullptr);
    for (CXGroupBox* group : {&schemeGroup_, &periodGroup_})
        group->SetFont("MS Shell Dlg", 8);
    for (CPeriodTimeEdit& edit : edits_)
        edit.LimitText(2);
    return TRUE;
}

void CAlarmSchemeDlg::Open()
{
    if (GetSafeHwnd() == 0)
        return;
    // A hidden list with the configuration dialog showing means a scheme is being edited.
    // Refilling now would replace the working copy that OnConfigClosed looks the scheme up in.
    if (!IsWindowVisible() && config_.GetSafeHwnd() != 0 && config_.IsWindowVisible())
        return;
    if (!IsWindowVisible())
        ShowWindow(SW_SHOW);
    SetFocus();
    CenterWindow();
    LoadSchemes();
}

// Only hides: nothing is saved or asked, and the working copy is left as it stands until the next
// LoadSchemes.
void CAlarmSchemeDlg::HideAll()
{
    if (config_.GetSafeHwnd() != 0)
        config_.ShowWindow(SW_HIDE);
    if (GetSafeHwnd() != 0)
        ShowWindow(SW_HIDE);
}

// Refreshes periods_ from the screen without touching the working copy. An empty edit reads as 0,
// and text longer than two characters as 100, which fails the range check for hours and minutes
// alike.
void CAlarmSchemeDlg::ReadPeriodEdits()
{
    for (int p = 0; p < kPeriodCount; ++p) {
        int* fields[] = {&periods_[static_cast<size_t>(p)].beginHour, &periods_[static_cast<size_t>(p)].beginMinute,
                         &periods_[static_cast<size_t>(p)].endHour, &periods_[static_cast<size_t>(p)].endMinute};
        for (int k = 0; k < 4; ++k) {
            const std::string text = edits_[static_cast<size_t>(p * 4 + k)].GetWindowText();
            // Two digits at most; anything else reads as out of range.
            *fields[k] = text.empty() ? 0 : (text.size() > 2 ? 100 : std::atoi(text.c_str()));
        }
    }
}

void CAlarmSchemeDlg::WritePeriodEdits()
{
    for (int p = 0; p < kPeriodCount; ++p) {
        const PeriodTimes& period = periods_[static_cast<size_t>(p)];
        const int values[] = {period.beginHour, period.beginMinute, period.endHour, period.endMinute};
        for (int k = 0; k < 4; ++k)
            edits_[static_cast<size_t>(p * 4 + k)].SetWindowText(std::to_string(values[k]));
    }
}

void CAlarmSchemeDlg::LoadSchemes()
{
    XMLAlarmSchemeParser* work = Work();
    if (work == nullptr)
        return;
    // The state is told of the reload before the loop below records the active scheme in it.
    state_.Reloaded();
    services_.store->WithAlarmDocuments(
        [work](const CDataCenter::AlarmDocuments& inForce) { work->CopyFrom(&inForce.scheme); });
    const int now = services_.Now();
    for (int p = 0; p < kPeriodCount; ++p) {
        const AlarmSchemePeriod* period = work->GetPeriod(static_cast<unsigned>(p));
        PeriodTimes& times = periods_[static_cast<size_t>(p)];
        times = {period->beginHour, period->beginMinute, period->endHour, period->endMinute};
        // A scheme counts as active only if the period holds the current minute and the scheme is
        // still in the list. When several periods qualify, the last one wins.
        if (times.Holds(now) && period->schemeId != 0 &&
            work->FindScheme(static_cast<uint32_t>(period->schemeId)) != nullptr)
            state_.SetActiveSchemeId(period->schemeId);
        boxes_[static_cast<size_t>(p)].ResetContent();
        // Row 0 is the blank choice with id 0, meaning no scheme. It shifts the schemes by one, so
        // the first scheme in the tree is row 1 in each box.
        boxes_[static_cast<size_t>(p)].AddString("");
        boxes_[static_cast<size_t>(p)].SetItemData(0, 0);
    }
    tree_.DeleteAllItems();
    for (AlarmSchemeInfo* s = work->GetFirstScheme(); s != nullptr; s = work->GetNextScheme()) {
        HTREEITEM item = tree_.InsertItem(s->name, TVI_ROOT, TVI_LAST);
        tree_.SetItemData(item, s->id);
        for (int p = 0; p < kPeriodCount; ++p) {
            CSkinCbx& box = boxes_[static_cast<size_t>(p)];
            const int at = box.AddString(s->name);
            box.SetItemData(at, s->id);
            // A period that names no listed scheme matches nothing here, and its box stays without
            // a selection after the ResetContent above.
            if (static_cast<uint32_t>(work->GetPeriod(static_cast<unsigned>(p))->schemeId) == s->id)
                box.SetCurSel(at);
        }
    }
    if (HTREEITEM first = tree_.GetRootItem())
        tree_.SelectItem(first);
    // The edits must be written before the boxes are updated: UpdatePeriodBoxes begins by reading
    // them back into periods_, and old text would overwrite the times just loaded.
    WritePeriodEdits();
    UpdatePeriodBoxes();
}

void CAlarmSchemeDlg::ClearPeriodBox(int period)
{
    boxes_[static_cast<size_t>(period)].SetCurSel(-1);
    // What the box no longer shows is not kept either: a period whose box is cleared names no
    // scheme, so the list saved is the one the operator sees.
    if (XMLAlarmSchemeParser* work = Work())
        work->GetPeriod(static_cast<unsigned>(period))->schemeId = 0;
}

// A box that becomes unusable loses its scheme in the working copy too, and does not get it back.
// Setting the first period to 00:00-23:59 clears boxes 2 to 6; shortening it again enables them,
// but empty.
void CAlarmSchemeDlg::UpdatePeriodBoxes()
{
    ReadPeriodEdits();
    const std::array<bool, kPeriodCount> usable = UsablePeriodBoxes(periods_);
    for (int p = 0; p < kPeriodCount; ++p) {
        CSkinCbx& box = boxes_[static_cast<size_t>(p)];
        if (!usable[static_cast<size_t>(p)] && box.GetCurSel() >= 0)
            ClearPeriodBox(p);
        box.EnableWindow(usable[static_cast<size_t>(p)] ? TRUE : FALSE);
    }
}

// The choice goes into the working copy at once, so SaveSchemes copies only the times. The blank
// row and a missing selection both store 0.
void CAlarmSchemeDlg::OnPeriodSchemeChange(int period)
{
    XMLAlarmSchemeParser* work = Work();
    CSkinCbx& box = boxes_[static_cast<size_t>(period)];
    const int selected = box.GetCurSel();
    if (work != nullptr)
        work->GetPeriod(static_cast<unsigned>(period))->schemeId =
            selected >= 0 ? static_cast<int32_t>(box.GetItemData(selected)) : 0;
}

void CAlarmSchemeDlg::OnPeriodTimeKillFocus(UINT id)
{
    // An empty edit already reads as 0; writing it out makes the screen show the value that is
    // used.
    if (CWnd* edit = GetDlgItem(static_cast<int>(id)); edit != nullptr && edit->GetWindowText().empty())
        edit->SetWindowText("0");
    // Boxes are updated on leaving an edit rather than on each keystroke, since half-typed times
    // could clear boxes for good: "23" passes through "2".
    UpdatePeriodBoxes();
}

// Returns false for a missing store, a refused check or a failed upload; callers use that to keep
// the window open. The list in force changes only after the upload succeeds.
bool CAlarmSchemeDlg::SaveSchemes()
{
    XMLAlarmSchemeParser* work = Work();
    if (work == nullptr)
        return false;
    ReadPeriodEdits();
    std::array<bool, kPeriodCount> withScheme{};
    for (int p = 0; p < kPeriodCount; ++p) {
        CSkinCbx& box = boxes_[static_cast<size_t>(p)];
        const int selected = box.GetCurSel();
        // The blank row has id 0 and counts as no scheme, so such a period may overlap others.
        withScheme[static_cast<size_t>(p)] = selected >= 0 && box.GetItemData(selected) != 0;
    }
    const AlarmSchemeState::SaveRefusal refusal = AlarmSchemeState::CheckSave(CheckPeriods(periods_, withScheme));
    const int now = services_.Now();
    int current = -1;
    // periodsWritten limits how many periods are taken into the working copy, and this runs before
    // the refusal is reported, so a refused save can still have stored some times there.
    for (int p = 0; p < refusal.periodsWritten; ++p) {
        AlarmSchemePeriod* period = work->GetPeriod(static_cast<unsigned>(p));
        // The old times are taken before they are overwritten, because current is to be the period
        // that held this minute until now. At 10:00 (minute 600) an old 08:00-12:00 (480 to 720)
        // matches even if the edits now say 13:00-15:00.
        const PeriodTimes before{period->beginHour, period->beginMinute, period->endHour, period->endMinute};
        if (before.Holds(now))
            current = p;
        const PeriodTimes& times = periods_[static_cast<size_t>(p)];
        period->beginHour = times.beginHour;
        period->beginMinute = times.beginMinute;
        period->endHour = times.endHour;
        period->endMinute = times.endMinute;
    }
    if (!refusal.message.empty()) {
        Tell(WithNumbers(tr_(refusal.message), refusal.numbers), MB_ICONEXCLAMATION);
        return false;
    }
    // The times compared were the old ones, but the scheme id is the one now chosen in that
    // period's box.
    if (state_.ActiveAfterSave(current, current >= 0 ? work->GetPeriod(static_cast<unsigned>(current))->schemeId : 0))
        PostMessage(WM_ALARM_STOP_MAP_FLASH);
    // Without an upload function the save counts as failed, and the list in force and the deleted
    // ids stay unchanged.
    const bool uploaded = services_.upload && services_.upload(4, 0) == 1;
    if (uploaded) {
        CDataCenter* store = services_.store;
        store->WithAlarmDocuments(
            [work](const CDataCenter::AlarmDocuments& inForce) { inForce.scheme.CopyFrom(work); });
        for (uint32_t id : state_.DeletedIds()) {
            // If the deleted scheme is the one in force, its three documents are replaced by newly
            // constructed ones and the id in force becomes 0, so its settings do not stay in
            // effect.
            if (services_.schemeInForce != nullptr && AlarmSchemeState::InForce(id, services_.schemeInForce->Id())) {
                store->WithAlarmDocuments([](const CDataCenter::AlarmDocuments& inForce) {
                    const XMLAlarmGlobalParser global;
                    const XMLAlarmEnableParser enable;
                    const XMLAlarmLinkParser link;
                    inForce.global.CopyFrom(&global);
                    inForce.enable.CopyFrom(&enable);
                    inForce.link.CopyFrom(&link);
                });
                services_.schemeInForce->Set(0);
                PostMessage(WM_ALARM_STOP_MAP_FLASH);
            }
            // Done for each deleted id, in force or not.
            if (services_.resetFetch)
                services_.resetFetch(id);
        }
        // Reached only after a successful upload; after a failure the ids stay recorded, so the
        // next save handles them again.
        state_.ForgetDeleted();
    }
    // Also runs when the upload failed, but not after a refused check. It comes after the updates
    // above, so the choice is made with the new list and id in place.
    if (services_.selectSchemeByTime)
        services_.selectSchemeByTime();
    return uploaded;
}

// The dialog's window is made on first need and used again afterwards. A false result means there
// is no window to load a scheme into.
bool CAlarmSchemeDlg::ShowConfigDialog()
{
    if (config_.GetSafeHwnd() == 0 && !config_.Create(this)) {
        QEL_LOG(LOG_SEVERE, "alarm configuration: the configuration dialog could not be made");
        return false;
    }
    config_.ShowWindow(SW_SHOW);
    config_.CenterWindow();
    return true;
}

void CAlarmSchemeDlg::OnNewScheme()
{
    if (!ShowConfigDialog())
        return;
    // Filled only once the window exists. The add mode set next is kept in state_ until the dialog
    // closes and OnConfigClosed decides what becomes of the scheme.
    config_.LoadScheme(1);
    state_.SetAddMode(1);
    ShowWindow(SW_HIDE);
}

void CAlarmSchemeDlg::OnModifyScheme()
{
    HTREEITEM item = tree_.GetSelectedItem();
    if (const std::string message = AlarmSchemeState::CheckSelected(item != nullptr); !message.empty()) {
        Tell(tr_(message), MB_ICONEXCLAMATION);
        return;
    }
    const auto id = static_cast<uint32_t>(tree_.GetItemData(item));
    // The documents are fetched while the list is still visible, so a failed fetch simply leaves
    // the operator where they were.
    if (!EnsureSchemeDocuments(id))
        return;
    ShowWindow(SW_HIDE);
    config_.SetScheme(id, tree_.GetItemText(item));
    if (!ShowConfigDialog())
        return;
    config_.LoadScheme(0);
    state_.SetAddMode(0);
}

bool CAlarmSchemeDlg::EnsureSchemeDocuments(uint32_t schemeId)
{
    CDataCenter* store = services_.store;
    if (store == nullptr)
        return false;
    const auto id = static_cast<int32_t>(schemeId);
    // Listed in the order of the part numbers: held[part - 1] needs the parts to run from 1 to 3
    // without a gap. Parts already held are not fetched again.
    const bool held[] = {store->GetSchemeAlarmGlobal(id) != nullptr, store->GetSchemeAlarmEnable(id) != nullptr,
                         store->GetSchemeAlarmLink(id) != nullptr};
    for (int part = kSchemeGlobal; part <= kSchemeLink; ++part) {
        if (held[part - 1])
            continue;
        if (!services_.fetchPart || services_.fetchPart(schemeId, part) != 1)
            return false;
    }
    return true;
}

void CAlarmSchemeDlg::OnDeleteScheme()
{
    HTREEITEM item = tree_.GetSelectedItem();
    if (const std::string message = AlarmSchemeState::CheckSelected(item != nullptr); !message.empty()) {
        Tell(tr_(message), MB_ICONEXCLAMATION);
        return;
    }
    // The place in the tree is counted now, while the item still exists; it gives the row to
    // remove from the boxes.
    int position = 0;
    for (HTREEITEM at = tree_.GetRootItem(); at != nullptr && at != item; at = tree_.GetNextSiblingItem(at))
        ++position;
    const auto id = static_cast<uint32_t>(tree_.GetItemData(item));
    std::string question;
    // The question comes in parts that are translated one by one and then joined; its wording
    // depends on whether the scheme is in force.
    for (const std::string& part : AlarmSchemeState::DeleteQuestion(
             services_.schemeInForce != nullptr && AlarmSchemeState::InForce(id, services_.schemeInForce->Id())))
        question += tr_(part);
    if (Tell(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Only the working copy changes here. The deletion reaches the server and the list in force
    // with the next successful save.
    if (XMLAlarmSchemeParser* work = Work())
        work->DeleteScheme(id);
    tree_.DeleteItem(item);
    // The ids shown are gathered before any row is removed, because deleting rows shifts
    // selections and indexes. A box without a selection stays nullopt, distinct from the blank
    // row's 0.
    std::array<std::optional<uint32_t>, kPeriodCount> shown;
    for (int p = 0; p < kPeriodCount; ++p) {
        const CSkinCbx& box = boxes_[static_cast<size_t>(p)];
        if (const int selected = box.GetCurSel(); selected >= 0)
            shown[static_cast<size_t>(p)] = static_cast<uint32_t>(box.GetItemData(selected));
    }
    for (int p : AlarmSchemeState::BoxesShowing(id, shown))
        ClearPeriodBox(p);
    for (CSkinCbx& box : boxes_)
        box.DeleteString(position + 1);
    state_.Deleted(id);
}

void CAlarmSchemeDlg::OnConfigClosed(WPARAM saved)
{
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
    XMLAlarmSchemeParser* work = Work();
    AlarmSchemeInfo* scheme = work != nullptr ? work->FindScheme(config_.SchemeId()) : nullptr;
    // The scheme is looked up by the id the dialog worked on. The kDropped and kAdded branches use
    // scheme unchecked, so those results must come only when it was found.
    switch (state_.SchemeReturned(saved != 0 && work != nullptr, scheme != nullptr, !config_.SchemeName().empty())) {
        case AlarmSchemeState::Returned::kGone:
            return;
        case AlarmSchemeState::Returned::kDropped:
            work->DeleteScheme(scheme->id);
            return;
        case AlarmSchemeState::Returned::kSave:
            break;
        case AlarmSchemeState::Returned::kAdded: {
            scheme->name = config_.SchemeName();
            // Appended at the end of the tree and of each box alike, which keeps the two orders in
            // step for a later delete.
            HTREEITEM item = tree_.InsertItem(scheme->name, TVI_ROOT, TVI_LAST);
            tree_.SetItemData(item, scheme->id);
            for (CSkinCbx& box : boxes_) {
                const int at = box.AddString(scheme->name);
                box.SetItemData(at, scheme->id);
            }
            break;
        }
    }
    // Saving the whole list at once also sends period times, box choices and deletions still
    // pending in this window. If the save fails, the window is already showing again.
    SaveSchemes();
}

void CAlarmSchemeDlg::OnStopMapFlash()
{
    if (services_.stopMapFlash)
        services_.stopMapFlash();
}

void CAlarmSchemeDlg::OnApply()
{
    // The state counts the changes as applied only after a successful save; the window stays open
    // either way.
    if (SaveSchemes())
        state_.Applied();
}

void CAlarmSchemeDlg::OnOK()
{
    // A refused or failed save keeps the window open with the operator's entries.
    if (SaveSchemes())
        ShowWindow(SW_HIDE);
}

void CAlarmSchemeDlg::OnCancel()
{
    // Answering yes closes the window only if the save succeeds. Answering no leaves the working
    // copy changed, but the next Open replaces it with the list in force.
    if (state_.AsksBeforeClosing() &&
        Tell(tr_("Config was modified, would you like to save it?"), MB_YESNO | MB_ICONQUESTION) == IDYES &&
        !SaveSchemes())
        return;
    // Without this, a deletion given up here would still be pending in a later save, although the
    // reload brings the scheme back.
    state_.ForgetDeleted();
    ShowWindow(SW_HIDE);
}

// The frame's close button takes the same way as Cancel, including the question about unsaved
// changes.
void CAlarmSchemeDlg::CloseFrame()
{
    OnCancel();
}

int CAlarmSchemeDlg::OnLogicNotify(int code)
{
    return config_.OnLogicNotify(code);
}

BOOL CAlarmSchemeDlg::PreTranslateMessage(MSG* msg)
{
    // Calls CDialog directly and so passes over CPopDlgFrame's own version.
    return CDialog::PreTranslateMessage(msg);
}

BOOL CAlarmSchemeDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The notification code alone does not tell which control sent it, so the id is matched
    // against the controls of each period; anything unmatched falls through to the base class.
    if (code == CBN_SELCHANGE || code == EN_KILLFOCUS) {
        for (int p = 0; p < kPeriodCount; ++p) {
            const PeriodControlIds ids = PeriodControls(p);
            if (code == CBN_SELCHANGE && id == ids.box) {
                OnPeriodSchemeChange(p);
                return TRUE;
            }
            if (code == EN_KILLFOCUS &&
                (id == ids.beginHour || id == ids.beginMinute || id == ids.endHour || id == ids.endMinute)) {
                OnPeriodTimeKillFocus(id);
                return TRUE;
            }
        }
    }
    if (code == BN_CLICKED) {
        switch (id) {
            case IDC_SCHEME_NEW:
                OnNewScheme();
                return TRUE;
            case IDC_SCHEME_MODIFY:
                OnModifyScheme();
                return TRUE;
            case IDC_SCHEME_DELETE:
                OnDeleteScheme();
                return TRUE;
            case IDOK:
                OnOK();
                return TRUE;
            case IDCANCEL:
                OnCancel();
                return TRUE;
            case IDC_SCHEME_APPLY:
                OnApply();
                return TRUE;
            case IDC_SCHEME_IMPORT:
                OnImport();
                return TRUE;
            case IDC_SCHEME_EXPORT:
                OnExport();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CAlarmSchemeDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // A double click in the tree does the same as the Modify button and works on the current
    // selection.
    if (header != nullptr && header->idFrom == IDC_SCHEME_TREE && header->code == NM_DBLCLK) {
        OnModifyScheme();
        *result = 0;
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}

LRESULT CAlarmSchemeDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ALARM_CONFIG_CLOSED) {
        OnConfigClosed(wParam);
        return 0;
    }
    // SaveSchemes posts this message instead of calling the handler, so flashing stops only after
    // the save has returned to the message loop.
    if (message == WM_ALARM_STOP_MAP_FLASH) {
        OnStopMapFlash();
        return 0;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}

// ---- the roles' entry points ----------------------------------------------------------------

void CAlarmSchemeDlg::OnImport()
{
    // The file work reaches back through IAlarmSchemeFileHost, for its messages, the owner of its
    // file dialogs and LoadSchemes.
    fileIo_.OnImport();
}

void CAlarmSchemeDlg::OnExport()
{
    fileIo_.OnExport();
}
