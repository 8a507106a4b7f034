// The set-up shared by the client's end-to-end live tests and the benchmarks that drive the client
// as it runs: the simulated platform as a child process on 127.0.0.1, the configuration's logic
// module logged in to it as the login window logs in, the main window with the alarm processor and
// the time-of-day scheme selection wired as the program wires them, and the platform's lines read
// with bounded waits. It holds no test framework: a step that fails returns what failed (empty
// when it went well), and the test asserts on it. A test fixture derives from it (the members are
// the test's own); a benchmark holds one. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/services/cmsfoldertestsupport.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/login/logicdriver.h"
#include "logic/login/loginsequence.h"
#include "model/datastore/datacenter.h"
#include "tools/tests/childprocess.h"

class CQelClientDlg;

namespace qel::client::testing {

class EndToEndClient {
public:
    // The bound of every wait, generous for a loaded two-core machine.
    static constexpr int32_t kWait = 120000;
    // The password the platform is started with and the client logs in with (user "admin").
    static constexpr const char* kPlatformPassword = "end-to-end-word";

    // How the main window's scheme selection treats the TV-wall alarm links.
    enum class TvWallLinks {
        kNone,       // alarm schemes only
        kChosen,     // the configuration's links chosen by the time of day too
        kPublished,  // chosen, and the mission in force published for the alarm processor
    };

    struct LogInOptions {
        int32_t stepTimeoutMs = 0;                  // 0: the login's own
        LoginDocuments* documents = nullptr;        // none: the fixture's own
        bool markOnline = true;                     // MarkOnline once logged in
        std::function<void(CDataCenter&)> prepare;  // on the store before the module starts
    };

    EndToEndClient();
    ~EndToEndClient();
    EndToEndClient(const EndToEndClient&) = delete;
    EndToEndClient& operator=(const EndToEndClient&) = delete;

    // The simulated site: one group, one department, QCIF cameras with one-second clips.
    struct PlatformShape {
        int devices = 2;
        int channels = 2;  // per device
        int fps = 10;
        std::vector<std::string> options;  // further options of qel-simplatform
        bool waitForMedia = true;          // also wait until the media server listens
    };

    // Starts qel-simplatform with the shape, its control input, the device ports after a free
    // loopback port and the password; waits until its CMS listens (port_) and, as the shape asks,
    // until its media server does.
    std::string StartSimPlatform(const PlatformShape& shape);
    // The user, the password and the platform's address as the login window fills them in.
    LoginSettings AdminLogin() const;
    // The configuration's logic module (logic_, store_) with the program's callback, started and
    // logged in as the login window runs the login.
    std::string LogInToPlatform(const LogInOptions& options);
    std::string LogInToPlatform() { return LogInToPlatform(LogInOptions{}); }
    // The organisation indexed, the CMS and every device online, as after a login.
    void MarkOnline();

    // The main window's hook with which its alarm-scheme timer chooses the scheme of the time.
    void WireAlarmSchedule(TvWallLinks links);
    // The alarm processor as the program has it: its events posted to the main window, the
    // device alarms queued to it (each then handed to afterQueued), started and stopped by the
    // main window.
    void WireAlarmProcessor(std::function<void(const LOGIC_COMMAND&)> afterQueued = {});

    // The CMS's grants asked for, as the main window asks after a login: the logic module then
    // gets each granted device's DMS route, and the DMS pushes that device's alarms.
    void AskForGrants();
    // Types a control line of a device's DMS (an alarm) until the DMS has pushed it: the DMS prints
    // a client's registration before it keeps it, so a line pushed to nobody is typed again (200
    // times at most). Empty once exactly one line after the control's "done" holds every one of
    // pushed; else what failed, with the platform's last lines.
    std::string TypeUntilPushed(const std::string& command, const std::vector<std::string>& pushed);

    // The alarm processor stopped and the device alarms dropped (before the main window goes).
    void StopAlarmProcessor();
    // The processor's default services back, the logic module stopped offline (beforeStop runs
    // just before) and the configuration released.
    void LogOut(const std::function<void()>& beforeStop = {});

    // The platform's lines read so far, reading what has come (a millisecond's look when nothing has).
    const std::vector<std::string>& PlatformLines();
    // The lines from index from on that hold every one of pieces.
    size_t CountLines(const std::vector<std::string>& pieces, size_t from = 0);
    // The platform's last lines, for a failure message.
    std::string LastLines();
    // Pumps the UI (the main window's reports, timers and paints) and reads the platform's lines
    // until done() or the time is up.
    bool PumpUntil(const std::function<bool()>& done, int32_t timeoutMs = kWait);

protected:
    // The logic module's program folder, a temporary one: the file-server list goes there.
    qel::client::testing::CmsProgramFolder cmsFolder_;
    ChildProcess platform_;
    int32_t port_ = 0;
    CLogicMdl* logic_ = nullptr;  // owned by the configuration
    CDataCenter* store_ = nullptr;
    std::unique_ptr<LogicDriver> driver_;
    std::unique_ptr<CQelClientDlg> main_;
    // How long each round of PumpUntil handles the UI's messages (a benchmark asks for less).
    int pumpSliceMs_ = 20;

private:
    LoginDocuments documents_;
};

}  // namespace qel::client::testing
