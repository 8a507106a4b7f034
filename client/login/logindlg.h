// The login window: asks for the central server's address and port, the user name and the
// password, then logs in on its own thread, one request at a time (login, groups, each group's
// organisation and TV-wall organisation, the monitor scheme and six configuration documents).
// It runs modally, or hidden with the values of the command line (AutoLogin). On success it
// remembers the servers and the user (the password only in the password store) and hands the
// login to the watchdog file without the password; on failure it names the step that failed and
// stays usable for another try. A failed attempt that had logged in logs out again, so a second
// attempt never leaves the first session behind on the server.
//
// Threads: the window on the UI thread; the login thread runs the steps and never touches a
// window (it posts the completion, or wakes AutoLogin); answers arrive on the logic thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/utils/threadbase.h"
#include "client/shell/clientcontext.h"
#include "client/shell/logininfo.h"
#include "logic/login/loginsequence.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/staticex.h"
#include "ui/toolkit/windowcodes.h"

class CLogicMdl;
class IPasswordStore;

inline constexpr UINT IDD_LOGIN = 162;
inline constexpr UINT IDC_LOGIN_SERVER = 2303;
inline constexpr UINT IDC_LOGIN_PORT = 2304;
inline constexpr UINT IDC_LOGIN_USER = 2305;
inline constexpr UINT IDC_LOGIN_PASSWORD = 2306;
inline constexpr UINT IDC_LOGIN_SAVE_PASSWORD = 2307;

// The login window's controls, made from the interface set's "Login_config.ini".
class CLoginBmp : public CLoadBmp {
public:
    CxSkinButton m_btnOk, m_btnCancel, m_btnSavePassword;
    CSkinCbx m_cbxServer;
    CStaticEx m_lblServer, m_lblUser, m_lblPassword, m_lblSavePassword, m_lblPort;
    CEdit m_edtUser, m_edtPassword, m_edtPort;
    CFont m_labelFont, m_titleFont;
    // The labels' texts.
    Translator translate;

protected:
    void LoadControls() override;
};

class CLoginDlg : public CDialog, public ThreadBase {
public:
    QEL_DECLARE_RUNTIME_CLASS(CLoginDlg)

    // context: the configuration the login fills and the language (it outlives the window);
    // logic: the module to log in with (the configuration's current one when null); store: where
    // a remembered password lives (the default store when null); commandLine: the program's
    // arguments after its name, joined by blanks.
    explicit CLoginDlg(const ClientContext& context, CWnd* parent = nullptr, CLogicMdl* logic = nullptr,
                       IPasswordStore* store = nullptr, std::string commandLine = {});
    ~CLoginDlg() override;
    static void RegisterTemplate();

    // Hidden login with the values the window was given: 1 success, 2 failure.
    int AutoLogin();
    // A copy of the password typed or filled in.
    std::string GetPassword() const { return password_; }
    // The password the program read from its standard input for "-wstdin"; with that switch it
    // stands in for the value of "-w" (which is then never read as "-w" with "stdin").
    void SetInputPassword(std::string password) { inputPassword_ = std::move(password); }
    void ShowLoginError();
    void SaveLoginInfo();

    // What the last attempt came to, and what it loaded for the configuration.
    const LoginOutcome& Outcome() const { return outcome_; }
    LoginDocuments& Documents() { return *documents_; }
    bool IsLoggingIn() const { return state() == kRunning; }
    CLoginBmp& Skin() { return skin_; }
    // The fields a keyboard steps through, in order: server, port, user, password.
    std::vector<HWND> Fields() const;
    bool SavePasswordFlag() const { return savePassword_; }

    void OnBnClickedOk();
    void OnBnClickedCancel();
    void OnBnClickedSavePassword();

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    int run() override;

protected:
    void OnOK() override { OnBnClickedOk(); }
    void OnCancel() override { OnBnClickedCancel(); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, POINT point) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;

private:
    void ShowMessage(const std::string& text);
    // Ends a run on the login thread: wakes AutoLogin, or hands the completion to the window.
    void Finish();
    // The steps the login thread runs; the session of a failed attempt is logged out.
    void RunSteps();

    CLoginBmp skin_;
    CRgn region_;
    CBrush controlBrush_;
    std::string configFile_;
    bool savePassword_ = false;
    std::string user_, password_, server_;
    int port_ = 0;
    std::string portText_;  // the port control's text at set-up

    const ClientContext& context_;
    CLogicMdl* logic_ = nullptr;
    std::unique_ptr<IPasswordStore> ownStore_;
    IPasswordStore* store_ = nullptr;
    std::string commandLine_;
    std::string inputPassword_;
    LoginInfo info_;

    LoginOutcome outcome_;
    std::unique_ptr<LoginDocuments> documents_;
    std::atomic<bool> cancel_{false};

    // Auto-login: the end code (1 success, 2 failure) and its wake-up.
    bool autoLogin_ = false;
    int endCode_ = 2;
    std::mutex autoLock_;
    std::condition_variable autoDone_;
    bool autoSignalled_ = false;
};
