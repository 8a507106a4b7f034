// qel-cli's closing line and exit status against the simulated platform, both as child processes on
// 127.0.0.1: every failure (a refusal, a time-out, a connection lost in the middle of an answer or
// before the command, no DMS route, a server result other than 0, an unknown camera) ends "failed
// NAME" with exit status 3 and is said at its cause, and the stops that act here (close, stop,
// stoptalk) end "ok NAME" once done here, whatever the servers do with the notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tests/childprocess.h"
#include "tools/tests/driverline.h"

namespace {

constexpr int32_t kFailuresWaitMs = 60000;
const char* const kFailuresPassword = "cli-failures-word";

struct FailureCase {
    std::vector<std::string> faults;  // control lines of the platform before the command
    std::vector<std::string> undo;    // and after it
    std::vector<std::string> setup;   // commands that must end "ok" first
    std::string command;
    // A line the command prints, whole after "qel-cli: " (ending in a blank: the line's start).
    std::string said;
    std::string closing;  // its closing line after "qel-cli: "
    int32_t status;       // the driver's exit status
    std::string after{};  // a line of the driver's that the faults bring, awaited before the command
    int32_t tries = 1;    // the command is sent this often; the last one is checked
    // How long the engine waits for a CMS answer (--answer-timeout; 0: its own 60 s). It bounds the
    // login too, so only a case that waits for it sets it.
    int32_t answerTimeoutMs = 0;
};

class CliFailures : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sim_ = new ChildProcess();
        ASSERT_TRUE(
            sim_->Start(QEL_SIMPLATFORM_PATH,
                        {"--control", "--groups", "1", "--departments", "1", "--devices", "1", "--channels", "2",
                         "--video", "qcif", "--clip-seconds", "1", "--record-hours", "1", "--record-seconds", "2",
                         "--device-port-base", std::to_string(FreeLoopbackPortRange(2) - 1)},
                        {std::string("QEL_SIM_PASSWORD=") + kFailuresPassword}));
        std::string line;
        ASSERT_TRUE(sim_->WaitForText("CMS listening on 127.0.0.1:", kFailuresWaitMs, &line));
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        ASSERT_TRUE(sim_->WaitForText("media server on 127.0.0.1:", kFailuresWaitMs, &line));
        mediaPort_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    }

    static void TearDownTestSuite()
    {
        delete sim_;
        sim_ = nullptr;
    }

    // A control line of the simulated platform, taken before this returns.
    static void Control(const std::string& line) { ASSERT_TRUE(sim_->SimControl(line, kFailuresWaitMs)); }

    // The closing line of the command NAME, after "qel-cli: "; "" when none came.
    static std::string Closing(ChildProcess& cli, const std::string& name)
    {
        std::string found;
        cli.WaitFor(
            [&](const std::string& l) {
                for (const char* end : {"ok ", "failed ", "usage: "}) {
                    if (l.rfind(std::string("qel-cli: ") + end + name, 0) == 0) {
                        found = l.substr(9);
                        return true;
                    }
                }
                return false;
            },
            kFailuresWaitMs);
        return found;
    }

    static inline ChildProcess* sim_ = nullptr;
    static inline int32_t port_ = 0;
    static inline int32_t mediaPort_ = 0;
};

TEST_F(CliFailures, EveryFailureEndsFailedWithExitStatusThree)
{
    std::vector<FailureCase> cases = {
        // The CMS keeps no tag of that id: it answers with a result of its own.
        {{}, {}, {}, "tag delete 999999", "tag delete: result 0 status 200 type 204 server result 1", "failed tag", 3},
        {{},
         {},
         {},
         "tag update 999999 ch1_1_1 -60 Gate",
         "tag update: result 0 status 200 type 203 server result 1",
         "failed tag",
         3},
        {{}, {}, {}, "tag add ch1_1_1 -60 Gate", "tag add: result 0 status 200 type 202 server result 0", "ok tag", 0},
        // A talk the CMS refuses, and one it never answers.
        {{"status cuStartTalk 500 1"}, {}, {}, "talk dev1_1", "talk dev1_1: result 6", "failed talk", 3},
        {.faults = {"silent cuStartTalk"},
         .undo = {"unsilent cuStartTalk"},
         .command = "talk dev1_1",
         .said = "talk dev1_1: result 37 (timed out)",
         .closing = "failed talk",
         .status = 3,
         .answerTimeoutMs = 10000},
        {{}, {}, {}, "ivsrules nowhere", "unknown camera \"nowhere\"", "failed ivsrules", 3},
        // The stops act here and tell the servers, whose answers are not waited for.
        {{}, {}, {}, "stoptalk", "no talk or broadcast runs", "failed stoptalk", 3},
        {{}, {}, {"talk dev1_1"}, "stoptalk", "talk dev1_1: stopped", "ok stoptalk", 0},
        {{}, {}, {}, "close 1", "window 1 shows nothing", "failed close", 3},
        {{"silent cuStopVideo", "media-status TEARDOWN 500 1"},
         {"unsilent cuStopVideo"},
         {"open ch1_1_1 1"},
         "close 1",
         "window 1: closed",
         "ok close",
         0},
        {{}, {}, {}, "stop 2", "window 2 plays nothing", "failed stop", 3},
        // A paused window whose stream the media server will not play again.
        {{"media-status PLAY 500 1"},
         {},
         {"open ch1_1_1 1", "pause 1"},
         "resume 1",
         "window 1 ch1_1_1 udp: report ",
         "failed resume",
         3},
        {{}, {}, {"open ch1_1_1 1", "pause 1"}, "resume 1", "window 1 ch1_1_1 udp: playing", "ok resume", 0},
        // From the device a paused window says it plays by its next picture, and a device that went
        // silent meanwhile by the failure of the start it does not answer.
        {{}, {}, {"open ch1_1_1 1 direct", "pause 1"}, "resume 1", "window 1 ch1_1_1 direct: playing", "ok resume", 0},
        {{"device-silent dev1_1 on"},
         {"device-silent dev1_1 off"},
         {"open ch1_1_1 1 direct", "pause 1"},
         "resume 1",
         "window 1 ch1_1_1 direct: report 1",
         "failed resume",
         3},
        // A device that dropped its connections while its window was paused is logged in again when
        // the window resumes, or says why not (29: its login refused).
        {.faults = {"device-close dev1_1"},
         .setup = {"open ch1_1_1 1 direct", "pause 1"},
         .command = "resume 1",
         .said = "window 1 ch1_1_1 direct: playing",
         .closing = "ok resume",
         .status = 0,
         .after = "device dev1_1: connection lost"},
        {.faults = {"device-login dev1_1 locked", "device-close dev1_1"},
         .undo = {"device-login dev1_1 ok"},
         .setup = {"open ch1_1_1 1 direct", "pause 1"},
         .command = "resume 1",
         .said = "window 1 ch1_1_1 direct: report 29",
         .closing = "failed resume",
         .status = 3,
         .after = "device dev1_1: connection lost"},
        // A camera the organisation lacks, whatever the command.
        {{}, {}, {}, "ptz nosuchcamera 1 5", "unknown camera \"nosuchcamera\"", "failed ptz", 3},
        // An open whose media route is lost with the CMS connection says so in words.
        {{"cut cuRequestVideo"},
         {},
         {},
         "open ch1_1_1 1",
         "window 1 ch1_1_1 udp: report 5 (connection lost)",
         "failed open",
         3},
        // With no DMS serving the device (its DMS gone, the grants refused) the DMS's requests are
        // answered at once that there is no route.
        {.faults = {"status cuDeviceGrant 500", "dms-close"},
         .undo = {"status cuDeviceGrant 0"},
         .command = "ivsrules ch1_1_1",
         .said = "answer to 1415: result 36 (no DMS route)",
         .closing = "failed ivsrules",
         .status = 3,
         .after = "gone; its devices are asked for again"},
        {.faults = {"status cuDeviceGrant 500", "dms-close"},
         .undo = {"status cuDeviceGrant 0"},
         .command = "ptz ch1_1_1 1 5",
         .said = "ch1_1_1: result 36 (no DMS route)",
         .closing = "failed ptz",
         .status = 3,
         .after = "gone; its devices are asked for again"},
        // A request whose connection goes in the middle of its answer ends then, said as the loss:
        // to the CMS, and to a DMS.
        {{"cut cuQueryVideoTag"}, {}, {}, "tags -", "tags: refused with result 5 (connection lost)", "failed tags", 3},
        {{"cut cuStartTalk"}, {}, {}, "talk dev1_1", "talk dev1_1: result 5 (connection lost)", "failed talk", 3},
        {{"dms-cut cuPtz"}, {}, {}, "ptz ch1_1_1 1 5", "ch1_1_1: result 5 (connection lost)", "failed ptz", 3},
        {{"cut cuStartTimePlayback"},
         {},
         {},
         "play ch1_1_1 -3600 now 2",
         "window 2: refused with result 5 (connection lost)",
         "failed play",
         3},
        {{"dms-cut cuGetIVSRule"},
         {},
         {},
         "ivsrules ch1_1_1",
         "answer to 1415: result 5 (connection lost)",
         "failed ivsrules",
         3},
        // A refused tag save says the CMS's status.
        {{"status cuSaveVideoTag 500 1"},
         {},
         {},
         "tag add ch1_1_1 -60 Gate",
         "tag add: result 6 status 500",
         "failed tag",
         3},
        {{"status cuSaveVideoTag 404 1"}, {}, {}, "tag delete 5", "tag delete: result 6 status 404", "failed tag", 3},
        // A talk the media server ends is said when it ends and is gone: there is nothing to stop.
        {.faults = {"media-drop"},
         .setup = {"talk dev1_1"},
         .command = "stoptalk",
         .said = "no talk or broadcast runs",
         .closing = "failed stoptalk",
         .status = 3,
         .after = "talk dev1_1: ended (ended by the server)"},
        // A stop the engine refuses (the media server of the playback is gone) leaves the window as
        // it was: a second stop is refused again.
        {.faults = {"notify 73 0 0 127.0.0.1:" + std::to_string(mediaPort_)},
         .setup = {"play ch1_1_1 -3600 now 2"},
         .command = "stop 2",
         .said = "window 2: stop refused with result 1",
         .closing = "failed stop",
         .status = 3,
         .after = ": ended by event 6",
         .tries = 2},
        {{"silent cuStopPlayBack", "media-status TEARDOWN 500 1"},
         {"unsilent cuStopPlayBack"},
         {"play ch1_1_1 -3600 now 2"},
         "stop 2",
         "window 2: stopped",
         "ok stop",
         0},
    };
    // Between a CMS loss and the relogin (here refused, so that it lasts) there is no organisation:
    // every command that looks up a camera says the loss, none that the camera is unknown.
    const std::string lossFile = ::testing::TempDir() + "cli-failures-loss.dav";
    for (const std::string& command : std::vector<std::string>{
             "open ch1_1_1 1", "talk ch1_1_1", "records ch1_1_1 -3600 now", "play ch1_1_1 -3600 now 2",
             "download ch1_1_1 -3600 now " + lossFile, "ivsrules ch1_1_1", "ptz ch1_1_1 1 5"}) {
        cases.push_back({.faults = {"login-status 500", "close"},
                         .undo = {"login-status 0"},
                         .command = command,
                         .said = "ch1_1_1: not logged in: result 5 (connection lost)",
                         .closing = "failed " + command.substr(0, command.find(' ')),
                         .status = 3,
                         .after = "qel-cli: the CMS connection is lost"});
    }
    for (const FailureCase& c : cases) {
        std::string trace = c.command;
        for (const std::string& fault : c.faults) {
            trace += " after " + fault;
        }
        SCOPED_TRACE(trace);
        ChildProcess cli;
        // The engine gives up on an unanswered request after answerTimeoutMs; the driver waits longer.
        std::vector<std::string> options = {"--host", "127.0.0.1", "--port", std::to_string(port_), "--user",
                                            "admin",  "--timeout", "30000",  "--commands"};
        if (c.answerTimeoutMs > 0) {
            options.insert(options.end(), {"--answer-timeout", std::to_string(c.answerTimeoutMs)});
        }
        ASSERT_TRUE(cli.Start(QEL_CLI_PATH, options));
        ASSERT_TRUE(cli.WriteLine(kFailuresPassword));
        ASSERT_TRUE(cli.WaitForText("qel-cli: logged in as admin", kFailuresWaitMs));
        // The device's grant and its DMS session, whose lines come after the login.
        ASSERT_TRUE(cli.WaitForText(": registered, session ", kFailuresWaitMs));
        for (const std::string& command : c.setup) {
            const size_t setupFrom = cli.Lines().size();
            ASSERT_TRUE(cli.WriteLine(command));
            const std::string closing = Closing(cli, command.substr(0, command.find(' ')));
            std::string lines;
            for (size_t i = setupFrom; i < cli.Lines().size(); ++i) {
                lines += cli.Lines()[i] + "\n";
            }
            ASSERT_EQ(closing, "ok " + command.substr(0, command.find(' '))) << lines;
        }
        const size_t faultsFrom = cli.Lines().size();
        for (const std::string& fault : c.faults) {
            Control(fault);
        }
        if (!c.after.empty()) {
            ASSERT_TRUE(cli.WaitForText(c.after, kFailuresWaitMs));
        }
        const std::string name = c.command.substr(0, c.command.find(' '));
        size_t from = 0;
        for (int32_t i = 0; i < c.tries; ++i) {
            from = cli.Lines().size();
            ASSERT_TRUE(cli.WriteLine(c.command));
            EXPECT_EQ(Closing(cli, name), c.closing);
        }
        const size_t to = cli.Lines().size();
        for (const std::string& fault : c.undo) {
            Control(fault);
        }
        ASSERT_TRUE(cli.WriteLine("quit"));
        EXPECT_EQ(cli.WaitExit(kFailuresWaitMs), c.status);

        // The CMS session's routine steps through a loss and its relogin are debug lines, never
        // among a command's output.
        for (size_t i = faultsFrom; i < to; ++i) {
            const std::string& l = cli.Lines()[i];
            for (const char* step : {"CCMSCommMdl::", "CallReloginProcess", "OnReloginResultNotify"}) {
                EXPECT_EQ(l.find(step), std::string::npos) << l;
            }
        }
        bool said = false;
        for (size_t i = from; i < to; ++i) {
            const std::string& l = cli.Lines()[i];
            said = said || l == "qel-cli: " + c.said || (c.said.back() == ' ' && l.rfind("qel-cli: " + c.said, 0) == 0);
            // A tag command prints only the driver's own lines: its "qel-cli: " lines and the
            // answer as a row; the engine's routine steps (the request kept and answered) are debug
            // lines.
            DriverLine row;
            EXPECT_TRUE(name != "tag" || l.rfind("qel-cli: ", 0) == 0 || ParseDriverLine(l, &row)) << l;
        }
        EXPECT_TRUE(said) << c.said;
    }
}

}  // namespace
