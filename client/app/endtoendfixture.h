// The set-up shared by the client's end-to-end live tests and the benchmarks that drive the client
// as it runs: the simulated platform as a child process on 127.0.0.1 and the configuration's logic
// module logged in to it as the login window logs in (client/services/simplatformfixture.h), its
// reports taking the program's own way to the main window, and the main window with the alarm
// processor and the time-of-day scheme selection wired as the program wires them. It holds no test
// framework: a step that fails returns what failed (empty when it went well), and the test asserts
// on it. A test fixture derives from it (the members are
// the test's own); a benchmark holds one. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/services/simplatformfixture.h"
#include "logic/core/logiccodes.h"

class CQelClientDlg;

namespace qel::client::testing {

class EndToEndClient : public SimPlatformClient {
public:
    // How the main window's scheme selection treats the TV-wall alarm links.
    enum class TvWallLinks {
        kNone,       // alarm schemes only
        kChosen,     // the configuration's links chosen by the time of day too
        kPublished,  // chosen, and the mission in force published for the alarm processor
    };

    EndToEndClient();
    ~EndToEndClient();
    EndToEndClient(const EndToEndClient&) = delete;
    EndToEndClient& operator=(const EndToEndClient&) = delete;

    // The logic module logged in (SimPlatformClient::LogInToPlatform), its reports taking the
    // program's callback to the main window unless options.observe takes them.
    std::string LogInToPlatform(const LogInOptions& options);
    std::string LogInToPlatform() { return LogInToPlatform(LogInOptions{}); }

    // The main window's hook with which its alarm-scheme timer chooses the scheme of the time.
    void WireAlarmSchedule(TvWallLinks links);
    // The alarm processor as the program has it: its events posted to the main window, the
    // device alarms queued to it (each then handed to afterQueued), started and stopped by the
    // main window.
    void WireAlarmProcessor(std::function<void(const LOGIC_COMMAND&)> afterQueued = {});

    // The CMS's grants asked for, as the main window asks after a login (without a main window,
    // of the logic module directly): the logic module then gets each granted device's DMS route,
    // and the DMS pushes that device's alarms.
    void AskForGrants();
    // Types a control line of a device's DMS (an alarm) until the DMS has pushed it: the DMS prints
    // a client's registration before it keeps it, so a line pushed to nobody is typed again (200
    // times at most). Empty once exactly one line after the control's "done" holds every one of
    // pushed; else what failed, with the platform's last lines.
    std::string TypeUntilPushed(const std::string& command, const std::vector<std::string>& pushed);

    // The alarm processor stopped and the device alarms dropped (before the main window goes).
    void StopAlarmProcessor();
    // The processor's default services back, the logic module stopped offline (beforeStop runs
    // just before) and the configuration released (SimPlatformClient::StopLogicModule; with a
    // module of the fixture's own the alarm processor and the configuration are left alone).
    void LogOut(const std::function<void()>& beforeStop = {});

    // Pumps the UI (the main window's reports, timers and paints) and reads the platform's lines
    // until done() or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs = kWait);

protected:
    std::unique_ptr<CQelClientDlg> main_;
    // How long each round of PumpUntil handles the UI's messages (a benchmark asks for less).
    int pumpSliceMs_ = 20;
};

}  // namespace qel::client::testing
