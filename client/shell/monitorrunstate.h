// The monitor project or task that runs (the monitor menu, the serial keyboard and the runner set
// it; the bars, the grid, the panels and the pages read it) and whether the task editor is open.
// UI thread.
#pragma once

#include <string>

class CDataCenter;

struct RunningMonitorItem {
    int running = 0;
    int state = 1;    // 1 nothing runs, 2 paused, 3 runs
    int project = 0;  // 1 a project, 0 a single task
    std::string name;
    int settingsWindowOpen = 0;
};

class CMonitorRunState {
public:
    RunningMonitorItem& RunningItem() { return item_; }
    const RunningMonitorItem& RunningItem() const { return item_; }
    int TaskEditorOpen() const { return taskEditorOpen_; }
    void SetTaskEditorOpen(int value) { taskEditorOpen_ = value; }

    // True when the running item is a project of this name.
    bool IsProjectRunning(const std::string& name) const;
    // True when the task runs: as the running single task, or as an entry of the running project
    // (looked up in the store's monitor scheme; none: no project's entry runs).
    bool IsTaskScheduled(const std::string& taskName, CDataCenter* store) const;

private:
    RunningMonitorItem item_;
    int taskEditorOpen_ = 0;
};
