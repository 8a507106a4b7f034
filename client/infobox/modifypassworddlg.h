// CModifyPasswordDlg: the logged-in operator changes the password with the CMS. The three texts
// are checked here (length, confirmation); the configuration handler sends the change, waits and
// tells the operator the result. UI thread only.
#pragma once

#include <string>

#include "client/services/barhost.h"
#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinedit.h"

inline constexpr UINT IDD_MODIFY_PASSWORD = 174;
inline constexpr UINT IDC_OLD_PASSWORD = 1414;
inline constexpr UINT IDC_NEW_PASSWORD = 1415;
inline constexpr UINT IDC_CONFIRM_PASSWORD = 1416;

class CModifyPasswordDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CModifyPasswordDlg)

    // translate: the language of the texts and of the dialog (the bar's context).
    CModifyPasswordDlg(IBarHost& host, Translator translate, CWnd* parent = nullptr);
    ~CModifyPasswordDlg() override;
    static void RegisterTemplate();

    BOOL OnInitDialog() override;
    void OnConfirm();

    CEditEx& OldEdit() { return editOld_; }
    CEditEx& NewEdit() { return editNew_; }
    CEditEx& ConfirmEdit() { return editConfirm_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ClearTexts();

    IBarHost& host_;
    Translator translate_;
    std::string old_, new_, confirm_;
    CEditEx editOld_, editNew_, editConfirm_;
    CWinXPButtonST confirmButton_, cancelButton_;
    CFont editFont_;
};

// Tells the operator how the CMS answered a password change (result, and the CMS's error number
// for result 6: 424 wrong old password, 530 not written), in translate's language; 1 for a change,
// else 0.
int ReportPasswordChangeAnswer(const Translator& translate, int result, int errorCode);
