// The operator's local settings applied when the main window starts: the visitor value of the
// primary domain, the settings the client keeps (hidden empty organisations, stream type, PTZ
// time-out, stream by window size, Minimize with ShowDlgWhenAlarm, the picture folder), the last
// monitor task or project resumed, and the window sent to the notification area. UI thread only.
#pragma once

#include <functional>
#include <string>

class CClientConfig;
class CDataCenter;
class CMonitorRunState;

// What the local settings act on.
struct LocalSettingTargets {
    CClientConfig* config = nullptr;
    CMonitorRunState* monitorRun = nullptr;  // where the resumed task or project is marked running
    CDataCenter* store = nullptr;            // visitor value, picture root and monitor scheme; none: skipped
    std::string commandLine;                 // "-angel" resumes like ResumeLastTask
    // Hands the monitor task or project found in the monitor scheme to its runner.
    std::function<void(const std::string& name, bool project)> resume;
    // The notification-area icon, the window centred and minimised, timer 1001 to hide it.
    std::function<void()> minimise;
};

// Applies [LocalSet] and [LastStatus] of fileName (the program folder's "Qel_Config.ini").
void ApplyLocalSettings(const std::string& fileName, const LocalSettingTargets& targets);
