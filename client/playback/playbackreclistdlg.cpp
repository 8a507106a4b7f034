/*
 * Builds and runs the record list dialog, which shows one of three views: found record files (mode
 * 1), alarms with the records linked to them (mode 2) or local files (mode 3). The fill methods
 * put rows in list controls and tie each row to its entry through the item data: a pointer into a
 * held result, or for local files a key into the caller's map. Play, download, delete, save and
 * confirm read that data back and act through the callbacks of the host. Most callbacks are tested
 * before use, while the translate callback is called without a test and has to be set.
 */
#include "client/playback/playbackreclistdlg.h"

#include <QWidget>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/reclistlayout.h"
#include "client/playback/reclistrules.h"
#include "client/skin/checkskin.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/devicecodes.h"
#include "model/datastore/querystore.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/hosts.h"
#include "platform/ui/sysinfo.h"
#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/messagedlg.h"

namespace {

constexpr UINT_PTR kAlarmRecordTimer = 1;
constexpr UINT kVkF12 = 0x7B;

// Formats seconds since the epoch in the machine's local time zone, zero padded, as in "2024-03-05
// 07:08:09". The tm structure counts years from 1900 and months from 0, hence the two additions.
std::string TimeText(int64_t when)
{
    const time_t t = static_cast<time_t>(when);
    struct tm local {};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Reads a fixed-size character field that may fill its array without a terminating zero: the scan
// stops at the first zero or at the size, so it does not run past the field.
std::string FieldText(const char* field, size_t size)
{
    size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

// Gives the translation key for a record type. Types 1 to 8 index the table one lower, so type 3
// reads kTexts[2], "Motion"; a number outside that range reads as "normal", the same word as type
// 6.
std::string TypeText(int type)
{
    static const char* const kTexts[] = {"All",  "Alarm",  "Motion",     "timeManual",
                                         "Card", "normal", "Video Lose", "Video Cover"};
    return type >= 1 && type <= 8 ? kTexts[type - 1] : "normal";
}

// Uses the overload that reports through an error code, so a failing file system query gives false
// instead of throwing into a UI handler.
bool Exists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace

// The base class is initialised before the members, so the title is translated while the host
// parameter is still whole; only then is it moved into host_. Reading the parameter after that
// point would find it emptied.
CPlaybackRecListDlg::CPlaybackRecListDlg(RecordListHost host, CWnd* parent)
    : CPopDlgFrame(host.translate("FileList"), IDD_PLAYBACK_RECLIST, parent, 0, false), host_(std::move(host))
{
    RegisterTemplate();
}

// The window goes down here, in the destructor's body, while the lists and held results the dialog
// works with still exist.
CPlaybackRecListDlg::~CPlaybackRecListDlg()
{
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

// Several items share a place on purpose of their mode: play, delete and save as start at the same
// spot, as do the tick box and the disk line. Relayout moves them apart and ShowListMode decides
// which are seen. The English texts double as translation keys.
void CPlaybackRecListDlg::RegisterTemplate()
{
    RegisterDialogTemplate(
        IDD_PLAYBACK_RECLIST, 440, 260, WS_POPUP | DS_SETFONT,
        {
            {"Button", "play", IDC_RECLIST_PLAY, 250, 240, 58, 14, dlgitem::kTabStop},
            {"Button", "download", IDC_RECLIST_DOWNLOAD, 312, 240, 58, 14, dlgitem::kTabStop},
            {"Button", "Hide", IDC_RECLIST_HIDE, 374, 240, 58, 14, dlgitem::kTabStop},
            {"Button", "Delete", IDC_RECLIST_DELETE, 250, 240, 58, 14, dlgitem::kTabStop},
            {"Button", "Save As", IDC_RECLIST_SAVEAS, 250, 240, 58, 14, dlgitem::kTabStop},
            {"Button", "Sel All", IDC_RECLIST_SELALL, 8, 242, 60, 10, dlgitem::kTabStop | BS_AUTOCHECKBOX},
            {"Static", "AlarmList", IDC_RECLIST_ALARM_CAPTION, 8, 20, 200, 9, WS_CHILD | WS_VISIBLE},
            {"Static", "Alarm Link Record List", IDC_RECLIST_LINKED_CAPTION, 8, 128, 200, 9, WS_CHILD | WS_VISIBLE},
            {"Static", "", IDC_RECLIST_STATUS, 220, 128, 200, 9, WS_CHILD | WS_VISIBLE},
            {"Static", "", IDC_RECLIST_DISK, 8, 242, 230, 9, WS_CHILD | WS_VISIBLE},
        });
}

BOOL CPlaybackRecListDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK_RECLIST, parent);
}

void CPlaybackRecListDlg::Warn(const std::string& text)
{
    ShowMessageBoxEx(this, host_.translate(text), host_.translate("System Prompt"), MB_ICONEXCLAMATION);
}

// The order matters: the base sets the dialog up, then the template's items are translated, the
// four lists are created and given columns, and last a mode is chosen, which needs all of them to
// exist.
BOOL CPlaybackRecListDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    selAll_.SubclassDlgItem(IDC_RECLIST_SELALL, this);
    for (UINT id : {IDC_RECLIST_PLAY, IDC_RECLIST_DOWNLOAD, IDC_RECLIST_HIDE, IDC_RECLIST_DELETE, IDC_RECLIST_SAVEAS,
                    IDC_RECLIST_SELALL, IDC_RECLIST_ALARM_CAPTION, IDC_RECLIST_LINKED_CAPTION}) {
        // Each caption is replaced by the translation of itself. The status and disk lines are
        // left out of the loop because they start empty and get their text later.
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->SetWindowText(host_.translate(item->GetWindowText()));
    }
    // The rectangles are in dialog units, which MapDialogRect turns into pixels for the dialog's
    // font. The full one is for the lists that stand alone, the top and bottom ones for the alarms
    // and their linked records.
    RECT full{8, 20, 432, 236}, top{8, 30, 432, 124}, bottom{8, 138, 432, 236};
    MapDialogRect(&full);
    MapDialogRect(&top);
    MapDialogRect(&bottom);
    // WS_VISIBLE is absent, so the lists are created hidden and only ShowListMode brings up those
    // of the current mode.
    const DWORD style = WS_CHILD | WS_TABSTOP | LVS_REPORT;
    records_.Create(style, full, this, IDC_RECLIST_RECORDS);
    alarms_.Create(style, top, this, IDC_RECLIST_ALARMS);
    linked_.Create(style, bottom, this, IDC_RECLIST_LINKED);
    local_.Create(style, full, this, IDC_RECLIST_LOCAL);
    // Record files are chosen by tick boxes, which Ticked reads; alarms and local files are chosen
    // by row selection. A list without LVS_EX_CHECKBOXES cannot be used with Ticked.
    records_.SetExtendedStyle(records_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    linked_.SetExtendedStyle(linked_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    alarms_.SetExtendedStyle(alarms_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    local_.SetExtendedStyle(local_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // The tick boxes in the skin's text colour: the platform's own are dark on the lists' dark ground.
    for (CWnd* ticks : std::initializer_list<CWnd*>{&records_, &linked_, &selAll_})
        qel::bars::SkinCheckBoxes(*ticks);
    // The column order here is a contract with the fill methods, which write cells by number:
    // inserting a column shifts each later index there, and also the source column numbers 3 and 4
    // used below.
    const struct {
        CListCtrlEx* list;
        std::vector<std::pair<const char*, int>> columns;
    } lists[] = {
        {&records_,
         {{"NO.", 50}, {"begintime", 135}, {"endtime", 135}, {"source", 85}, {"type", 85}, {"filelength(KB)", 90}}},
        {&alarms_, {{"NO.", 40}, {"Name", 100}, {"begintime", 135}, {"type", 100}, {"Event Description", 100}}},
        {&linked_,
         {{"NO.", 40},
          {"ChannelName", 100},
          {"begintime", 135},
          {"endtime", 135},
          {"source", 60},
          {"type", 60},
          {"filelength(KB)", 90}}},
        {&local_,
         {{"NO.", 40},
          {"Name", 110},
          {"begintime", 135},
          {"endtime", 135},
          {"CameraName", 70},
          {"DeviceName", 70},
          {"filelength(KB)", 80},
          {"finishTime", 135}}},
    };
    for (const auto& l : lists) {
        int column = 0;
        for (const auto& [title, width] : l.columns) {
            // A head is never cut ("CameraName" in its 70 pixels).
            const std::string head = host_.translate(title);
            l.list->InsertColumn(column++, head, LVCFMT_LEFT, qel::toolkit::ColumnWidthForHead(*l.list, head, width));
        }
    }
    // The record files' source and type columns as wide as their longest words.
    for (const auto& [list, source] : {std::pair{&records_, 3}, std::pair{&linked_, 4}}) {
        // Each pass hands in the width the column has by now, so the widening builds up over the
        // codes 1 to 3, the ones SourceText has words for.
        for (int code = 1; code <= 3; ++code)
            list->SetColumnWidth(source, qel::toolkit::ColumnWidthForText(*list, host_.translate(SourceText(code)),
                                                                          list->GetColumnWidth(source)));
        // The type column stands directly right of the source column: 4 in the record list, 5 in
        // the linked one.
        for (int code = 1; code <= 8; ++code)
            list->SetColumnWidth(source + 1, qel::toolkit::ColumnWidthForText(*list, host_.translate(TypeText(code)),
                                                                              list->GetColumnWidth(source + 1)));
    }
    ShowListMode(1);
    return TRUE;
}

// Ends a running wait for linked records and empties the local rows while the list control still
// exists. The flag keeps KillTimer from being called for a timer that was not set.
void CPlaybackRecListDlg::OnDestroy()
{
    if (waitTimer_)
        KillTimer(kAlarmRecordTimer);
    waitTimer_ = false;
    ClearLocalRows();
    CPopDlgFrame::OnDestroy();
}

// Enter and Escape would reach the dialog's default handling, which ends a dialog as OK or Cancel;
// they are swallowed here, as is F12, so that the list stays open. Ctrl+A selects all rows, but
// only among the local files, which work by selection.
BOOL CPlaybackRecListDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN) {
        if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == kVkF12)
            return TRUE;
        // The high bit (0x8000) of GetKeyState tells that the key is down; the low bit is only its
        // toggle state and has to be masked out.
        if (mode_ == 3 && msg->wParam == 'A' && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
            for (int row = 0; row < local_.GetItemCount(); ++row)
                local_.SetItemSelected(row, TRUE);
            local_.SetFocus();
            return TRUE;
        }
    }
    return CPopDlgFrame::PreTranslateMessage(msg);
}

BOOL CPlaybackRecListDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        case IDC_RECLIST_PLAY:
            OnPlay();
            return TRUE;
        case IDC_RECLIST_DOWNLOAD:
            OnDownload();
            return TRUE;
        case IDC_RECLIST_HIDE:
            ShowWindow(SW_HIDE);
            return TRUE;
        case IDC_RECLIST_DELETE:
            OnDeleteLocal();
            return TRUE;
        case IDC_RECLIST_SAVEAS:
            OnSaveAs();
            return TRUE;
        // The box is a BS_AUTOCHECKBOX and has already toggled itself when the click arrives, so
        // GetCheck gives the new state.
        case IDC_RECLIST_SELALL:
            OnSelectAll(selAll_.GetCheck() == BST_CHECKED);
            return TRUE;
        // Comes from the right-click menu of the alarm list, not from a button.
        case ID_RECLIST_ALARM_CONFIRM:
            OnAlarmConfirm();
            return TRUE;
        default:
            return CPopDlgFrame::OnCommand(wParam, lParam);
    }
}

BOOL CPlaybackRecListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr) {
        // The cast is made for whatever notification comes in, but the item is only read for
        // LVN_ITEMCHANGED of the alarm list. That code carries an NMLISTVIEW, which begins with
        // the same fields, so iItem is at the same place.
        const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        if (header->idFrom == IDC_RECLIST_LOCAL && header->code == NM_DBLCLK) {
            OnPlay();
            return TRUE;
        }
        if (header->idFrom == IDC_RECLIST_ALARMS) {
            // An index of -1 stands for a change to all items at once and names no single alarm,
            // so it is passed on to the base.
            if (header->code == LVN_ITEMCHANGED && item->iItem >= 0) {
                OnAlarmSelected(item->iItem);
                return TRUE;
            }
            if (header->code == NM_DBLCLK) {
                // Confirming by double click, like the menu entry, is open only where the host
                // reports the primary domain; elsewhere the click is consumed without effect.
                if (host_.primaryDomain && host_.primaryDomain())
                    OnAlarmConfirm();
                return TRUE;
            }
            if (header->code == NM_RCLICK) {
                POINT point{};
                GetCursorPos(&point);
                OnAlarmRightClick(point);
                return TRUE;
            }
        }
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}

void CPlaybackRecListDlg::OnTimer(UINT_PTR id)
{
    if (id == kAlarmRecordTimer)
        OnRecordByAlarmTimeout();
    else
        CPopDlgFrame::OnTimer(id);
}

std::string CPlaybackRecListDlg::ItemText(UINT id) const
{
    CWnd* item = GetDlgItem(static_cast<int>(id));
    return item != nullptr ? item->GetWindowText() : std::string();
}

bool CPlaybackRecListDlg::ItemVisible(UINT id) const
{
    CWnd* item = GetDlgItem(static_cast<int>(id));
    // Shown by its own flag, whether or not the dialog itself is on screen.
    return item != nullptr && item->GetWidget() != nullptr && !item->GetWidget()->isHidden();
}

// ---- modes and filling -------------------------------------------------------------------------

bool CPlaybackRecListDlg::PassesFilter(int type, int filter)
{
    // Type 5 and numbers outside 1 to 8 are refused before the filter is looked at, so even filter
    // 0 does not show them. Filter 1 joins three types (1, 4 and 6); the others take one each, so
    // filter 4 passes type 7 alone.
    if (type < 1 || type > 8 || type == 5)
        return false;
    switch (filter) {
        case 0:
            return true;
        case 1:
            return type == 1 || type == 4 || type == 6;
        case 2:
            return type == 2;
        case 3:
            return type == 3;
        case 4:
            return type == 7;
        case 5:
            return type == 8;
        default:
            return false;
    }
}

std::string CPlaybackRecListDlg::SourceText(int source)
{
    switch (source) {
        case 1:
            return "All";
        case 2:
            return "Device";
        case 3:
            return "Center";
        default:
            return "";
    }
}

// Alarm kinds have their own numbering, not that of TypeText: "Video Lose" is 1 here and 7 there.
// The two must not be exchanged.
std::string CPlaybackRecListDlg::AlarmTypeText(int kind)
{
    switch (kind) {
        case 1:
            return "Video Lose";
        case 2:
            return "outer alarm";
        case 3:
            return "Motion";
        case 4:
            return "Video Cover";
        default:
            return "All";
    }
}

// The plan id lies in the raw bytes of reserved1. Copying it out avoids reading an int32_t through
// a byte pointer, and the assertion stops the build if the field's size ever differs.
// OnAlarmSelected takes 0 as no plan.
int32_t CPlaybackRecListDlg::PlanIdOf(const ALARM_RECORD_ENTRY& alarm)
{
    int32_t plan = 0;
    static_assert(sizeof(alarm.reserved1) == sizeof(plan));
    std::memcpy(&plan, alarm.reserved1, sizeof(plan));
    return plan;
}

void CPlaybackRecListDlg::OnSize(UINT type, int cx, int cy)
{
    CPopDlgFrame::OnSize(type, cx, cy);
    if (type != SIZE_MINIMIZED)
        Relayout();
}

// Places all items, hidden ones too, so that a later mode switch or resize finds them where they
// belong. It relies on mode_ being up to date. Items not created yet are skipped, since a size
// message can come before OnInitDialog has made the lists.
void CPlaybackRecListDlg::Relayout()
{
    if (GetSafeHwnd() == 0)
        return;
    RECT client{};
    GetClientRect(&client);
    // The linked records take part only in mode 2 on the primary domain. ShowListMode tests the
    // same condition for visibility; if the two differed, the alarm list would be laid out for a
    // neighbour that is not shown, or the reverse.
    const bool linked = mode_ == 2 && host_.primaryDomain && host_.primaryDomain();
    const reclistlayout::Places p = reclistlayout::Compute(client.right, client.bottom, Skin().border, mode_, linked);
    const std::pair<UINT, const RECT*> items[] = {
        {IDC_RECLIST_HIDE, &p.hide},
        {IDC_RECLIST_PLAY, &p.play},
        {IDC_RECLIST_DOWNLOAD, &p.download},
        {IDC_RECLIST_DELETE, &p.remove},
        {IDC_RECLIST_SAVEAS, &p.saveAs},
        {IDC_RECLIST_SELALL, &p.selAll},
        {IDC_RECLIST_DISK, &p.disk},
        {IDC_RECLIST_RECORDS, &p.records},
        {IDC_RECLIST_LOCAL, &p.local},
        {IDC_RECLIST_ALARM_CAPTION, &p.alarmCaption},
        {IDC_RECLIST_STATUS, &p.status},
        {IDC_RECLIST_ALARMS, &p.alarms},
        {IDC_RECLIST_LINKED_CAPTION, &p.linkedCaption},
        {IDC_RECLIST_LINKED, &p.linked},
    };
    for (const auto& [id, place] : items) {
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->MoveWindow(*place);
    }
}

// An empty text brings the label back to the dialog's own title, while the window text is set as
// given.
void CPlaybackRecListDlg::SetTitle(const std::string& text)
{
    if (GetSafeHwnd() == 0)
        return;
    SetWindowText(text);
    if (titleLabel_.GetSafeHwnd() != 0)
        titleLabel_.SetText(text.empty() ? title_ : text);
}

// Switches the visible set of controls without touching the rows, so a list keeps its contents
// while another mode is shown. The label falls back to the standard title, so a special title has
// to be set after this call.
void CPlaybackRecListDlg::ShowListMode(int mode)
{
    // Stored before anything else because Relayout reads it to compute the places.
    mode_ = mode;
    if (titleLabel_.GetSafeHwnd() != 0)
        titleLabel_.SetText(title_);
    SetFocus();
    // The buttons go from the right edge of "Hide" leftwards, one button width each.
    Relayout();
    const bool linked = mode == 2 && host_.primaryDomain && host_.primaryDomain();
    // Tells whether record files can be ticked at all. In mode 2 away from the primary domain
    // there are none, so play and download vanish along with the linked list and only the alarms
    // remain.
    const bool files = mode == 1 || linked;
    auto show = [this](UINT id, bool on) {
        if (CWnd* item = GetDlgItem(static_cast<int>(id)))
            item->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    show(IDC_RECLIST_DOWNLOAD, files);
    show(IDC_RECLIST_DELETE, mode == 3);
    show(IDC_RECLIST_SAVEAS, mode == 3);
    show(IDC_RECLIST_PLAY, files || mode == 3);
    records_.ShowWindow(mode == 1 ? SW_SHOW : SW_HIDE);
    selAll_.ShowWindow(mode == 1 ? SW_SHOW : SW_HIDE);
    local_.ShowWindow(mode == 3 ? SW_SHOW : SW_HIDE);
    show(IDC_RECLIST_DISK, mode == 3);
    alarms_.ShowWindow(mode == 2 ? SW_SHOW : SW_HIDE);
    show(IDC_RECLIST_ALARM_CAPTION, mode == 2);
    show(IDC_RECLIST_STATUS, mode == 2);
    linked_.ShowWindow(linked ? SW_SHOW : SW_HIDE);
    show(IDC_RECLIST_LINKED_CAPTION, linked);
}

void CPlaybackRecListDlg::FillRecords(const RECORD_QUERY_RESULT& result, int filter)
{
    // The rows go first, because their item data points into the entries held so far, which the
    // next line may free.
    records_.DeleteAllItems();
    // Sharing the result keeps the entries alive for as long as rows point at them, whatever its
    // giver does with its own reference.
    heldRecords_ = result.entries;
    if (heldRecords_ != nullptr) {
        int row = 0;
        for (const RECORD_FILE_ENTRY& entry : *heldRecords_) {
            // Files of length zero are left out. Numbers follow the rows, not the entries: of
            // three entries with the second empty, the rows are 1 and 2.
            if (entry.fileLength == 0 || !PassesFilter(entry.type, filter))
                continue;
            records_.InsertItem(row, std::to_string(row + 1));
            records_.SetItemText(row, 1, TimeText(entry.beginTime));
            records_.SetItemText(row, 2, TimeText(entry.endTime));
            records_.SetItemText(row, 3, host_.translate(SourceText(entry.source)));
            records_.SetItemText(row, 4, host_.translate(TypeText(entry.type)));
            records_.SetItemText(row, 5, std::to_string(entry.fileLength));
            // The loop variable is a reference, so this is the address of the held entry itself.
            // Taking the entry by value would leave the row with a dangling pointer.
            records_.SetItemData(row, reinterpret_cast<uintptr_t>(&entry));
            ++row;
        }
    }
    // A new result starts without ticks, and the box for selecting all is cleared with them.
    UncheckAll();
}

void CPlaybackRecListDlg::FillAlarmRecords(const RECORD_QUERY_RESULT& result)
{
    // Same order as in FillRecords: rows off before the entries they point to are exchanged. A
    // null result thus leaves the list empty.
    linked_.DeleteAllItems();
    heldLinked_ = result.entries;
    if (heldLinked_ == nullptr)
        return;
    auto device = std::make_unique<DEVICE_INFO>();
    int row = 0;
    for (const RECORD_FILE_ENTRY& entry : *heldLinked_) {
        const std::string deviceId = FieldText(entry.deviceId, sizeof(entry.deviceId));
        // Remains the name when the device is not known, and also when the channel number lies
        // beyond the device's table. One DEVICE_INFO buffer is refilled for each entry.
        std::string name = host_.translate("Unkown Device");
        if (host_.deviceInfo && host_.deviceInfo(deviceId.c_str(), device.get()) == 0) {
            // An IP camera goes by the title of the device itself; other devices are looked up by
            // the id in the channel's slot. The bound on channelNo keeps a number from a query
            // answer from reading past the table.
            if (device->deviceType == DEVICE_TYPE_IPC) {
                name = host_.title ? host_.title(deviceId, true) : std::string();
            } else if (entry.channelNo < static_cast<uint32_t>(kDeviceTableSlots)) {
                const std::string channel =
                    FieldText(device->channelIds[entry.channelNo], sizeof(device->channelIds[entry.channelNo]));
                name = host_.title ? host_.title(channel, false) : std::string();
            }
        }
        linked_.InsertItem(row, std::to_string(row + 1));
        linked_.SetItemText(row, 1, name);
        linked_.SetItemText(row, 2, TimeText(entry.beginTime));
        linked_.SetItemText(row, 3, TimeText(entry.endTime));
        linked_.SetItemText(row, 4, host_.translate(SourceText(entry.source)));
        linked_.SetItemText(row, 5, host_.translate(TypeText(entry.type)));
        linked_.SetItemText(row, 6, std::to_string(entry.fileLength));
        linked_.SetItemData(row, reinterpret_cast<uintptr_t>(&entry));
        linked_.SetCheck(row, FALSE);
        ++row;
    }
}

void CPlaybackRecListDlg::UncheckAll()
{
    for (int row = 0; row < records_.GetItemCount(); ++row)
        records_.SetCheck(row, FALSE);
    selAll_.SetCheck(BST_UNCHECKED);
}

// With no rows there is nothing to select, so the tick the user just set is taken back.
void CPlaybackRecListDlg::OnSelectAll(bool checked)
{
    if (records_.GetItemCount() == 0) {
        selAll_.SetCheck(BST_UNCHECKED);
        return;
    }
    for (int row = 0; row < records_.GetItemCount(); ++row)
        records_.SetCheck(row, checked ? TRUE : FALSE);
}

// Collects the ticked entries from top to bottom. The pointers lead into the held results and are
// good only until the list is filled again, so callers copy what they hand on.
std::vector<const RECORD_FILE_ENTRY*> CPlaybackRecListDlg::Ticked(CListCtrlEx& list) const
{
    std::vector<const RECORD_FILE_ENTRY*> ticked;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const auto* entry = reinterpret_cast<const RECORD_FILE_ENTRY*>(list.GetItemData(row));
        if (entry != nullptr && list.GetCheck(row))
            ticked.push_back(entry);
    }
    return ticked;
}

// ---- play and download -------------------------------------------------------------------------

void CPlaybackRecListDlg::OnPlay()
{
    // The rules decide and this method carries out: from the mode and the number of chosen files
    // PlanPlay gives either a refusal to show or the requests to start, and whether the dialog
    // hides afterwards.
    const reclistrules::Mode mode = reclistrules::ModeOf(mode_);
    const bool local = mode == reclistrules::Mode::LocalFiles;
    const auto ticked = local ? std::vector<const RECORD_FILE_ENTRY*>{}
                              : Ticked(mode == reclistrules::Mode::Records ? records_ : linked_);
    // For local files the count only says whether anything is selected: three selected rows still
    // count as 1, because OpenSelected looks for the file to play by itself.
    const int count = local ? (local_.GetNextItem(-1, LVNI_SELECTED) < 0 ? 0 : 1) : static_cast<int>(ticked.size());
    const reclistrules::Plan plan = reclistrules::PlanPlay(mode, count);
    if (!plan.refusal.empty()) {
        Warn(plan.refusal);
        return;
    }
    if (host_.showPlaybackWindows)
        host_.showPlaybackWindows();
    for (const reclistrules::Request& r : plan.requests) {
        PLAYBACK_FILE_REQUEST request;
        // A request names files by their position in the ticked entries, not by list row. With
        // rows 2 and 5 ticked, index 1 is row 5.
        for (int index : r.files)
            request.files.push_back(*ticked[static_cast<size_t>(index)]);
        if (host_.startFilePlayback)
            host_.startFilePlayback(request, mode_, r.offset);
    }
    if (local) {
        // Tries the selected files until one gives a result other than -2. With rows 2 and 5
        // selected and the file of row 2 gone, that row is removed and lastOpenedRow_ becomes 1;
        // the search after 1 then finds the former row 5, now 4. Each -2 either removes a row or
        // moves past one, so the loop ends.
        int start = -1;
        while (OpenSelected(start) == -2)
            start = lastOpenedRow_;
        NumberLocalRows();
    }
    if (plan.hide)
        ShowWindow(SW_HIDE);
}

void CPlaybackRecListDlg::OnDownload()
{
    // Works like OnPlay with the download rules. Local files have nothing to tick, so they reach
    // the rules with a count of 0.
    const reclistrules::Mode mode = reclistrules::ModeOf(mode_);
    const auto ticked = mode == reclistrules::Mode::LocalFiles
                            ? std::vector<const RECORD_FILE_ENTRY*>{}
                            : Ticked(mode == reclistrules::Mode::Records ? records_ : linked_);
    const reclistrules::Plan plan = reclistrules::PlanDownload(mode, static_cast<int>(ticked.size()));
    if (!plan.refusal.empty()) {
        Warn(plan.refusal);
        return;
    }
    for (const reclistrules::Request& r : plan.requests) {
        std::vector<RECORD_FILE_ENTRY> files;
        for (int index : r.files)
            files.push_back(*ticked[static_cast<size_t>(index)]);
        if (host_.addFileDownloads)
            host_.addFileDownloads(files, mode_);
    }
    if (plan.hide)
        ShowWindow(SW_HIDE);
}

// ---- alarms (mode 2) -----------------------------------------------------------------------------

std::string CPlaybackRecListDlg::AlarmName(const ALARM_RECORD_ENTRY& alarm) const
{
    // Builds the name shown for an alarm: the device's title for a camera, otherwise the title of
    // the channel or alarm input it came from, and failing that the device title with the number.
    // An unknown device gives an empty name.
    const std::string deviceId = FieldText(alarm.deviceId, sizeof(alarm.deviceId));
    auto device = std::make_unique<DEVICE_INFO>();
    if (!host_.deviceInfo || host_.deviceInfo(deviceId.c_str(), device.get()) != 0)
        return "";
    const std::string deviceName = host_.title ? host_.title(deviceId, true) : std::string();
    // Type 2, the outer alarm, comes from an alarm input, so even on an IP camera it is looked up
    // by input rather than named after the device.
    if (alarm.alarmType != 2 && device->deviceType == DEVICE_TYPE_IPC)
        return deviceName;
    std::string name;
    if (alarm.number >= 0 && alarm.number < kDeviceTableSlots) {
        // The number is an index into one of two tables, chosen by the alarm type, and was checked
        // against the slot count just before.
        const auto& ids = alarm.alarmType == 2 ? device->alarmInputIds : device->channelIds;
        const std::string id = FieldText(ids[alarm.number], sizeof(ids[alarm.number]));
        if (!id.empty() && host_.title)
            name = host_.title(id, false);
    }
    // Reached when the number is out of range, the slot is empty or no title was found. A device
    // titled "Gate" with number 3 gives "[Gate]  03"; a very long title is cut at 127 characters.
    if (name.empty()) {
        char text[128];
        std::snprintf(text, sizeof(text), "[%s]  %02d", deviceName.c_str(), alarm.number);
        name = text;
    }
    return name;
}

void CPlaybackRecListDlg::AppendAlarms(AlarmResultPages& alarms)
{
    // Each call adds one page and leaves the position in the caller's structure, so a large result
    // is brought in by repeated calls. A call past the last page does nothing.
    if (alarms.nextPage >= alarms.pages.size())
        return;
    AlarmRecordEntries page = alarms.pages[alarms.nextPage];
    // Moved on before the page is examined, so that a null page is passed over instead of stopping
    // the following calls.
    ++alarms.nextPage;
    if (page == nullptr)
        return;
    // Held until ClearAlarms, since the rows keep pointers into the page. Earlier pages stay held
    // too, because new rows are added below theirs.
    heldAlarms_.push_back(page);
    for (const ALARM_RECORD_ENTRY& alarm : *page) {
        if (alarm.state != 1)
            continue;
        const int row = alarms_.GetItemCount();
        alarms_.InsertItem(row, std::to_string(alarmRows_ + 1));
        alarms_.SetItemText(row, 1, AlarmName(alarm));
        alarms_.SetItemText(row, 2, TimeText(alarm.alarmTime));
        alarms_.SetItemText(row, 3, host_.translate(AlarmTypeText(alarm.alarmType)));
        const std::string description = FieldText(alarm.description, sizeof(alarm.description));
        // An empty description is stored as a single space, which is then also what OnAlarmConfirm
        // hands over as the present text of such an alarm.
        alarms_.SetItemText(row, 4, description.empty() ? " " : description);
        // The description, the last column, widens to its text rather than cut it where the list has
        // room; a longer one than the list shows scrolls sideways.
        alarms_.SetColumnWidth(4, qel::toolkit::ColumnWidthForText(alarms_, description, alarms_.GetColumnWidth(4)));
        alarms_.SetItemData(row, reinterpret_cast<uintptr_t>(&alarm));
        ++alarmRows_;
    }
    if (alarms_.GetItemCount() > 0)
        alarms_.EnsureVisible(alarms_.GetItemCount() - 1, FALSE);
}

void CPlaybackRecListDlg::ClearAlarms()
{
    // The rows are removed before the pages they point into are let go. The running number starts
    // again at 1 with the next page.
    alarms_.DeleteAllItems();
    heldAlarms_.clear();
    alarmRows_ = 0;
}

// Asks for the records linked to the chosen alarm. One query runs at a time: while an answer is
// awaited, choosing another alarm changes nothing. Otherwise the linked list is emptied and the
// former query and its result leave the store.
void CPlaybackRecListDlg::OnAlarmSelected(int row)
{
    if (pendingSequence_ != 0)
        return;
    const auto* alarm = reinterpret_cast<const ALARM_RECORD_ENTRY*>(row >= 0 ? alarms_.GetItemData(row) : 0);
    if (alarm == nullptr)
        return;
    linked_.DeleteAllItems();
    heldLinked_.reset();
    if (host_.store != nullptr && lastSequence_ != 0) {
        host_.store->RemoveRecordByAlarmQuery(lastSequence_);
        host_.store->RemoveRecordQueryResult(lastSequence_);
    }
    lastSequence_ = 0;
    const int32_t plan = PlanIdOf(*alarm);
    // Without a plan there is nothing to query. The status line says so on the primary domain
    // only, where linked records are shown.
    if (plan == 0) {
        if (host_.primaryDomain && host_.primaryDomain()) {
            if (CWnd* status = GetDlgItem(IDC_RECLIST_STATUS))
                status->SetWindowText(host_.translate("No record"));
        }
        return;
    }
    const int32_t sequence = host_.nextSequence ? host_.nextSequence() : 0;
    RECORD_BY_ALARM_QUERY query{};
    query.alarmTime = alarm->alarmTime;
    query.planId = plan;
    // The command carries only the sequence as its key, so the query has to be in the store before
    // the command is sent.
    if (host_.store != nullptr)
        host_.store->SetRecordByAlarmQuery(sequence, query);
    LOGIC_COMMAND command{};
    command.id = LOT_Alarm_RecordByAlarm;
    records::KeyedRequest{.key = sequence}.Write(command);
    // Both numbers are set before the send, so anything the call sets off already sees the query
    // as pending. The first blocks further selections; the second remembers what to remove from
    // the store later.
    pendingSequence_ = sequence;
    lastSequence_ = sequence;
    if (host_.sendCommand)
        host_.sendCommand(command);
    // With a time-out of 0 no timer runs, and the wait lasts until EndAlarmRecordWait is called.
    if (host_.recordSearchTimeoutMs > 0) {
        SetTimer(kAlarmRecordTimer, host_.recordSearchTimeoutMs);
        waitTimer_ = true;
    }
}

// Ends the wait but keeps lastSequence_: the answered query and its result stay in the store until
// the next alarm is chosen, and that number is how they are found.
void CPlaybackRecListDlg::EndAlarmRecordWait()
{
    if (waitTimer_)
        KillTimer(kAlarmRecordTimer);
    waitTimer_ = false;
    pendingSequence_ = 0;
}

// Gives the query up. The timer, which would otherwise fire again, and both numbers are cleared
// before the message appears, so an alarm chosen from then on can start a new query.
void CPlaybackRecListDlg::OnRecordByAlarmTimeout()
{
    if (waitTimer_)
        KillTimer(kAlarmRecordTimer);
    waitTimer_ = false;
    if (host_.store != nullptr && pendingSequence_ != 0)
        host_.store->RemoveRecordByAlarmQuery(pendingSequence_);
    pendingSequence_ = 0;
    lastSequence_ = 0;
    ShowMessageBoxEx(this, host_.translate("Query Timeout"), host_.translate("System Prompt"), MB_ICONEXCLAMATION);
}

void CPlaybackRecListDlg::OnAlarmConfirm()
{
    std::vector<int> rows;
    // The search starts after the given row, so -1 begins at row 0 and passing the last hit moves
    // on. The rows come out in ascending order.
    for (int row = alarms_.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = alarms_.GetNextItem(row, LVNI_SELECTED))
        rows.push_back(row);
    if (rows.empty() || !host_.confirmAlarms)
        return;
    std::string numbers;
    // Remembers what each row held before the dialog opens, as row numbers alone do not identify
    // an alarm once the list changes.
    std::vector<uintptr_t> held;
    for (int row : rows) {
        if (!numbers.empty())
            numbers += ",";
        // Uses the numbers as displayed, so the second and fifth alarm give "2,5".
        numbers += alarms_.GetItemText(row, 0);
        held.push_back(alarms_.GetItemData(row));
    }
    // Only a single alarm brings its present description along; for several there is no common
    // one, so the text starts empty.
    const std::string description = rows.size() == 1 ? alarms_.GetItemText(rows.front(), 4) : std::string();
    std::string text;
    std::vector<const ALARM_RECORD_ENTRY*> alarms;
    for (uintptr_t data : held)
        alarms.push_back(reinterpret_cast<const ALARM_RECORD_ENTRY*>(data));
    // False leaves all descriptions as they were. On true the one entered text goes to each
    // confirmed row.
    if (!host_.confirmAlarms(alarms, numbers, description, &text))
        return;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = rows[i];
        // The list may have changed while the dialog was open: a row takes the text only while it
        // still holds the alarm that was confirmed.
        if (row < alarms_.GetItemCount() && alarms_.GetItemData(row) == held[i])
            alarms_.SetItemText(row, 4, text);
    }
}

void CPlaybackRecListDlg::OnAlarmRightClick(POINT screenPoint)
{
    // No menu away from the primary domain or without a selected alarm. The chosen entry comes
    // back as a command to this window, where OnCommand picks it up.
    if (!host_.primaryDomain || !host_.primaryDomain() || alarms_.GetNextItem(-1, LVNI_SELECTED) < 0)
        return;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_RECLIST_ALARM_CONFIRM, host_.translate("Alarm Confirm").c_str());
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, this);
}

// ---- local files (mode 3) ------------------------------------------------------------------------

void CPlaybackRecListDlg::ClearLocalRows()
{
    // Removes rows only; the records stay in the caller's map. The check covers a call before the
    // list control has been created.
    if (local_.GetSafeHwnd() != 0)
        local_.DeleteAllItems();
}

// Finds a row's record through its key instead of a stored pointer, so a record that has left the
// map gives null rather than a stale address. Item data is the key plus one: 8 means key 7, and 0
// means that the row has none.
LOCAL_RECORD_ITEM* CPlaybackRecListDlg::RecordOfRow(int row) const
{
    if (localRecords_ == nullptr || row < 0 || row >= local_.GetItemCount())
        return nullptr;
    const uintptr_t data = local_.GetItemData(row);
    if (data == 0)
        return nullptr;
    auto it = localRecords_->find(static_cast<int32_t>(data - 1));
    return it != localRecords_->end() ? it->second.get() : nullptr;
}

std::string CPlaybackRecListDlg::PathOfRow(int row) const
{
    const LOCAL_RECORD_ITEM* record = RecordOfRow(row);
    if (record == nullptr)
        return "";
    // The stored folder keeps the "\" its writer put before the name.
    return OV_NativePath(FieldText(record->szFilePath, sizeof(record->szFilePath)) +
                         FieldText(record->szFileName, sizeof(record->szFileName)));
}

void CPlaybackRecListDlg::FillLocalFiles(LocalRecordMap& records)
{
    ClearLocalRows();
    // Only the address is kept, so the map has to outlive the rows. Deletions made in this dialog
    // erase from the caller's map directly.
    localRecords_ = &records;
    int row = 0;
    for (const auto& [key, record] : records) {
        if (record == nullptr || record->nLength <= 0)
            continue;
        local_.InsertItem(row, std::to_string(row + 1));
        local_.SetItemText(row, 1, FieldText(record->szFileName, sizeof(record->szFileName)));
        local_.SetItemText(row, 2, TimeText(record->nStartTime));
        local_.SetItemText(row, 3, TimeText(record->nEndTime));
        local_.SetItemText(row, 4, FieldText(record->szChannelName, sizeof(record->szChannelName)));
        local_.SetItemText(row, 5, FieldText(record->szEquipmentName, sizeof(record->szEquipmentName)));
        local_.SetItemText(row, 6, std::to_string(record->nLength));
        local_.SetItemText(row, 7, TimeText(record->nFinishTime));
        // The offset lets key 0 be told from a row without data. The step through uint32_t keeps a
        // negative key from being sign-extended before the addition.
        local_.SetItemData(row, static_cast<uintptr_t>(static_cast<uint32_t>(key)) + 1);
        ++row;
    }
    // The disk line describes the folder of the first record in the map, whether or not that
    // record got a row. Without one the line keeps its former text.
    if (records.empty() || records.begin()->second == nullptr)
        return;
    uint64_t total = 0, free = 0;
    const std::string folder =
        FieldText(records.begin()->second->szFilePath, sizeof(records.begin()->second->szFilePath));
    if (host_.diskSpace && host_.diskSpace(folder, &total, &free)) {
        char text[256];
        // The division to megabytes is done in 64 bits and only the quotient is narrowed:
        // 5368709120 bytes become 5120. The translated text serves as the format, so a translation
        // has to keep both %d in this order.
        std::snprintf(text, sizeof(text), host_.translate("Disk Size: %dMB Space available: %dMB").c_str(),
                      static_cast<int>(total / 1024 / 1024), static_cast<int>(free / 1024 / 1024));
        if (CWnd* disk = GetDlgItem(IDC_RECLIST_DISK))
            disk->SetWindowText(text);
    }
}

bool CPlaybackRecListDlg::PurgeMissing(int row, bool* failed)
{
    *failed = false;
    // Drops a row whose file no longer exists. True means that the row is gone and the rows below
    // moved up by one; false with failed set means that the file is missing but the database did
    // not remove it; false alone means that there was nothing to purge.
    const LOCAL_RECORD_ITEM* record = RecordOfRow(row);
    if (record == nullptr)
        return false;
    const std::string folder = FieldText(record->szFilePath, sizeof(record->szFilePath));
    const std::string name = FieldText(record->szFileName, sizeof(record->szFileName));
    if (Exists(PathOfRow(row)))
        return false;
    // The database goes first: if it is absent or refuses, the map and the row are left as they
    // are, so the three do not drift apart.
    if (host_.database == nullptr || host_.database->DeleteLocalFile(folder, name, false) != 0) {
        *failed = true;
        return false;
    }
    // Read while the row exists. Renumbering is left to the callers, so in a run over several rows
    // the notice names the number the user still sees.
    const std::string number = local_.GetItemText(row, 0);
    // The key comes from the row's item data, so the map entry has to be erased before the row is
    // deleted.
    localRecords_->erase(static_cast<int32_t>(local_.GetItemData(row) - 1));
    char text[512];
    std::snprintf(
        text, sizeof(text),
        host_.translate("the number about %s of the Record List is not Exsiting,automatism delete it").c_str(),
        number.c_str());
    if (host_.notice)
        host_.notice(text);
    local_.DeleteItem(row);
    return true;
}

void CPlaybackRecListDlg::NumberLocalRows()
{
    for (int row = 0; row < local_.GetItemCount(); ++row)
        local_.SetItemText(row, 0, std::to_string(row + 1));
}

// Opens one file for a caller that goes through the selection itself, and closes gaps in the
// numbering after a skip. The result is 0 when opened, -1 when there is no further row or window,
// -2 when the row was skipped and -3 when opening failed.
int CPlaybackRecListDlg::OpenSelectedLocalFile(int startRow)
{
    const int result = OpenSelected(startRow);
    if (result == -2)
        NumberLocalRows();
    return result;
}

int CPlaybackRecListDlg::OpenSelected(int startRow)
{
    // The search excludes startRow itself, so -1 begins at the top and the row handled last
    // continues below it.
    const int row = local_.GetNextItem(startRow, LVNI_SELECTED);
    lastOpenedRow_ = row;
    if (row < 0)
        return -1;
    LOCAL_RECORD_ITEM* record = RecordOfRow(row);
    if (record == nullptr)
        return -1;
    // Tested before the file is looked for, so that without a chosen window no row is purged.
    const int window = host_.selectedWindow ? host_.selectedWindow() : -1;
    if (window < 0) {
        Warn("Please select a window!");
        return -1;
    }
    const std::string path = PathOfRow(row);
    bool failed = false;
    if (PurgeMissing(row, &failed)) {
        // The next selected row is now where this one was.
        lastOpenedRow_ = row - 1;
        return -2;
    }
    // The row is still in the list here, and lastOpenedRow_ still names it, so the next search
    // goes on below it instead of finding it again.
    if (failed)
        return -2;
    return host_.openLocalFile && host_.openLocalFile(window, *record, path) == 0 ? 0 : -3;
}

void CPlaybackRecListDlg::OnDeleteLocal()
{
    if (local_.GetNextItem(-1, LVNI_SELECTED) < 0) {
        Warn("you should select a record.");
        return;
    }
    // The loop advances in two ways: a removed row is followed by a search from row - 1, since the
    // next one moved up into its place, while a row that stays is followed by a search from row.
    // With rows 3 and 4 selected, deleting 3 puts the other at 3, found by searching after 2.
    for (int row = local_.GetNextItem(-1, LVNI_SELECTED); row >= 0;) {
        bool failed = false;
        if (PurgeMissing(row, &failed)) {
            row = local_.GetNextItem(row - 1, LVNI_SELECTED);
            continue;
        }
        const LOCAL_RECORD_ITEM* record = RecordOfRow(row);
        if (record == nullptr || failed) {
            row = local_.GetNextItem(row, LVNI_SELECTED);
            continue;
        }
        const std::string folder = FieldText(record->szFilePath, sizeof(record->szFilePath));
        const std::string name = FieldText(record->szFileName, sizeof(record->szFileName));
        // A file this client still writes cannot go.
        if (host_.fileInUse && host_.fileInUse(PathOfRow(row))) {
            // One file in use ends the whole run. Rows deleted before it stay deleted, so the
            // numbers are put right before the warning shows the list.
            NumberLocalRows();
            Warn("One or more file be opend!");
            return;
        }
        std::error_code error;
        std::filesystem::remove(PathOfRow(row), error);
        if (host_.database != nullptr)
            host_.database->DeleteLocalFile(folder, name, false);
        // Erased before the row for the same reason as in PurgeMissing: the key is read from the
        // row.
        localRecords_->erase(static_cast<int32_t>(local_.GetItemData(row) - 1));
        local_.DeleteItem(row);
        row = local_.GetNextItem(row - 1, LVNI_SELECTED);
    }
    NumberLocalRows();
}

void CPlaybackRecListDlg::OnSaveAs()
{
    if (local_.GetNextItem(-1, LVNI_SELECTED) < 0) {
        Warn("you should select a record.");
        return;
    }
    // Gathers the paths first and asks for the folder afterwards. Rows whose files are missing are
    // purged on the way, and that stands even if the folder choice is cancelled.
    std::vector<std::string> files;
    for (int row = local_.GetNextItem(-1, LVNI_SELECTED); row >= 0;) {
        bool failed = false;
        if (PurgeMissing(row, &failed)) {
            row = local_.GetNextItem(row - 1, LVNI_SELECTED);
            continue;
        }
        const std::string path = PathOfRow(row);
        // A missing file whose row could not be purged is left out of the copy.
        if (!path.empty() && !failed)
            files.push_back(path);
        row = local_.GetNextItem(row, LVNI_SELECTED);
    }
    NumberLocalRows();
    std::string folder;
    // Cancelling and an empty folder are treated alike: nothing is copied. The copying itself is
    // the host's task, which gets the full paths and the target folder.
    if (!qel::ui::Hosts::FileDialogs().BrowseFolder(GetSafeHwnd(), "", &folder) || folder.empty())
        return;
    if (!files.empty() && host_.copyFiles)
        host_.copyFiles(files, folder);
}
