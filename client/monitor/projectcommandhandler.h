// CProjectCommandHandler: the monitor-project runner's handler in the client, and the runner's
// owner (one per process). The runner thread's reads come from a copy of the 36 live window
// records that the UI thread publishes under a lock; its actions (open, detach, close, window state
// and caption, layout, the stream-type event, preset) are queued to the UI thread and never waited
// for, so the UI thread may join the runner at any time. On the UI thread each queued action first
// looks again at its window: one the operator took meanwhile is left alone.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/monitor/processmonitorproject.h"

class CDataCenter;
class ClientContext;
class CDrelmarctrl1;
class CMonitorHandler;
class CPTZControlDlg;
class CVideoWindowRecords;
class CWnd;

// What the handler's queued work does on the UI thread (the client's goes to the live-video
// handler, the grid, the main window and the PTZ panel).
class IRunnerUi {
public:
    virtual ~IRunnerUi() = default;
    virtual CVideoWindowRecords* Records() = 0;
    // Live video requests of the live-video handler: open (1009), detach (1004), close (1002).
    virtual void RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window) = 0;
    virtual void DetachWindowVideo(const std::string& cameraId, int streamType, int window, int flag) = 0;
    virtual void CloseWindowVideo(const std::string& cameraId, int streamType, int window) = 0;
    // The video-window control: window state (23), repaint (32), caption (38).
    virtual void SetWindowState(int window, int showBackground) = 0;
    virtual void RepaintWindow(int window) = 0;
    virtual void SetWindowText(int window, const std::string& text) = 0;
    // The grid's layout message with the window count.
    virtual void PostLayout(int windowCount) = 0;
    // What the grid shows: its layout's window count (0 without a grid) and its selected window.
    struct GridLayout {
        int windowCount = 0;
        int selected = -1;
        bool operator==(const GridLayout&) const = default;
    };
    virtual GridLayout Layout() = 0;
    // The grid shows that layout again, on the page of that selected window.
    virtual void ShowLayout(const GridLayout& layout) = 0;
    // The stream-type event (30) of the window through the main window's event path.
    virtual void ShowStreamTypeError(int window) = 0;
    virtual void GotoPreset(int preset, const std::string& cameraId, int isDevice) = 0;
    virtual int IsDeviceIpc(const std::string& cameraId) = 0;
    // True when the camera's device is known and reports no sub stream.
    virtual bool LacksSubStream(const std::string& cameraId, int isDevice) = 0;
    virtual bool UseProxy() = 0;
};

// The client's: the live-video handler's records and requests, the video-window control, the
// grid's layout message, the client's event store with the main window's event message, the data
// store of the current logic module and the PTZ panel, the configuration and the live-video handler
// of the client context. The grid and the panel are looked up when used (unset or gone: that part is
// skipped); the live-video handler and the data store are the context's unless set.
class CClientRunnerUi : public IRunnerUi {
public:
    CVideoWindowRecords* Records() override;
    void RequestOpenVideo(const std::string& cameraId, int streamType, int isDevice, int window) override;
    void DetachWindowVideo(const std::string& cameraId, int streamType, int window, int flag) override;
    void CloseWindowVideo(const std::string& cameraId, int streamType, int window) override;
    void SetWindowState(int window, int showBackground) override;
    void RepaintWindow(int window) override;
    void SetWindowText(int window, const std::string& text) override;
    void PostLayout(int windowCount) override;
    GridLayout Layout() override;
    void ShowLayout(const GridLayout& layout) override;
    void ShowStreamTypeError(int window) override;
    void GotoPreset(int preset, const std::string& cameraId, int isDevice) override;
    int IsDeviceIpc(const std::string& cameraId) override;
    bool LacksSubStream(const std::string& cameraId, int isDevice) override;
    bool UseProxy() override;

    std::function<CWnd*()> grid;
    std::function<CPTZControlDlg*()> ptzPanel;
    std::function<CMonitorHandler*()> monitor;
    // Hands the stored event's key to the main window (its event message); unset: nothing.
    std::function<void(int key)> postEvent;
    // The data store for the camera look-ups; unset: the current logic module's.
    std::function<CDataCenter*()> store;
    // The client context (its configuration's event store, proxy setting and logic module, its
    // live-video handler); null: none, so the stream-type event is not shown and no proxy is used.
    const ClientContext* context = nullptr;

private:
    CMonitorHandler* Monitor();
    CDrelmarctrl1* Control();
    CDataCenter* Store();
};

class CProjectCommandHandler : public IMonitorProjectHandler {
public:
    // Queues work to the UI thread; never waits.
    using Post = std::function<void(std::function<void()>)>;

    static CProjectCommandHandler* GetInstance();
    static void ReleaseInstance();

    // ui: null for the client's own; post: null for the application's event queue; scheme: null
    // for the current logic module's monitor scheme.
    CProjectCommandHandler(std::unique_ptr<IRunnerUi> ui = nullptr, Post post = nullptr,
                           CProcessMonitorProject::SchemeAccess scheme = nullptr,
                           RunnerClock clock = RunnerClock::System());
    ~CProjectCommandHandler() override;
    CProjectCommandHandler(const CProjectCommandHandler&) = delete;
    CProjectCommandHandler& operator=(const CProjectCommandHandler&) = delete;

    CProcessMonitorProject& Runner() { return runner_; }
    IRunnerUi& Ui() { return *ui_; }
    // The client's UI links when the handler was made with them (else null).
    CClientRunnerUi* ClientUi() { return clientUi_; }
    // UI thread, before the runner starts: the client context of the client's UI links and of the
    // default monitor scheme (the context's logic module). It outlives the handler.
    void SetContext(const ClientContext* context);

    // UI thread: copies the live records for the runner when any differs from the last copy.
    void PublishWindows();

    // Runner thread.
    int IsWindowBusy(int window) override;
    int SetLayout(int windowCount) override;
    std::string GetWindowCamera(int window) override;
    int PlayInWindow(const MonitorTaskItem& item, int window) override;
    int StopWindowVideo(const std::string& cameraId, int streamType, int window, int flag) override;
    int ClearWindowVideo(const std::string& cameraId, int streamType, int window) override;
    int GetWindowStream(int window) override;
    int RestoreLayout() override;

    // UI thread: what the queued actions do (also for tests).
    void PlayOnUi(const MonitorTaskItem& item, int window);
    void StopOnUi(const std::string& cameraId, int streamType, int window, int flag);
    void ClearOnUi(const std::string& cameraId, int streamType, int window);

private:
    // What the runner reads of a window record.
    struct WindowView {
        bool exists = false;
        int busy = 0;
        int kind = 0;
        std::string cameraId;
        int streamType = 0;
        bool operator==(const WindowView&) const = default;
    };
    void Queue(std::function<void()> work);
    // The one window's record after an action on it (0..35).
    void PublishWindow(int window);
    static bool Spared(const WindowView& view) { return !view.exists || (view.busy != 0 && view.kind != 3); }

    std::unique_ptr<IRunnerUi> ui_;
    CClientRunnerUi* clientUi_ = nullptr;
    std::atomic<const ClientContext*> context_{nullptr};
    Post post_;
    std::shared_ptr<int> alive_;  // queued work runs only while the handler lives
    // UI thread: the operator's layout before the runner's first one, and the runner's last.
    std::optional<IRunnerUi::GridLayout> operatorLayout_;
    int runnerLayout_ = 0;
    std::mutex viewLock_;
    WindowView views_[kRunnerWindows];
    CProcessMonitorProject runner_;  // last: stopped before the rest goes
};
