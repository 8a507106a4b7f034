// What the windows ask of the desktop, behind small interfaces: message boxes, file, folder and
// colour choosers, sound, the notification-area icon, the screens and pop-up menus. The layer
// installs Qt implementations; tests install the scripted ones, which answer from a script and
// keep every question with its exact texts. UI thread only.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wintypes.h"

class CMenu;
class CWnd;
class QMenu;

namespace qel::ui {

class IMessageBoxHost {
public:
    virtual ~IMessageBoxHost() = default;
    // The button pressed (IDOK, IDCANCEL, IDYES, IDNO, ...).
    virtual int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
};

// The texts of a file dialog's buttons and fields, in the order the system's dialogs number them
// (OK 1, Cancel 2, file type 1089, file name 1090, folder 1091); an empty text keeps the dialog's own.
struct FileDialogLabels {
    std::string ok;
    std::string cancel;
    std::string fileType;
    std::string fileName;
    std::string folder;
    bool operator==(const FileDialogLabels&) const = default;
};

class IFileDialogHost {
public:
    virtual ~IFileDialogHost() = default;
    // filter: the system's form ("Pictures (*.jpg)|*.jpg|All (*.*)|*.*||"). False: cancelled.
    // path holds the folder or file the dialog starts at (empty: the working folder) and
    // receives the chosen one.
    virtual bool OpenFile(HWND owner, const std::string& title, const std::string& filter, std::string* path) = 0;
    virtual bool SaveFile(HWND owner, const std::string& title, const std::string& filter, std::string* path) = 0;
    // The save dialog with its buttons and fields relabelled; path holds the suggested name and
    // receives the chosen one, which gets ".defaultExtension" when it has no extension (none when
    // empty). An existing file is chosen only after the operator agrees to replace it.
    virtual bool SaveFile(HWND owner, const std::string& title, const std::string& filter,
                          const std::string& defaultExtension, const FileDialogLabels& labels, std::string* path) = 0;
    virtual bool BrowseFolder(HWND owner, const std::string& title, std::string* folder) = 0;
    virtual bool ChooseColor(HWND owner, COLORREF* color) = 0;
};

class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    virtual bool Play(const std::string& file, bool loop) = 0;
    virtual void Stop() = 0;
};

class ITray {
public:
    virtual ~ITray() = default;
    // The icon of (window, id) with its tip; events come to the window as message with the mouse
    // message in lParam. False when the desktop has no notification area.
    virtual bool Add(HWND hwnd, UINT id, UINT callbackMessage, const std::string& tip) = 0;
    virtual bool Modify(HWND hwnd, UINT id, const std::string& tip) = 0;
    virtual bool Delete(HWND hwnd, UINT id) = 0;
};

struct MonitorInfo {
    RECT monitor;
    RECT work;
    bool primary = false;
};

class IScreens {
public:
    virtual ~IScreens() = default;
    virtual std::vector<MonitorInfo> Monitors() = 0;
    // Index of the monitor nearest to the window, -1 when none.
    virtual int NearestMonitor(HWND hwnd) = 0;
};

class IMenuHost {
public:
    virtual ~IMenuHost() = default;
    // Shows the pop-up and returns the chosen command id, 0 when none.
    virtual UINT Track(const CMenu& menu, POINT screenPoint, CWnd* owner) = 0;
};

// The pop-up's items added to target as the Qt menu host shows them: texts, separators, sub-menus,
// states and the items' pictures.
void AddMenuItems(QMenu* target, const CMenu& menu);

// The installed hosts (Qt ones unless a test installed others).
class Hosts {
public:
    static IMessageBoxHost& MessageBoxes();
    static IFileDialogHost& FileDialogs();
    static ISoundPlayer& Sound();
    static ITray& Tray();
    static IScreens& Screens();
    static IMenuHost& Menus();
    // Install a host (null restores the Qt one).
    static void Set(std::shared_ptr<IMessageBoxHost> host);
    static void Set(std::shared_ptr<IFileDialogHost> host);
    static void Set(std::shared_ptr<ISoundPlayer> host);
    static void Set(std::shared_ptr<ITray> host);
    static void Set(std::shared_ptr<IScreens> host);
    static void Set(std::shared_ptr<IMenuHost> host);
};

// --- scripted hosts for tests -------------------------------------------------------------------

class ScriptedMessageBoxHost : public IMessageBoxHost {
public:
    struct Question {
        HWND owner;
        std::string text;
        std::string caption;
        UINT type;
    };
    int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    // Answers in order; with none left the first button of the style is pressed.
    std::deque<int> answers;
    std::vector<Question> questions;
};

class ScriptedFileDialogHost : public IFileDialogHost {
public:
    bool OpenFile(HWND owner, const std::string& title, const std::string& filter, std::string* path) override;
    bool SaveFile(HWND owner, const std::string& title, const std::string& filter, std::string* path) override;
    // Answers as the plain SaveFile, the default extension added as the system's dialog adds it.
    bool SaveFile(HWND owner, const std::string& title, const std::string& filter, const std::string& defaultExtension,
                  const FileDialogLabels& labels, std::string* path) override;
    bool BrowseFolder(HWND owner, const std::string& title, std::string* folder) override;
    bool ChooseColor(HWND owner, COLORREF* color) override;
    std::deque<std::string> paths;  // empty entry or none left: cancelled
    std::deque<COLORREF> colors;
    std::vector<std::string> titles;
    // Of each open dialog: the folder or file it started at.
    std::vector<std::string> openedAt;
    // Of each relabelled save dialog: its labels, filter and the name it suggested.
    std::vector<FileDialogLabels> labels;
    std::vector<std::string> filters;
    std::vector<std::string> suggested;
};

class ScriptedSoundPlayer : public ISoundPlayer {
public:
    bool Play(const std::string& file, bool loop) override;
    void Stop() override;
    std::string playing;
    bool looping = false;
    std::vector<std::string> played;
};

class ScriptedTray : public ITray {
public:
    bool Add(HWND hwnd, UINT id, UINT callbackMessage, const std::string& tip) override;
    bool Modify(HWND hwnd, UINT id, const std::string& tip) override;
    bool Delete(HWND hwnd, UINT id) override;
    struct Icon {
        HWND hwnd;
        UINT id;
        UINT callbackMessage;
        std::string tip;
    };
    std::vector<Icon> icons;
    // Sends the icon's window its callback message as a click would (mouse message in lParam).
    void Click(UINT id, UINT mouseMessage);
};

class ScriptedScreens : public IScreens {
public:
    std::vector<MonitorInfo> Monitors() override { return monitors; }
    int NearestMonitor(HWND hwnd) override;
    std::vector<MonitorInfo> monitors;
};

class ScriptedMenuHost : public IMenuHost {
public:
    UINT Track(const CMenu& menu, POINT screenPoint, CWnd* owner) override;
    // Command ids to choose, in order; none left chooses nothing. An id that is not an enabled
    // item of the menu chooses nothing either.
    std::deque<UINT> choices;
    // Each shown menu as lines: "[x] Text (id)", "-" for separators, sub-menus indented.
    std::vector<std::vector<std::string>> shown;
};

}  // namespace qel::ui

// The system's entry points over the hosts.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

inline constexpr DWORD SND_SYNC = 0x0;
inline constexpr DWORD SND_ASYNC = 0x1;
inline constexpr DWORD SND_NODEFAULT = 0x2;
inline constexpr DWORD SND_LOOP = 0x8;
inline constexpr DWORD SND_PURGE = 0x40;
inline constexpr DWORD SND_FILENAME = 0x20000;
// Plays a sound file (a null file stops the sound); TRUE when it plays.
BOOL PlaySound(const char* file, void* module, DWORD flags);

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr UINT NIF_MESSAGE = 1;
inline constexpr UINT NIF_ICON = 2;
inline constexpr UINT NIF_TIP = 4;
struct NOTIFYICONDATA {
    HWND hWnd = 0;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    char szTip[128] = {};
};
BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data);

using HMONITOR = uint32_t;  // index + 1
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
struct MONITORINFO {
    DWORD cbSize = sizeof(MONITORINFO);
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags = 0;  // MONITORINFOF_PRIMARY
};
constexpr DWORD MONITORINFOF_PRIMARY = 1;
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
