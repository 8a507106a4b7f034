/*
 * Shows alarm records in a report list whose rows carry INFO_RECORD pointers as item data, and
 * turns the list's notifications into confirmations, handling dialogs and a picture window.
 * AddRecord puts rows in at the top; TrimOldest and RemoveRecords take them out and lower the
 * unconfirmed count for records not yet handled. A selection arrives through OnNotify and either
 * confirms at once or parks the record in waiting_ until OnTimer. Both ways, and an opened
 * handling dialog, meet in Confirm, which marks the shared record and tells the owner. While a
 * batch is open, serials and colours go stale until EndBatch writes them.
 */
#include "client/infocentre/subinfopage.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>

#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/skincommon.h"

namespace {

// What the list needs of a record to colour its row.
bool ReadRecordState(uintptr_t data, ListRecordState* state)
{
    const auto* record = reinterpret_cast<const INFO_RECORD*>(data);
    // Item data of 0 stands for a row without a record; state is then left untouched.
    if (record == nullptr)
        return false;
    state->handled = record->handled != 0;
    state->kind = record->kind;
    state->alarm = record->type == ALARM_RECORD_EXTERNAL;
    state->level = record->grade;
    return true;
}

// Gives the time in the machine's local zone. A value the calendar cannot express gives an empty
// text, so the date cell stays blank.
std::string LocalTimeText(int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return {};
    char text[32];
    // strftime answers 0 when the text does not fit, and the buffer is then not to be read.
    return std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local) > 0 ? std::string(text) : std::string();
}

// The date column's width: 150, or what a date needs in the font the list paints its rows in
// (CListCtrlEx: "MS Shell Dlg", 14 pixels), so that no date is cut.
int DateColumnWidth()
{
    constexpr int kWidth = 150;
    constexpr int kMargins = 12;
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setPixelSize(14);
    // The sample has the shape of LocalTimeText's output, 19 characters. A measured 130 gives 142
    // with the margins, so 150 stays; a measured 145 gives 157, which wins.
    const int text = QFontMetrics(font).horizontalAdvance(QStringLiteral("0000-00-00 00:00:00"));
    return std::max(kWidth, text + kMargins);
}

}  // namespace

int InfoTabOfType(int type)
{
    switch (type) {
        case ALARM_RECORD_VIDEO_LOST:
            return INFO_TAB_VIDEO_LOST;
        case ALARM_RECORD_EXTERNAL:
            return INFO_TAB_EXTERNAL;
        case ALARM_RECORD_MOTION:
            return INFO_TAB_MOTION;
        case ALARM_RECORD_SYSTEM_MESSAGE:
            return INFO_TAB_SYSTEM;
        case ALARM_RECORD_INTELLIGENT:
            return INFO_TAB_IVS;
        default:
            // A type without a case of its own still gets a tab, so the result can be used as a
            // tab index for any input.
            return INFO_TAB_OTHER;
    }
}

std::string InfoDisplayText(const std::string& text)
{
    constexpr size_t kMaxChars = 255;
    size_t chars = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // Each byte that does not continue a UTF-8 sequence starts a character.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && chars++ == kMaxChars)
            return text.substr(0, at);
    }
    return text;
}

// Keeps the services pointer rather than a copy, so the services must outlive the page. Null
// services are allowed and leave a default Translator. No window exists until Create.
CSubInfoPage::CSubInfoPage(int index, const InfoCentreServices* services)
    : index_(index), services_(services), tr_(services != nullptr ? services->translate : Translator())
{
}

CSubInfoPage::~CSubInfoPage()
{
    // The window goes while the list, the scroll frame and this class's overrides still exist; by
    // the time the base destructor runs they are gone.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

BOOL CSubInfoPage::Create(CWnd* parent, UINT id)
{
    // The page starts with an empty rectangle. Its list is made in OnCreate, and the layout waits
    // for OnSize.
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, parent, id);
}

int CSubInfoPage::OnCreate(void* createStruct)
{
    if (CWnd::OnCreate(createStruct) == -1)
        return -1;
    MakeList();
    return 0;
}

void CSubInfoPage::MakeList()
{
    // A second call keeps the list that is there, with its rows.
    if (list_.GetSafeHwnd() != 0)
        return;
    // Drawn by the list itself (row colours), full-row selection.
    list_.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, RECT{0, 0, 0, 0}, this, IDC_INFO_LIST);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    if (services_ != nullptr) {
        list_.m_textColor = services_->listText;
        list_.m_rowBkColor = services_->listTextBack;
    }
    list_.EnableOwnerDraw();
    // The list knows its rows by their item data alone; the reader turns that number back into the
    // record state that decides a row's colour.
    list_.SetRecordReader(ReadRecordState);
    // A description the list shows cut is read whole in a tip.
    qel::toolkit::TipCutCells(list_);
    // These widths are starting values: FitColumns replaces all three when the page gets its size.
    list_.InsertColumn(0, tr_("SerialNum"), LVCFMT_CENTER, 70);
    list_.InsertColumn(1, tr_("Date"), LVCFMT_CENTER, 200);
    list_.InsertColumn(2, tr_("Event Description"), LVCFMT_LEFT, 270);
    // The header in the skin's pictures when the skin has all three.
    if (services_ != nullptr && !headerSkinned_) {
        bool loaded = true;
        // After one picture fails the rest are not loaded, and the header keeps its plain look.
        // headerImages_ has room for three, so the services must not list more.
        for (size_t i = 0; i < services_->headerImages.size(); ++i)
            loaded = loaded && LoadBitmapFile(services_->headerImages[i], &headerImages_[i]);
        if (loaded) {
            header_.SetImages(headerImages_[0].m_hObject, headerImages_[1].m_hObject, headerImages_[2].m_hObject);
            headerSkinned_ = header_.SubclassHeaderOf(&list_);
        }
    }
    if (menu_.GetSafeHmenu() == 0) {
        menu_.CreatePopupMenu();
        menu_.AppendMenu(MF_STRING, ID_ALARM_CONFIRM, tr_("Alarm Confirm").c_str());
    }
}

void CSubInfoPage::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A size can arrive before the list exists; there is nothing to lay out then.
    if (list_.GetSafeHwnd() == 0)
        return;
    // Once wrapped, the frame lays the list out inside its scroll bars.
    if (scroll_.GetSafeHwnd() != 0)
        scroll_.MoveWindow(0, 0, cx, cy);
    else
        list_.MoveWindow(0, 0, cx, cy);
    // Kept so that AddRecord can have the columns fitted again without a new size.
    width_ = cx;
    FitColumns();
    // Wrapping happens once, at the first size with both a width and a height. The list has been
    // moved to the full page just before, and later sizes go to the scroll frame instead.
    if (!sized_ && cx != 0 && cy != 0) {
        scroll_.Wrap(&list_, qel::toolkit::SharedScrollbarImage());
        sized_ = true;
    }
}

void CSubInfoPage::FitColumns()
{
    const int date = DateColumnWidth();
    const int serial = qel::toolkit::ColumnWidthForHead(list_, tr_("SerialNum"), 50);
    list_.SetColumnWidth(0, serial);
    list_.SetColumnWidth(1, date);
    // The description fills the rest of the page, or is as wide as its longest text needs: the list
    // then scrolls to a text's end instead of cutting it at its edge.
    const int rest = static_cast<int16_t>(width_ - serial - 20 - date);
    list_.SetColumnWidth(2, std::max(rest, descriptionWidth_));
}

INFO_RECORD* CSubInfoPage::RecordAt(int row) const
{
    // Callers pass the answer of GetNextItem or GetSelectionMark straight in: -1, for no
    // selection, gives null here.
    if (row < 0 || row >= list_.GetItemCount())
        return nullptr;
    return reinterpret_cast<INFO_RECORD*>(list_.GetItemData(row));
}

void CSubInfoPage::AddRecord(INFO_RECORD* record, const std::string& text)
{
    if (record == nullptr || text.empty() || list_.GetSafeHwnd() == 0)
        return;
    // A record trimmed earlier may be listed again; while it is marked detached, a selection would
    // not confirm it.
    record->detached = 0;
    // With three rows the new one gets serial 4 and those below keep 3, 2, 1, the same numbers
    // RenumberRows would write. Adding a row therefore needs no renumbering.
    const int row = list_.InsertItem(0, std::to_string(list_.GetItemCount() + 1));
    list_.SetItemText(row, 1, LocalTimeText(record->time));
    list_.SetItemText(row, 2, text);
    list_.SetItemData(row, reinterpret_cast<uintptr_t>(record));
    // The widest need is remembered and never shrinks when rows go, so the columns are fitted
    // again just when a wider text arrives.
    if (const int needed = qel::toolkit::ColumnWidthForText(list_, text, 0); needed > descriptionWidth_) {
        descriptionWidth_ = needed;
        FitColumns();
    }
    if (batch_)
        stale_ = true;
    else
        list_.UpdateRowColors();
    ++unconfirmed_;
}

int CSubInfoPage::TrimOldest(std::vector<INFO_RECORD*>* out, int n)
{
    if (list_.GetItemCount() < kInfoPageRows)
        return 0;
    for (int i = 0; i < n && list_.GetItemCount() > 0; ++i) {
        // New rows enter at the top, so the oldest is the last. With 100 rows and n = 10, rows 99
        // down to 90 go.
        const int row = list_.GetItemCount() - 1;
        // The record is read before the row is deleted, as the item data goes with the row.
        INFO_RECORD* record = RecordAt(row);
        list_.DeleteItem(row);
        if (record == nullptr)
            continue;
        if (out != nullptr)
            out->push_back(record);
        // A record that is already detached does not lower the count a second time.
        if (record->detached == 0) {
            if (record->handled == 0)
                DecUnconfirmedCount();
            record->detached = 1;
        }
        // waiting_ must not keep pointing at a record that has left the list, since the owner of
        // the record may free it.
        if (record == waiting_)
            StopConfirmTimer();
    }
    if (batch_) {
        stale_ = true;
    } else {
        RenumberRows();
        list_.UpdateRowColors();
    }
    return 1;
}

void CSubInfoPage::RemoveRecords(const std::vector<INFO_RECORD*>& records)
{
    const int n = static_cast<int>(records.size());
    int deleted = 0;
    // Going upwards from the bottom, a deletion does not shift the rows still to be looked at. The
    // walk ends early once as many rows are gone as records were given; nulls in the vector just
    // make it run longer.
    for (int row = list_.GetItemCount() - 1; row >= 0 && deleted < n; --row) {
        INFO_RECORD* record = RecordAt(row);
        if (record == nullptr)
            continue;
        bool listed = false;
        for (const INFO_RECORD* r : records)
            listed = listed || (r != nullptr && r == record);
        if (!listed)
            continue;
        list_.DeleteItem(row);
        ++deleted;
        // The count goes by handled alone and ignores detached: another page listing the same
        // record may have detached it in its own TrimOldest, while this page still counts it.
        if (record->handled == 0)
            DecUnconfirmedCount();
        if (record == waiting_)
            StopConfirmTimer();
    }
    if (batch_) {
        stale_ = stale_ || deleted > 0;
        return;
    }
    RenumberRows();
    list_.UpdateRowColors();
}

void CSubInfoPage::EndBatch()
{
    // A batch is a flag, not a depth: the first EndBatch closes it however often BeginBatch was
    // called.
    batch_ = false;
    if (!stale_)
        return;
    stale_ = false;
    RenumberRows();
    list_.UpdateRowColors();
}

void CSubInfoPage::RenumberRows()
{
    const int count = list_.GetItemCount();
    // Three rows get 3, 2, 1, so the oldest row always has serial 1.
    for (int row = 0; row < count; ++row)
        list_.SetItemText(row, 0, std::to_string(count - row));
}

int CSubInfoPage::HandleRecord(int row)
{
    INFO_RECORD* record = RecordAt(row);
    if (record == nullptr || record->type == ALARM_RECORD_SYSTEM_MESSAGE)
        return -1;
    // Both texts are taken before Confirm, whose message runs the owner's handler in the middle of
    // this method.
    const int serial = std::atoi(list_.GetItemText(row, 0).c_str());
    const std::string description = list_.GetItemText(row, 2);
    // An alarm opened to be handled has been looked at: it is confirmed first. An accepted handling
    // marks the record handled, and a record marked so without its confirmation would stay in both
    // unconfirmed counts for good (a waiting confirmation would find it handled).
    if (record->handled == 0 && record->detached == 0) {
        if (record == waiting_)
            StopConfirmTimer();
        Confirm(record);
    }
    if (services_ != nullptr && services_->hooks.openDeal)
        services_->hooks.openDeal(centre_ != nullptr ? centre_->Centre() : nullptr, serial, record, description);
    list_.UpdateRowColors();
    return 0;
}

std::vector<int> CSubInfoPage::SelectedRows() const
{
    std::vector<int> rows;
    // GetNextItem searches after the given row, so -1 starts at the top and the rows come out in
    // ascending order.
    for (int row = list_.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list_.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    return rows;
}

void CSubInfoPage::StopConfirmTimer()
{
    if (confirmTimer_ != 0 && GetSafeHwnd() != 0)
        KillTimer(confirmTimer_);
    // Both members are cleared even when the window is gone, so no stale id or record pointer
    // remains.
    confirmTimer_ = 0;
    waiting_ = nullptr;
}

// Expects a listed record that is not yet handled; the callers check this, and a second call would
// lower the count twice.
void CSubInfoPage::Confirm(INFO_RECORD* record)
{
    record->handled = 1;
    DecUnconfirmedCount();
    // Told at once, not posted: a trimming tick in between would detach the record and its
    // confirmation would never reach the other count.
    if (owner_ != nullptr && owner_->GetSafeHwnd() != 0)
        owner_->SendMessage(WM_INFO_CONFIRMED, static_cast<WPARAM>(index_), reinterpret_cast<LPARAM>(record));
    list_.UpdateRowColors();
}

void CSubInfoPage::OnSelectionChanged()
{
    const int row = list_.GetNextItem(-1, LVNI_SELECTED);
    INFO_RECORD* record = RecordAt(row);
    if (record == nullptr || record->detached != 0)
        return;
    // The list reports several changes for one click. The record already waiting keeps its running
    // time, while another record starts the wait afresh.
    if (confirmTimer_ != 0) {
        if (record == waiting_)
            return;
        StopConfirmTimer();
    }
    if (record->handled == 0) {
        // Without the hook, or with a stay of 0, the selection confirms at once. A stay of 5 waits
        // 5000 milliseconds.
        const int stay = services_ != nullptr && services_->alarmStay ? services_->alarmStay() : 0;
        if (stay > 0) {
            confirmTimer_ = SetTimer(kConfirmTimer, static_cast<UINT>(stay) * 1000u);
            if (confirmTimer_ == 0)
                confirmTimer_ = kConfirmTimer;
            waiting_ = record;
            return;
        }
        Confirm(record);
    }
    list_.UpdateWindow();
}

void CSubInfoPage::OnTimer(UINT_PTR id)
{
    if (id == confirmTimer_ && confirmTimer_ != 0) {
        // A window timer repeats until it is killed, so it is stopped before anything else to make
        // it fire once.
        StopConfirmTimer();
        // The record comes from the current selection, not from waiting_: when the selection was
        // cleared meanwhile, this gives null and nothing is confirmed.
        INFO_RECORD* record = RecordAt(list_.GetNextItem(-1, LVNI_SELECTED));
        if (record != nullptr && record->detached == 0 && record->handled == 0)
            Confirm(record);
        return;
    }
    CWnd::OnTimer(id);
}

void CSubInfoPage::OnDoubleClick()
{
    // A missing primaryDomain hook counts as permission; a hook that answers false blocks the
    // action.
    if (services_ == nullptr || (services_->primaryDomain && !services_->primaryDomain()))
        return;
    const int row = list_.GetSelectionMark();
    INFO_RECORD* record = RecordAt(row);
    if (record == nullptr)
        return;
    if (record->type != ALARM_RECORD_INTELLIGENT) {
        HandleRecord(row);
        return;
    }
    std::string description = list_.GetItemText(row, 2);
    // The picture window shows the description less its last four characters.
    size_t cut = description.size();
    // Each pass steps back over one whole character, continuation bytes included. "abcdef" becomes
    // "ab", and a text of four characters or fewer becomes empty.
    for (int dropped = 0; dropped < 4 && cut > 0; ++dropped) {
        --cut;
        while (cut > 0 && (static_cast<unsigned char>(description[cut]) & 0xC0) == 0x80)
            --cut;
    }
    description.resize(cut);
    // Both names stay empty without the ivsFiles hook, and the picture window is still asked to
    // open.
    std::string picture, recordFile;
    if (services_->ivsFiles)
        services_->ivsFiles(record->ivsAlarmId, &picture, &recordFile);
    if (centre_ != nullptr)
        centre_->ShowIvsAlarmPicture(picture, recordFile, description);
}

void CSubInfoPage::OnRightClick()
{
    if (services_ == nullptr || (services_->primaryDomain && !services_->primaryDomain()))
        return;
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    if (rows.size() == 1) {
        const INFO_RECORD* record = RecordAt(list_.GetSelectionMark());
        if (record == nullptr || record->type == ALARM_RECORD_SYSTEM_MESSAGE)
            return;
    } else {
        // One row that is not a system message is enough for the menu, because OnAlarmConfirm
        // skips the system rows itself.
        bool any = false;
        for (int row : rows) {
            const INFO_RECORD* record = RecordAt(row);
            any = any || (record != nullptr && record->type != ALARM_RECORD_SYSTEM_MESSAGE);
        }
        if (!any)
            return;
    }
    const POINT at = services_->cursor ? services_->cursor() : POINT{0, 0};
    // The hook answers the chosen command, which is run right here; 0 means nothing was chosen or
    // no menu could be shown.
    const UINT command = services_->trackMenu ? services_->trackMenu(menu_, at, this) : 0;
    if (command == ID_ALARM_CONFIRM)
        OnAlarmConfirm();
}

void CSubInfoPage::OnAlarmConfirm()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty())
        return;
    if (rows.size() == 1) {
        HandleRecord(list_.GetSelectionMark());
        return;
    }
    std::map<int, INFO_RECORD> copies;
    std::string serials;
    int last = -1;
    for (int row : rows) {
        const INFO_RECORD* record = RecordAt(row);
        if (record == nullptr || record->type == ALARM_RECORD_SYSTEM_MESSAGE)
            continue;
        last = row;
        // The dialog gets copies keyed by row number, so the map does not depend on the records
        // staying listed.
        copies[row] = *record;
        // The serials end with a comma, as in "12,9,7,".
        serials += list_.GetItemText(row, 0) + ",";
    }
    if (copies.empty())
        return;
    // Of several selected rows, system messages may leave just one, which then takes the single
    // dialog; last holds its row.
    if (copies.size() == 1) {
        HandleRecord(last);
        return;
    }
    if (services_ != nullptr && services_->hooks.openMultiConfirm)
        services_->hooks.openMultiConfirm(centre_ != nullptr ? centre_->Centre() : nullptr, this, copies, serials);
    list_.UpdateRowColors();
}

BOOL CSubInfoPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Selection changes still go on to the base class after the page has used them, while double
    // and right clicks end here with TRUE.
    if (header != nullptr && header->idFrom == IDC_INFO_LIST) {
        switch (header->code) {
            case LVN_ITEMCHANGED:
                OnSelectionChanged();
                break;
            case NM_DBLCLK:
                OnDoubleClick();
                return TRUE;
            case NM_RCLICK:
                OnRightClick();
                return TRUE;
            default:
                break;
        }
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

BOOL CSubInfoPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word holds the command id; the high word tells where the command came from and does
    // not matter here.
    if (LOWORD(wParam) == ID_ALARM_CONFIRM) {
        OnAlarmConfirm();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}
