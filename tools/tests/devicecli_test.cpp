// The headless driver's device commands against the simulated platform's devices, both as child
// processes on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tests/childprocess.h"

namespace {

const char* const kPassword = "dev1ce-word";

// Each test gets a platform of its own, because googletest builds a new fixture and runs SetUp for
// every TEST_F. Faults set in one test therefore do not reach the next. A failed ASSERT in SetUp
// keeps the test body from running.
class DeviceCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The platform is given the port before the free range, as its first device listens at
        // base + 1: with first = 40001 the base is 40000 and dev1_1 is expected on 40001.
        const int32_t first = FreeLoopbackPortRange(4);
        ASSERT_TRUE(platform_.Start(
            QEL_SIMPLATFORM_PATH,
            {"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "2", "--video", "qcif",
             "--clip-seconds", "1", "--device-port-base", std::to_string(first - 1), "--control"},
            {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE(platform_.WaitForText("device dev1_2 on 127.0.0.1:", 60000, &line));
        // The devices serve once their recordings are written; a login before that waits for it
        // and may outlast the device SDK's answer time on a loaded machine.
        ASSERT_TRUE(platform_.WaitForText("recording(s) linked", 60000));
        port_[1] = first;
        // The second device's port is read from the line it printed, not worked out from the base.
        port_[2] = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    }

    // The maker number also picks the device: maker 2 means id dev1_2 and port_[2], so only 1 and
    // 2 are valid. Returns the exit code. The caller owns the child and can search its output
    // afterwards. A failed start is an EXPECT, because ASSERT cannot be used in a function that
    // returns a value.
    int32_t RunCli(ChildProcess& cli, int32_t maker, const std::vector<std::string>& extra,
                   const std::string& password = kPassword)
    {
        std::vector<std::string> args = {"device",
                                         "--maker",
                                         std::to_string(maker),
                                         "--id",
                                         "dev1_" + std::to_string(maker),
                                         "--host",
                                         "127.0.0.1",
                                         "--port",
                                         std::to_string(port_[maker]),
                                         "--user",
                                         "admin"};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_TRUE(cli.Start(QEL_CLI_PATH, args, {"QEL_PASSWORD=" + password}));
        return cli.WaitExit(90000);
    }

    // Waits until the platform repeats the line, so the fault is in force before the next login is
    // tried.
    void Fault(const std::string& line)
    {
        ASSERT_TRUE(platform_.WriteLine(line));
        ASSERT_TRUE(platform_.WaitForText("device fault set: " + line, 60000));
    }

    static bool Printed(const ChildProcess& child, const std::string& text)
    {
        for (const std::string& line : child.Lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // What a child said, for a failure's message.
    static std::string Said(const ChildProcess& child)
    {
        std::string all;
        for (const std::string& line : child.Lines()) {
            all += line + "\n";
        }
        return all;
    }

    ChildProcess platform_;
    // Indexed by maker number; element 0 stays 0 and is not used.
    int32_t port_[3] = {};
};

TEST_F(DeviceCliTest, LiveAndPlaybackThroughBothSdks)
{
    for (const int32_t maker : {1, 2}) {
        ChildProcess cli;
        EXPECT_EQ(RunCli(cli, maker, {"--live", "1", "--seconds", "2", "--playback", "0", "--hours", "2"}), 0) << maker;
        std::string live;
        std::string playback;
        // The last matching line wins. If none was printed the string stays empty and the size
        // check fails, which matters because the BAD STREAM check alone would pass on an empty
        // string.
        for (const std::string& line : cli.Lines()) {
            if (line.find("device live video") != std::string::npos)
                live = line;
            if (line.find("device playback video") != std::string::npos)
                playback = line;
        }
        EXPECT_NE(live.find("size 176x144"), std::string::npos) << live;
        EXPECT_EQ(live.find("BAD STREAM"), std::string::npos) << live;
        EXPECT_NE(playback.find("size 176x144"), std::string::npos) << playback;
    }
}

TEST_F(DeviceCliTest, RefusedLoginsAndInjectedFaultsShowInTheResult)
{
    ChildProcess wrong;
    EXPECT_EQ(RunCli(wrong, 1, {}, "wrong"), 1);
    EXPECT_TRUE(Printed(wrong, "device login dev1_1 result 5")) << Said(wrong);
    Fault("device-login dev1_1 locked");
    ChildProcess locked;
    EXPECT_EQ(RunCli(locked, 1, {}), 1);
    EXPECT_TRUE(Printed(locked, "device login dev1_1 result 6")) << Said(locked);
    // The lock has to be lifted first, or the login would be refused and the busy channel never
    // asked for. The fault counts channels from 1 and --live from 0, so channel 2 here is the one
    // opened by --live 1 below.
    Fault("device-login dev1_1 ok");
    Fault("device-busy dev1_1 2 on");
    ChildProcess busy;
    EXPECT_EQ(RunCli(busy, 1, {"--live", "1", "--seconds", "1"}), 1);
    EXPECT_TRUE(Printed(busy, "device live start 1")) << Said(busy);
}

}  // namespace
