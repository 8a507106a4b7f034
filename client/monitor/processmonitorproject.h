// The monitor-project runner: a worker thread that plays a monitor task, or the task of a monitor
// project that fits the time of day, in the live grid. Every window shows its items one after the
// other, each for its stay, and starts again with the first after the last; windows the operator
// uses for other video are left alone.
//
// The thread never touches a window: it reads and drives the windows only through
// IMonitorProjectHandler, whose operations answer from a copy of the window records and queue
// their actions to the UI thread without waiting. The task it plays is a copy taken under the
// monitor scheme's lock at each selection, with the runner's own play cursors, so nothing of the
// scheme is held across the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/utils/threadbase.h"
#include "model/documents/monitortask.h"

class XMLMonitorSchemeParser;

// The grid's windows (0..35); a task may have up to 64, those above are never touched.
constexpr int kRunnerWindows = 36;

// How the runner reads and drives the video windows (the client's is CProjectCommandHandler).
// Called on the runner thread; none of them may wait for the UI thread.
class IMonitorProjectHandler {
public:
    virtual ~IMonitorProjectHandler() = default;
    // 0 the runner may use the window (idle, or showing project video), 1 not.
    virtual int IsWindowBusy(int window) = 0;
    virtual int SetLayout(int windowCount) = 0;
    // The camera id shown in the window, "" when none.
    virtual std::string GetWindowCamera(int window) = 0;
    // 0 done, -1 no such window.
    virtual int PlayInWindow(const MonitorTaskItem& item, int window) = 0;
    virtual int StopWindowVideo(const std::string& cameraId, int streamType, int window, int flag) = 0;
    virtual int ClearWindowVideo(const std::string& cameraId, int streamType, int window) = 0;
    // The stream type shown in the window, 0 without a record.
    virtual int GetWindowStream(int window) = 0;
    // A run that set the grid's layout has stopped: the grid takes back the layout the operator
    // had before it (a handler without a grid keeps it as it is).
    virtual int RestoreLayout() { return 0; }
};

// A monitor task as the runner plays it: the items of each window in order (items without a
// camera id left out).
struct RunnerTask {
    int32_t id = 0;
    std::string name;
    int32_t windowCount = 0;                            // 0..64
    std::vector<std::vector<MonitorTaskItem>> windows;  // windowCount lists

    static RunnerTask CopyOf(MonitorTask& task);
};

// A monitor project's schedule as the runner reads it.
struct RunnerProject {
    struct Entry {
        int32_t taskId = 0;
        int32_t beginTime = 0;  // seconds since 1970; its local hour and minute count
    };
    std::string name;
    std::vector<Entry> entries;
};

// The time sources and the sleep of the runner (tests give their own).
struct RunnerClock {
    std::function<uint32_t()> tick;              // milliseconds, wrapping at 2^32
    std::function<int()> minutesOfDay;           // local hour * 60 + minute now
    std::function<int(int32_t time)> minutesOf;  // local hour * 60 + minute of a time value
    static RunnerClock System();
};

class CProcessMonitorProject : public ThreadBase {
public:
    // Runs a visit of the monitor scheme under its lock.
    using SchemeAccess = std::function<void(const std::function<void(XMLMonitorSchemeParser&)>&)>;

    CProcessMonitorProject(IMonitorProjectHandler* handler, SchemeAccess scheme,
                           RunnerClock clock = RunnerClock::System());
    ~CProcessMonitorProject() override;

    // The callers' order: stop, then RunProject or RunTask, then start. False (and nothing set)
    // when the scheme has no project or task of that name.
    bool RunProject(const std::string& name);
    bool RunTask(const std::string& name);
    // paused 0, then the thread; true when it runs.
    bool start() override;
    // Joins the thread; then the played task's items are cleared from their windows, the grid
    // takes back the operator's layout when the run set its own, and task, project and paused are
    // cleared. The current entry and the windows' cursors stay.
    bool stop() override;
    // Pausing only marks it. Resuming: the layout posted again when repost is set and a task
    // plays, then start.
    void Pause(int paused, int repost);
    // Every window starts again with its first item (callers: while stopped or paused).
    void ResetWindows();
    // The next pass first waits a second (start-up resume, after a relogin).
    void SetFirstRunDelay() { firstRunDelay_ = 1; }

    int run() override;
    // One pass without its closing sleep; the milliseconds to sleep after it (100, 1000 paused).
    int Pass();

    // What the runner holds (for the shell and tests).
    bool HasTask() const;
    std::string TaskName() const;
    bool IsPaused() const;

private:
    void SelectTaskByTime();
    void PlayWindows();
    void StopAllItems();
    void ClearWindowArrays();
    void Sleep(int milliseconds);
    // The scheme's task of that id, copied under its lock.
    std::optional<RunnerTask> CopyTaskById(int32_t id);

    IMonitorProjectHandler* handler_;
    SchemeAccess scheme_;
    RunnerClock clock_;
    std::optional<RunnerProject> project_;
    std::optional<RunnerTask> task_;
    int currentEntry_ = -1;  // index into the project's entries, -1 none
    uint32_t startTick_[kRunnerWindows] = {};
    int currentItem_[kRunnerWindows] = {};  // index of the item last put into the window, -1 none
    int newLayout_ = 1;
    bool layoutSet_ = false;  // this run set the grid's layout: its stop gives it back
    int paused_ = 0;
    std::atomic<int> firstRunDelay_{0};
    mutable std::mutex lock_;
};
