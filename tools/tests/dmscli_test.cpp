// The headless driver's DMS commands against the simulated platform with two DMSs, both as child
// processes on 127.0.0.1: grants route every device, one DMS connection per address set, PTZ with
// a lock held by another operator, alarm outputs, pushed alarms, a DMS that drops its clients, and
// which requests the platform prints.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "logic/core/records/records.h"
#include "tools/tests/childprocess.h"
#include "tools/tests/driverline.h"

namespace {

constexpr int32_t kWaitMs = 60000;
constexpr int32_t kRegrantMs = 90000;  // a grant pass every 10 s, with room for loaded runners
const char* const kPassword = "dms-cli-word";

class DmsCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(sim_->Start(
            QEL_SIMPLATFORM_PATH,
            {"--control", "--no-devices", "--groups", "1", "--departments", "1", "--devices", "3", "--dms", "2"},
            {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE(sim_->WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
        const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        cli_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(cli_->Start(QEL_CLI_PATH, {"--host", "127.0.0.1", "--port", std::to_string(port), "--user", "admin",
                                               "--timeout", "15000", "--commands"}));
        ASSERT_TRUE(cli_->WriteLine(kPassword));
        ASSERT_TRUE(cli_->WaitForText("qel-cli: logged in as admin", kWaitMs));
    }

    void SimControl(const std::string& line)
    {
        ASSERT_TRUE(sim_->WriteLine(line));
        ASSERT_TRUE(sim_->WaitForText("DMS control done: " + line, kWaitMs));
    }

    // Asks for the routes until the count is the one wanted or the time is up.
    bool WaitForRoutes(const std::string& want, int32_t timeoutMs)
    {
        const int64_t until = NowMs() + timeoutMs;
        while (NowMs() < until) {
            if (!cli_->WriteLine("routes")) {
                return false;
            }
            std::string found;
            if (!cli_->WaitForText("DMS connection(s)", kWaitMs, &found)) {
                return false;
            }
            if (found.find(want) != std::string::npos) {
                return true;
            }
            cli_->WriteLine("wait 1");
            cli_->WaitForText("qel-cli: ok wait", kWaitMs);
        }
        return false;
    }

    // Sends a command and returns the answer line of id that follows it.
    DriverLine Answer(const std::string& command, int32_t id)
    {
        DriverLine found;
        EXPECT_TRUE(cli_->WriteLine(command));
        cli_->WaitFor(
            [&](const std::string& text) { return ParseDriverLine(text, &found) && found.kind == 1 && found.id == id; },
            kWaitMs);
        return found;
    }

    std::unique_ptr<ChildProcess> sim_;
    std::unique_ptr<ChildProcess> cli_;
};

TEST_F(DmsCliTest, GrantsPtzLocksAlarmOutputsAlarmsAndADmsThatDrops)
{
    // Three devices over two DMSs: two connections, one per address set.
    ASSERT_TRUE(WaitForRoutes("3 device route(s) over 2 DMS connection(s)", kWaitMs));

    // ch1_1_1 is channel 0 of dev1_1.
    EXPECT_EQ(Answer("ptz ch1_1_1 1 5", 1407).result, 0);
    SimControl("ptz-lock dev1_1$0 bob");
    const DriverLine refused = Answer("ptz ch1_1_1 1 5", 1407);
    EXPECT_EQ(refused.result, 6);
    EXPECT_EQ(records::PtzAnswer::Read(refused.Command()).status, 524);
    EXPECT_EQ(records::PtzAnswer::Read(refused.Command()).level, 5);  // the holder's level
    EXPECT_NE(refused.rest.find("\"bob\""), std::string::npos) << refused.rest;
    EXPECT_EQ(Answer("preset ch1_1_2 goto 3", 1404).result, 0);  // another channel is free
    EXPECT_EQ(Answer("alarmout dev1_2 1 on", 2304).result, 0);
    EXPECT_EQ(Answer("alarmout nosuchdevice 1 on", 2304).result, 1);

    // A pushed alarm is printed with the device, channel, type, status and level.
    SimControl("alarm dev1_3 3 2 4");
    DriverLine alarm;
    ASSERT_TRUE(cli_->WaitFor(
        [&](const std::string& t) { return ParseDriverLine(t, &alarm) && alarm.kind == 2 && alarm.id == 2002; },
        kWaitMs));
    const auto pushed = records::DeviceAlarm::Read(alarm.Command());
    EXPECT_EQ(pushed.channel, 2);
    EXPECT_EQ(pushed.type, 3);
    EXPECT_EQ(pushed.status, 1);
    EXPECT_EQ(pushed.level, 4);
    EXPECT_NE(alarm.rest.find("\"dev1_3\""), std::string::npos);
    // The same alarm ending.
    SimControl("alarm dev1_3 3 2 4 0");
    DriverLine ended;
    ASSERT_TRUE(cli_->WaitFor(
        [&](const std::string& t) {
            return ParseDriverLine(t, &ended) && ended.kind == 2 && ended.id == 2002 &&
                   records::DeviceAlarm::Read(ended.Command()).status == 0;
        },
        kWaitMs));
    EXPECT_EQ(records::DeviceAlarm::Read(ended.Command()).channel, 2);
    EXPECT_EQ(records::DeviceAlarm::Read(ended.Command()).level, 4);

    // Both DMSs drop their clients: the routes go, the grants are asked for again and the DMS
    // sessions come back.
    SimControl("dms-close");
    ASSERT_TRUE(WaitForRoutes("0 device route(s)", kWaitMs));
    ASSERT_TRUE(WaitForRoutes("3 device route(s) over 2 DMS connection(s)", kRegrantMs));
    EXPECT_EQ(Answer("ptz ch1_1_2 1 5", 1407).result, 0);
    ASSERT_TRUE(cli_->WriteLine("quit"));
    // The refused movement and the unknown device's output failed: the exit status says so.
    ASSERT_TRUE(cli_->WaitForText("qel-cli: done, 2 command(s) failed", kWaitMs));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 3);
}

TEST_F(DmsCliTest, ALockRefusedBecauseAnotherOperatorHoldsItNamesTheHolderAndLevel)
{
    ASSERT_TRUE(WaitForRoutes("3 device route(s) over 2 DMS connection(s)", kWaitMs));
    SimControl("ptz-lock dev1_1$0 alice 3");
    struct Case {
        const char* command;
        int32_t id;
        int32_t status;
    };
    const Case cases[] = {
        {"ptzlock ch1_1_1 take", 1406, 531},  // the lock itself
        {"ptz ch1_1_1 1 5", 1407, 524},       // a movement
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const DriverLine refused = Answer(c.command, c.id);
        EXPECT_EQ(refused.result, 6);
        EXPECT_EQ(records::PtzAnswer::Read(refused.Command()).status, c.status);
        EXPECT_EQ(records::PtzAnswer::Read(refused.Command()).level, 3);
        EXPECT_NE(refused.rest.find("\"alice\""), std::string::npos) << refused.rest;
        EXPECT_TRUE(cli_->WaitForText("qel-cli: ch1_1_1: held by alice at level 3", kWaitMs));
        EXPECT_TRUE(cli_->WaitForText(
            std::string("qel-cli: failed ") + std::string(c.command).substr(0, std::string(c.command).find(' ')),
            kWaitMs));
    }
    ASSERT_TRUE(cli_->WriteLine("quit"));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 3);  // both were refused
}

// The platform's console while a client opens cameras: the analytics rule query that comes with
// every camera opened gets no line of its own unless the platform is verbose; an operator's
// command (PTZ) always does.
TEST(DmsConsole, RoutineRequestsArePrintedOnlyWhenVerbose)
{
    const char* const cameras[] = {"ch1_1_1", "ch1_1_2", "ch1_2_1", "ch1_3_1"};
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "default");
        std::vector<std::string> args = {"--no-devices", "--groups", "1", "--departments", "1", "--devices", "3"};
        if (verbose)
            args.push_back("--verbose");
        ChildProcess sim;
        ASSERT_TRUE(sim.Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE(sim.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
        const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        ChildProcess cli;
        ASSERT_TRUE(cli.Start(QEL_CLI_PATH, {"--host", "127.0.0.1", "--port", std::to_string(port), "--user", "admin",
                                             "--timeout", "15000", "--commands"}));
        ASSERT_TRUE(cli.WriteLine(kPassword));
        ASSERT_TRUE(cli.WaitForText("qel-cli: logged in as admin", kWaitMs));
        bool routed = false;
        for (int tries = 0; tries < 60 && !routed; ++tries) {
            ASSERT_TRUE(cli.WriteLine("routes"));
            ASSERT_TRUE(cli.WaitForText("DMS connection(s)", kWaitMs, &line));
            routed = line.find("3 device route(s)") != std::string::npos;
            if (!routed) {
                ASSERT_TRUE(cli.WriteLine("wait 1"));
                ASSERT_TRUE(cli.WaitForText("qel-cli: ok wait", kWaitMs));
            }
        }
        ASSERT_TRUE(routed) << line;
        for (const char* camera : cameras) {
            ASSERT_TRUE(cli.WriteLine(std::string("ivsrules ") + camera));
            ASSERT_TRUE(cli.WaitForText("qel-cli: ivs ", kWaitMs)) << camera;
        }
        // The DMS answers in order: once the PTZ line is read, every rule query's line would be too.
        ASSERT_TRUE(cli.WriteLine("ptz ch1_1_1 1 5"));
        ASSERT_TRUE(sim.WaitForText("recv cuPtz ", kWaitMs));
        size_t ruleLines = 0;
        for (const std::string& printed : sim.Lines())
            ruleLines += printed.find("sim-dms dms1: recv cuGetIVSRule") != std::string::npos ? 1 : 0;
        EXPECT_EQ(ruleLines, verbose ? std::size(cameras) : 0u);
        ASSERT_TRUE(cli.WriteLine("quit"));
        EXPECT_EQ(cli.WaitExit(kWaitMs), 0);
    }
}

}  // namespace
