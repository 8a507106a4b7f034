// What the main window's bars, the lock screen and the small windows ask of the rest of the client:
// the main window they report to, the data store's flags, the video grid, the monitor-project
// runner, the talk handler, the configuration handler and the feature windows other panels own.
// The main window implements it; every operation has a harmless default so that a bar can be
// shown alone (tests, review pictures). UI thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/wintypes.h"

class CWnd;

// The serial control keyboard's lock state that the lock screen reads and writes.
struct KeyboardLockState {
    static constexpr int kNormal = 0;
    static constexpr int kLockedKeys = 0xE0;   // keys are ignored while the client is locked
    static constexpr int kExitPending = 0xE1;  // an exit prompt is pending
    int lockRequest = 0;                       // 1: the prompt is a lock screen; 0: it guards an exit
    int keyState = kNormal;
    int exitPromptPending = 0;
};

class IBarHost {
public:
    virtual ~IBarHost() = default;

    // The main window: the bars post and send it their messages. Null: nothing is sent.
    virtual CWnd* MainWindow() { return nullptr; }
    virtual KeyboardLockState& KeyboardLock() { return keyboardLock_; }

    // The data store.
    virtual bool IsOnline() { return false; }
    // The network delay level of the CMS link: 1 best .. 9 worst, 0 before the first measure.
    virtual int NetworkLevel() { return 0; }
    // Names of the monitor scheme's projects and tasks, in document order.
    virtual std::vector<std::string> MonitorProjects() { return {}; }
    virtual std::vector<std::string> MonitorTasks() { return {}; }

    // The video grid.
    virtual void SetSplit(int windows) { (void)windows; }
    // 0 fills the window, 0.75 keeps 4:3, 0.5625 keeps 16:9.
    virtual double WindowScale() { return 0; }
    virtual void SetWindowScale(UINT command) { (void)command; }
    virtual void ToggleFullScreen() {}

    // Feature windows the bars open (device tree, PTZ, e-map, colour panel, TV-wall sheet,
    // monitor-project sheet, playback, alarm schemes, picture query, talk, screen controller):
    // the button's or menu item's command id.
    virtual void OpenFeatureWindow(UINT command) { (void)command; }

    // The monitor-project runner: run (project 1) or a task (project 0) by name; false when the
    // scheme does not hold it. Stop, pause and resume the runner.
    virtual bool FindMonitorItem(const std::string& name, bool project)
    {
        (void)name;
        (void)project;
        return false;
    }
    virtual void StopMonitorRunner() {}
    virtual void StartMonitorItem(const std::string& name, bool project)
    {
        (void)name;
        (void)project;
    }
    virtual void CloseProjectVideo() {}
    virtual void PauseMonitorRunner() {}
    // The watchdog link: its exit flag ("0" while a monitor project runs, "1" otherwise) and the
    // start of the watchdog program when it is enabled and not running.
    virtual void SetWatchExitFlag(const std::string& flag) { (void)flag; }
    virtual void StartWatch() {}
    virtual void ResumeMonitorRunner() {}

    // The talk handler: the device being talked to (empty: none), and its actions (0 success).
    virtual std::string TalkingDevice() { return {}; }
    virtual int ResumeTalk() { return -1; }
    virtual int PauseTalk() { return -1; }
    virtual int StopTalk() { return -1; }
    // The talk audio settings' automatic format choice (1 on, 0 off; -1 when the settings sheet
    // reads the key itself) and its setter.
    virtual int AutoAudioFormat() { return -1; }
    virtual void SetAutoAudioFormat(int flag) { (void)flag; }

    // The configuration handler's password change (request, wait, report); 1 on success, else 0.
    virtual int ChangePassword(const std::string& oldPassword, const std::string& newPassword)
    {
        (void)oldPassword;
        (void)newPassword;
        return 0;
    }
    // What the local settings hand to the data store: the sync-time flag and the picture folder.
    virtual void ApplySyncTime(int flag) { (void)flag; }
    virtual void ApplyPicturePath(const std::string& folder) { (void)folder; }
    // The login password the lock screen accepts becomes newPassword.
    virtual void SetLoginPassword(const std::string& newPassword) { (void)newPassword; }

private:
    KeyboardLockState keyboardLock_;
};
