/*
 * Runs a modal password screen whose title, prompt and button text lockrules picks from the host's
 * keyboard lock state. ShowLockScreen sets the title and starts the dialog, and OnInitDialog fills
 * in the rest. UnLock and Enter both lead to OnOK, where lockrules::Give judges the result of the
 * password check. A refusal keeps the screen open; other outcomes end it with IDOK.
 */
#include "client/bars/lockdlg.h"

#include <utility>

#include "client/bars/lockrules.h"
#include "client/services/loginpassword.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/editimage.h"

CLockDlg::CLockDlg(IBarHost& host, const CLoginPassword& password, Translator translate, CWnd* parent)
    : CPopDlgFrame("", IDD_LOCK, parent, 0, true), host_(host), password_(password), translate_(std::move(translate))
{
    // The template must be registered before DoModal creates the dialog from IDD_LOCK.
    RegisterTemplate();
}

void CLockDlg::RegisterTemplate()
{
    RegisterDialogTemplate(
        IDD_LOCK, 200, 92, WS_POPUP | DS_SETFONT,
        {
            {"Static", "Password:", 0xFFFF, 14, 34, 44, 10, WS_CHILD | WS_VISIBLE},
            {"Edit", "", IDC_LOCK_PASSWORD, 60, 32, 124, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD},
            {"Static", "", IDC_LOCK_PROMPT, 14, 52, 172, 10, WS_CHILD | WS_VISIBLE},
            {"Button", "UnLock", IDOK, 75, 68, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        });
}

void CLockDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDC_LOCK_PASSWORD, edit_},
                         {IDC_LOCK_PROMPT, prompt_},
                         {IDOK, okButton_},
                     });
    DDX_Text(dx, IDC_LOCK_PASSWORD, typed_);
    DDV_MaxChars(dx, typed_, 20);
}

BOOL CLockDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    translate_.Dialog(this);
    okButton_.SetRounded(true);
    okButton_.SetSkinColors();
    // Wiped first, because UpdateData(FALSE) copies typed_ into the box.
    WipeText(typed_);
    UpdateData(FALSE);
    prompt_.SetTextColor(RGB(255, 0, 0));
    const lockrules::Look look = lockrules::LookOf(host_.KeyboardLock());
    promptText_ = translate_(look.prompt);
    okButton_.SetWindowText(translate_(look.button));
    prompt_.SetText(promptText_);
    qel::toolkit::ApplySharedEditSkin(edit_);
    // The size is in tenths of a point, so 120 is 12 points. The font is a member because the edit
    // control goes on using it after this method returns.
    editFont_.CreatePointFont(120, "Arial");
    edit_.SetTextFont(&editFont_);
    edit_.SetFocus();
    return TRUE;
}

void CLockDlg::ShowPrompt(const std::string& text)
{
    prompt_.ShowWindow(SW_HIDE);
    prompt_.SetText(text);
    prompt_.ShowWindow(SW_SHOW);
    edit_.SetFocus();
}

void CLockDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    const bool equal = password_.Check(typed_);  // wipes the typed text
    const lockrules::Decision decision = lockrules::Give(equal, host_.KeyboardLock());
    if (decision.outcome == lockrules::Outcome::Refused) {
        // The refused password's dots go; the next try starts in an empty box.
        edit_.SetWindowText("");
        ShowPrompt(translate_(decision.prompt));
        return;
    }
    // Posting returns at once, so EndDialog runs before the main window handles WM_CLOSE. With no
    // main window the dialog still ends.
    if (decision.outcome == lockrules::Outcome::Exit)
        if (CWnd* main = host_.MainWindow())
            main->PostMessage(WM_CLOSE);
    EndDialog(IDOK);
}

BOOL CLockDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_LOCK_PASSWORD && HIWORD(wParam) == EN_CHANGE) {
        // Typing brings the prompt back; the box emptied after a refusal leaves the refusal shown.
        if (!edit_.GetWindowText().empty())
            ShowPrompt(promptText_);
        return TRUE;
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CLockDlg::PreTranslateMessage(MSG* msg)
{
    // Swallowed, since a dialog by default turns Escape into IDCANCEL, which would end the screen
    // without a password.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE)
        return TRUE;
    // Enter presses UnLock here: left to go on, it reaches the main window that owns the screen,
    // which ignores Enter, and the typed password could never be given.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        OnOK();
        return TRUE;
    }
    return CPopDlgFrame::PreTranslateMessage(msg);
}

// Returns IDOK for an accepted password and for Exit alike, so the result doesn't tell the caller
// which it was.
intptr_t ShowLockScreen(IBarHost& host, const CLoginPassword& password, Translator translate, CWnd* parent)
{
    CLockDlg dlg(host, password, translate, parent);
    dlg.SetFrameTitle(translate(lockrules::LookOf(host.KeyboardLock()).title));
    return dlg.DoModal();
}
