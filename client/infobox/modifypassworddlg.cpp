/*
 * Reads three password texts from the dialog's edits, has passwordrules judge them and hands an
 * accepted change to the host. UpdateData fills old_, new_ and confirm_ through DoDataExchange;
 * OnConfirm uses them and clears them before it ends, while the edits keep their own texts unless
 * a refusal empties them. ReportPasswordChangeAnswer needs no dialog: it turns the numbers of an
 * answer into a message box and a 1 or 0.
 */
#include "client/infobox/modifypassworddlg.h"

#include <utility>

#include "client/infobox/passwordrules.h"
#include "client/services/loginpassword.h"
#include "logic/core/logicmessage.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/editimage.h"
#include "ui/toolkit/messagedlg.h"

CModifyPasswordDlg::CModifyPasswordDlg(IBarHost& host, Translator translate, CWnd* parent)
    : CPopDlgFrame(translate("Change Password"), IDD_MODIFY_PASSWORD, parent, kFrameCloseButton, true),
      host_(host),
      translate_(std::move(translate))
{
    // The base gets just the template's id, so the template has to be registered before the window
    // is created from it.
    RegisterTemplate();
}

CModifyPasswordDlg::~CModifyPasswordDlg()
{
    ClearTexts();
}

void CModifyPasswordDlg::RegisterTemplate()
{
    const DWORD edit = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_PASSWORD;
    RegisterDialogTemplate(
        IDD_MODIFY_PASSWORD, 200, 118, WS_POPUP | DS_SETFONT,
        {
            {"Static", "Old Password", 0xFFFF, 14, 34, 60, 10, WS_CHILD | WS_VISIBLE},
            {"Edit", "", IDC_OLD_PASSWORD, 88, 32, 98, 14, edit},
            {"Static", "New Password", 0xFFFF, 14, 54, 60, 10, WS_CHILD | WS_VISIBLE},
            {"Edit", "", IDC_NEW_PASSWORD, 88, 52, 98, 14, edit},
            {"Static", "Confirm Password", 0xFFFF, 14, 74, 70, 10, WS_CHILD | WS_VISIBLE},
            {"Edit", "", IDC_CONFIRM_PASSWORD, 88, 72, 98, 14, edit},
            {"Button", "Confirm", IDOK, 44, 96, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
            {"Button", "Cancel", IDCANCEL, 106, 96, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
        });
}

void CModifyPasswordDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Control(dx, IDC_OLD_PASSWORD, editOld_);
    DDX_Control(dx, IDC_NEW_PASSWORD, editNew_);
    DDX_Control(dx, IDC_CONFIRM_PASSWORD, editConfirm_);
    DDX_Control(dx, IDOK, confirmButton_);
    DDX_Control(dx, IDCANCEL, cancelButton_);
    // The lengths are checked by OnConfirm, so that an overlong text gets its own message.
    DDX_Text(dx, IDC_OLD_PASSWORD, old_);
    DDX_Text(dx, IDC_NEW_PASSWORD, new_);
    DDX_Text(dx, IDC_CONFIRM_PASSWORD, confirm_);
}

BOOL CModifyPasswordDlg::OnInitDialog()
{
    // As in MFC, the base call runs the data exchange that binds the edits and buttons, so it
    // comes before their styling.
    CPopDlgFrame::OnInitDialog();
    translate_.Dialog(this);
    // The size is in tenths of a point: 120 is 12 points. The edits are given a pointer to this
    // font, so it is a member that lives as long as they do.
    editFont_.CreatePointFont(120, "Arial");
    for (CEditEx* e : {&editOld_, &editNew_, &editConfirm_}) {
        qel::toolkit::ApplySharedEditSkin(*e);
        e->SetTextFont(&editFont_);
    }
    for (CWinXPButtonST* b : {&confirmButton_, &cancelButton_}) {
        b->SetRounded(true);
        b->SetSkinColors();
    }
    return TRUE;
}

// Clears the member copies and leaves the edits alone; OnConfirm empties those itself where a
// refusal asks for it.
void CModifyPasswordDlg::ClearTexts()
{
    WipeText(old_);
    WipeText(new_);
    WipeText(confirm_);
}

void CModifyPasswordDlg::OnConfirm()
{
    if (!UpdateData(TRUE))
        return;
    const passwordrules::Check check = passwordrules::CheckChange(old_, new_, confirm_);
    if (check.clear == passwordrules::Clear::AllFields) {
        // The copies go before the message box is shown, so they are not held while it is open;
        // check has its own message string.
        ClearTexts();
        ShowMessageBoxEx(this, translate_(check.message), translate_("System Prompt"), MB_ICONEXCLAMATION);
        for (CEditEx* e : {&editOld_, &editNew_, &editConfirm_})
            e->SetWindowText("");
        editOld_.SetFocus();
        return;
    }
    if (check.clear == passwordrules::Clear::Confirmation) {
        // After "new1" against "new2" the old and new edits stay filled, and the next OnConfirm
        // reads them again into the cleared members.
        ClearTexts();
        ShowMessageBoxEx(this, translate_(check.message), translate_("System Prompt"), MB_ICONEXCLAMATION);
        editConfirm_.SetWindowText("");
        editConfirm_.SetFocus();
        return;
    }
    // A result other than 1 leaves the dialog open with its edits filled, so Confirm can be
    // pressed again. SetLoginPassword needs new_ and therefore comes before ClearTexts.
    const bool changed = host_.ChangePassword(old_, new_) == 1;
    if (changed)
        host_.SetLoginPassword(new_);
    ClearTexts();
    if (changed)
        EndDialog(IDOK);
}

BOOL CModifyPasswordDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Confirm is not passed to the base, so a refused or failed change cannot close the dialog
    // through the default OK handling.
    if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
        OnConfirm();
        return TRUE;
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

int ReportPasswordChangeAnswer(const Translator& translate, int result, int errorCode)
{
    if (result == LR_OK) {
        ShowSystemPromptBox(translate("Success to modify password!"), 0);
        return 1;
    }
    // Any other result, such as 3, gives no box and returns 0.
    if (result == LR_HTTP_STATUS) {
        const char* text = errorCode == CMS_ERROR_WRONG_PASSWORD ? "Invalid old password!"
                           : errorCode == 530                    ? "Failed to write new password to database!"
                                                                 : "Failed to modify password!";
        ShowSystemPromptBox(translate(text), MB_ICONEXCLAMATION);
    }
    return 0;
}
