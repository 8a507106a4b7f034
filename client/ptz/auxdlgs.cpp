/*
 * Builds the two dialogs from templates registered in code and turns their button clicks into PTZ
 * operation codes. OnCommand routes a click to its handler, and the handler passes a code and a
 * value through Send to the callback in the services. The scan and pattern buttons are toggles:
 * their translated caption decides which of two operations comes next, and the selected window's
 * record keeps the same state so that RefreshForWindow can restore the captions. Both dialogs hold
 * the services by reference, so the services must outlive them.
 */
#include "client/ptz/auxdlgs.h"

#include "client/ptz/cruiserules.h"
#include "client/ptz/ptzdialogskin.h"
#include "client/shell/initlanguage.h"
#include "client/video/wndvideoinfo.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/sysinfo.h"

namespace {

constexpr UINT IDC_AUX_GROUP = 1654;
constexpr UINT IDC_SCAN_GROUP = 1574;
constexpr UINT IDC_PATTERN_GROUP = 1575;
constexpr UINT IDC_OTHERS_GROUP = 1576;
constexpr UINT IDC_ORIENTATION = 1571;
constexpr UINT IDC_TURN = 1572;
constexpr int kPatternCount = 5;

// The callback is optional: when it is empty the request is dropped, and the caller gets no sign
// of it. Operations that need no number pass -1 as the value.
void Send(const PtzDialogServices& services, int code, int value)
{
    if (services.sendPtzCode)
        services.sendPtzCode(code, value);
}

}  // namespace

// ---- AUX switch ----

COtherOneDlg::COtherOneDlg(const PtzDialogServices& services, CWnd* parent)
    : CPopDlgFrame(services.translate("AUX Control"), IDD_OTHER_ONE, parent, kFrameCloseButton, false),
      services_(services)
{
    // Create finds the template by its dialog id, so it has to be registered before the window is
    // made.
    RegisterTemplate();
}

void COtherOneDlg::RegisterTemplate()
{
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    RegisterDialogTemplate(IDD_OTHER_ONE, 160, 92, WS_POPUP | DS_SETFONT,
                           {
                               {"Button", "", IDC_AUX_GROUP, 8, 24, 144, 40, WS_CHILD | WS_VISIBLE | BS_GROUPBOX},
                               {"Static", "AUX ORDER:", 0xFFFF, 16, 38, 50, 10, WS_CHILD | WS_VISIBLE},
                               {"Edit", "", IDC_AUX_NUMBER, 70, 36, 74, 13, button | WS_BORDER | ES_NUMBER},
                               {"Button", "OPEN_AUX", IDC_AUX_OPEN, 8, 70, 46, 14, button},
                               {"Button", "CLOSE_AUX", IDC_AUX_CLOSE, 57, 70, 46, 14, button},
                               {"Button", "CANCEL", IDC_AUX_CANCEL, 106, 70, 46, 14, button},
                           });
}

BOOL COtherOneDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_OTHER_ONE, parent);
}

void COtherOneDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_AUX_NUMBER, numberEdit_);
    DDX_Control(dx, IDC_AUX_OPEN, openButton_);
    DDX_Control(dx, IDC_AUX_CLOSE, closeButton_);
    DDX_Control(dx, IDC_AUX_CANCEL, cancelButton_);
}

BOOL COtherOneDlg::OnInitDialog()
{
    // The base call comes first: as in MFC, it runs the data exchange that binds the control
    // members, and the skin and text calls below need them bound.
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    ptzskin::Edit(numberEdit_, services_);
    ptzskin::Button(openButton_, services_, "OPEN_AUX");
    ptzskin::Button(closeButton_, services_, "CLOSE_AUX");
    ptzskin::Button(cancelButton_, services_, "CANCEL");
    numberEdit_.SetWindowText("");
    return TRUE;
}

// Controls without a window are skipped, so a call before Create has no effect and is not
// remembered for later.
void COtherOneDlg::EnableControls(bool enable)
{
    for (CWnd* control : std::initializer_list<CWnd*>{&numberEdit_, &openButton_, &closeButton_, &cancelButton_})
        if (control->GetSafeHwnd() != 0)
            control->EnableWindow(enable ? TRUE : FALSE);
}

// LeadingInt stops at the first character that is not a digit, so an empty field sends 0 and "12a"
// sends 12.
int COtherOneDlg::AuxNumber()
{
    // No range check: the number goes to the camera as typed.
    return ptzrules::LeadingInt(numberEdit_.GetWindowText());
}

void COtherOneDlg::OnOpenAux()
{
    Send(services_, auxcode::kAuxOpen, AuxNumber());
}

void COtherOneDlg::OnCloseAux()
{
    Send(services_, auxcode::kAuxClose, AuxNumber());
}

// The window is hidden, not destroyed, so it keeps the typed number and can be shown again without
// another Create.
void COtherOneDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

BOOL COtherOneDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The high word carries the notification code. Other notifications, such as a text change in
    // the number field, go on to the base class even though they carry a control id.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_AUX_OPEN:
                OnOpenAux();
                return TRUE;
            case IDC_AUX_CLOSE:
                OnCloseAux();
                return TRUE;
            case IDC_AUX_CANCEL:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

// ---- Scan and pattern ----

COtherTwoDlg::COtherTwoDlg(const PtzDialogServices& services, CWnd* parent)
    : CPopDlgFrame(services.translate("AUX Control"), IDD_OTHER_TWO, parent, kFrameCloseButton, false),
      services_(services)
{
    RegisterTemplate();
}

void COtherTwoDlg::RegisterTemplate()
{
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    const DWORD group = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
    // The combo box height of 80 includes its dropped-down list, as usual for Win32 combo boxes;
    // cutting it to the height of the buttons would leave little or no room for the items.
    RegisterDialogTemplate(
        IDD_OTHER_TWO, 196, 128, WS_POPUP | DS_SETFONT,
        {
            {"Button", "SCAN", IDC_SCAN_GROUP, 8, 24, 180, 40, group},
            {"Button", "LEFTRANGE", IDC_SCAN_LEFT, 14, 40, 54, 14, button},
            {"Button", "RIGHTRANGE", IDC_SCAN_RIGHT, 72, 40, 54, 14, button},
            {"Button", "Start", IDC_SCAN_START, 130, 40, 52, 14, button},
            {"Button", "PATTERN", IDC_PATTERN_GROUP, 8, 70, 180, 50, group},
            {"ComboBox", "", IDC_PATTERN_LIST, 14, 86, 54, 80, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST},
            {"Button", "Set", IDC_PATTERN_SET, 72, 86, 54, 14, button},
            {"Button", "Run", IDC_PATTERN_RUN, 130, 86, 52, 14, button},
            // Kept from the template, never shown.
            {"Button", "OTHERS", IDC_OTHERS_GROUP, 0, 0, 1, 1, WS_CHILD | BS_GROUPBOX},
            {"Button", "ORIENTATION", IDC_ORIENTATION, 0, 0, 1, 1, WS_CHILD},
            {"Button", "TURN", IDC_TURN, 0, 0, 1, 1, WS_CHILD},
        });
}

BOOL COtherTwoDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_OTHER_TWO, parent);
}

void COtherTwoDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_SCAN_LEFT, leftButton_);
    DDX_Control(dx, IDC_SCAN_RIGHT, rightButton_);
    DDX_Control(dx, IDC_SCAN_START, startButton_);
    DDX_Control(dx, IDC_PATTERN_SET, setButton_);
    DDX_Control(dx, IDC_PATTERN_RUN, runButton_);
    DDX_Control(dx, IDC_PATTERN_LIST, patternList_);
}

BOOL COtherTwoDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    services_.translate.Dialog(this);
    ptzskin::Button(leftButton_, services_, "LEFTRANGE");
    ptzskin::Button(rightButton_, services_, "RIGHTRANGE");
    ptzskin::Button(startButton_, services_, "Start");
    ptzskin::Button(setButton_, services_, "Set");
    ptzskin::Button(runButton_, services_, "Run");
    ptzskin::Combo(patternList_, services_);
    // Emptying the list first keeps the entries from doubling if initialisation runs again.
    patternList_.ResetContent();
    // Pattern n sits at index n - 1. SelectedPattern and RefreshForWindow both convert with this
    // offset, so the list must stay unsorted and without gaps.
    for (int i = 1; i <= kPatternCount; ++i)
        patternList_.AddString(std::to_string(i));
    // Preselecting an entry gives the pattern operations a valid number before the user has
    // touched the list.
    patternList_.SetCurSel(0);
    return TRUE;
}

void COtherTwoDlg::EnableControls(bool enable)
{
    for (CWnd* control : std::initializer_list<CWnd*>{&leftButton_, &rightButton_, &startButton_, &setButton_,
                                                      &runButton_, &patternList_})
        if (control->GetSafeHwnd() != 0)
            control->EnableWindow(enable ? TRUE : FALSE);
}

// Index 2 gives pattern 3. With no selection Win32 reports -1, which becomes 0 and matches no
// pattern.
int COtherTwoDlg::SelectedPattern() const
{
    return patternList_.GetCurSel() + 1;
}

// Copies the state kept in the window's record onto the captions. A hidden dialog is left
// untouched, so the call has to be repeated after the dialog is shown.
void COtherTwoDlg::RefreshForWindow(int window)
{
    if (GetSafeHwnd() == 0 || !IsWindowVisible())
        return;
    // A call for a window other than the selected one is ignored: with window 1 selected, a change
    // in window 3 must not alter the captions.
    if (!services_.selectedWindow || services_.selectedWindow() != window || !services_.windowRecord)
        return;
    const WND_VIDEO_INFO* record = services_.windowRecord(window);
    if (record == nullptr || record->busy != 1)
        return;
    // The captions are more than display: OnScanStartStop and OnPatternRun compare them to choose
    // the operation. They must therefore be set from the same translation keys that those handlers
    // use.
    startButton_.SetText(services_.translate(record->auxScanRunning ? "Stop" : "Start"));
    if (record->runActive) {
        runButton_.SetText(services_.translate("Stop"));
        // A running pattern 3 selects index 2. A number outside the list, such as -1, leaves the
        // selection as it was.
        if (record->runNumber >= 1 && record->runNumber <= kPatternCount)
            patternList_.SetCurSel(record->runNumber - 1);
    } else {
        runButton_.SetText(services_.translate("Run"));
    }
    startButton_.Invalidate();
    runButton_.Invalidate();
}

void COtherTwoDlg::OnScanLeft()
{
    Send(services_, auxcode::kScanLeft, -1);
}

void COtherTwoDlg::OnScanRight()
{
    Send(services_, auxcode::kScanRight, -1);
}

// A caption equal to the translated "Start" means that no scan runs, and any other caption counts
// as running. Caption and auxScanRunning have to change together, or the next RefreshForWindow
// would reverse what the button does.
void COtherTwoDlg::OnScanStartStop()
{
    int window = -1;
    WND_VIDEO_INFO* record = SelectedWindowRecord(services_, &window);
    // Without a record there is nowhere to keep the state, so nothing is sent. OnScanLeft and
    // OnScanRight keep no state and send without this check.
    if (record == nullptr)
        return;
    // The text and the flag follow the press whether or not the request could be sent.
    if (startButton_.GetText() == services_.translate("Start")) {
        Send(services_, auxcode::kScanStart, -1);
        startButton_.SetText(services_.translate("Stop"));
        record->auxScanRunning = 1;
    } else {
        Send(services_, auxcode::kScanStop, -1);
        startButton_.SetText(services_.translate("Start"));
        record->auxScanRunning = 0;
    }
    startButton_.Invalidate();
}

void COtherTwoDlg::OnPatternRun()
{
    // The number is taken from the list for both directions. OnPatternSelChange disables the
    // button while another pattern is selected, which ties a stop to the pattern that runs.
    const int pattern = SelectedPattern();
    WND_VIDEO_INFO* record = SelectedWindowRecord(services_);
    if (record == nullptr)
        return;
    if (runButton_.GetText() == services_.translate("Run")) {
        Send(services_, auxcode::kPatternRun, pattern);
        runButton_.SetText(services_.translate("Stop"));
        // Both fields are needed: runActive sets the caption in RefreshForWindow, and runNumber
        // tells which list entry belongs to it. With pattern 2 selected they become 1 and 2.
        record->runActive = 1;
        record->runNumber = pattern;
    } else {
        Send(services_, auxcode::kPatternStop, pattern);
        runButton_.SetText(services_.translate("Run"));
        record->runActive = 0;
        // -1 lies outside 1 to kPatternCount, so no list entry matches once the pattern has
        // stopped.
        record->runNumber = -1;
    }
    runButton_.Invalidate();
}

// While pattern 2 runs, choosing 4 disables the button and going back to 2 enables it again. When
// nothing runs, the button is left as it is.
void COtherTwoDlg::OnPatternSelChange()
{
    const WND_VIDEO_INFO* record = SelectedWindowRecord(services_);
    if (record == nullptr || !record->runActive)
        return;
    // Only the running pattern can be stopped.
    runButton_.EnableWindow(SelectedPattern() == record->runNumber ? TRUE : FALSE);
}

void COtherTwoDlg::OnPatternSet()
{
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_PATTERN_START_RECORD, services_.translate("Start record pattern").c_str());
    menu.AppendMenu(MF_STRING, ID_PATTERN_STOP_RECORD, services_.translate("Stop record pattern").c_str());
    menu.AppendMenu(MF_STRING, ID_PATTERN_CLEAR, services_.translate("Clear pattern").c_str());
    POINT cursor{};
    GetCursorPos(&cursor);
    // The menu takes screen coordinates, which is what GetCursorPos delivers. No return-command
    // flag is given, so the choice arrives as a command message to this dialog, where OnCommand
    // passes it to OnPatternMenu.
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, this);
}

void COtherTwoDlg::OnPatternMenu(UINT command)
{
    // 0 stands for an unknown command, which works because no code in auxcode is 0. The pattern
    // number is read only after an item is chosen.
    const int code = command == ID_PATTERN_START_RECORD  ? auxcode::kPatternStartRecord
                     : command == ID_PATTERN_STOP_RECORD ? auxcode::kPatternStopRecord
                     : command == ID_PATTERN_CLEAR       ? auxcode::kPatternClear
                                                         : 0;
    if (code != 0)
        Send(services_, code, SelectedPattern());
}

BOOL COtherTwoDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The list is matched by id and notification together, so its other notifications do not count
    // as a new selection.
    if (id == IDC_PATTERN_LIST && HIWORD(wParam) == CBN_SELCHANGE) {
        OnPatternSelChange();
        return TRUE;
    }
    // Menu choices are matched by id alone and before the button switch. Their high word is 0, the
    // same as BN_CLICKED, so these ids must stay distinct from those of the controls.
    if (id == ID_PATTERN_START_RECORD || id == ID_PATTERN_STOP_RECORD || id == ID_PATTERN_CLEAR) {
        OnPatternMenu(id);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
            case IDC_SCAN_LEFT:
                OnScanLeft();
                return TRUE;
            case IDC_SCAN_RIGHT:
                OnScanRight();
                return TRUE;
            case IDC_SCAN_START:
                OnScanStartStop();
                return TRUE;
            case IDC_PATTERN_SET:
                OnPatternSet();
                return TRUE;
            case IDC_PATTERN_RUN:
                OnPatternRun();
                return TRUE;
            case IDCANCEL:
                // Hiding keeps the captions and the list selection; COtherOneDlg gets the same
                // effect by overriding OnCancel.
                ShowWindow(SW_HIDE);
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}
