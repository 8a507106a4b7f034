// CClientBarHost: the bars' host as the client runs them. The data store's flags and the monitor
// scheme come from the current logic module's data store, the keyboard lock state and the login
// password live here; what other parts of the main window do (the grid, the feature windows, the
// monitor-project runner, the talk handler, the password change) is reached through the
// functions the main window sets. Unset, each does nothing. UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "client/services/barhost.h"
#include "client/services/loginpassword.h"
#include "client/shell/clientcontext.h"

class CDataCenter;

class CClientBarHost : public IBarHost {
public:
    explicit CClientBarHost(CWnd* mainWindow = nullptr) : main_(mainWindow) {}
    void SetMainWindow(CWnd* mainWindow) { main_ = mainWindow; }
    // The context whose configuration gives the current logic module (none: no data store, offline).
    void SetContext(const ClientContext* context) { context_ = context; }
    const ClientContext* Context() const { return context_; }

    CWnd* MainWindow() override { return main_; }
    // The keyboard lock state lives with the serial keyboard once it is wired (null: the host's own).
    void SetKeyboardLock(KeyboardLockState* state) { keyboardLock_ = state; }
    KeyboardLockState& KeyboardLock() override
    {
        return keyboardLock_ != nullptr ? *keyboardLock_ : IBarHost::KeyboardLock();
    }
    bool IsOnline() override;
    int NetworkLevel() override;
    std::vector<std::string> MonitorProjects() override;
    std::vector<std::string> MonitorTasks() override;
    bool FindMonitorItem(const std::string& name, bool project) override;
    void ApplySyncTime(int flag) override;
    void ApplyPicturePath(const std::string& folder) override;
    void SetLoginPassword(const std::string& password) override { loginPassword_.Set(password); }
    const CLoginPassword& LoginPassword() const { return loginPassword_; }

    void SetSplit(int windows) override { Call(setSplit, windows); }
    double WindowScale() override { return windowScale ? windowScale() : 0; }
    void SetWindowScale(UINT command) override { Call(setWindowScale, command); }
    void ToggleFullScreen() override { Call(toggleFullScreen); }
    void OpenFeatureWindow(UINT command) override { Call(openFeatureWindow, command); }
    void StopMonitorRunner() override { Call(stopMonitorRunner); }
    void StartMonitorItem(const std::string& name, bool project) override { Call(startMonitorItem, name, project); }
    void CloseProjectVideo() override { Call(closeProjectVideo); }
    void PauseMonitorRunner() override { Call(pauseMonitorRunner); }
    void ResumeMonitorRunner() override { Call(resumeMonitorRunner); }
    void SetWatchExitFlag(const std::string& flag) override { Call(setWatchExitFlag, flag); }
    void StartWatch() override { Call(startWatch); }
    std::string TalkingDevice() override { return talkingDevice ? talkingDevice() : std::string(); }
    int ResumeTalk() override { return resumeTalk ? resumeTalk() : -1; }
    int PauseTalk() override { return pauseTalk ? pauseTalk() : -1; }
    int StopTalk() override { return stopTalk ? stopTalk() : -1; }
    int AutoAudioFormat() override { return autoAudioFormat ? autoAudioFormat() : -1; }
    void SetAutoAudioFormat(int flag) override { Call(setAutoAudioFormat, flag); }
    int ChangePassword(const std::string& oldPassword, const std::string& newPassword) override
    {
        return changePassword ? changePassword(oldPassword, newPassword) : 0;
    }

    std::function<void(int)> setSplit;
    std::function<double()> windowScale;
    std::function<void(UINT)> setWindowScale;
    std::function<void()> toggleFullScreen;
    std::function<void(UINT)> openFeatureWindow;
    std::function<void()> stopMonitorRunner;
    std::function<void(const std::string&, bool)> startMonitorItem;
    std::function<void()> closeProjectVideo;
    std::function<void()> pauseMonitorRunner;
    std::function<void()> resumeMonitorRunner;
    std::function<void(const std::string&)> setWatchExitFlag;
    std::function<void()> startWatch;
    std::function<std::string()> talkingDevice;
    std::function<int()> resumeTalk, pauseTalk, stopTalk;
    std::function<int()> autoAudioFormat;
    std::function<void(int)> setAutoAudioFormat;
    std::function<int(const std::string&, const std::string&)> changePassword;

private:
    template <typename F, typename... Args>
    static void Call(const F& f, Args&&... args)
    {
        if (f)
            f(std::forward<Args>(args)...);
    }
    CDataCenter* Store() const;

    CWnd* main_ = nullptr;
    const ClientContext* context_ = nullptr;
    CLoginPassword loginPassword_;
    KeyboardLockState* keyboardLock_ = nullptr;
};
