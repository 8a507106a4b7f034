// Puts the monitor-project runner into the client: the bottom tool bar's monitor menu (start,
// stop, pause, resume, closing the project video), the serial keyboard's project keys (through the
// same bar host), the main window's shut-down stop and its start-up resume of the last task or
// project (the first pass a second later), the configuration handler's forced stop, and the
// live-video handler's connection loss (the runner stopped) and relogin (the remembered project or
// task looked up again by kind and name, run after a second, paused again when it was paused).
// The UI thread publishes the live window records for the runner whenever one changes (checked
// every 100 ms and after each of the runner's actions). Set before the main window runs its modal
// loop, undone before it goes. UI thread only.
#pragma once

#include <memory>
#include <string>

class CLiveWiring;
class CQelClientDlg;
class QTimer;

class CMonitorWiring {
public:
    CMonitorWiring(CQelClientDlg& main, CLiveWiring& live);
    ~CMonitorWiring();
    CMonitorWiring(const CMonitorWiring&) = delete;
    CMonitorWiring& operator=(const CMonitorWiring&) = delete;

    void Start();
    // The runner stopped (its work for the windows dropped) and every link undone.
    void Stop();

    // What the links run (also for tests).
    static void StartItem(const std::string& name, bool project, bool firstRunDelay);
    static void StopRunner();
    static void PauseRunner();
    static void ResumeRunner();
    // After a relogin: the remembered task or project again, paused again when it was.
    static void RunAgain();

private:
    CQelClientDlg& main_;
    CLiveWiring& live_;
    std::unique_ptr<QTimer> publish_;
    bool started_ = false;
};
