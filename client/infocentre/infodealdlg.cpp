/*
 * Lets an operator attach a suggestion to an alarm and sends it to the CMS as an update request.
 * One of the two setters supplies the alarm, either a live record or a row of the alarm log,
 * before the dialog opens; OnInitDialog then fills the boxes and works out how much text still
 * fits. OnSend builds the handling line, sends it, and blocks until the reply object has an answer
 * or the time runs out. Only an accepted answer changes the record or the row. The functions in
 * infodeal hold the steps that do not depend on the dialog's state.
 */
#include "client/infocentre/infodealdlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/cmsrecords.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/win/textcodec.h"
#include "ui/toolkit/editimage.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

namespace {

// Limits in characters, not bytes: the first covers the handling texts of one alarm together, the
// second a single suggestion.
constexpr int kHandlingRoom = 512;
constexpr int kSuggestionLimit = 64;
constexpr const char* kLineEnd = "\r\n\r\n";

// The part of text that fits a field of size bytes with its NUL, not splitting a character.
void CopyField(char* field, size_t size, const std::string& text)
{
    const size_t length = qel::Utf8CutLength(text, size - 1);
    OV_CopyStringN(field, size, text.data(), length);
}

// The part of text that fits a command's text with its NUL, not splitting a character.
std::string FitText(const std::string& text)
{
    return text.substr(0, qel::Utf8CutLength(text, records::Text1::kSize - 1));
}

}  // namespace

// strnlen bounds the read at the field's size, so an id that fills the whole field without a NUL
// is still taken correctly.
InfoDealTarget InfoDealTargetOf(const INFO_RECORD& record)
{
    InfoDealTarget target;
    target.type = record.type;
    target.alarmTime = record.time;
    target.deviceId.assign(record.deviceId, strnlen(record.deviceId, sizeof(record.deviceId)));
    target.state = record.kind;
    target.channel = record.channel;
    return target;
}

InfoDealTarget InfoDealTargetOf(const ALARM_RECORD_ENTRY& entry)
{
    InfoDealTarget target;
    target.type = entry.alarmType;
    target.alarmTime = entry.alarmTime;
    // At most 31 characters of the entry's device id.
    target.deviceId.assign(entry.deviceId, strnlen(entry.deviceId, sizeof(entry.deviceId) - 1));
    target.state = entry.state;
    target.channel = entry.number;
    return target;
}

namespace infodeal {

// Fills the translated format by hand instead of passing it to a printf function, so a stray "%d"
// in a language file is copied as text and reads no argument. The values go in by position, so a
// translation must keep the order operator, suggestion, time. A "%s" typed into the suggestion is
// not expanded, since only the format is scanned; a fourth "%s" in the format stays as it is.
std::string HandlingLine(const Translator& translate, const std::string& operatorText, const std::string& suggestion,
                         int64_t now)
{
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&t, &local);
    char time[32] = {};
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    const std::string format = translate("Operator:%s;Suggestion:%s;Time:%s");
    // The format is a text of the language file: only its three "%s" are filled.
    std::string line;
    const std::string values[3] = {operatorText, suggestion, time};
    int next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 3) {
            line += values[next++];
            // Steps over the "s" as well; the loop's own increment steps over the "%".
            ++i;
        } else {
            line += format[i];
        }
    }
    return line;
}

// The request names its alarm by type, time and a key made of device id, state and channel. Device
// "cam7" with state 1 and channel 4 gives "cam7@1@4@", with an "@" after the last part too. The
// line end is added before the text is fitted, so it counts towards the limit and is what an
// overlong message loses first.
LOGIC_COMMAND BuildRequest(const InfoDealTarget& target, const std::string& line, int64_t now)
{
    LOGIC_COMMAND command{};
    command.id = LOT_Cms_AlarmUpdate;
    command.kind = LK_REQUEST;
    const std::string key =
        target.deviceId + "@" + std::to_string(target.state) + "@" + std::to_string(target.channel) + "@";
    records::CmsAlarmUpdate{.type = target.type,
                            .alarmTime = target.alarmTime,
                            .confirmTime = now,
                            .message = FitText(line + kLineEnd),
                            .target = FitText(key)}
        .Write(command);
    return command;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx: "é" is the
// two bytes C3 A9 and counts as 1. The room in OnInitDialog and the lengths added in OnSend both
// use this measure and must go on doing so, or the running total would drift.
int TextLength(const std::string& text)
{
    int count = 0;
    for (unsigned char c : text)
        count += (c & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

std::string AlarmTypeName(const Translator& translate, int32_t type)
{
    static constexpr std::pair<AlarmRecordType, const char*> kNames[] = {
        {ALARM_RECORD_VIDEO_LOST, "VideoLose"},      {ALARM_RECORD_EXTERNAL, "OutAlarm"},
        {ALARM_RECORD_MOTION, "Dynamic Detect"},     {ALARM_RECORD_VIDEO_COVER, "Video Cover"},
        {ALARM_RECORD_DISK_FULL, "disk full alarm"}, {ALARM_RECORD_DISK_FAULT, "disk fault alarm"},
        {ALARM_RECORD_FIBER, "FiberAlarm"},          {ALARM_RECORD_INTELLIGENT, "Intel Alarm"},
    };
    for (const auto& [code, name] : kNames)
        if (code == type)
            return translate(name);
    return translate("OtherAlarm");
}

// Can be called again on the same list: the rows are replaced, while the column is inserted only
// when there is none yet.
void FillPresets(CListCtrl& list, const Translator& translate)
{
    if (list.GetSafeHwnd() == 0)
        return;
    list.DeleteAllItems();
    if (list.GetColumnCount() == 0)
        list.InsertColumn(0, "", LVCFMT_CENTER, 85);
    int row = 0;
    for (const char* preset : {"resolved", "pending", "processed", "ignored"})
        list.InsertItem(row++, translate(preset));
}

// Without a valid selection mark the first row is taken, so Add works before anything has been
// clicked. An empty string comes back only when the list has no window or no rows, or the row
// itself has no text.
std::string SelectedPreset(const CListCtrl& list)
{
    if (list.GetSafeHwnd() == 0 || list.GetItemCount() == 0)
        return {};
    const int mark = list.GetSelectionMark();
    return list.GetItemText(mark >= 0 && mark < list.GetItemCount() ? mark : 0, 0);
}

int64_t Now(const InfoDealServices& services)
{
    return services.now ? services.now() : static_cast<int64_t>(std::time(nullptr));
}

// Blocks the caller for up to services.timeoutMs. A time-out is shown in a message box, a refusal
// goes to the information line if there is one, and both return false; true means the CMS accepted
// the update.
bool WaitForAnswer(CInfoDealReply& reply, const InfoDealServices& services, CWnd* owner)
{
    InfoDealAnswer answer;
    if (!reply.Wait(services.timeoutMs, answer)) {
        ShowMessageBoxEx(owner, services.translate("Timeout,please check the net work!"),
                         services.translate("System Prompt"), MB_ICONEXCLAMATION);
        return false;
    }
    if (answer.result != LR_OK) {
        // The CMS refused: the alarm stays as it was and the reason goes to the information line.
        if (services.addInfoText)
            services.addInfoText(answer.text);
        return false;
    }
    return true;
}

}  // namespace infodeal

// The base class is initialised before the members, so the title is translated before services is
// moved from. In the body, services is already empty and services_ has to be used.
CInfoDealDlg::CInfoDealDlg(InfoDealServices services, CWnd* parent)
    // The operator is told what the dialog is for: an empty title would leave a bare frame.
    : CPopDlgFrame(services.translate("Alarm Handling"), IDD_INFO_DEAL, parent, kFrameCloseButton, true),
      services_(std::move(services))
{
    RegisterTemplate();
}

CInfoDealDlg::~CInfoDealDlg() = default;

// Must run before the window is created from the template, which is why the constructor calls it.
// OK and CANCEL have ids of their own, so their clicks are picked up in OnCommand.
void CInfoDealDlg::RegisterTemplate()
{
    const DWORD box = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    RegisterDialogTemplate(
        IDD_INFO_DEAL, 281, 181, WS_POPUP | DS_SETFONT,
        {
            {"Static", "SerialNum", 0xFFFF, 10, 22, 50, 10, dlgitem::kLabel},
            {"Edit", "", IDC_INFO_DEAL_SERIAL, 62, 20, 74, 13, box},
            {"Static", "Time", 0xFFFF, 144, 22, 30, 10, dlgitem::kLabel},
            {"Edit", "", IDC_INFO_DEAL_TIME, 176, 20, 95, 13, box},
            {"Static", "Type", 0xFFFF, 10, 40, 50, 10, dlgitem::kLabel},
            {"Edit", "", IDC_INFO_DEAL_TYPE, 62, 38, 209, 13, box},
            {"Static", "Description", 0xFFFF, 10, 58, 50, 10, dlgitem::kLabel},
            {"Edit", "", IDC_INFO_DEAL_DESCRIPTION, 62, 56, 209, 40, box | ES_MULTILINE},
            {"Static", "Suggestion", 0xFFFF, 10, 104, 50, 10, dlgitem::kLabel},
            {"Edit", "", IDC_INFO_DEAL_SUGGESTION, 62, 102, 114, 52, box | ES_MULTILINE},
            {"Button", "<- Add", IDC_INFO_DEAL_ADD, 180, 102, 30, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
            {"SysListView32", "", IDC_INFO_DEAL_PRESETS, 214, 102, 57, 52,
             WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER},
            {"Button", "OK", IDC_INFO_DEAL_OK, 160, 160, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
            {"Button", "CANCEL", IDC_INFO_DEAL_CANCEL, 220, 160, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        });
}

// Runs in both directions. When OnSend calls UpdateData(TRUE), the suggestion is read back and
// checked against the 64 characters, and a longer one makes that call return FALSE.
void CInfoDealDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDC_INFO_DEAL_SERIAL, serialEdit_},
                         {IDC_INFO_DEAL_TIME, timeEdit_},
                         {IDC_INFO_DEAL_TYPE, typeEdit_},
                         {IDC_INFO_DEAL_DESCRIPTION, description_},
                         {IDC_INFO_DEAL_SUGGESTION, suggestion_},
                         {IDC_INFO_DEAL_OK, okButton_},
                         {IDC_INFO_DEAL_CANCEL, cancelButton_},
                         {IDC_INFO_DEAL_PRESETS, presets_},
                         {IDC_INFO_DEAL_ADD, addButton_},
                     });
    DDX_Text(dx, IDC_INFO_DEAL_SUGGESTION, suggestionText_);
    DDV_MaxChars(dx, suggestionText_, kSuggestionLimit);
}

// Prepares the dialog for a live record; all four values are required, and on -1 nothing has been
// changed. The record is copied as well as pointed to: the copy says which alarm the operator was
// looking at even if the record is reused while the dialog is open. The pointer must stay valid
// until the dialog ends.
int CInfoDealDlg::SetInfoRecord(CInfoDealReply* reply, const std::string& serial, INFO_RECORD* record,
                                const std::string& description)
{
    if (serial.empty() || record == nullptr || description.empty() || reply == nullptr)
        return -1;
    mode_ = 1;
    reply_ = reply;
    serial_ = serial;
    record_ = record;
    copy_ = *record;
    handlingText_ = description;
    return 0;
}

// Prepares the dialog for a row of the alarm log. Here reply may be null: OnSend then sends the
// request without waiting and closes with IDCANCEL. The used length is noted at this point, and
// the row must outlive the dialog because OnSend adds to its length.
int CInfoDealDlg::SetAlarmLogRecord(CInfoDealReply* reply, const std::string& serial, InfoDealLogRow* row,
                                    const std::string& handlingText)
{
    if (serial.empty() || row == nullptr)
        return -1;
    mode_ = 2;
    reply_ = reply;
    serial_ = serial;
    row_ = row;
    entry_ = row->entry;
    handledAtSetup_ = row->handledLength;
    handlingText_ = handlingText;
    return 0;
}

BOOL CInfoDealDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    infodeal::FillPresets(presets_, services_.translate);
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    // Every box takes the set's edit frame: a skinned edit draws none of its own, and the empty
    // suggestion box could not be told from the dialog under it.
    for (CEditEx* edit : {&serialEdit_, &timeEdit_, &typeEdit_, &description_, static_cast<CEditEx*>(&suggestion_)})
        qel::toolkit::ApplySharedEditSkin(*edit);
    for (CWinXPButtonST* button : {&okButton_, &cancelButton_, &addButton_}) {
        button->SetRounded(true);
        button->SetSkinColors();
    }
    presets_.m_textColor = skin.fontColor;
    // Neither setter has been called, so there is no alarm to show and no room to work out.
    if (serial_.empty())
        return TRUE;
    serialEdit_.SetWindowText(serial_);
    int64_t alarmTime = 0;
    int32_t type = 0;
    int used = 0;
    std::string shown = handlingText_;
    if (mode_ == 1) {
        alarmTime = copy_.time;
        type = copy_.type;
        // The last suggestion is read from the live record, not from the copy, and strnlen keeps
        // the read inside the field.
        if (record_ != nullptr && record_->lastSuggestion[0] != '\0')
            shown += " -> " + std::string(record_->lastSuggestion,
                                          strnlen(record_->lastSuggestion, sizeof(record_->lastSuggestion)));
        used = copy_.handledTextLength;
    } else {
        alarmTime = entry_ != nullptr ? entry_->alarmTime : 0;
        type = entry_ != nullptr ? entry_->alarmType : 0;
        used = handledAtSetup_;
    }
    const std::time_t t = static_cast<std::time_t>(alarmTime);
    std::tm local{};
    localtime_r(&t, &local);
    char time[32] = {};
    std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
    timeEdit_.SetWindowText(time);
    typeEdit_.SetWindowText(infodeal::AlarmTypeName(services_.translate, type));
    description_.SetWindowText(shown);
    description_.SetSel(0, 0);  // the description from its start
    for (CEdit* edit : {static_cast<CEdit*>(&serialEdit_), static_cast<CEdit*>(&timeEdit_),
                        static_cast<CEdit*>(&typeEdit_), static_cast<CEdit*>(&description_)})
        edit->SetReadOnly(TRUE);
    // What is left of the room of the handling texts once a line with an empty suggestion is in.
    const std::string operatorText = services_.operatorText ? services_.operatorText() : std::string();
    // Worked example with the untranslated format: its fixed text is 27 characters, the time 19
    // and an operator "admin" 5, so an empty line takes 51. With 430 characters already used, 512
    // - 430 - 51 leaves 31 for the suggestion.
    const int room =
        kHandlingRoom - used -
        infodeal::TextLength(infodeal::HandlingLine(services_.translate, operatorText, "", infodeal::Now(services_)));
    if (room > 0) {
        // The limit is only ever lowered: plenty of room does not raise it above its starting
        // value.
        if (room < limit_) {
            limit_ = room;
            suggestion_.LimitText(room);
        }
    } else {
        // With no room left the box is locked, and OnSend checks the flag again because Add sets
        // the text from code.
        readOnly_ = true;
        suggestion_.SetReadOnly(TRUE);
    }
    return TRUE;
}

void CInfoDealDlg::OnAddSuggestion()
{
    // Replaces what the operator has typed; it does not append to it.
    suggestion_.SetWindowText(infodeal::SelectedPreset(presets_));
}

// The order matters: clean the text, check the limits, build the request, clear the reply, send,
// wait, and only then change the record. Failed checks on the text leave the dialog open for a
// correction, while a missing reply or entry, a time-out or a refusal closes it with IDCANCEL.
void CInfoDealDlg::OnSend()
{
    if (!services_.sendCommand)
        return;
    std::string suggestion;
    suggestion_.GetWindowText(suggestion);
    // The handling line separates its fields with ";", so one inside the suggestion would look
    // like the start of a new field.
    std::replace(suggestion.begin(), suggestion.end(), ';', ',');
    // No suggestion means nothing to send, and the dialog still ends with OK. This comes before
    // the room check so that a locked dialog can be closed this way too.
    if (suggestion.empty()) {
        EndDialog(IDOK);
        return;
    }
    if (readOnly_ || limit_ < 1) {
        suggestion_.SetWindowText("");
        ShowMessageBoxEx(this, services_.translate("Description more thar 512 byte!"),
                         services_.translate("System Prompt"), MB_ICONEXCLAMATION);
        return;
    }
    // The limit is checked before anything goes out, so a refused suggestion is never sent.
    suggestion_.SetWindowText(suggestion);
    if (!UpdateData(TRUE))
        return;
    // A live record needs the reply object, a log row needs its entry; without them the request
    // cannot be answered or built.
    if (mode_ == 1 ? reply_ == nullptr : entry_ == nullptr) {
        EndDialog(IDCANCEL);
        return;
    }
    // Taken once, so the time in the line and the confirm time of the request are the same.
    const int64_t now = infodeal::Now(services_);
    const std::string operatorText = services_.operatorText ? services_.operatorText() : std::string();
    const std::string line = infodeal::HandlingLine(services_.translate, operatorText, suggestion, now);
    handlingText_ += line;
    LOGIC_COMMAND request =
        infodeal::BuildRequest(mode_ == 1 ? InfoDealTargetOf(copy_) : InfoDealTargetOf(*entry_), line, now);
    // Cleared before the request goes, so a late answer of an earlier time-out is not taken for
    // this one's and this one's answer cannot come before the clearing.
    if (reply_ != nullptr)
        reply_->Reset();
    services_.sendCommand(request);
    if (reply_ == nullptr) {
        EndDialog(IDCANCEL);
        return;
    }
    // After a time-out or a refusal the record or row keeps its old length and suggestion.
    if (!infodeal::WaitForAnswer(*reply_, services_, this)) {
        EndDialog(IDCANCEL);
        return;
    }
    // Counts the line end that BuildRequest appends, 4 characters, so a line of 60 adds 64 to the
    // used length.
    const int added = infodeal::TextLength(line + kLineEnd);
    if (mode_ == 1) {
        // A record taken for another alarm while the dialog waited is left alone.
        if (record_ != nullptr && record_->detached == 0 && record_->time == copy_.time) {
            CopyField(record_->lastSuggestion, sizeof(record_->lastSuggestion), suggestion);
            // A value apart from the 0 of an unconfirmed record and the 1 set by a plain
            // confirmation in the list pages.
            record_->handled = 2;
            record_->handledTextLength += added;
        }
    } else if (row_ != nullptr) {
        row_->handledLength += added;
    }
    // Set only after an accepted answer; the earlier exits leave the previous value.
    lastSuggestion_ = suggestion;
    // The base version is named explicitly because this class's own OnOK does nothing and would
    // leave the dialog open.
    CPopDlgFrame::OnOK();
}

void CInfoDealDlg::OnOK()
{
    // Enter in the suggestion box is text; the dialog ends with OK only through OnSend.
}

// Handled clicks return TRUE and go no further; everything else, including other notifications
// from these same buttons, is passed to the frame.
BOOL CInfoDealDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_INFO_DEAL_OK:
                OnSend();
                return TRUE;
            case IDC_INFO_DEAL_CANCEL:
                EndDialog(IDCANCEL);
                return TRUE;
            case IDC_INFO_DEAL_ADD:
                OnAddSuggestion();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CInfoDealDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A double click on a preset does the same as the Add button. The control id is checked along
    // with the code because other controls can send NM_DBLCLK too.
    if (header != nullptr && header->idFrom == IDC_INFO_DEAL_PRESETS && header->code == NM_DBLCLK) {
        OnAddSuggestion();
        if (result != nullptr)
            *result = 0;
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
