/*
 * Keeps external alarm records in four list windows, one for all levels and one per grade, and
 * counts how many are still unconfirmed. Records come in through AddRecord and go to two places at
 * once: the list picked beforehand with SelectLevelList and the all-levels list. Confirmations
 * arrive either as WM_INFO_CONFIRMED from a list or through OnAllInfoConfirmed, and both paths
 * must lower the same set of counts. The lists exist only after OnInitDialog has run, so the
 * methods check for null lists.
 */
#include "client/infocentre/externalarminfopage.h"

#include "platform/ui/dialogtemplates.h"

// The bar gets this page twice, as parent and as host, and is built from the constructor
// parameter. A null services pointer is allowed here: the bar then gets an empty translator and no
// context, and the background falls back to a fixed dark colour.
CExternAlarmInfoPage::CExternAlarmInfoPage(int index, const InfoCentreServices* services, std::string settingsFile)
    : CDialog(IDD_EXTERN_ALARM_PAGE, nullptr),
      index_(index),
      services_(services),
      bar_(this, this, std::move(settingsFile), services != nullptr ? services->translate : Translator(),
           services != nullptr ? services->context : nullptr)
{
    background_.CreateSolidBrush(services_ != nullptr ? services_->dialogBack : RGB(0x1E, 0x23, 0x2B));
    RegisterTemplate();
}

CExternAlarmInfoPage::~CExternAlarmInfoPage()
{
    // The child windows go first, while the page they point back to is still whole; the page's own
    // window is destroyed last.
    bar_.DestroyWindow();
    for (auto& list : lists_)
        list.reset();
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

void CExternAlarmInfoPage::RegisterTemplate()
{
    RegisterDialogTemplateOnce(IDD_EXTERN_ALARM_PAGE, 440, 179, WS_CHILD | DS_SETFONT, {});
}

BOOL CExternAlarmInfoPage::Create(CWnd* parent)
{
    return CDialog::Create(IDD_EXTERN_ALARM_PAGE, parent);
}

BOOL CExternAlarmInfoPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Index 0 is the all-levels list and 1 to 3 are the grades, so the grade 2 list gets the
    // control id 34652. Each list takes the value centre_ has at this moment: SetInfoCentre must
    // be called before the window is created, since a later call changes the page's pointer but
    // not the lists'.
    for (int i = 0; i < 4; ++i) {
        lists_[i] = std::make_unique<CSubInfoPage>(i, services_);
        lists_[i]->Create(this, IDC_EXTERN_ALARM_LIST + static_cast<UINT>(i));
        lists_[i]->SetOwner(this);
        lists_[i]->SetInfoCentre(centre_);
    }
    bar_.Create(this);
    bar_.ShowWindow(SW_SHOW);
    RECT r{};
    GetClientRect(&r);
    // The bar takes the bottom 42 pixels and the lists share the rest, stacked on one another. In
    // a client area 300 high the bar starts at 258 and each list is 258 high.
    bar_.MoveWindow(r.left, r.bottom - kOutAlarmBarHeight, r.right - r.left, kOutAlarmBarHeight);
    for (auto& list : lists_)
        list->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - kOutAlarmBarHeight - r.top);
    // All four lists cover the same area, so one has to be chosen before the page is first seen.
    ShowLevelList(0);
    return TRUE;
}

// Can run before OnInitDialog has made the children, hence the window checks; OnInitDialog does
// the first layout itself.
void CExternAlarmInfoPage::OnSize(UINT type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    if (bar_.GetSafeHwnd() != 0)
        bar_.MoveWindow(0, cy - kOutAlarmBarHeight, cx, kOutAlarmBarHeight);
    for (auto& list : lists_) {
        // The lists are created in index order, so the first one missing means the later ones are
        // missing too.
        if (!list || list->GetSafeHwnd() == 0)
            break;
        list->MoveWindow(0, 0, cx, cy - kOutAlarmBarHeight);
    }
}

HBRUSH CExternAlarmInfoPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    return &background_;
}

// Never returns the all-levels list: grade 3 gives lists_[3], while 0 or 7 gives lists_[1]. The
// result is null until OnInitDialog has created the lists.
CSubInfoPage* CExternAlarmInfoPage::LevelListOf(int grade)
{
    return lists_[grade == 2 || grade == 3 ? grade : 1].get();
}

// Sets the target of the next AddRecord, RemoveRecords and TrimOldest, so it must be called with
// the record's grade before them. What is visible does not change; that is ShowLevelList's part.
void CExternAlarmInfoPage::SelectLevelList(int grade)
{
    current_ = LevelListOf(grade);
}

// Trims the selected grade list and leaves the all-levels list as it is. The dropped records are
// appended to out, behind whatever it already holds, so a caller can collect from several calls.
// With no list selected nothing happens and 0 is returned.
int CExternAlarmInfoPage::TrimOldest(std::vector<INFO_RECORD*>* out, int n)
{
    if (current_ == nullptr)
        return 0;
    std::vector<INFO_RECORD*> dropped;
    // The records still unconfirmed before the trim lower the page's count.
    const int result = current_->TrimOldest(&dropped, n);
    for (const INFO_RECORD* record : dropped)
        if (record->handled == 0)
            DecUnconfirmedCount();
    if (out != nullptr)
        out->insert(out->end(), dropped.begin(), dropped.end());
    return result;
}

// Leaves the page's unconfirmed count alone, unlike TrimOldest, which has already lowered it for
// the records it dropped.
void CExternAlarmInfoPage::RemoveRecords(const std::vector<INFO_RECORD*>& records)
{
    if (current_ != nullptr)
        current_->RemoveRecords(records);
    if (lists_[0])
        lists_[0]->RemoveRecords(records);
}

void CExternAlarmInfoPage::AddRecord(INFO_RECORD* record, const std::string& text)
{
    if (record == nullptr || text.empty())
        return;
    if (current_ != nullptr)
        current_->AddRecord(record, text);
    if (lists_[0])
        lists_[0]->AddRecord(record, text);
    // One step per record although it went into two lists: the page counts alarms, not rows.
    ++unconfirmed_;
}

// Starts at index 1 because the all-levels list repeats the same records: grade lists of 2, 3 and
// 1 rows give 6, not 12.
int CExternAlarmInfoPage::GetRecordCount() const
{
    int rows = 0;
    for (int i = 1; i < 4; ++i)
        rows += lists_[i] ? lists_[i]->GetRecordCount() : 0;
    return rows;
}

void CExternAlarmInfoPage::BeginBatch()
{
    for (auto& list : lists_)
        if (list)
            list->BeginBatch();
}

void CExternAlarmInfoPage::EndBatch()
{
    for (auto& list : lists_)
        if (list)
            list->EndBatch();
}

void CExternAlarmInfoPage::RefreshColors()
{
    if (lists_[0])
        lists_[0]->UpdateRowColors();
    if (current_ != nullptr) {
        current_->UpdateRowColors();
        current_->Invalidate(TRUE);
    }
}

// Here neither list was the place of confirmation, so both are lowered along with the page. The
// centre is not called back, in contrast to OnInfoConfirmed.
void CExternAlarmInfoPage::OnAllInfoConfirmed(INFO_RECORD* record)
{
    if (record == nullptr)
        return;
    DecUnconfirmedCount();
    if (lists_[0])
        lists_[0]->DecUnconfirmedCount();
    if (CSubInfoPage* level = LevelListOf(record->grade))
        level->DecUnconfirmedCount();
}

// A selection of 2 shows lists_[2], while 5 or -1 falls back to lists_[0]. The other lists are
// hidden, not destroyed, and go on receiving records.
void CExternAlarmInfoPage::ShowLevelList(int selection)
{
    const int shown = selection >= 1 && selection <= 3 ? selection : 0;
    for (int i = 0; i < 4; ++i)
        if (lists_[i] && lists_[i]->GetSafeHwnd() != 0)
            lists_[i]->ShowWindow(i == shown ? SW_SHOW : SW_HIDE);
}

std::vector<CMyList*> CExternAlarmInfoPage::ColouredLists()
{
    std::vector<CMyList*> lists;
    for (auto& list : lists_)
        if (list)
            lists.push_back(&list->List());
    // The centre's list of all entries is added so that a colour change on the bar reaches it too.
    if (centre_ != nullptr && centre_->AllEntriesPage() != nullptr)
        lists.push_back(&centre_->AllEntriesPage()->List());
    return lists;
}

// sender is the index in lists_ of the list where the record was confirmed. Only the counterpart
// list's count is lowered here: for a grade 2 record, sender 0 lowers lists_[2], and sender 2
// lowers lists_[0]. The page's count goes down once in either case.
LRESULT CExternAlarmInfoPage::OnInfoConfirmed(int sender, INFO_RECORD* record)
{
    // A detached record changes no count, and 0 tells the sender that the confirmation was not
    // taken.
    if (record == nullptr || record->detached != 0)
        return 0;
    if (sender == 0) {
        if (CSubInfoPage* level = LevelListOf(record->grade)) {
            level->DecUnconfirmedCount();
            level->UpdateRowColors();
        }
    } else if (lists_[0]) {
        // Confirmed on a grade list: the all-levels list shows the same record.
        lists_[0]->DecUnconfirmedCount();
        lists_[0]->UpdateRowColors();
        if (sender >= 1 && sender <= 3 && lists_[sender])
            lists_[sender]->UpdateRowColors();
    }
    if (sender >= 0 && sender < 4 && lists_[sender])
        lists_[sender]->Invalidate(TRUE);
    // Set before the centre is told, so RecordConfirmed already sees the record as handled.
    record->handled = 1;
    DecUnconfirmedCount();
    if (centre_ != nullptr)
        centre_->RecordConfirmed(index_, record);
    return 1;
}

LRESULT CExternAlarmInfoPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INFO_CONFIRMED)
        return OnInfoConfirmed(static_cast<int>(wParam), reinterpret_cast<INFO_RECORD*>(lParam));
    return CDialog::WindowProc(message, wParam, lParam);
}
