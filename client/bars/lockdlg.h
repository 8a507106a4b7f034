// CLockDlg: the modal password prompt the main window shows when the operator locks the client,
// or before the client exits when the serial keyboard asks for the password. The client stays
// locked until the login password is typed: Escape is swallowed and the frame has no close button.
// UI thread only.
#pragma once

#include <string>

#include "client/services/barhost.h"
#include "client/services/loginpassword.h"
#include "client/shell/clientcontext.h"
#include "client/skin/xpbutton.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skinedit.h"
#include "ui/toolkit/staticex.h"

inline constexpr UINT IDD_LOCK = 253;
inline constexpr UINT IDC_LOCK_PASSWORD = 1012;
inline constexpr UINT IDC_LOCK_PROMPT = 1116;

class CLockDlg : public CPopDlgFrame {
public:
    QEL_DECLARE_RUNTIME_CLASS(CLockDlg)

    // password: the login password the prompt accepts; host: the keyboard state and the main window.
    // translate: the prompt's texts and the dialog's.
    CLockDlg(IBarHost& host, const CLoginPassword& password, Translator translate, CWnd* parent = nullptr);
    static void RegisterTemplate();

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override {}
    BOOL PreTranslateMessage(MSG* msg) override;

    // The frame title the main window gives the prompt before showing it.
    void SetFrameTitle(const std::string& title) { title_ = title; }
    CStaticEx& PromptLabel() { return prompt_; }
    CEditEx& PasswordEdit() { return edit_; }
    CWinXPButtonST& OkButton() { return okButton_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void ShowPrompt(const std::string& text);

    IBarHost& host_;
    const CLoginPassword& password_;
    Translator translate_;
    std::string typed_;
    CEditEx edit_;
    CStaticEx prompt_;
    std::string promptText_;
    CWinXPButtonST okButton_;
    CFont editFont_;
};

// What the main window does on WM_SHOW_LOCK: runs the prompt modally with the frame title "Frame
// Lock" (lock request 1) or "Input Password Exit" (an exit prompt), translated. The dialog's
// result (IDOK once the right password was typed).
intptr_t ShowLockScreen(IBarHost& host, const CLoginPassword& password, Translator translate, CWnd* parent);
