/*
 * Runs the three-page editor of one alarm scheme. The owner names a scheme with SetScheme, then
 * LoadScheme resets the store's edit documents and lets each page load itself. SaveScheme sends
 * the pages' parts, global first, and brings the documents in force up to date when they belong to
 * the same scheme. A scheme id of 0 stands for a new scheme not yet saved, and all three pages
 * must carry the same id as the dialog. Closing only hides the window and reports the saved flag
 * to the owner.
 */
#include "client/alarmcfg/alarmconfigdlg.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/log/clogger.h"
#include "client/alarmcfg/alarmglobalrules.h"
#include "client/services/uieventcodes.h"
#include "client/shell/alarmschemeinforce.h"
#include "client/shell/clientcontext.h"
#include "client/talk/talkskin.h"
#include "model/datastore/datacenter.h"
#include "model/documents/xmlalarmenableparser.h"
#include "model/documents/xmlalarmglobalparser.h"
#include "model/documents/xmlalarmlinkparser.h"
#include "model/documents/xmlalarmschemeparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/messagedlg.h"

// The arming and linkage pages get a copy of the page services made now, while the dialog and the
// global page are handed the table itself. tr_ is initialised from services_, which therefore has
// to stay declared before it.
CAlarmConfigDlg::CAlarmConfigDlg(const AlarmConfigServices& services, CWnd* owner)
    : CPopDlgFrame("", IDD_ALARM_CONFIG, owner, kFrameCloseButton, false),
      services_(services),
      tr_(services_.context),
      owner_(owner),
      global_(services),
      enable_(services.Pages()),
      link_(services.Pages())
{
    RegisterTemplate();
}

CAlarmConfigDlg::~CAlarmConfigDlg()
{
    // Destroyed here, while the pages, tabs and buttons are still alive as members; they go right
    // after this body.
    DestroyWindow();
}

void CAlarmConfigDlg::RegisterTemplate()
{
    // Wide and tall enough for the largest page (the arming page, 470 x 306) below the tab headers.
    RegisterDialogTemplateOnce(IDD_ALARM_CONFIG, 484, 374, WS_POPUP | DS_SETFONT,
                               {
                                   {"Button", "Apply", IDC_CONFIG_APPLY, 328, 354, 46, 14, dlgitem::kTabStop},
                                   {"Button", "OK", IDOK, 378, 354, 46, 14, dlgitem::kTabStop},
                                   {"Button", "Cancel", IDCANCEL, 428, 354, 46, 14, dlgitem::kTabStop},
                               });
}

BOOL CAlarmConfigDlg::Create(CWnd* owner)
{
    // Set before the window is made, because OnInitDialog runs inside the create call.
    owner_ = owner;
    return CDialog::Create(IDD_ALARM_CONFIG, owner);
}

void CAlarmConfigDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDC_CONFIG_APPLY, applyButton_},
                         {IDOK, okButton_},
                         {IDCANCEL, cancelButton_},
                     });
}

BOOL CAlarmConfigDlg::OnInitDialog()
{
    // The base class comes first: its data exchange attaches the button members, which the
    // skinning below needs.
    CPopDlgFrame::OnInitDialog();
    tr_.Dialog(this);
    for (CWinXPButtonST* b : {&applyButton_, &okButton_, &cancelButton_})
        qel::talk::SkinButton(*b);
    // The tab control is the toolkit's own, made here where the template would put it.
    RECT place{4, 22, 4 + 476, 22 + 328};
    // Turns dialog units into pixels. The tab area ends at unit 350, 4 above the buttons at 354.
    MapDialogRect(&place);
    tabs_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, place, this, IDC_CONFIG_TABS);
    struct PageOf {
        CDialog* page;
        UINT templateId;
        const char* title;
    };
    // This order fixes the tab numbers. PlacePages and SelectTab list the pages in the same order,
    // and SelectTab matches them by position, so a change here must be made there too.
    const PageOf pages[] = {{&global_, IDD_ALARM_GLOBAL_PAGE, "GlobalConfig"},
                            {&enable_, IDD_ALARM_ENABLE_PAGE, "Add&RemoveDefend"},
                            {&link_, IDD_ALARM_LINK_PAGE, "LinkageStrategy"}};
    int index = 0;
    for (const PageOf& p : pages) {
        if (!p.page->Create(p.templateId, &tabs_))
            QEL_LOG(LOG_WARNING, "alarm configuration: page %u could not be made", p.templateId);
        // A page that could not be made keeps its tab, empty.
        if (tabs_.AddPage(tr_(p.title), index, p.page) < 0)
            tabs_.InsertTab(index, tr_(p.title));
        ++index;
    }
    PlacePages();
    SelectTab(0);
    return TRUE;
}

void CAlarmConfigDlg::PlacePages()
{
    RECT area{};
    tabs_.GetClientRect(&area);
    // Leaves 25 pixels for the tab headers and a 1 pixel border. In a client area of 600 x 500 a
    // page sits at (1, 25) and measures 598 x 474, ending at 599 and 499.
    for (CDialog* page :
         {static_cast<CDialog*>(&global_), static_cast<CDialog*>(&enable_), static_cast<CDialog*>(&link_)})
        if (page->GetSafeHwnd() != 0)
            page->MoveWindow(area.left + 1, area.top + 25, area.right - area.left - 2, area.bottom - area.top - 26);
}

// Shows the page at this position and hides the others; an index outside 0 to 2 hides them all.
void CAlarmConfigDlg::SelectTab(int index)
{
    if (tabs_.GetSafeHwnd() == 0)
        return;
    tabs_.SetCurSel(index);
    int at = 0;
    for (CDialog* page :
         {static_cast<CDialog*>(&global_), static_cast<CDialog*>(&enable_), static_cast<CDialog*>(&link_)}) {
        // A page without a window is skipped but still counted, so the later pages keep their tab
        // numbers.
        if (page->GetSafeHwnd() != 0)
            page->ShowWindow(at == index ? SW_SHOW : SW_HIDE);
        ++at;
    }
}

// Only notes the scheme. The title and the pages change at the next LoadScheme(0).
void CAlarmConfigDlg::SetScheme(uint32_t schemeId, const std::string& name)
{
    schemeId_ = schemeId;
    schemeName_ = name;
}

// Starts an editing session: unsaved edits are dropped and the saved flag goes back to 0. The ids
// and the name are set before the pages load.
void CAlarmConfigDlg::LoadScheme(int newScheme)
{
    saved_ = 0;
    // Forgets the scheme edited before; with its id left in place, SaveScheme would overwrite that
    // scheme instead of adding one.
    if (newScheme != 0) {
        schemeId_ = 0;
        schemeName_.clear();
    }
    const std::string title = (newScheme != 0 ? tr_("New") : schemeName_) + "_" + tr_("AlarmConfig");
    title_ = title;
    SetWindowText(title);
    if (TitleLabel().GetSafeHwnd() != 0)
        TitleLabel().SetText(title);
    SelectTab(0);
    // Puts freshly constructed documents in the edit copies, so nothing of the scheme edited
    // before is left when the pages load.
    if (CDataCenter* store = services_.store) {
        const XMLAlarmGlobalParser global;
        const XMLAlarmEnableParser enable;
        const XMLAlarmLinkParser link;
        store->m_alarmGlobalEdit.CopyFrom(&global);
        store->m_alarmEnableEdit.CopyFrom(&enable);
        store->m_alarmLinkEdit.CopyFrom(&link);
    }
    global_.SetSchemeId(schemeId_);
    enable_.SetSchemeId(static_cast<int>(schemeId_));
    link_.SetSchemeId(static_cast<int>(schemeId_));
    global_.SetSchemeName(schemeName_);
    global_.LoadGlobal(newScheme);
    enable_.LoadArming();
    link_.Load();
}

// A new scheme is first added to the working list to get its id, then its parts are saved under
// that id. A result of 0 can still mean that the global part went through; saved_ tells the two
// apart.
int CAlarmConfigDlg::SaveScheme()
{
    CDataCenter* store = services_.store;
    if (store == nullptr)
        return 0;
    const bool isNew = schemeId_ == 0;
    if (isNew) {
        const std::string name = global_.NameText();
        XMLAlarmSchemeParser& work = store->m_alarmSchemeEdit;
        std::vector<std::string> names;
        for (AlarmSchemeInfo* s = work.GetFirstScheme(); s != nullptr; s = work.GetNextScheme())
            names.push_back(s->name);
        // An empty message means the name is accepted. This runs before AddScheme, so a refused
        // name leaves the working list untouched.
        if (const std::string message = alarmglobalrules::CheckNewName(name, names); !message.empty()) {
            ShowMessageBoxEx(this, tr_(message), tr_("System Prompt"), MB_ICONEXCLAMATION);
            return 0;
        }
        AlarmSchemeInfo* added = work.AddScheme(name.c_str());
        if (added == nullptr)
            return 0;
        schemeId_ = added->id;
        enable_.SetSchemeId(static_cast<int>(schemeId_));
        link_.SetSchemeId(static_cast<int>(schemeId_));
    }
    // For a new scheme the global page learns its id only here, just before it saves.
    global_.SetSchemeId(schemeId_);
    if (global_.SaveGlobal(schemeId_, isNew ? 1 : 0) != 1) {
        // Going back to id 0 everywhere makes the next attempt add the scheme afresh. A scheme
        // that existed before keeps its id after a failure.
        if (isNew) {
            // The page has taken the scheme out of the working list again.
            schemeId_ = 0;
            global_.SetSchemeId(0);
            enable_.SetSchemeId(0);
            link_.SetSchemeId(0);
        }
        return 0;
    }
    // The scheme exists on the server now; the arming and linkage parts are uploaded whatever
    // the other's result, and the data store keeps the parts that went through.
    const int arming = enable_.SaveArming();
    const int linkage = link_.Save();
    // Set before the other results are looked at: the global part is stored, so the owner must
    // hear of a change even if the user then cancels.
    saved_ = 1;
    schemeName_ = global_.SchemeName();
    // The id in force is tested against 0 first, so no scheme in force never counts as a match.
    if (services_.schemeInForce != nullptr && services_.schemeInForce->Id() != 0 &&
        static_cast<uint32_t>(services_.schemeInForce->Id()) == schemeId_) {
        const auto id = static_cast<int32_t>(schemeId_);
        XMLAlarmGlobalParser* global = store->GetSchemeAlarmGlobal(id);
        XMLAlarmEnableParser* enable = store->GetSchemeAlarmEnable(id);
        XMLAlarmLinkParser* link = store->GetSchemeAlarmLink(id);
        // The documents in force are overwritten from the store's copies of the scheme, not from
        // the edit documents. A part the store doesn't hold is left as it was.
        store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& inForce) {
            if (global != nullptr)
                inForce.global.CopyFrom(global);
            if (enable != nullptr)
                inForce.enable.CopyFrom(enable);
            if (link != nullptr)
                inForce.link.CopyFrom(link);
        });
        // Posted, not sent, so the owner handles it after this save has returned to the message
        // loop.
        if (owner_ != nullptr)
            owner_->PostMessage(WM_ALARM_STOP_MAP_FLASH);
    }
    // Pushed after every save that got past the global part, even if the scheme isn't in force or
    // another part failed.
    LOGIC_COMMAND record;
    std::memset(&record, 0, sizeof(record));
    record.id = UEV_AlarmSchemeChanged;
    record.kind = LK_NOTIFY;
    if (services_.pushAlarmRecord)
        services_.pushAlarmRecord(record);
    // The scheme keeps its id here, so pressing Apply or OK again saves it as an existing one and
    // doesn't add a second.
    if (arming != 1 || linkage != 1) {
        QEL_LOG(LOG_WARNING, "alarm configuration: scheme %u saved with arming %d, linkage %d", schemeId_, arming,
                linkage);
        return 0;
    }
    return 1;
}

void CAlarmConfigDlg::OnApply()
{
    if (SaveScheme() == 1)
        ShowMessageBoxEx(this, tr_("Upload successfully!"), tr_("System Prompt"), MB_OK);
}

void CAlarmConfigDlg::OnOK()
{
    // After a failed save the dialog stays open with the user's entries.
    if (SaveScheme() == 1)
        Close();
}

void CAlarmConfigDlg::OnCancel()
{
    Close();
}

void CAlarmConfigDlg::CloseFrame()
{
    Close();
}

// The window is only hidden, so it can be loaded and shown again. The owner's handler runs to its
// end before this returns, and receives 1 if any save since the last LoadScheme got past the
// global part.
void CAlarmConfigDlg::Close()
{
    ShowWindow(SW_HIDE);
    if (owner_ != nullptr && owner_->GetSafeHwnd() != 0)
        owner_->SendMessage(WM_ALARM_CONFIG_CLOSED, static_cast<WPARAM>(saved_), 0);
}

// Codes other than 2 and 3 are ignored but still answer 0.
int CAlarmConfigDlg::OnLogicNotify(int code)
{
    if (GetSafeHwnd() == 0)
        return -1;
    if (code == 2)
        ReloadAfterReconnect();
    else if (code == 3)
        RefreshDevices();
    return 0;
}

void CAlarmConfigDlg::ReloadAfterReconnect()
{
    if (GetSafeHwnd() == 0)
        return;
    enable_.ClearPage();
    // An unsaved new scheme has id 0 and is reloaded as new; any other is reloaded under its id.
    // Entries not yet saved are lost either way.
    LoadScheme(schemeId_ == 0 ? 1 : 0);
    // The linkage page's dialogs are closed only when no matrix dialog was. The user is told only
    // if something was closed under their hands.
    int closed = global_.CloseMatrixDialog();
    if (closed == 0)
        closed = link_.CloseSubDialogs();
    if (closed != 0)
        ShowMessageBoxEx(this, tr_("Maybe device has been updated, please reModify!"), tr_("System Prompt"),
                         MB_ICONEXCLAMATION);
}

void CAlarmConfigDlg::RefreshDevices()
{
    // A hidden dialog is left alone.
    if (GetSafeHwnd() == 0 || !IsWindowVisible())
        return;
    enable_.ReloadTree();
    // Sets the check marks from the root down, so it has to follow the reload that fills the tree.
    enable_.InitDeviceChecks(TVI_ROOT);
    link_.ReloadTree();
}

BOOL CAlarmConfigDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Clicks on the three buttons end here; everything else goes on to the frame.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_CONFIG_APPLY:
                OnApply();
                return TRUE;
            case IDOK:
                OnOK();
                return TRUE;
            case IDCANCEL:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CAlarmConfigDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_CONFIG_TABS && header->code == TCN_SELCHANGE) {
        // The control has already changed its selection, so this brings the visible page into line
        // with it.
        SelectTab(tabs_.GetCurSel());
        *result = 0;
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
