/*
 * Builds two small dialog panels from templates registered in code and turns their button clicks
 * into calls on someone else. The option panel keeps no alarm state: its clicks go to the
 * IAlarmOptionOwner it was given, and that owner fills in the status edits. Button size and row
 * heights are measured in OnInitDialog and reused by PlaceButtons, so the dialog must exist before
 * its buttons can be placed. The sound panel works through two callbacks instead and hides itself
 * once the sound has been told to stop.
 */
#include "client/alarmwnd/alarmoptiondlg.h"

#include <iterator>

#include "client/talk/talkskin.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"

namespace {

// The current text of an item serves as the translation key and is replaced by the result. Call it
// once, while the template's texts still stand: a second pass would look up text that is already
// translated. An empty translator leaves the texts alone, and an id without a control is skipped.
void TranslateItems(CDialog& dialog, const std::function<std::string(const std::string&)>& translate,
                    std::initializer_list<UINT> ids)
{
    if (!translate)
        return;
    for (UINT id : ids)
        if (CWnd* item = dialog.GetDlgItem(static_cast<int>(id)))
            item->SetWindowText(translate(item->GetWindowText()));
}

}  // namespace

CAlarmOptionDlg::CAlarmOptionDlg(CWnd* parent, IAlarmOptionOwner& owner)
    : CDialog(IDD_ALARM_OPTION, parent), owner_(owner)
{
    RegisterTemplate();
}

void CAlarmOptionDlg::RegisterTemplate()
{
    // Read-only for the user; SetWindowText from the owning window still changes these edits.
    const DWORD edit = dlgitem::kChild | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL;
    RegisterDialogTemplateOnce(IDD_ALARM_OPTION, 560, 40, WS_CHILD,
                               {
                                   {"Static", "Number of pending alarms", 0, 4, 4, 110, 10, dlgitem::kChild},
                                   {"Edit", "0", IDC_ALARM_PENDING, 116, 3, 30, 12, edit},
                                   {"Static", "Next link video:", 0, 4, 22, 64, 10, dlgitem::kChild},
                                   {"Edit", "", IDC_ALARM_NEXT_VIDEO, 70, 21, 110, 12, edit},
                                   {"Static", "Next alarm source:", 0, 186, 22, 76, 10, dlgitem::kChild},
                                   {"Edit", "", IDC_ALARM_NEXT_SOURCE, 264, 21, 130, 12, edit},
                                   {"Button", "StartTalk", IDC_ALARM_TALK, 410, 3, 64, 14, dlgitem::kTabStop},
                                   {"Button", "ScreenDivision", IDC_ALARM_SPLIT, 480, 3, 64, 14, dlgitem::kTabStop},
                                   {"Button", "Next", IDC_ALARM_NEXT, 410, 21, 64, 14, dlgitem::kTabStop},
                                   {"Button", "Exit", IDC_ALARM_EXIT, 480, 21, 64, 14, dlgitem::kTabStop},
                               });
}

BOOL CAlarmOptionDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_ALARM_OPTION, parent);
}

void CAlarmOptionDlg::DoDataExchange(CDataExchange* dx)
{
    // The order here ties each element of buttons_ to its control: Talk is 0, ScreenDivision 1,
    // Next 2, Exit 3. The two arrays must keep the same length.
    static constexpr UINT kButtons[] = {IDC_ALARM_TALK, IDC_ALARM_SPLIT, IDC_ALARM_NEXT, IDC_ALARM_EXIT};
    for (size_t i = 0; i < std::size(kButtons); ++i)
        DDX_Control(dx, static_cast<int>(kButtons[i]), buttons_[i]);
}

BOOL CAlarmOptionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CWinXPButtonST& button : buttons_)
        qel::talk::SkinButton(button);
    auto translate = [this](const std::string& text) { return owner_.Translate(text); };
    TranslateItems(*this, translate, {IDC_ALARM_TALK, IDC_ALARM_NEXT, IDC_ALARM_SPLIT, IDC_ALARM_EXIT});
    // The template's geometry becomes the reference for PlaceButtons. GetWindowRect answers in
    // screen coordinates, so the rectangle is converted to the panel's own before the row tops are
    // kept.
    RECT r{};
    if (CWnd* talk = GetDlgItem(IDC_ALARM_TALK)) {
        talk->GetWindowRect(&r);
        ScreenToClient(&r);
        button_ = SIZE{r.right - r.left, r.bottom - r.top};
        firstRowTop_ = r.top;
    }
    if (CWnd* next = GetDlgItem(IDC_ALARM_NEXT)) {
        next->GetWindowRect(&r);
        ScreenToClient(&r);
        secondRowTop_ = r.top;
    }
    return TRUE;
}

// Moves the buttons sideways only; size and row tops stay as measured. With the panel's client
// origin at screen x 300 and the Open button's left edge at 900, Talk and Next go to x 600.
void CAlarmOptionDlg::PlaceButtons(const RECT& openScreen, const RECT& closeScreen)
{
    // A width of 0 means that OnInitDialog has not measured the buttons; moving them now would
    // give them no size.
    if (button_.cx <= 0)
        return;
    RECT open = openScreen;
    RECT close = closeScreen;
    ScreenToClient(&open);
    ScreenToClient(&close);
    auto place = [this](UINT id, int left, int top) {
        if (CWnd* button = GetDlgItem(static_cast<int>(id)))
            button->MoveWindow(left, top, button_.cx, button_.cy);
    };
    place(IDC_ALARM_TALK, open.left, firstRowTop_);
    place(IDC_ALARM_NEXT, open.left, secondRowTop_);
    place(IDC_ALARM_SPLIT, close.left, firstRowTop_);
    place(IDC_ALARM_EXIT, close.left, secondRowTop_);
}

BOOL CAlarmOptionDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Talk and Exit have the values of IDOK and IDCANCEL. Returning TRUE here keeps them from the
    // base class, whose standard answer to those ids is to end the dialog.
    switch (LOWORD(wParam)) {
        case IDC_ALARM_TALK:
            owner_.ToggleSelectedTalk();
            return TRUE;
        case IDC_ALARM_NEXT:
            owner_.NextAlarm();
            return TRUE;
        case IDC_ALARM_SPLIT:
            owner_.SplitMenu();
            return TRUE;
        case IDC_ALARM_EXIT:
            owner_.ConfirmExit();
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

// ---- The sound panel ------------------------------------------------------------------------

CSoundCtrlDlg::CSoundCtrlDlg(CWnd* parent, std::function<void()> stopSound, std::function<void()> stopped,
                             Translator translate)
    : CDialog(IDD_SOUND_CTRL_PANEL, parent),
      stopSound_(std::move(stopSound)),
      stopped_(std::move(stopped)),
      translate_(std::move(translate))
{
    // Always this panel's own template: an empty frame made in its place earlier in the process
    // may have registered a child frame under the same id.
    {
        DialogTemplate t;
        t.id = IDD_SOUND_CTRL_PANEL;
        // A window of its own over the main window: the alarm video window, which comes forward
        // over the main window with the alarm, must not hide it.
        t.style = WS_POPUP;
        t.cx = 80;
        t.cy = 26;
        t.items = {{"Button", "CloseSound", IDC_SOUND_CLOSE, 5, 5, 70, 16, WS_CHILD | WS_VISIBLE | WS_TABSTOP}};
        RegisterDialogTemplate(t);
    }
}

void CSoundCtrlDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Control(dx, IDC_SOUND_CLOSE, close_);
}

BOOL CSoundCtrlDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    // OnCtlColor passes both brushes on by address, so they are members and live as long as the
    // panel.
    dialogBrush_.CreateSolidBrush(skin.dialogBkColor);
    editBrush_.CreateSolidBrush(skin.editBkColor);
    qel::talk::SkinButton(close_);
    TranslateItems(*this, translate_, {IDC_SOUND_CLOSE});
    return TRUE;
}

HBRUSH CSoundCtrlDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    return FrameCtlColor(dc, wnd, ctlColor, &dialogBrush_, &editBrush_);
}

// Either callback may be empty. The flag is cleared last, when the sound has been told to stop and
// the panel is hidden.
void CSoundCtrlDlg::CloseSound()
{
    if (stopSound_)
        stopSound_();
    ShowWindow(SW_HIDE);
    if (stopped_)
        stopped_();
}

BOOL CSoundCtrlDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SOUND_CLOSE) {
        CloseSound();
        return TRUE;
    }
    // Swallowed, so that Esc does not end the dialog while the sound goes on.
    if (LOWORD(wParam) == IDCANCEL)
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}
