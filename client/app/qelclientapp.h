// The client program: start-up (crash handler, language and interface set, single instance, the
// configuration object with the logic module of server key 0, skin, log and settings, login, the
// keyboard and mouse hooks, the player library, the main window run modally) and shut-down (the
// process-wide objects deleted in a fixed order, the watchdog told, a restart when asked).
//
// Threads: the UI thread; the logic callback runs on the logic thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/app/mainwindowstart.h"
#include "client/localdb/localdatabase.h"
#include "platform/ui/hooks.h"
#include "platform/ui/wintypes.h"

class CLoginDlg;
class CLogicMdl;
class CWnd;
class QWidget;
namespace qel {
class CSingleInstanceLock;
}

// The "OSD" section of "Qel_Config.ini": the text the player draws over live video.
struct OSD_SETTING {
    int enable = 0;
    int16_t x = 0;
    int16_t y = 0;
    COLORREF colour = 0xFFFFFF;
    int fontSize = 10;
    int font = 1;  // 1 "Arial", 2 "Serif", 3 "Sans", 101 "宋体", 102 "黑体"
    int bold = 0;
    int transparent = 1;
    COLORREF backColour = 0;
};
extern OSD_SETTING g_OsdSetting;

class CQelClientApp : public IMainWindowOwner {
public:
    // args: the program's arguments after its name.
    explicit CQelClientApp(std::vector<std::string> args);
    ~CQelClientApp() override;
    CQelClientApp(const CQelClientApp&) = delete;
    CQelClientApp& operator=(const CQelClientApp&) = delete;

    // The application while it runs; null before and after.
    static CQelClientApp* Current();

    // InitApplication, InitInstance, ExitInstance: the process's exit code.
    int Run();
    BOOL InitApplication();
    // Always FALSE: ExitInstance follows, after a normal run as after a failed start.
    BOOL InitInstance();
    int ExitInstance();

    // Loads and registers a control library into the program folder's registry file: 1, or 0 after
    // telling the operator.
    int RegisterOcx(const std::string& path);
    static int RegisterOcx(const std::string& path, const std::string& registryFile);
    // Fills osd from [OSD] of "Qel_Config.ini" in the program folder; 1.
    static int ReadOsdSettings(OSD_SETTING* osd);
    static int ReadOsdSettings(OSD_SETTING* osd, const std::string& configFile);

    // The arguments joined by blanks ("" without any).
    const std::string& CommandLine() const override { return commandLine_; }
    bool HasSwitch(const std::string& name) const;

    // "-wstdin": the password is one line of at most kMaxInputPasswordBytes bytes on the standard input,
    // waited for at most kInputPasswordWaitMs. True with the line in *password; false (logged, the
    // login window then asks) when there is none, it is longer, or it doesn't come.
    static constexpr size_t kMaxInputPasswordBytes = 255;
    static constexpr int kInputPasswordWaitMs = 30000;
    static bool ReadPasswordFromInput(int fd, std::string* password);

    // Ends the program in whatever state it is (a desktop session ending, SIGTERM): every modal
    // box ends, the main window closes as if the operator had confirmed it, or start-up stops at
    // its next step (the login window cancelled). UI thread.
    static void RequestClose();

    // The start-up box when the local database gives no file index: the system's text, then the
    // file and what is wrong with it (also written to the standard error).
    static std::string LocalDataBaseBoxText(const CLocalDataBase::OpenFailure& failure);
    // The start-up box when another client of this user holds the lock file: the system's text,
    // then the lock file and how to run a second client beside it (also written to the standard
    // error).
    static std::string SecondClientBoxText(const std::string& lockPath);
    // Whether the keyboard hook takes Escape to leave full screen: the main window is the active
    // window and no menu or drop-down list is open over it (Escape closes that one first).
    static bool EscapeLeavesFullScreen(const QWidget* mainWindow);

    void MainWindowChanged(CWnd* window) override { m_pMainDlg = window; }
    void RestartAsked(bool restart) override { m_bRestart = restart ? 1 : 0; }

    CWnd* m_pMainDlg = nullptr;
    std::unique_ptr<qel::CSingleInstanceLock> m_hMutex;
    int m_bRestart = 0;

private:
    static LRESULT KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT MouseHookProc(int code, WPARAM wParam, LPARAM lParam);
    void InstallHooks();
    void RemoveHooks();
    // Ends the modal windows that are not dialogs of ours (the system's boxes, pop-up menus).
    static void EndOtherModalWindows();
    // Says it in a standard box with the exclamation icon.
    void ShowStandardMessage(const std::string& text);
    // The start-up steps of InitInstance, in their order; a false step ends the start.
    bool SelectLanguage(const std::string& configFile);
    bool TakeInstanceLock();
    CLogicMdl* StartLogicModule();
    void LoadSettings(const std::string& configFile);
    void StartDebugConsole();
    bool LogIn(CLogicMdl* logic, const std::string& configFile);
    void StartAfterLogin(CLogicMdl* logic, const std::string& configFile);
    bool OpenLocalDataBase();

    std::vector<std::string> args_;
    std::string commandLine_;
    std::string programFolder_;
    std::unique_ptr<CLoginDlg> login_;
    bool playerStarted_ = false;
    int exitCode_ = 0;
    std::atomic<bool> quitRequested_{false};
};
