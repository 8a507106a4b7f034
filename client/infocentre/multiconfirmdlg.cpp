/*
 * Collects one suggestion and turns it into a handling request for each selected alarm, followed
 * by a single wait for the answer. The opener calls SetMultiRecords and fills one map before the
 * dialog is created, because OnInitDialog already shows the serial numbers. A click on OK reaches
 * OnSend through OnCommand; it fixes the time, resets the shared reply, walks the map of the
 * current mode and ends the dialog according to that mode. Both kinds of row end in Send, which
 * builds the line and the request. In alarm-log mode Send also keeps the suggestion and the line
 * for the caller to read after the dialog has closed.
 */
#include "client/infocentre/multiconfirmdlg.h"

#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/editimage.h"
#include "ui/toolkit/skincommon.h"

// The template is registered here so that the dialog can be created by its identifier as soon as
// the object exists.
CMultiConfirmDlg::CMultiConfirmDlg(InfoDealServices services, CWnd* parent)
    : CPopDlgFrame("", IDD_MULTI_CONFIRM, parent, kFrameCloseButton, true), services_(std::move(services))
{
    RegisterTemplate();
}

CMultiConfirmDlg::~CMultiConfirmDlg() = default;

void CMultiConfirmDlg::RegisterTemplate()
{
    const DWORD box = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    RegisterDialogTemplate(
        IDD_MULTI_CONFIRM, 282, 164, WS_POPUP | DS_SETFONT,
        {
            {"Static", "SerialNum", 0xFFFF, 10, 24, 50, 10, WS_CHILD | WS_VISIBLE},
            {"Edit", "", IDC_MULTI_CONFIRM_SERIALS, 62, 22, 210, 13, box | ES_READONLY},
            {"Static", "Suggestion", 0xFFFF, 10, 46, 50, 10, WS_CHILD | WS_VISIBLE},
            {"Edit", "", IDC_MULTI_CONFIRM_SUGGESTION, 62, 44, 114, 88, box | ES_MULTILINE},
            {"Button", "<- Add", IDC_MULTI_CONFIRM_ADD, 180, 44, 30, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
            {"SysListView32", "", IDC_MULTI_CONFIRM_PRESETS, 214, 44, 58, 88,
             WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER},
            {"Button", "OK", IDC_MULTI_CONFIRM_OK, 160, 142, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
            {"Button", "CANCEL", IDC_MULTI_CONFIRM_CANCEL, 222, 142, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        });
}

void CMultiConfirmDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDC_MULTI_CONFIRM_SERIALS, serialsEdit_},
                         {IDC_MULTI_CONFIRM_SUGGESTION, suggestion_},
                         {IDC_MULTI_CONFIRM_OK, okButton_},
                         {IDC_MULTI_CONFIRM_CANCEL, cancelButton_},
                         {IDC_MULTI_CONFIRM_PRESETS, presets_},
                         {IDC_MULTI_CONFIRM_ADD, addButton_},
                     });
}

void CMultiConfirmDlg::SetMultiRecords(CInfoDealReply* reply, bool centreMode, const std::string& serials)
{
    reply_ = reply;
    centreMode_ = centreMode;
    serials_ = serials;
}

BOOL CMultiConfirmDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    infodeal::FillPresets(presets_, services_.translate);
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    // Both boxes take the set's edit frame, as the single alarm's dialog has them.
    for (CEditEx* edit : {&serialsEdit_, &suggestion_})
        qel::toolkit::ApplySharedEditSkin(*edit);
    presets_.m_textColor = skin.fontColor;
    for (CWinXPButtonST* button : {&okButton_, &cancelButton_, &addButton_}) {
        button->SetRounded(true);
        button->SetSkinColors();
    }
    // Only the copy for display loses its last comma: "3,7,12," is shown as "3,7,12". serials_
    // stays as given, and OnSend tests it for being empty.
    std::string shown = serials_;
    if (!shown.empty() && shown.back() == ',')
        shown.pop_back();
    serialsEdit_.SetWindowText(shown);
    return TRUE;
}

// Replaces the whole suggestion with the selected preset; text typed before is not kept. Both the
// Add button and a double click on the list come here.
void CMultiConfirmDlg::OnAddSuggestion()
{
    suggestion_.SetWindowText(infodeal::SelectedPreset(presets_));
}

// Common end of both send methods. It calls sendCommand without testing it, so callers must have
// checked that it is set. The 0 it returns means the request was handed over, not that the CMS
// accepted it.
int CMultiConfirmDlg::Send(const InfoDealTarget& target)
{
    // The suggestion as typed: semicolons kept, no limit but the request's field.
    std::string suggestion;
    if (suggestion_.GetSafeHwnd() != 0)
        suggestion_.GetWindowText(suggestion);
    // sendTime_ is 0 until OnSend has run. Requests sent from OnSend therefore share one time even
    // if the clock moves on during the loop, while a send method called directly before that takes
    // the current time.
    const int64_t now = sendTime_ != 0 ? sendTime_ : infodeal::Now(services_);
    const std::string line = infodeal::HandlingLine(
        services_.translate, services_.operatorText ? services_.operatorText() : std::string(), suggestion, now);
    // Kept for the alarm-log mode only, whose caller writes the line into its rows. In the
    // centre's mode both strings stay as they were.
    if (!centreMode_) {
        lastSuggestion_ = suggestion;
        lastLine_ = line;
    }
    LOGIC_COMMAND request = infodeal::BuildRequest(target, line, now);
    services_.sendCommand(request);
    return 0;
}

int CMultiConfirmDlg::SendInfoRecordDeal(const INFO_RECORD* record)
{
    if (!services_.sendCommand || record == nullptr || !centreMode_)
        return -1;
    return Send(InfoDealTargetOf(*record));
}

int CMultiConfirmDlg::SendAlarmLogDeal(const InfoDealLogRow* row)
{
    if (!services_.sendCommand || row == nullptr || row->entry == nullptr)
        return -1;
    return Send(InfoDealTargetOf(*row->entry));
}

// In the centre's mode, empty serials leave the dialog open, while an empty map or a missing reply
// closes it with IDCANCEL. In alarm-log mode an empty map counts as done and gives IDOK without a
// request, but a missing reply gives IDCANCEL before anything is sent.
void CMultiConfirmDlg::OnSend()
{
    sendTime_ = infodeal::Now(services_);
    if (centreMode_) {
        if (serials_.empty())
            return;
        if (m_mapInfoRecords.empty() || reply_ == nullptr) {
            EndDialog(IDCANCEL);
            return;
        }
        // Cleared before the requests go: the first answer to them ends the one wait.
        reply_->Reset();
        // The map is ordered by row number, so rows picked as 9, 2, 5 are sent as 2, 5, 9.
        for (const auto& [row, record] : m_mapInfoRecords)
            SendInfoRecordDeal(&record);
        // The records keep their state whatever the answer; a time-out or refusal is reported.
        infodeal::WaitForAnswer(*reply_, services_, this);
        EndDialog(IDCANCEL);
        return;
    }
    if (m_mapLogRows.empty()) {
        EndDialog(IDOK);
        return;
    }
    if (reply_ == nullptr) {
        EndDialog(IDCANCEL);
        return;
    }
    // The reset must stay ahead of the loop. An answer left over from an earlier sending would end
    // the wait at once, and a reset after the loop could wipe out an answer that had already come.
    reply_->Reset();
    for (const auto& [row, data] : m_mapLogRows)
        SendAlarmLogDeal(&data);
    EndDialog(infodeal::WaitForAnswer(*reply_, services_, this) ? IDOK : IDCANCEL);
}

BOOL CMultiConfirmDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only button clicks are handled here; other notifications go to the frame. The OK button has
    // its own identifier and leads to OnSend, since OnOK is overridden to do nothing.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_MULTI_CONFIRM_OK:
                OnSend();
                return TRUE;
            case IDC_MULTI_CONFIRM_CANCEL:
                EndDialog(IDCANCEL);
                return TRUE;
            case IDC_MULTI_CONFIRM_ADD:
                OnAddSuggestion();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CMultiConfirmDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_MULTI_CONFIRM_PRESETS && header->code == NM_DBLCLK) {
        OnAddSuggestion();
        if (result != nullptr)
            *result = 0;
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
