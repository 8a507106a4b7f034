/*
 * Builds the skinned login window, fills it from the command line or the remembered settings, and
 * runs one login attempt at a time on a worker thread. OK copies the fields into members, checks
 * them, joins the previous run and starts a new one, which works from those members. A visible
 * window gets the end of the run as a posted WM_TIMER, so message boxes, saving and EndDialog stay
 * on the UI thread; AutoLogin blocks on a condition variable instead. The worker writes outcome_,
 * and both paths join it with stop() before they act on the result. cancel_ is atomic because the
 * window sets it while the worker runs.
 */
#include "client/login/logindlg.h"

#include <QApplication>
#include <QCursor>
#include <cstdlib>
#include <cstring>

#include "base/log/clogger.h"
#include "base/text/cmdswitches.h"
#include "client/login/loginerror.h"
#include "client/login/loginrules.h"
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/shell/loginidentity.h"
#include "client/shell/organizationcopy.h"
#include "client/shell/passwordstore.h"
#include "client/shell/tvwalldocuments.h"
#include "client/shell/uihelpers.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "model/documents/xmlhistoryparser.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

namespace {

// No timer is started under this id: Finish posts a WM_TIMER that carries it, and OnTimer knows
// the completion by it.
constexpr UINT_PTR kDoneTimer = 1;
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
// Limits typing only; a longer password set through SetWindowText stays whole.
constexpr int kPasswordChars = 20;

}  // namespace

void CLoginBmp::LoadControls()
{
    const std::string& path = SkinFilePath();
    CreateSkinButton("Ok", "MainButtons", path, &m_btnOk, IDC_LOGIN_OK);
    CreateSkinButton("Cancel", "MainButtons", path, &m_btnCancel, IDC_LOGIN_CANCEL);
    CreateSkinButton("SavePassword", "MainButtons", path, &m_btnSavePassword, IDC_LOGIN_SAVE_PASSWORD);
    CreateSkinComboBox("ServerIp", "IPCombo", path, &m_cbxServer, IDC_LOGIN_SERVER, false);
    struct Label {
        const char* name;
        CStaticEx* label;
        const char* text;
    } labels[] = {{"StaticIp", &m_lblServer, "ServerIP:"},
                  {"UserName", &m_lblUser, "UserName:"},
                  {"Password", &m_lblPassword, "Password:"},
                  {"SavePassword", &m_lblSavePassword, "SavePassword"},
                  {"Port", &m_lblPort, "Port:"}};
    // The fonts are members because the labels and OnPaint use them after this function has
    // returned.
    m_labelFont.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    m_titleFont.CreateFont(15, 0, 0, 0, 600, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans");
    for (const Label& l : labels) {
        CreateSkinStatic(l.name, "StaticText", path, l.label);
        l.label->SetFont(&m_labelFont);
        // The dialog's constructor sets translate, so it is ready before OnInitDialog initialises
        // the skin.
        l.label->SetText(translate(l.text));
    }
    CreateSkinEdit("UserName", "Edit", path, &m_edtUser, kEditStyle, IDC_LOGIN_USER);
    CreateSkinEdit("Password", "Edit", path, &m_edtPassword, kEditStyle | ES_PASSWORD, IDC_LOGIN_PASSWORD);
    CreateSkinEdit("Port", "Edit", path, &m_edtPort, kEditStyle | ES_NUMBER, IDC_LOGIN_PORT);
}

void CLoginDlg::RegisterTemplate()
{
    RegisterDialogTemplate(IDD_LOGIN, 186, 90, WS_POPUP | DS_SETFONT, {});
}

CLoginDlg::CLoginDlg(const ClientContext& context, CWnd* parent, CLogicMdl* logic, IPasswordStore* store,
                     std::string commandLine)
    : CDialog(IDD_LOGIN, parent),
      ThreadBase(0, "login"),
      context_(context),
      logic_(logic),
      store_(store),
      commandLine_(std::move(commandLine)),
      documents_(std::make_unique<LoginDocuments>())
{
    // The template has to be registered before the window is created from IDD_LOGIN.
    RegisterTemplate();
    skin_.translate = Translator(context_);
    // The documents the client's state keeps are read straight into it.
    documents_->favoritesTarget = &context_.Favorites();
    documents_->tvWallAlarmLinksTarget = &context_.TvWalls().GetTvWallAlarmLinks();
    documents_->tvWallSchemeTarget = &context_.TvWalls().GetTvWallScheme();
    // The code works through store_ in both cases. ownStore_ holds just the default store, so a
    // caller's store is not deleted with the window.
    if (store_ == nullptr) {
        ownStore_ = MakeDefaultPasswordStore();
        store_ = ownStore_.get();
    }
    controlBrush_.CreateSolidBrush(qel::toolkit::GetSharedSkin().editBkColor);
}

CLoginDlg::~CLoginDlg()
{
    // The worker uses members of this object, so it must be joined before they are destroyed.
    // Setting cancel_ first spares stop() from waiting for the remaining steps.
    cancel_ = true;
    stop();
    // Overwritten after the join, because RunSteps reads password_.
    std::fill(password_.begin(), password_.end(), '\0');
    std::fill(inputPassword_.begin(), inputPassword_.end(), '\0');
}

std::vector<HWND> CLoginDlg::Fields() const
{
    return {skin_.m_cbxServer.GetSafeHwnd(), skin_.m_edtPort.GetSafeHwnd(), skin_.m_edtUser.GetSafeHwnd(),
            skin_.m_edtPassword.GetSafeHwnd()};
}

BOOL CLoginDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CInitLanguage* language = &context_.Language();
    language->TranslateDialog(this);
    const std::string set = language->GetInterfacePath();
    // The skin comes before the values below, because it makes the controls they are written to.
    skin_.Init(this, set + "\\Login_config.ini", set, language->GetRootPath(), 0);
    // Shapes the window after its background picture; when no region can be made, the window keeps
    // its plain rectangle.
    if (CreateBitmapRegion(skin_.backNormal_.m_hObject, qel::toolkit::kKeyColor, &region_))
        SetWindowRgn(&region_, TRUE);

    skin_.m_edtPassword.LimitText(kPasswordChars);
    configFile_ = qel::ProgramFile("Qel_Config.ini");
    // Read even with a command line: info_ also supplies the save flag here and is passed on by
    // SaveLoginInfo later.
    info_ = ReadLoginInfo(configFile_, *store_);

    bool userGiven = false;
    if (!commandLine_.empty()) {
        // Values of the command line; the remembered servers are not offered then.
        server_ = GetSwitchValue(commandLine_, "-i");
        portText_ = GetSwitchValue(commandLine_, "-p");
        if (!portText_.empty())
            port_ = std::atoi(portText_.c_str());
        user_ = GetSwitchValue(commandLine_, "-u");
        // The input password is taken here, so SetInputPassword has to be called before the window
        // is created.
        password_ = qel::HasSwitchWord(commandLine_, "-wstdin") ? inputPassword_ : GetSwitchValue(commandLine_, "-w");
        skin_.m_cbxServer.SetWindowText(server_);
        userGiven = !user_.empty();
    } else {
        for (const std::string& server : info_.servers)
            skin_.m_cbxServer.AddString(server);
        // The default counts from 1 and 0 means none: 3 selects the list's index 2.
        if (info_.defaultIpNum != 0)
            skin_.m_cbxServer.SetCurSel(info_.defaultIpNum - 1);
        port_ = info_.port;
        portText_ = std::to_string(port_);
    }
    skin_.m_edtPort.SetWindowText(portText_);
    // Decides whether the box starts checked, whether it can be changed, and whether the
    // remembered user and password replace the values read so far. A command line without "-u"
    // counts as no user given.
    const loginrules::SavePasswordState saveState = loginrules::StartState(userGiven, info_.savePassword);
    savePassword_ = saveState.checked;
    if (!saveState.enabled)
        skin_.m_btnSavePassword.EnableWindow(FALSE);
    if (saveState.fillKept) {
        user_ = info_.userName;
        password_ = info_.password;
    }
    skin_.m_edtUser.SetWindowText(user_);
    skin_.m_edtPassword.SetWindowText(password_);
    if (savePassword_)
        skin_.m_btnSavePassword.SetFixedState(1);

    SetWindowText(context_.Tr("QelClient") + " " + context_.Config().Version());
    return TRUE;
}

BOOL CLoginDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
        case IDC_LOGIN_OK:
            OnBnClickedOk();
            return TRUE;
        case IDC_LOGIN_CANCEL:
            OnBnClickedCancel();
            return TRUE;
        case IDC_LOGIN_SAVE_PASSWORD:
            OnBnClickedSavePassword();
            return TRUE;
        default:
            return CDialog::OnCommand(wParam, lParam);
    }
}

// Enter starts the login whichever control has the focus, because the key is taken before the
// control sees it.
BOOL CLoginDlg::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        OnBnClickedOk();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CLoginDlg::ShowMessage(const std::string& text)
{
    ShowMessageBoxEx(this, context_.Tr(text), context_.Tr("System Prompt"), MB_OK);
}

void CLoginDlg::OnBnClickedOk()
{
    if (IsLoggingIn())
        return;
    // AutoLogin waits for autoSignalled_ once this handler returns. Where no run starts, Finish
    // cannot set it, so the exits below do, and AutoLogin returns the 2 it began with. No notify
    // is needed: the waiter is this same thread, and it tests the flag before it sleeps.
    auto stopped = [this] {
        if (autoLogin_) {
            std::lock_guard<std::mutex> guard(autoLock_);
            autoSignalled_ = true;
        }
    };
    user_ = skin_.m_edtUser.GetWindowText();
    password_ = skin_.m_edtPassword.GetWindowText();
    server_ = skin_.m_cbxServer.GetWindowText();
    port_ = loginrules::PortOf(skin_.m_edtPort.GetWindowText());
    const loginrules::EntryCheck check = loginrules::CheckEntry(user_, server_, port_);
    // Done before the message is looked at, so a value can be kept even when the entry as a whole
    // is refused.
    if (check.keepUser)
        context_.Login().SetUserName(user_);
    if (check.keepServer)
        context_.Login().SetServerAddress(server_);
    if (!check.message.empty()) {
        ShowMessage(check.message);
        if (check.clearPort)
            skin_.m_edtPort.SetWindowText("");
        return stopped();
    }

    // A module given to the constructor or found by an earlier attempt comes first; the current
    // one is looked up only when there is none.
    CLogicMdl* logic = logic_ != nullptr ? logic_ : context_.LogicModules().GetCurrentLogicMdl();
    if (logic == nullptr) {
        QEL_LOG(LOG_SEVERE, "CLoginDlg: no logic module to log in with");
        return stopped();
    }
    logic_ = logic;
    context_.OrganizationCopy().Clear();
    outcome_ = LoginOutcome{};
    cancel_ = false;
    stop();  // joins a run that has finished
    start();
    // OnTimer or OnBnClickedCancel undoes both. Qt keeps override cursors on a stack, so each set
    // needs its restore.
    if (!autoLogin_) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        SetCapture();
    }
}

int CLoginDlg::run()
{
    // Finish comes last because it hands outcome_ over; the worker does not touch it afterwards.
    RunSteps();
    Finish();
    return -1;
}

void CLoginDlg::RunSteps()
{
    LoginSettings settings;
    settings.host = server_;
    settings.port = port_;
    settings.user = user_;
    settings.password = password_;
    settings.stepTimeoutMs = context_.Config().TimeOuts()[TO_Login_Process];
    // A pointer, not a copy, so that a Cancel during the attempt reaches the running sequence.
    settings.cancel = &cancel_;
    // The driver holds the module's callback for the length of the attempt.
    LogicDriver driver(logic_);
    outcome_ = RunLoginSequence(driver, settings, documents_.get());
    std::fill(settings.password.begin(), settings.password.end(), '\0');
    // A failure at the login step itself leaves nothing to log out. A failed group request, step
    // 2, is already past it.
    if (!outcome_.Succeeded() && outcome_.step > kLoginStepCms) {
        // The server holds a session for this attempt: give it back before the next one.
        LOGIC_COMMAND logout;
        std::memset(&logout, 0, sizeof(logout));
        logout.id = LOT_Cms_Logout;
        logout.kind = LK_NOTIFY;
        logic_->PostRequest(logout);
    }
    QEL_LOG(LOG_INFO, "CLoginDlg: login %s", outcome_.Succeeded() ? "done" : LoginFailureText(outcome_).c_str());
}

void CLoginDlg::Finish()
{
    if (autoLogin_) {
        // The flag changes under the lock AutoLogin waits with, so the wake-up cannot fall between
        // its test and its sleep.
        std::lock_guard<std::mutex> guard(autoLock_);
        endCode_ = outcome_.Succeeded() ? 1 : 2;
        autoSignalled_ = true;
        autoDone_.notify_all();
        return;
    }
    PostMessage(WM_TIMER, kDoneTimer, 0);
}

void CLoginDlg::OnTimer(UINT_PTR id)
{
    if (id != kDoneTimer) {
        CDialog::OnTimer(id);
        return;
    }
    KillTimer(kDoneTimer);
    QApplication::restoreOverrideCursor();
    ReleaseCapture();
    // The worker may still be on its way out after posting; once it is joined, outcome_ is final.
    stop();
    if (cancel_)
        return;  // the window was cancelled while the last step ran
    if (outcome_.Succeeded()) {
        context_.Login().SetUserId(outcome_.userId);
        SaveLoginInfo();
        EndDialog(IDOK);
    } else {
        ShowLoginError();
    }
}

// Blocks the calling thread until the attempt is over. autoLogin_ is set before the OK handler
// runs, so Finish wakes the wait instead of posting a message that this blocked thread could not
// handle.
int CLoginDlg::AutoLogin()
{
    autoLogin_ = true;
    {
        std::lock_guard<std::mutex> guard(autoLock_);
        autoSignalled_ = false;
        endCode_ = 2;
    }
    OnBnClickedOk();
    {
        std::unique_lock<std::mutex> lock(autoLock_);
        // Returns at once when the run has already ended or was never started.
        autoDone_.wait(lock, [this] { return autoSignalled_; });
    }
    stop();
    // Unlike OnTimer, this path does not call SaveLoginInfo, so a hidden login leaves the
    // remembered one as it was.
    if (outcome_.Succeeded())
        context_.Login().SetUserId(outcome_.userId);
    EndDialog(endCode_);
    return endCode_;
}

void CLoginDlg::OnBnClickedCancel()
{
    cancel_ = true;
    if (state() != kIdle) {
        stop();  // the step that waits ends by its answer or its time-out
        if (!autoLogin_) {
            KillTimer(kDoneTimer);
            QApplication::restoreOverrideCursor();
            ReleaseCapture();
        }
    }
    CDialog::OnCancel();
}

void CLoginDlg::OnBnClickedSavePassword()
{
    // Changes the flag alone; the store is dealt with after a successful login.
    savePassword_ = !savePassword_;
    skin_.m_btnSavePassword.SetFixedState(savePassword_ ? 1 : 0);
    skin_.m_btnSavePassword.Invalidate();
}

void CLoginDlg::ShowLoginError()
{
    ShowMessageBoxEx(this,
                     LoginErrorText(outcome_.step, outcome_.timedOut, outcome_.result, outcome_.error,
                                    [this](const std::string& text) { return context_.Tr(text); }),
                     context_.Tr("System Prompt"), MB_OK);
}

// The leading :: picks the free function; the plain name would find this member.
void CLoginDlg::SaveLoginInfo()
{
    ::SaveLoginInfo(configFile_, qel::ProgramFile("Watch_Config.ini"), info_, server_, port_, user_, password_,
                    savePassword_, *store_);
}

void CLoginDlg::OnPaint()
{
    CPaintDC dc(this);
    skin_.DrawBackground(&dc);
    // The window has no caption of its own: its title goes on the skin's title band.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    CFont* old = dc.SelectObject(&skin_.m_titleFont);
    dc.TextOut(52, 14, GetWindowText());
    dc.SelectObject(old);
}

void CLoginDlg::OnLButtonDown(UINT flags, POINT point)
{
    // The whole body moves the window, as its caption would.
    POINT screen = point;
    // WM_NCLBUTTONDOWN carries screen coordinates, while point is relative to the client area.
    ClientToScreen(&screen);
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
    CDialog::OnLButtonDown(flags, point);
}

HBRUSH CLoginDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    const qel::toolkit::SharedSkin& skin = qel::toolkit::GetSharedSkin();
    if (dc != nullptr) {
        dc->SetTextColor(skin.fontColor);
        dc->SetBkColor(skin.editBkColor);
    }
    // A member, because the brush is used after this returns; its colour matches the text
    // background set above.
    return &controlBrush_;
}
