#include "client/app/qelclientapp.h"

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/log/clogger.h"
#include "base/log/cstreamloghandler.h"
#include "base/text/cmdswitches.h"
#include "client/alarm/alarmhandler.h"
#include "client/app/mainwindowstart.h"
#include "client/app/programcontext.h"
#include "client/app/serialwiring.h"
#include "client/bars/lockdlg.h"
#include "client/config/confighandler.h"
#include "client/localdb/localdatabase.h"
#include "client/login/logindlg.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/serial/serialporthandler.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/shell/uidepfun.h"
#include "client/shell/uihelpers.h"
#include "client/tvwall/matrixhandler.h"
#include "client/watch/crashhandler.h"
#include "client/watch/exewatch.h"
#include "logic/cms/cmscommmdl.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/component/component.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"
#include "platform/ui/sysinfo.h"
#include "platform/win/process.h"
#include "platform/win/profile.h"
#include "platform/win/programfolder.h"
#include "platform/win/singleinstance.h"
#include "player/ovelaplayer.h"
#include "ui/toolkit/matrixsettings.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/toolkitskin.h"

OSD_SETTING g_OsdSetting;

namespace {

std::atomic<CQelClientApp*> g_app{nullptr};
HHOOK g_keyboardHook = 0;
HHOOK g_mouseHook = 0;
// The program folder for the parts of the logic module that use it.
char g_programFolderAnsi[256] = {};
std::unique_ptr<CStreamLogHandler> g_consoleLog;

// The installed defaults the program folder is seeded from: "dist" beside the program, else the
// build's.
std::string DefaultsFolder()
{
    std::error_code ec;
    const std::string beside = GetModulePathInfo().folder + "dist";
    if (std::filesystem::exists(beside + "/Language", ec))
        return beside;
#ifdef QEL_DIST_DIR
    return QEL_DIST_DIR;
#else
    return beside;
#endif
}

int FontCode(const std::string& name)
{
    struct Font {
        const char* name;
        int code;
    } fonts[] = {{"Arial", 1}, {"Serif", 2}, {"Sans", 3}, {"宋体", 101}, {"黑体", 102}};
    for (const Font& f : fonts)
        if (name == f.name)
            return f.code;
    return 1;
}

}  // namespace

CQelClientApp::CQelClientApp(std::vector<std::string> args) : args_(std::move(args))
{
    for (const std::string& arg : args_)
        commandLine_ += (commandLine_.empty() ? "" : " ") + arg;
}

CQelClientApp::~CQelClientApp()
{
    CQelClientApp* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

CQelClientApp* CQelClientApp::Current()
{
    return g_app.load();
}

bool CQelClientApp::HasSwitch(const std::string& name) const
{
    return commandLine_.find(name) != std::string::npos;
}

int CQelClientApp::Run()
{
    g_app = this;
    if (InitApplication())
        InitInstance();
    int code = ExitInstance();
    g_app = nullptr;
    return code;
}

BOOL CQelClientApp::InitApplication()
{
    InstallCrashHandler(1);
    return TRUE;
}

void CQelClientApp::ShowStandardMessage(const std::string& text)
{
    // Also on the terminal: the program may have been started from a shell or a script.
    std::fprintf(stderr, "QelClient: %s\n", text.c_str());
    std::fflush(stderr);
    qel::ui::Hosts::MessageBoxes().Show(0, text, "QelClient", MB_OK | MB_ICONEXCLAMATION);
}

BOOL CQelClientApp::InitInstance()
{
    // 1. The program folder: the user's copy, seeded from the installed defaults.
    programFolder_ = qel::ProgramFolder();
    if (!qel::SeedProgramFolder(DefaultsFolder(), programFolder_))
        QEL_LOG(LOG_WARNING, "CQelClientApp: the program folder %s could not be seeded", programFolder_.c_str());
    const std::string configFile = programFolder_ + "Qel_Config.ini";
    // 2. Language and interface set; 3. one instance per user.
    if (!SelectLanguage(configFile) || !TakeInstanceLock())
        return FALSE;
    // 4. The configuration object and the logic module of server key 0; 5. skin, log and
    // settings; 6. the debug console.
    CLogicMdl* logic = StartLogicModule();
    LoadSettings(configFile);
    StartDebugConsole();
    // 7. The map control, from the installed defaults (code is never copied into the writable
    // program folder), into the program folder's registry file. The video-window control is linked
    // into the program and has no file to register.
    if (RegisterOcx(DefaultsFolder() + "/ocx/libKorvane.so") == 0)
        return FALSE;
    // 8. Login; 9. after the login; 10. the local database.
    if (!LogIn(logic, configFile))
        return FALSE;
    StartAfterLogin(logic, configFile);
    if (!OpenLocalDataBase())
        return FALSE;
    // 11. Hooks.
    InstallHooks();
    // 12. The player library.
    COvelaPlayer::startUp();
    playerStarted_ = true;
    COvelaPlayer::setOSDImgTransparentColor(0x00FF00FF);
    // 13. The main window, run modally.
    if (quitRequested_.load())
        return FALSE;
    const std::string password = login_->GetPassword();
    RunMainWindow(*this, password, login_->Documents());
    login_.reset();
    return FALSE;
}

bool CQelClientApp::SelectLanguage(const std::string& configFile)
{
    CInitLanguage* language = CInitLanguage::GetInstance();
    language->Init(programFolder_);
    if (!language->SelectFromConfig()) {
        char subInfo[256] = {};
        GetPrivateProfileString("Interface", "SubInfo", "", subInfo, sizeof subInfo, configFile.c_str());
        ShowStandardMessage(ProgramContext().Tr(
            subInfo[0] != '\0' ? "Error" : "The path of interface is error, please check the config file!"));
        return false;
    }
    qel::toolkit::SetTranslator([](const std::string& text) { return CInitLanguage::GetInstance()->Translate(text); });
    return true;
}

bool CQelClientApp::TakeInstanceLock()
{
    if (HasSwitch("-nocheck"))
        return true;
    m_hMutex = std::make_unique<qel::CSingleInstanceLock>("QelClient");
    if (m_hMutex->Acquire())
        return true;
    const std::string text = SecondClientBoxText(m_hMutex->LockPath());
    m_hMutex.reset();
    // The interface set is chosen already: the box wears its skin, as every later box does.
    qel::toolkit::LoadToolkitSkin(programFolder_, CInitLanguage::GetInstance()->GetInterfacePath());
    ShowMessageBox(text, ProgramContext().Tr("System Prompt"), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

std::string CQelClientApp::SecondClientBoxText(const std::string& lockPath)
{
    const std::string text = ProgramContext().Tr("Client is running!");
    const std::string holder = " QelClient of this user holds the lock file " + lockPath +
                               "; close that one first, or start this one with -nocheck to run both";
    // Also on the terminal: the program may have been started from a shell or a script.
    std::fprintf(stderr, "QelClient: another%s\nQelClient: %s\n", holder.c_str(), text.c_str());
    std::fflush(stderr);
    return text + "\n\nAnother" + holder + ".";
}

CLogicMdl* CQelClientApp::StartLogicModule()
{
    // The program folder for the parts of the logic module that write files there (the file-server
    // list); before the module starts, so nothing lands in the working folder.
    std::snprintf(g_programFolderAnsi, sizeof g_programFolderAnsi, "%s", programFolder_.c_str());
    CCMSCommMdl::SetProgramFolder(g_programFolderAnsi);
    CLogicMdl* logic = ProgramState().logicModules.AddLogicModule(0);
    if (logic == nullptr)
        logic = ProgramState().logicModules.GetCurrentLogicMdl();
    logic->Start();
    // The handlers that windows and the control keyboard reach work in the program's context.
    CMatrixHandler::GetInstance()->SetContext(&ProgramContext());
    return logic;
}

void CQelClientApp::LoadSettings(const std::string& configFile)
{
    CClientConfig* config = CClientConfig::GetInstance();
    config->LoadSkinSettings(programFolder_, CInitLanguage::GetInstance()->GetInterfacePath());
    // The matrix-status widgets read their own fixed skin folder under the program folder (not
    // beside the executable, which holds no interface sets here).
    CConfigBase::SetProgramFolder(programFolder_);
    ProgramState().logFile.Open(*config, programFolder_);
    CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
    config->LoadSettings(configFile, logic != nullptr ? logic->GetDataCenter() : nullptr);
    config->LoadTimeOutSettings(configFile);
}

void CQelClientApp::StartDebugConsole()
{
    // The log goes to standard output as well.
    if (!CClientConfig::GetInstance()->DebugString())
        return;
    RedirectIOToConsole();
    g_consoleLog = std::make_unique<CStreamLogHandler>(LOG_INFO, true, stdout);
    CLoggerSingleton::GetInstance()->getLogger()->addHandler(g_consoleLog.get());
}

bool CQelClientApp::LogIn(CLogicMdl* logic, const std::string& configFile)
{
    // The control keyboard works in the login window already. With "-wstdin" the password is the
    // one line the starting program wrote to our standard input (never a command line, which every
    // local user can read).
    login_ = std::make_unique<CLoginDlg>(ProgramContext(), nullptr, logic, nullptr, commandLine_);
    if (qel::HasSwitchWord(commandLine_, "-wstdin")) {
        std::string password;
        if (ReadPasswordFromInput(STDIN_FILENO, &password))
            login_->SetInputPassword(password);
        std::fill(password.begin(), password.end(), '\0');
    }
    auto keyboardAtLogin = std::make_unique<CSerialLoginWiring>(*login_);
    keyboardAtLogin->Start(configFile);
    if (HasSwitch("-autologin")) {
        login_->Create(IDD_LOGIN, nullptr);
        login_->ShowWindow(SW_HIDE);
        if (login_->AutoLogin() != 1) {
            QEL_LOG(LOG_WARNING, "CQelClientApp: auto-login failed: %s", LoginFailureText(login_->Outcome()).c_str());
            return false;
        }
    } else if (login_->DoModal() != IDOK) {
        QEL_LOG(LOG_INFO, "CQelClientApp: login ended without logging in");
        return false;
    }
    if (quitRequested_.load())
        return false;
    QEL_LOG(LOG_INFO, "CQelClientApp: logged in to %s as %s", ProgramState().login.ServerAddress().c_str(),
            ProgramState().login.UserName().c_str());
    return true;
}

void CQelClientApp::StartAfterLogin(CLogicMdl* logic, const std::string& configFile)
{
    CDataCenter* store = logic->GetDataCenter();
    store->RebuildOrganizationIndex();
    ProgramState().organizationCopy.Copy(store);
    logic->SetCallback(LogicResultCallback, 0);
    store->SetCmsOnline(1);
    ReadOsdSettings(&g_OsdSetting, configFile);
}

bool CQelClientApp::OpenLocalDataBase()
{
    // Its next file index; start-up goes on without it.
    CUserDataBase& userDataBase = ProgramState().userDataBase;
    if (userDataBase.LoadFileIndex() < 0) {
        // The file, or a table of another version's file, and what is wrong with it.
        const CLocalDataBase& database = userDataBase.DataBase();
        CLocalDataBase::OpenFailure failure = database.LastOpenFailure();
        if (failure.path.empty())
            failure = {database.LastTableProblem().path, database.LastTableProblem().reason};
        ShowMessageBox(LocalDataBaseBoxText(failure), ProgramContext().Tr("System Prompt"), MB_ICONEXCLAMATION);
    }
    return !quitRequested_.load();
}

std::string CQelClientApp::LocalDataBaseBoxText(const CLocalDataBase::OpenFailure& failure)
{
    std::string text = ProgramContext().Tr("the file Index ID is failed to get");
    if (failure.path.empty())
        return text;
    const std::string detail = "The local database " + failure.path + " is not used: " + failure.reason +
                               ". Snapshots and recordings are still saved as files, but they are listed only "
                               "once the file is mended, moved away or removed; the client tries it again each "
                               "time it needs it. The file is left as it is.";
    std::fprintf(stderr, "QelClient: %s\n", detail.c_str());
    std::fflush(stderr);
    return text + "\n\n" + detail;
}

bool CQelClientApp::ReadPasswordFromInput(int fd, std::string* password)
{
    const qel::InputLine read = qel::ReadInputLine(fd, kMaxInputPasswordBytes, kInputPasswordWaitMs, password);
    switch (read) {
        case qel::InputLine::kRead:
            return true;
        case qel::InputLine::kNone:
            QEL_LOG(LOG_WARNING, "CQelClientApp: -wstdin: no password line on the standard input");
            break;
        case qel::InputLine::kTooLong:
            QEL_LOG(LOG_WARNING, "CQelClientApp: -wstdin: the password line is longer than %zu bytes; not used",
                    kMaxInputPasswordBytes);
            break;
        case qel::InputLine::kTimedOut:
            QEL_LOG(LOG_WARNING, "CQelClientApp: -wstdin: no password line within %d ms", kInputPasswordWaitMs);
            break;
        case qel::InputLine::kFailed:
            QEL_LOG(LOG_WARNING, "CQelClientApp: -wstdin: the standard input could not be read");
            break;
    }
    return false;
}

int CQelClientApp::ExitInstance()
{
    // Its thread was joined when the main window closed; it reads the configuration, so it goes first.
    CAlarmHandler::ReleaseInstance();
    CInitLanguage::ReleaseInstance();
    login_.reset();
    ReleaseProgramShell();
    RemoveHooks();
    CConfigHandler::ReleaseInstance();
    CSerialPortHandler::DeleteInstance();
    if (playerStarted_) {
        COvelaPlayer::cleanUp();
        playerStarted_ = false;
    }
    if (g_consoleLog) {
        CLoggerSingleton::GetInstance()->getLogger()->removeHandler(g_consoleLog.get());
        g_consoleLog.reset();
    }
    CLoggerSingleton::DestroyInstance();
    CUIDepFun::ReleaseInstance();
    CExeWatch::GetInstance()->SetExitFlag("1", 1);
    CExeWatch::ReleaseInstance();
    m_hMutex.reset();
    if (m_bRestart) {
        // The new process passes the single-instance check: the lock is gone. It inherits this
        // one's environment (its home and settings folder), working folder and output, where its
        // pid is said for whoever watches this one (the demo goes on with the new one).
        const pid_t pid = qel::StartProcess(GetModulePathInfo().fullPath, {});
        if (pid > 0)
            std::printf("QelClient: started again (pid %d)\n", static_cast<int>(pid));
        else
            std::fprintf(stderr, "QelClient: could not start %s again\n", GetModulePathInfo().fullPath.c_str());
        std::fflush(stdout);
        std::fflush(stderr);
    }
    return exitCode_;
}

int CQelClientApp::RegisterOcx(const std::string& path)
{
    return RegisterOcx(path, programFolder_ + "registry.ini");
}

int CQelClientApp::RegisterOcx(const std::string& path, const std::string& registryFile)
{
    // The library stays loaded for the life of the process, never unloaded at exit either.
    static auto* loaded = new std::vector<std::unique_ptr<qel::component::ComponentLibrary>>;
    auto library = std::make_unique<qel::component::ComponentLibrary>();
    if (!library->Load(path)) {
        if (library->Error() == qel::component::ComponentLibrary::kMissingExport)
            ShowMessageBox(path + "DllRegisterServer   Failed！", ProgramContext().Tr("System Prompt"),
                           MB_ICONEXCLAMATION);
        else
            ShowMessageBox(path + " can't   be   import! ", ProgramContext().Tr("System Prompt"), MB_ICONEXCLAMATION);
        return 0;
    }
    if (library->Register(registryFile) < 0) {
        ShowMessageBox(path + "DllRegisterServer   Failed！", ProgramContext().Tr("System Prompt"), MB_ICONEXCLAMATION);
        return 0;
    }
    loaded->push_back(std::move(library));
    return 1;
}

int CQelClientApp::ReadOsdSettings(OSD_SETTING* osd)
{
    return ReadOsdSettings(osd, qel::ProgramFile("Qel_Config.ini"));
}

int CQelClientApp::ReadOsdSettings(OSD_SETTING* osd, const std::string& configFile)
{
    auto read = [&](const char* key, std::string* out) {
        char text[256] = {};
        GetPrivateProfileString("OSD", key, "", text, sizeof text, configFile.c_str());
        *out = text;
        return text[0] != '\0';
    };
    std::string text;
    if (read("Enable", &text))
        osd->enable = std::atoi(text.c_str());
    if (read("Position", &text)) {
        size_t comma = text.find(',');
        if (comma != std::string::npos) {
            osd->x = static_cast<int16_t>(std::atoi(text.substr(0, comma).c_str()));
            osd->y = static_cast<int16_t>(std::atoi(text.substr(comma + 1).c_str()));
        }
    }
    if (read("Color", &text))
        osd->colour = ParseColorText(text.data());
    if (read("FontSize", &text))
        osd->fontSize = std::atoi(text.c_str());
    if (read("Font", &text))
        osd->font = FontCode(text);
    if (read("Bold", &text))
        osd->bold = std::atoi(text.c_str());
    if (read("Transparent", &text))
        osd->transparent = std::atoi(text.c_str());
    if (read("BackColor", &text))
        osd->backColour = ParseColorText(text.data());
    return 1;
}

void CQelClientApp::RequestClose()
{
    CQelClientApp* app = g_app.load();
    if (app == nullptr)
        return;
    // The session ends: the close goes ahead as if the operator had confirmed it, and the boxes
    // open over the window end first, so that the window's own loop takes the close. Before the
    // main window (a box of the start-up), start-up ends at its next step.
    app->quitRequested_.store(true);
    qel::toolkit::SetMessageBoxHandler([](const std::string&, const std::string&, UINT) { return IDYES; });
    if (app->m_pMainDlg != nullptr) {
        CDialog::EndModalDialogsInside(dynamic_cast<CDialog*>(app->m_pMainDlg), IDCANCEL);
        EndOtherModalWindows();
        app->m_pMainDlg->PostMessage(WM_CLOSE);
    } else if (app->login_ != nullptr && app->login_->m_hWnd != 0) {
        CDialog::EndModalDialogsInside(app->login_.get(), IDCANCEL);
        EndOtherModalWindows();
        app->login_->PostMessage(WM_COMMAND, IDC_LOGIN_CANCEL);
    } else {
        CDialog::EndModalDialogsInside(nullptr, IDCANCEL);
        EndOtherModalWindows();
    }
}

void CQelClientApp::EndOtherModalWindows()
{
    // The system's own boxes and choosers (not dialogs of ours) and open pop-up menus; each is
    // ended once, the next one found after it.
    for (int i = 0; i < 16; ++i) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            continue;
        }
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || CWnd::FromWidget(dialog) != nullptr || !dialog->isVisible())
            break;
        dialog->reject();
    }
}

bool CQelClientApp::EscapeLeavesFullScreen(const QWidget* mainWindow)
{
    // A menu over the main window leaves it the active window; the menu takes the key.
    return mainWindow != nullptr && QApplication::activeWindow() == mainWindow &&
           QApplication::activePopupWidget() == nullptr;
}

LRESULT CQelClientApp::KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    CQelClientApp* app = g_app.load();
    const bool down = (static_cast<uint64_t>(lParam) & 0x80000000u) == 0;
    // A key of the computer's keyboard ends the control keyboard's panel steering.
    if (code == HC_ACTION && down)
        CSerialPortHandler::GetInstance()->Keyboard().ClearModifier();
    if (code == HC_ACTION && wParam == VK_ESCAPE && down && app != nullptr && app->m_pMainDlg != nullptr &&
        EscapeLeavesFullScreen(app->m_pMainDlg->GetWidget())) {
        app->m_pMainDlg->SendMessage(WM_LEAVE_FULL_SCREEN);
        return 1;
    }
    return CallNextHookEx(g_keyboardHook, code, wParam, lParam);
}

LRESULT CQelClientApp::MouseHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HC_ACTION)
        return CallNextHookEx(g_mouseHook, code, wParam, lParam);
    // The lock state lives with the serial keyboard; the rectangle is the lock screen's.
    KeyboardLockState& lock = CSerialPortHandler::GetInstance()->LockState();
    QWidget* top = QApplication::activeModalWidget();
    auto* lockScreen = dynamic_cast<CLockDlg*>(top != nullptr ? CWnd::FromWidget(top) : nullptr);
    RECT area{};
    if (lockScreen != nullptr)
        lockScreen->GetWindowRect(&area);
    POINT cursor{};
    GetCursorPos(&cursor);
    const bool outside =
        cursor.x < area.left || cursor.x >= area.right || cursor.y < area.top || cursor.y >= area.bottom;
    const UINT message = static_cast<UINT>(wParam);
    if (lock.lockRequest == 1) {
        if (message >= 0x200 && message <= 0x20D && outside)
            return 1;
    } else if (lock.exitPromptPending == 1 &&
               (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) && outside) {
        lock.exitPromptPending = 0;
        if (lockScreen != nullptr)
            lockScreen->PostMessage(WM_CLOSE);
        lock.keyState = KeyboardLockState::kNormal;
    }
    return CallNextHookEx(g_mouseHook, code, wParam, lParam);
}

void CQelClientApp::InstallHooks()
{
    if (g_keyboardHook == 0)
        g_keyboardHook = SetWindowsHookEx(WH_KEYBOARD, KeyboardHookProc);
    if (g_mouseHook == 0)
        g_mouseHook = SetWindowsHookEx(WH_MOUSE, MouseHookProc);
}

void CQelClientApp::RemoveHooks()
{
    if (g_keyboardHook != 0)
        UnhookWindowsHookEx(g_keyboardHook);
    if (g_mouseHook != 0)
        UnhookWindowsHookEx(g_mouseHook);
    g_keyboardHook = 0;
    g_mouseHook = 0;
}
