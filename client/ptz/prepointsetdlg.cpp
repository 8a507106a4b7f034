/*
 * Lets the operator add, rename and delete the presets of the selected window's camera. Set and
 * Delete put the number and name into number_ and name_, from which SendPresetRequest builds the
 * request, and they change the list rows themselves. currentRow_ decides what Set means: -1 is a
 * typed entry, while a row index, stored by a double click, is an entry being edited.
 * FillPresetList loads the rows from the data store, and closing merely hides the window.
 */
#include "client/ptz/prepointsetdlg.h"

#include <cstdio>
#include <cstring>

#include "base/ov_api/ov_string.h"
#include "client/ptz/cruiserules.h"
#include "client/ptz/ptzdialogskin.h"
#include "client/shell/initlanguage.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/ptzrecords.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/dialogtemplates.h"

using ptzskin::Box;

namespace {
constexpr UINT IDC_PRESET_GROUP = 1465;
}  // namespace

CPrePointSetDlg::CPrePointSetDlg(const PtzDialogServices& services, CWnd* parent)
    : CPopDlgFrame(services.translate("PresetPoint Set"), IDD_PRESET_SET, parent, kFrameCloseButton, false),
      services_(services)
{
    RegisterTemplate();
}

void CPrePointSetDlg::RegisterTemplate()
{
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    RegisterDialogTemplate(
        IDD_PRESET_SET, 170, 214, WS_POPUP | DS_SETFONT,
        {
            {"Button", "PresetPoint Set", IDC_PRESET_GROUP, 8, 24, 154, 48, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
            {"Static", "No.", 0xFFFF, 16, 38, 20, 10, WS_CHILD | WS_VISIBLE},
            {"Edit", "", IDC_PRESET_NUMBER, 38, 36, 30, 13, edit | ES_NUMBER},
            {"Static", "Name", 0xFFFF, 76, 38, 24, 10, WS_CHILD | WS_VISIBLE},
            {"Edit", "", IDC_PRESET_NAME, 100, 36, 56, 13, edit},
            {"Button", "Set", IDC_PRESET_SET, 38, 54, 50, 13, button | BS_DEFPUSHBUTTON},
            {"Button", "Delete", IDC_PRESET_DELETE, 96, 54, 50, 13, button},
            {"SysListView32", "", IDC_PRESET_LIST, 8, 78, 154, 128, edit},
        });
}

BOOL CPrePointSetDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PRESET_SET, parent);
}

void CPrePointSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_PRESET_NUMBER, numberEdit_);
    DDX_Control(dx, IDC_PRESET_NAME, nameEdit_);
    DDX_Control(dx, IDC_PRESET_LIST, presetList_);
    DDX_Control(dx, IDC_PRESET_SET, setButton_);
    DDX_Control(dx, IDC_PRESET_DELETE, deleteButton_);
}

BOOL CPrePointSetDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    // The columns are added only to a list that has none, so a repeated initialisation does not
    // double them.
    if (presetList_.GetColumnCount() == 0) {
        presetList_.InsertColumn(0, services_.translate("No."), LVCFMT_LEFT, 40);
        presetList_.InsertColumn(1, services_.translate("Name"), LVCFMT_LEFT, 160);
    }
    ptzskin::List(presetList_);
    ptzskin::Edit(numberEdit_, services_);
    ptzskin::Edit(nameEdit_, services_);
    ptzskin::Button(setButton_, services_, "Set");
    ptzskin::Button(deleteButton_, services_, "Delete");
    return TRUE;
}

// The window is hidden, not destroyed, so the inputs, the rows and currentRow_ survive until
// ClearInputs resets them.
void CPrePointSetDlg::CloseFrame()
{
    ShowWindow(SW_HIDE);
}

// The base handler is not called, so confirming stores the preset and leaves the dialog open for
// the next one.
void CPrePointSetDlg::OnOK()
{
    OnSetPreset();
}

// The base handler would end the dialog, which is wrong for a window made with Create, so it is
// hidden instead.
void CPrePointSetDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

// The old rows go first, so a missing data store leaves an empty list rather than another camera's
// presets.
void CPrePointSetDlg::FillPresetList()
{
    presetList_.DeleteAllItems();
    CDataCenter* store = services_.dataStore ? services_.dataStore() : nullptr;
    if (store == nullptr)
        return;
    int row = 0;
    for (const auto& entry : store->GetPresetPoints()) {
        char number[16];
        std::snprintf(number, sizeof(number), "%d", entry.second.point);
        presetList_.InsertItem(row, number);
        // The name is a fixed array that may be filled to its last byte with no closing zero;
        // strnlen keeps the read inside it.
        presetList_.SetItemText(row, 1,
                                std::string(entry.second.name, strnlen(entry.second.name, sizeof(entry.second.name))));
        ++row;
    }
}

void CPrePointSetDlg::EmptyEdits()
{
    numberEdit_.SetWindowText("");
    nameEdit_.SetWindowText("");
}

// Empties the rows too, so FillPresetList has to follow before the list shows presets again.
// currentRow_ is dropped because the row it points to is gone.
void CPrePointSetDlg::ClearInputs()
{
    EmptyEdits();
    numberEdit_.SetReadOnly(FALSE);
    nameEdit_.SetReadOnly(FALSE);
    currentRow_ = -1;
    presetList_.SetSelectionMark(-1);
    presetList_.DeleteAllItems();
}

// Takes the number and name from the members, so callers set both first. It returns silently when
// the number is 0, the name is empty, the selected window has no record with busy and kind at 1,
// or the right to control the camera is missing or cannot be asked for.
void CPrePointSetDlg::SendPresetRequest(int operation, int change)
{
    if (number_ == 0 || name_.empty())
        return;
    const WND_VIDEO_INFO* record = SelectedWindowRecord(services_);
    if (record == nullptr || record->busy != 1 || record->kind != 1)
        return;
    if (!services_.canControlPtz || !services_.canControlPtz(record->cameraId, record->isDeviceId))
        return;
    LOGIC_COMMAND command{};
    command.id = LOT_Ptz_Preset;
    command.kind = LK_REQUEST;
    // The change fills the low word only.
    records::PtzPreset{.preset = number_,
                       .operation = operation,
                       .isDevice = record->isDeviceId,
                       .change = static_cast<uint32_t>(change),
                       .name = name_,
                       .cameraId = record->cameraId}
        .Write(command);
    if (services_.send)
        services_.send(command);
}

void CPrePointSetDlg::OnSetPreset()
{
    const std::string numberText = numberEdit_.GetWindowText();
    name_ = nameEdit_.GetWindowText();
    if (numberText.empty()) {
        Box(this, services_.translate, "Please enter an integer between 1 and 128!");
        return;
    }
    // The data exchange: a whole number and a name of at most 15 characters.
    char* end = nullptr;
    // Only the end position matters here; the value is dropped. "12" is read to its end and
    // passes, while "12a" stops at the letter and is refused. ES_NUMBER restricts typing, but
    // pasted text can still hold other characters.
    std::strtol(numberText.c_str(), &end, 10);
    if (end == nullptr || *end != '\0' || ptzrules::CharCount(name_) > ptzrules::kMaxNameChars) {
        if (ptzrules::CharCount(name_) > ptzrules::kMaxNameChars)
            Box(this, services_.translate, "Enter no more than 15 characters.");
        numberEdit_.SetWindowText("");
        return;
    }
    // Set before the check because the failure branch below writes this value back into the edit.
    number_ = ptzrules::LeadingInt(numberText);
    const std::string problem = ptzrules::CheckPreset(numberText, name_);
    if (!problem.empty()) {
        Box(this, services_.translate, problem);
        // The message text itself selects the branch, so it must stay identical to the one
        // CheckPreset returns. If the two drift apart, a number out of range is written back
        // instead of cleared.
        if (problem == "Please enter an integer between 1 and 128!")
            numberEdit_.SetWindowText("");
        else
            numberEdit_.SetWindowText(std::to_string(number_));
        return;
    }
    char number[16];
    std::snprintf(number, sizeof(number), "%d", number_);
    if (currentRow_ < 0) {
        int match = -1;
        for (int row = 0; row < presetList_.GetItemCount(); ++row) {
            // Three characters hold the longest valid number, 128, and the comparison is on whole
            // text: "12" matches row "12" but not "120".
            if (presetList_.GetItemText(row, 0).substr(0, 3) == numberText) {
                match = row;
                break;
            }
        }
        // A number already listed needs the operator's consent. Yes sends the change as an
        // existing preset and rewrites the matching row, so no second row appears; No sends
        // nothing. The edits are emptied either way.
        if (match >= 0) {
            if (Box(this, services_.translate, "This preset point has already been existed, do you want to cover it?",
                    MB_YESNO | MB_ICONQUESTION) == IDYES) {
                SendPresetRequest(kOperationSet, kChangeExisting);
                presetList_.SetItemText(match, 0, number);
                presetList_.SetItemText(match, 1, name_);
                presetList_.SetSelectionMark(match);
            }
            EmptyEdits();
        } else {
            // The item count is the index just past the last row: with three rows the new one
            // becomes row 3.
            const int row = presetList_.GetItemCount();
            presetList_.InsertItem(row, number);
            presetList_.SetItemText(row, 1, name_);
            SendPresetRequest(kOperationSet, kChangeNew);
            presetList_.SetSelectionMark(row);
            EmptyEdits();
        }
    } else {
        // A double click chose this row and locked its number, so the name is what can differ.
        // Resetting currentRow_ afterwards makes the next Set a new entry again.
        SendPresetRequest(kOperationSet, kChangeExisting);
        presetList_.SetItemText(currentRow_, 0, number);
        presetList_.SetItemText(currentRow_, 1, name_);
        presetList_.SetSelectionMark(currentRow_);
        EmptyEdits();
        currentRow_ = -1;
    }
    // Lifts the lock a double click puts on the number. Clearing the mark as well makes Delete ask
    // for a fresh selection.
    numberEdit_.SetReadOnly(FALSE);
    presetList_.SetSelectionMark(-1);
}

void CPrePointSetDlg::OnDeletePreset()
{
    const WND_VIDEO_INFO* record = SelectedWindowRecord(services_);
    if (record == nullptr)
        return;
    // A running cruise may be using the presets, so deleting is refused for any result other than
    // 0.
    if (RunningCruiseOf(services_, record->cameraId) != 0) {
        Box(this, services_.translate, "One cruise of this camera is running now,can not modify its preset point!");
        return;
    }
    const int row = presetList_.GetSelectionMark();
    if (row < 0) {
        Box(this, services_.translate, "Please select an item!");
        return;
    }
    // Both values are read before the row is deleted, since its text is gone afterwards and the
    // request needs them; an empty name would stop it from being sent.
    number_ = ptzrules::LeadingInt(presetList_.GetItemText(row, 0));
    name_ = presetList_.GetItemText(row, 1);
    presetList_.DeleteItem(row);
    SendPresetRequest(kOperationDelete, kChangeDelete);
    presetList_.SetSelectionMark(-1);
    EmptyEdits();
    numberEdit_.SetReadOnly(FALSE);
    // Deleting shifts the rows below it up. If row 2 was being edited and row 0 is deleted, index
    // 2 would now mean a different preset, so the edit is abandoned.
    currentRow_ = -1;
}

// Loads the marked row for editing. A row lacking a number or a name is not opened, and the number
// becomes read-only so that Set changes this preset instead of creating another.
void CPrePointSetDlg::OnDblClkPresetList()
{
    const int row = presetList_.GetSelectionMark();
    if (row < 0)
        return;
    const std::string number = presetList_.GetItemText(row, 0);
    const std::string name = presetList_.GetItemText(row, 1);
    if (number.empty() || name.empty())
        return;
    currentRow_ = row;
    numberEdit_.SetWindowText(number);
    nameEdit_.SetWindowText(name);
    numberEdit_.SetReadOnly(TRUE);
}

BOOL CPrePointSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, so the IDOK command that the Enter key produces passes this test as well
    // and acts like the Set button.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_PRESET_SET:
            case IDOK:
                OnSetPreset();
                return TRUE;
            case IDC_PRESET_DELETE:
                OnDeletePreset();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CPrePointSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_PRESET_LIST && header->code == NM_DBLCLK) {
        OnDblClkPresetList();
        if (result != nullptr)
            *result = 0;
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}
