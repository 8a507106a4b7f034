/*
 * Puts a scheme's global alarm settings on a dialog page and writes them back. LoadGlobal copies
 * the kept document of an existing scheme into the store's edit document and fills the controls
 * from it. OnCommand passes clicks to handlers that write the switches and sound files straight
 * into that edit document, while the name and the cursor stay are read from their edits in
 * SaveGlobal. SaveGlobal checks the values, uploads, and copies the edit document to the kept one
 * once the upload has succeeded. SetSchemeId and SetSchemeName have to come before LoadGlobal,
 * which reads both values.
 */
#include "client/alarmcfg/alarmglobalpage.h"

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/log/clogger.h"
#include "client/alarmcfg/alarmglobalrules.h"
#include "client/alarmcfg/alarmtreepage.h"
#include "client/shell/clientcontext.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/hosts.h"
#include "platform/win/filepath.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/popdlgframe.h"

namespace {

// The longest sound file path the document keeps; a longer one would be cut to name another file.
constexpr size_t kMaxSoundPath = 255;

// The types "Sel All" of the sounds sets, in its order, and those both boxes stand for.
constexpr uint8_t kSoundAllOrder[] = {kAlarmVideoShelter, kAlarmExternal, kAlarmVideoLost, kAlarmMotionDetect,
                                      kAlarmIntelligent};
constexpr uint8_t kSelectAllTypes[] = {kAlarmMotionDetect, kAlarmVideoLost, kAlarmExternal, kAlarmVideoShelter,
                                       kAlarmIntelligent};
// The types whose sound file must exist when their sound is on.
constexpr uint8_t kCheckedSoundTypes[] = {kAlarmMotionDetect, kAlarmVideoLost, kAlarmExternal, kAlarmVideoShelter,
                                          kAlarmFiber};

// Ties a tick box to the document field it switches; the pointer to member lets one loop serve
// fields of any XMLAlarmGlobalParser object.
struct OptionBox {
    UINT id;
    int32_t XMLAlarmGlobalParser::*field;
};
// LoadGlobal, OnCommand and OnOptionClicked walk this table, so a new switch needs a row here, its
// control in RegisterTemplate and its field in the document.
constexpr OptionBox kOptionBoxes[] = {
    {IDC_GLOBAL_PLAY_LOOP, &XMLAlarmGlobalParser::playSoundLoop},
    {IDC_GLOBAL_ALWAYS_FLASH, &XMLAlarmGlobalParser::alarmAlwaysFlash},
    {IDC_GLOBAL_COVER_PREVIOUS, &XMLAlarmGlobalParser::coverPrevious},
    {IDC_GLOBAL_AUTO_WINDOW, &XMLAlarmGlobalParser::autoSelWnd},
    {IDC_GLOBAL_CHANGE_WINDOWS, &XMLAlarmGlobalParser::changeWndNum},
};

}  // namespace

// A function static, built on first use, so the pointers Row returns into it stay valid while the
// program runs. The four numbers of a row are its sound box, view box, file edit and browse
// button, in the order of the struct.
const std::array<GlobalSoundRow, 6>& GlobalSoundRows()
{
    static const std::array<GlobalSoundRow, 6> rows = {{
        {kAlarmMotionDetect, "Moving Detect", 1232, 1233, 1242, 1247, "sound/motion.wav", true},
        {kAlarmVideoLost, "VideoLose", 1234, 1235, 1243, 1248, "sound/lost.wav", true},
        {kAlarmExternal, "Outer Alarm", 1238, 1239, 1245, 1250, "sound/outAlarm.wav", true},
        {kAlarmVideoShelter, "Video Cover", 1240, 1241, 1246, 1251, "sound/cover.wav", true},
        {kAlarmIntelligent, "Intel Alarm", 1257, 1260, 1258, 1259, "sound/intel.wav", true},
        {kAlarmFiber, "FiberAlarm", 1244, 1249, 1252, 1253, "sound/fiber.wav", false},
    }};
    return rows;
}

CAlarmGlobalPage::CAlarmGlobalPage(const AlarmConfigServices& services) : services_(services), tr_(services.context)
{
    // Registered here so that the template exists before a window is created for this page.
    RegisterTemplate();
}

CAlarmGlobalPage::~CAlarmGlobalPage()
{
    // The matrix dialog has this page as its parent, so it goes before the page's own window is
    // destroyed.
    matrix_.reset();
    DestroyWindow();
}

void CAlarmGlobalPage::RegisterTemplate()
{
    // A second page finds the template registered and uses it as it is.
    if (FindDialogTemplate(IDD_ALARM_GLOBAL_PAGE) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_ALARM_GLOBAL_PAGE;
    t.cx = 390;
    t.cy = 214;
    t.style = WS_CHILD | DS_SETFONT;
    // Each box and label is as wide as its words take in the English set ("Intelligent Alarm",
    // the cursor stay's sentence) and leaves room for longer ones.
    const DWORD check = dlgitem::kTabStop | BS_AUTOCHECKBOX;
    t.items.push_back({"Button", "Prompt Sound", IDC_GLOBAL_SOUND_GROUP, 5, 4, 275, 104, dlgitem::kGroup});
    t.items.push_back({"Button", "Alarm Show", IDC_GLOBAL_VIEW_GROUP, 284, 4, 101, 104, dlgitem::kGroup});
    int row = 0;
    for (const GlobalSoundRow& r : GlobalSoundRows()) {
        // Rows are 14 units apart: the five shown ones land at 16, 30, 44, 58 and 72, above the
        // "Sel All" boxes at 92.
        const int y = 16 + row * 14;
        // The visible bit is cleared from the shared styles and put back for a shown row. A hidden
        // row still gets its controls, so LoadGlobal can fill them like the others.
        const DWORD shown = r.shown ? WS_VISIBLE : 0;
        t.items.push_back({"Button", r.label, r.sound, 11, y, 92, 12, (check & ~WS_VISIBLE) | shown});
        t.items.push_back({"Edit", "", r.file, 105, y, 130, 12, (dlgitem::kEdit & ~WS_VISIBLE) | shown});
        t.items.push_back(
            {"Button", "Browser", r.browse, 238, y, 38, 12, (dlgitem::kChild & ~WS_VISIBLE) | shown | WS_TABSTOP});
        t.items.push_back({"Button", r.label, r.view, 290, y, 92, 12, (check & ~WS_VISIBLE) | shown});
        // A hidden row takes up no place: a shown row after it would get the same y.
        if (r.shown)
            ++row;
    }
    t.items.push_back({"Button", "Sel All", IDC_GLOBAL_SOUND_ALL, 11, 92, 92, 12, check});
    t.items.push_back({"Button", "Sel All", IDC_GLOBAL_VIEW_ALL, 290, 92, 92, 12, check});
    t.items.push_back({"Button", "Other option", IDC_GLOBAL_OTHER_GROUP, 5, 112, 380, 98, dlgitem::kGroup});
    t.items.push_back({"Static", "Alarm Scheme Name", 0xFFFF, 11, 126, 80, 10, dlgitem::kChild});
    t.items.push_back({"Edit", "", IDC_GLOBAL_NAME, 94, 124, 110, 12, dlgitem::kEdit});
    t.items.push_back(
        {"Static", "Cursor stay in the information window for", 0xFFFF, 11, 142, 236, 10, dlgitem::kChild});
    t.items.push_back({"Edit", "", IDC_GLOBAL_CURSOR_STAY, 250, 140, 24, 12, dlgitem::kEdit | ES_NUMBER});
    t.items.push_back({"Static", "second change for read", 0xFFFF, 278, 142, 100, 10, dlgitem::kChild});
    t.items.push_back({"Button", "Play sound repeatedly", IDC_GLOBAL_PLAY_LOOP, 11, 156, 170, 12, check});
    t.items.push_back({"Button", "Alarms always flash in E-map", IDC_GLOBAL_ALWAYS_FLASH, 190, 156, 190, 12, check});
    t.items.push_back(
        {"Button", "Cover Previous alarm when has new alarm", IDC_GLOBAL_COVER_PREVIOUS, 11, 170, 368, 12, check});
    t.items.push_back({"Button", "Automatically select a window for alarm link video", IDC_GLOBAL_AUTO_WINDOW, 11, 184,
                       368, 12, check});
    t.items.push_back({"Button", "Change the number of video windows when alarm links videos",
                       IDC_GLOBAL_CHANGE_WINDOWS, 11, 198, 200, 12, check & ~WS_VISIBLE});
    // The alarm-to-matrix settings stay in the template without being shown.
    t.items.push_back({"Button", "AlarmVideoMatrix", IDC_GLOBAL_MATRIX_ENABLE, 152, 198, 70, 12, check & ~WS_VISIBLE});
    t.items.push_back({"Button", "Setting", IDC_GLOBAL_MATRIX_SET, 226, 198, 40, 12, WS_CHILD | WS_TABSTOP});
    RegisterDialogTemplate(t);
}

// The edit document lives in the data store, and the page has no copy of its own. A non-null
// result also proves that services_.store is set, which LoadGlobal and SaveGlobal rely on when
// they use the store afterwards.
XMLAlarmGlobalParser* CAlarmGlobalPage::Document() const
{
    return services_.store != nullptr ? &services_.store->m_alarmGlobalEdit : nullptr;
}

// Null for a type outside the table. OnSoundAll and OnViewAll use the result unchecked, so each
// type in their lists needs a row.
const GlobalSoundRow* CAlarmGlobalPage::Row(uint8_t type) const
{
    for (const GlobalSoundRow& row : GlobalSoundRows())
        if (row.type == type)
            return &row;
    return nullptr;
}

void CAlarmGlobalPage::SetCheck(UINT id, bool check)
{
    if (auto* box = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(id))))
        box->SetCheck(check ? BST_CHECKED : BST_UNCHECKED);
}

// A missing box reads as unticked, so a click handler would then store 0.
bool CAlarmGlobalPage::IsChecked(UINT id) const
{
    auto* box = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(id)));
    return box != nullptr && box->GetCheck() == BST_CHECKED;
}

// Without the edit, the name from SetSchemeName or from the last save stands in.
std::string CAlarmGlobalPage::NameText() const
{
    CWnd* edit = GetDlgItem(IDC_GLOBAL_NAME);
    return edit != nullptr ? edit->GetWindowText() : name_;
}

// Adds a slash when the folder lacks one: "/opt/app" and "/opt/app/" both give
// "/opt/app/sound/motion.wav" for motion detection. An empty folder leaves the relative name, and
// an unknown type gives an empty string.
std::string CAlarmGlobalPage::DefaultFile(uint8_t type) const
{
    const GlobalSoundRow* row = Row(type);
    if (row == nullptr)
        return "";
    std::string folder = services_.ProgramFolder();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + row->defaultFile;
}

void CAlarmGlobalPage::ShowFileControls(const GlobalSoundRow& row, bool enabled)
{
    for (UINT id : {row.file, row.browse})
        if (CWnd* control = GetDlgItem(static_cast<int>(id)))
            control->EnableWindow(enabled ? TRUE : FALSE);
}

// Works from the document, not from the row boxes, so a handler has to store its change before
// calling this.
void CAlarmGlobalPage::UpdateSelectAll()
{
    XMLAlarmGlobalParser* doc = Document();
    if (doc == nullptr)
        return;
    std::vector<alarmglobalrules::Notice> notices;
    // The fiber type is not in the list, so its switches don't affect the two boxes. A type with
    // no entry counts as off and leaves both unticked.
    for (uint8_t type : kSelectAllTypes) {
        const AlarmNoticeEntry* entry = doc->notices.Find(type);
        notices.push_back({entry != nullptr && entry->sound != 0, entry != nullptr && entry->view != 0});
    }
    const alarmglobalrules::SelectAll all = alarmglobalrules::SelectAllOf(notices);
    SetCheck(IDC_GLOBAL_SOUND_ALL, all.sounds);
    SetCheck(IDC_GLOBAL_VIEW_ALL, all.views);
}

int CAlarmGlobalPage::LoadGlobal(int newScheme)
{
    XMLAlarmGlobalParser* doc = Document();
    if (doc == nullptr)
        return 0;
    // With id 0 no kept document is looked up, and the page shows what the edit document already
    // holds. A failed lookup returns before any control is touched.
    if (schemeId_ != 0) {
        XMLAlarmGlobalParser* kept = services_.store->GetSchemeAlarmGlobal(static_cast<int32_t>(schemeId_));
        if (kept == nullptr)
            return 0;
        // A copy, so that clicks on the page leave the kept document alone until SaveGlobal copies
        // the edits back.
        doc->CopyFrom(kept);
    }
    for (const GlobalSoundRow& row : GlobalSoundRows()) {
        AlarmNoticeEntry* entry = doc->notices.Find(row.type);
        if (entry == nullptr)
            continue;
        // A new scheme gets its default files even where the sound is off, so the path is already
        // there when the sound is switched on. A path of 255 bytes is taken; with 256 the entry
        // keeps the file it had.
        if (newScheme != 0) {
            const std::string file = DefaultFile(row.type);
            if (file.size() <= kMaxSoundPath)
                entry->SetFile(file.c_str());
            else
                QEL_LOG(LOG_WARNING, "alarm configuration: default sound %s has a path too long to keep", file.c_str());
        }
        if (CWnd* edit = GetDlgItem(static_cast<int>(row.file)))
            edit->SetWindowText(entry->file);
        SetCheck(row.sound, entry->sound != 0);
        SetCheck(row.view, entry->view != 0);
        ShowFileControls(row, entry->sound != 0);
    }
    for (const OptionBox& option : kOptionBoxes)
        SetCheck(option.id, doc->*option.field != 0);
    if (CWnd* stay = GetDlgItem(IDC_GLOBAL_CURSOR_STAY))
        stay->SetWindowText(std::to_string(doc->alarmStay));
    if (auto* name = dynamic_cast<CEdit*>(GetDlgItem(IDC_GLOBAL_NAME))) {
        name->SetWindowText(name_);
        // The name can be typed for a new scheme only; an existing one shows it read-only.
        name->SetReadOnly(newScheme == 0 ? TRUE : FALSE);
    }
    UpdateSelectAll();
    return 1;
}

// Takes the new state from the box, so the box must have changed before the call. That holds after
// a click and after the SetCheck in OnSoundAll.
void CAlarmGlobalPage::OnSoundClicked(uint8_t type)
{
    const GlobalSoundRow* row = Row(type);
    XMLAlarmGlobalParser* doc = Document();
    AlarmNoticeEntry* entry = doc != nullptr ? doc->notices.Find(type) : nullptr;
    if (row == nullptr || entry == nullptr)
        return;
    const bool on = IsChecked(row->sound);
    entry->sound = on ? 1 : 0;
    CWnd* edit = GetDlgItem(static_cast<int>(row->file));
    // The default file is filled in only when the edit is empty, so a file chosen earlier survives
    // switching the sound off and on. A default over the length limit leaves both the entry and
    // the edit as they were.
    if (on && edit != nullptr && edit->GetWindowText().empty()) {
        const std::string file = DefaultFile(type);
        if (file.size() <= kMaxSoundPath) {
            entry->SetFile(file.c_str());
            edit->SetWindowText(file);
        }
    }
    ShowFileControls(*row, on);
    UpdateSelectAll();
}

void CAlarmGlobalPage::OnViewClicked(uint8_t type)
{
    const GlobalSoundRow* row = Row(type);
    XMLAlarmGlobalParser* doc = Document();
    AlarmNoticeEntry* entry = doc != nullptr ? doc->notices.Find(type) : nullptr;
    if (row == nullptr || entry == nullptr)
        return;
    // Stored before UpdateSelectAll, which reads the entry. A view has no file, so no other
    // control of the row changes.
    entry->view = IsChecked(row->view) ? 1 : 0;
    UpdateSelectAll();
}

void CAlarmGlobalPage::OnBrowse(uint8_t type)
{
    const GlobalSoundRow* row = Row(type);
    XMLAlarmGlobalParser* doc = Document();
    AlarmNoticeEntry* entry = doc != nullptr ? doc->notices.Find(type) : nullptr;
    if (row == nullptr || entry == nullptr)
        return;
    std::string path;
    // A cancelled dialog or an empty path leaves the entry and the edit as they were.
    if (!qel::ui::Hosts::FileDialogs().OpenFile(GetSafeHwnd(), "", "WAVE Files (*.wav) | *.wav|", &path) ||
        path.empty())
        return;
    if (path.size() > kMaxSoundPath) {
        // Cut, the path would name another file: taken as no choice.
        QEL_LOG(LOG_WARNING, "alarm configuration: a sound file path of %zu bytes is too long, not taken", path.size());
        return;
    }
    // The entry and the edit change together: the entry is what SoundMissing checks and SaveGlobal
    // copies, the edit is what the user sees.
    entry->SetFile(path.c_str());
    if (CWnd* edit = GetDlgItem(static_cast<int>(row->file)))
        edit->SetWindowText(path);
}

void CAlarmGlobalPage::OnSoundAll()
{
    // Read once, before the loop, because OnSoundClicked ends in UpdateSelectAll, which sets this
    // same box. Ticked with all five sounds off, it is unticked after the first type, as four are
    // still off, and ticked again after the fifth.
    const bool on = IsChecked(IDC_GLOBAL_SOUND_ALL);
    for (uint8_t type : kSoundAllOrder) {
        // The row's box is set first because OnSoundClicked reads it. Going through that handler
        // also fills in default files and enables the file controls.
        SetCheck(Row(type)->sound, on);
        OnSoundClicked(type);
    }
}

void CAlarmGlobalPage::OnViewAll()
{
    const bool on = IsChecked(IDC_GLOBAL_VIEW_ALL);
    XMLAlarmGlobalParser* doc = Document();
    // Views have no file controls to update, so the entries are written directly, and the "Sel
    // All" box keeps the state the click gave it.
    for (uint8_t type : kSelectAllTypes) {
        SetCheck(Row(type)->view, on);
        if (AlarmNoticeEntry* entry = doc != nullptr ? doc->notices.Find(type) : nullptr)
            entry->view = on ? 1 : 0;
    }
}

void CAlarmGlobalPage::OnOptionClicked(UINT id)
{
    XMLAlarmGlobalParser* doc = Document();
    if (doc == nullptr)
        return;
    for (const OptionBox& option : kOptionBoxes)
        if (option.id == id)
            doc->*option.field = IsChecked(id) ? 1 : 0;
}

// Takes a new scheme out of the working list after a failed save; SaveGlobal calls it on each path
// that returns 0. An existing scheme (newScheme 0) stays in the list.
void CAlarmGlobalPage::Fail(uint32_t schemeId, int newScheme)
{
    if (newScheme != 0 && services_.store != nullptr)
        services_.store->m_alarmSchemeEdit.DeleteScheme(schemeId);
}

bool CAlarmGlobalPage::SoundMissing(const XMLAlarmGlobalParser& doc) const
{
    for (uint8_t type : kCheckedSoundTypes) {
        const AlarmNoticeEntry* entry = doc.notices.Find(type);
        std::error_code error;
        // With the error_code overload a failed lookup doesn't throw but gives false, so it counts
        // as missing, as a folder in place of the file does. A sound that is off is not looked up.
        if (entry != nullptr && entry->sound != 0 &&
            !std::filesystem::is_regular_file(qel::ResolveIn(services_.ProgramFolder(), entry->file), error))
            return true;
    }
    return false;
}

int CAlarmGlobalPage::SaveGlobal(uint32_t schemeId, int newScheme)
{
    XMLAlarmGlobalParser* doc = Document();
    const std::string caption = tr_("System Prompt");
    CWnd* stayEdit = GetDlgItem(IDC_GLOBAL_CURSOR_STAY);
    const std::string stay = stayEdit != nullptr ? stayEdit->GetWindowText() : "";
    // Kept even when the save is refused below, so SchemeName then returns the text last typed.
    name_ = NameText();
    if (doc == nullptr) {
        Fail(schemeId, newScheme);
        return 0;
    }
    // The checker works on plain values, so the disk lookup is done here and its result handed in,
    // even when the stay or the name is going to be refused first.
    const alarmglobalrules::GlobalCheck check = alarmglobalrules::CheckGlobal({stay, name_, SoundMissing(*doc)});
    if (!check.message.empty()) {
        ShowMessageBoxEx(this, tr_(check.message), caption, check.warning ? MB_ICONEXCLAMATION : MB_OK);
        Fail(schemeId, newScheme);
        return 0;
    }
    // The upload callback is passed no document, so the edit document has to hold the new values
    // before the call. After a failed upload they stay in it, while the page leaves the kept
    // document as it was.
    doc->alarmStay = check.stay;
    doc->videoStay = 0;
    // Without a callback the result is 0, and any result but 1 counts as a failure.
    const int uploaded = services_.upload ? services_.upload(1, schemeId) : 0;
    if (uploaded != 1) {
        Fail(schemeId, newScheme);
        return 0;
    }
    CDataCenter* store = services_.store;
    // A document already kept is overwritten in place, so pointers to it stay good; otherwise the
    // store is given a new one.
    if (XMLAlarmGlobalParser* kept = store->GetSchemeAlarmGlobal(static_cast<int32_t>(schemeId))) {
        kept->CopyFrom(doc);
    } else {
        auto copy = std::make_unique<XMLAlarmGlobalParser>();
        copy->CopyFrom(doc);
        // On 0 the unique_ptr lets go of the copy and leaves it to the store; on any other result
        // the copy is freed here.
        if (store->SetSchemeAlarmGlobal(static_cast<int32_t>(schemeId), copy.get()) == 0)
            copy.release();
    }
    return uploaded;
}

int CAlarmGlobalPage::CloseMatrixDialog()
{
    if (matrix_ == nullptr || matrix_->GetSafeHwnd() == 0)
        return 0;
    // Posted because the dialog runs a modal loop, which closes it when it takes the message. The
    // dialog can therefore still be open when this returns 1.
    matrix_->PostMessage(WM_CLOSE);
    return 1;
}

void CAlarmGlobalPage::OnMatrixSettings()
{
    // Made on first use and kept for later calls. The services are copied because the page's are
    // const, and the page's own store is put in when they name none.
    if (matrix_ == nullptr) {
        CAlarmMatrixSetDlg::Services matrix = services_.matrix;
        if (matrix.store == nullptr)
            matrix.store = services_.store;
        matrix_ = std::make_unique<CAlarmMatrixSetDlg>(std::move(matrix), this);
    }
    matrix_->DoModal();
}

void CAlarmGlobalPage::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDC_GLOBAL_SOUND_GROUP, groups_[0]},
                         {IDC_GLOBAL_VIEW_GROUP, groups_[1]},
                         {IDC_GLOBAL_OTHER_GROUP, groups_[2]},
                     });
}

BOOL CAlarmGlobalPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    tr_.Dialog(this);
    SkinPageTickBoxes(*this);
    for (CXGroupBox& group : groups_)
        group.SetFont("MS Shell Dlg", 8);
    if (auto* name = dynamic_cast<CEdit*>(GetDlgItem(IDC_GLOBAL_NAME)))
        name->LimitText(24);
    if (CWnd* parent = GetParent()) {
        RECT area{};
        parent->GetClientRect(&area);
        // Leaves 25 pixels above the page and one on the other sides: in a parent of 400 by 300 it
        // sits at 1, 25 and measures 398 by 274.
        MoveWindow(area.left + 1, area.top + 25, area.right - area.left - 2, area.bottom - area.top - 26);
    }
    return TRUE;
}

BOOL CAlarmGlobalPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Notices other than clicks, such as an edit's changes, go to the base class.
    if (HIWORD(wParam) != BN_CLICKED)
        return CDialog::OnCommand(wParam, lParam);
    const UINT id = LOWORD(wParam);
    for (const GlobalSoundRow& row : GlobalSoundRows()) {
        if (id == row.sound) {
            OnSoundClicked(row.type);
            return TRUE;
        }
        if (id == row.view) {
            OnViewClicked(row.type);
            return TRUE;
        }
        if (id == row.browse) {
            OnBrowse(row.type);
            return TRUE;
        }
    }
    switch (id) {
        case IDC_GLOBAL_SOUND_ALL:
            OnSoundAll();
            return TRUE;
        case IDC_GLOBAL_VIEW_ALL:
            OnViewAll();
            return TRUE;
        case IDC_GLOBAL_MATRIX_SET:
            OnMatrixSettings();
            return TRUE;
        case IDC_GLOBAL_MATRIX_ENABLE:
            return TRUE;
        default:
            break;
    }
    for (const OptionBox& option : kOptionBoxes) {
        if (option.id == id) {
            OnOptionClicked(id);
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CAlarmGlobalPage::PreTranslateMessage(MSG* msg)
{
    // In a dialog these keys normally stand for OK and Cancel, which could close the page inside
    // its parent, so they are swallowed here.
    if (msg != nullptr && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return TRUE;
    return CDialog::PreTranslateMessage(msg);
}

HBRUSH CAlarmGlobalPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return FrameCtlColor(dc, wnd, ctlColor, &dialogBrush_, &editBrush_);
}
