// qel-cli's command mode against the simulated CMS, both as child processes on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/tests/childprocess.h"

namespace {

constexpr int32_t kWaitMs = 60000;
const char* const kPassword = "cmd-mode-word";

class CliCommandModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cms_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(cms_->Start(QEL_SIMPLATFORM_PATH, {"--control", "--no-devices"},
                                {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE(cms_->WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    }

    // The password comes as the first line of standard input; the commands follow on the same pipe.
    void StartCli(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--host", "127.0.0.1", "--port", std::to_string(port_), "--user",
                                         "admin",  "--timeout", "15000",  "--commands"};
        args.insert(args.end(), extra.begin(), extra.end());
        cli_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(cli_->Start(QEL_CLI_PATH, args));
        ASSERT_TRUE(cli_->WriteLine(kPassword));
        ASSERT_TRUE(cli_->WaitForText("qel-cli: logged in as admin", kWaitMs));
    }

    // A control line of the simulated platform, taken before this returns.
    void Control(const std::string& line) { ASSERT_TRUE(cms_->SimControl(line, kWaitMs)); }

    std::unique_ptr<ChildProcess> cms_;
    std::unique_ptr<ChildProcess> cli_;
    int32_t port_ = 0;
};

// Started with its standard input closed (0<&-), the command mode has nothing to read: it says so
// and ends; without it the driver logs in and ends as usual.
TEST_F(CliCommandModeTest, AClosedStandardInputEndsWithAMessage)
{
    struct Case {
        const char* mode;
        const char* expected;
        int32_t status;
    } cases[] = {
        {"--commands", "qel-cli: --commands reads its commands from the standard input, which is closed", 2},
        {"--stay 0", "qel-cli: done", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ChildProcess cli;
        const std::string command = "exec \"$0\" --host 127.0.0.1 --port " + std::to_string(port_) +
                                    " --user admin --timeout 15000 " + c.mode + " 0<&-";
        ASSERT_TRUE(cli.Start("/bin/sh", {"-c", command, QEL_CLI_PATH}, {std::string("QEL_PASSWORD=") + kPassword}));
        EXPECT_TRUE(cli.WaitForText(c.expected, kWaitMs));
        EXPECT_EQ(cli.WaitExit(kWaitMs), c.status);
    }
}

TEST_F(CliCommandModeTest, RunsCommandsUntilQuit)
{
    StartCli();
    // Lines written before the previous one is through queue up on the pipe.
    ASSERT_TRUE(cli_->WriteLine("help"));
    ASSERT_TRUE(cli_->WriteLine("# a comment, and an empty line"));
    ASSERT_TRUE(cli_->WriteLine(""));
    ASSERT_TRUE(cli_->WriteLine("bogus 1 2"));
    ASSERT_TRUE(cli_->WriteLine("wait soon"));
    ASSERT_TRUE(cli_->WriteLine("wait 1 2"));
    ASSERT_TRUE(cli_->WriteLine("ask \"unterminated"));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: ok help", kWaitMs));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: unknown command \"bogus\" (help lists them)", kWaitMs));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: invalid SECONDS \"soon\" (0..86400)", kWaitMs));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: usage: wait SECONDS", kWaitMs));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: usage: wait SECONDS", kWaitMs));  // too many words
    ASSERT_TRUE(cli_->WaitForText("qel-cli: unterminated quote", kWaitMs));

    // The device status table of the CMS: a request the CMS session answers.
    ASSERT_TRUE(cli_->WriteLine("ask 1609"));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: ok ask", kWaitMs));
    ASSERT_TRUE(cli_->WriteLine("wait 1"));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: ok wait", kWaitMs));
    ASSERT_TRUE(cli_->WriteLine("quit"));
    // The four lines that were not understood make the exit status say so.
    ASSERT_TRUE(cli_->WaitForText("qel-cli: done, 4 command(s) failed", kWaitMs));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 3);

    bool listed = false;
    bool answered = false;
    for (const std::string& line : cli_->Lines()) {
        listed = listed || line.find("qel-cli:   wait SECONDS  -- ") != std::string::npos;
        answered = answered || line.rfind("1 1609 ", 0) == 0;
        EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        // The connection check's routine steps are debug lines, not the driver's output.
        EXPECT_EQ(line.find("CCMSCommMdl::CheckConnection"), std::string::npos) << line;
    }
    EXPECT_TRUE(listed);
    EXPECT_TRUE(answered);
}

// A command whose request the server never answers ends, once the engine gives up, with the
// time-out in words and "failed NAME", whichever way the command waits for its answer; the exit
// status then tells a script that something failed.
TEST_F(CliCommandModeTest, ACommandTheServerLeavesUnansweredFailsAndTheExitStatusSaysSo)
{
    struct Case {
        const char* operation;  // what the server stays silent on
        const char* command;
        const char* name;
    } cases[] = {
        {"cuQueryVideoTag", "tags -", "tags"},
        {"cuStartMatrix", "matrix dec1_1 1 ch1_1_1", "matrix"},
        {"cuQueryRecord", "records ch1_1_1 -600 -300", "records"},
        {"cuStartTimePlayback", "download ch1_1_1 -600 -300 never.kvr", "download"},
        {"cuSaveVideoTag", "tag add ch1_1_1 now subject", "tag"},
        {"cuQueryAlarm", "alarms - 0 0 0 -1", "alarms"},
        {"cuRecQueryByAlarm", "alarmrecords 0 1", "alarmrecords"},
        {"cuGetDeviceStatus", "ask 1609", "ask"},
    };
    // The engine answers a request as timed out after a second; the driver waits longer.
    StartCli({"--answer-timeout", "1000"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Control(std::string("silent ") + c.operation);
        ASSERT_TRUE(cli_->WriteLine(c.command));
        std::string said;
        ASSERT_TRUE(cli_->WaitForText("result 37 (timed out)", kWaitMs, &said));
        std::string ended;
        ASSERT_TRUE(cli_->WaitFor(
            [](const std::string& l) { return l.rfind("qel-cli: ok ", 0) == 0 || l.rfind("qel-cli: failed ", 0) == 0; },
            kWaitMs, &ended));
        EXPECT_EQ(ended, std::string("qel-cli: failed ") + c.name) << said;
        Control(std::string("unsilent ") + c.operation);
    }
    // Served again, the same request succeeds.
    ASSERT_TRUE(cli_->WriteLine("tags -"));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: ok tags", kWaitMs));
    ASSERT_TRUE(cli_->WriteLine("quit"));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: done, 8 command(s) failed", kWaitMs));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 3);
}

// The light and the wiper are switched on (1) or off (0): another value is refused before anything
// is sent, with what was wrong, and counts as a failure in the exit status.
TEST_F(CliCommandModeTest, ALightOrWiperValueOtherThanOneOrZeroIsRefused)
{
    struct Case {
        const char* command;
        const char* said;
    } cases[] = {
        {"ptz ch1_1_1 light 2", "qel-cli: invalid light value \"2\" (1 on, 0 off)"},
        {"ptz ch1_1_1 wiper 255", "qel-cli: invalid wiper value \"255\" (1 on, 0 off)"},
        {"ptz ch1_1_1 light -1", "qel-cli: invalid light value \"-1\" (1 on, 0 off)"},
        {"ptz ch1_1_1 wiper on", "qel-cli: invalid wiper value \"on\" (1 on, 0 off)"},
    };
    StartCli();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(cli_->WriteLine(c.command));
        // What was wrong, then how the command ended (the login's own lines may come between).
        auto driverSays = [](const std::string& l) {
            return l.rfind("qel-cli: invalid ", 0) == 0 || l.rfind("qel-cli: ok ", 0) == 0 ||
                   l.rfind("qel-cli: failed ", 0) == 0 || l.rfind("qel-cli: usage: ", 0) == 0;
        };
        std::string said;
        ASSERT_TRUE(cli_->WaitFor(driverSays, kWaitMs, &said));
        EXPECT_EQ(said, c.said);
        std::string ended;
        ASSERT_TRUE(cli_->WaitFor(driverSays, kWaitMs, &ended));
        EXPECT_EQ(ended, "qel-cli: usage: ptz CAMERA CMD SPEED");
    }
    ASSERT_TRUE(cli_->WriteLine("quit"));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: done, 4 command(s) failed", kWaitMs));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 3);
    for (const std::string& line : cli_->Lines()) {
        EXPECT_NE(line.rfind("1 1411 ", 0), 0u) << line;  // nothing was asked of the camera
        EXPECT_NE(line.rfind("1 1412 ", 0), 0u) << line;
    }
}

TEST_F(CliCommandModeTest, EndOfInputLogsOutAfterTheStay)
{
    StartCli({"--stay", "1"});
    ASSERT_TRUE(cli_->WriteLine("wait 0"));
    cli_->CloseInput();
    ASSERT_TRUE(cli_->WaitForText("qel-cli: ok wait", kWaitMs));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: done", kWaitMs));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 0);
}

// Input that ends right after the password: no commands, no stay, the program logs out and ends.
TEST_F(CliCommandModeTest, InputEndingAfterThePasswordLogsOutAtOnce)
{
    StartCli();
    cli_->CloseInput();
    ASSERT_TRUE(cli_->WaitForText("qel-cli: done", kWaitMs));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 0);
}

// With --decode the frame-rate lines start once a window shows pictures: none while none is open.
TEST_F(CliCommandModeTest, NoFrameRateLinesBeforeAWindowPlays)
{
    StartCli({"--decode"});
    ASSERT_TRUE(cli_->WriteLine("wait 6"));  // past the first report period of 5 s
    ASSERT_TRUE(cli_->WaitForText("qel-cli: ok wait", kWaitMs));
    ASSERT_TRUE(cli_->WriteLine("quit"));
    ASSERT_TRUE(cli_->WaitForText("qel-cli: done", kWaitMs));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 0);
    for (const std::string& line : cli_->Lines()) {
        EXPECT_EQ(line.find("qel-cli: fps"), std::string::npos) << line;
    }
}

}  // namespace
