// Windows opened directly from a device come back as the windows over the servers do, through
// qel-cli against the simulated platform, both as child processes on 127.0.0.1: after the device
// closes its connection, after it falls silent, and after the whole platform is killed and started
// again. The device's lost login is noticed by either maker's SDK and the device logged in again
// when its window re-opens. Every wait is for the event, with generous bounds.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/tests/childprocess.h"

namespace {

constexpr int32_t kWaitMs = 30000;
// A silent device is taken as lost after the SDK's silence limit (15 s), then re-opening waits for
// the device's answers: room for a loaded machine.
constexpr int32_t kComeBackMs = 120000;
const char* const kPassword = "reconnect-cli-word";

class DeviceReconnectCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        cmsPort_ = FreeLoopbackPort();
        devicePortBase_ = FreeLoopbackPortRange(4) - 1;
        StartPlatform();
        cli_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(cli_->Start(QEL_CLI_PATH, {"--host", "127.0.0.1", "--port", std::to_string(cmsPort_), "--user",
                                               "admin", "--timeout", "15000", "--commands"}));
        ASSERT_TRUE(cli_->WriteLine(kPassword));
        ASSERT_TRUE(cli_->WaitForText("qel-cli: logged in as admin", kWaitMs));
    }

    // Two devices of two channels: dev1_1 is the maker's, dev1_2 the second vendor's.
    void StartPlatform()
    {
        platform_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(platform_->Start(QEL_SIMPLATFORM_PATH,
                                     {"--port", std::to_string(cmsPort_), "--control", "--groups", "1", "--departments",
                                      "1", "--devices", "2", "--channels", "2", "--video", "qcif", "--clip-seconds",
                                      "1", "--device-port-base", std::to_string(devicePortBase_)},
                                     {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        ASSERT_TRUE(platform_->WaitForText("CMS listening on 127.0.0.1:", kWaitMs));
        ASSERT_TRUE(platform_->WaitForText("media server on", kWaitMs));
        // Its devices serve once they have written their recordings, which the platform then lists.
        ASSERT_TRUE(platform_->WaitForText("recording(s) linked", kWaitMs));
    }

    void Fault(const std::string& line)
    {
        ASSERT_TRUE(platform_->WriteLine(line));
        ASSERT_TRUE(platform_->WaitForText("qel-simplatform: device fault set: " + line, kWaitMs));
    }

    void Open(const std::string& camera, int window, const std::string& mode)
    {
        const std::string line = "window " + std::to_string(window) + " " + camera + " " + mode;
        ASSERT_TRUE(cli_->WriteLine("open " + camera + " " + std::to_string(window) + " " + mode));
        ASSERT_TRUE(cli_->WaitForText("qel-cli: " + line + ": playing", kWaitMs));
    }

    // Waits until every window of the list is playing again.
    void ExpectBack(const std::vector<std::string>& windows, int32_t timeoutMs)
    {
        std::vector<std::function<bool(const std::string&)>> again;
        for (const std::string& w : windows) {
            again.push_back([w](const std::string& text) {
                return text.find("qel-cli: " + w + ": playing again") != std::string::npos;
            });
        }
        ASSERT_TRUE(cli_->WaitForAll(again, timeoutMs)) << windows[0] << "\nqel-cli said last:\n" << Tail(*cli_);
    }

    // The last lines a child printed, for a failure's message.
    static std::string Tail(const ChildProcess& child)
    {
        const std::vector<std::string>& lines = child.Lines();
        std::string text;
        for (size_t i = lines.size() > 40 ? lines.size() - 40 : 0; i < lines.size(); ++i) {
            text += lines[i] + "\n";
        }
        return text;
    }

    int32_t cmsPort_ = 0;
    int32_t devicePortBase_ = 0;
    std::unique_ptr<ChildProcess> platform_;
    std::unique_ptr<ChildProcess> cli_;
};

TEST_F(DeviceReconnectCli, DirectWindowsComeBackAfterTheirDeviceClosesItsConnectionOrFallsSilent)
{
    Open("ch1_1_1", 1, "direct");
    Open("ch1_2_1", 2, "direct");

    // Each maker's device drops its connection: its window is opened again on a new login.
    Fault("device-close dev1_1");
    ExpectBack({"window 1 ch1_1_1 direct"}, kComeBackMs);
    Fault("device-close dev1_2");
    ExpectBack({"window 2 ch1_2_1 direct"}, kComeBackMs);

    // The second vendor's device falls silent: its connection counts as lost, the re-opens fail
    // while it stays silent, and the window comes back when it speaks again.
    Fault("device-silent dev1_2 on");
    ASSERT_TRUE(cli_->WaitForText("qel-cli: window 2 ch1_2_1 direct: report", kComeBackMs));
    Fault("device-silent dev1_2 off");
    ExpectBack({"window 2 ch1_2_1 direct"}, kComeBackMs);

    ASSERT_TRUE(cli_->WriteLine("quit"));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 0);
}

TEST_F(DeviceReconnectCli, DirectWindowsOfBothMakersComeBackAfterThePlatformIsKilledAndStarted)
{
    Open("ch1_1_1", 1, "direct");
    Open("ch1_2_1", 2, "direct");

    ASSERT_EQ(::kill(platform_->Pid(), SIGKILL), 0);
    platform_->Stop();
    StartPlatform();
    ExpectBack({"window 1 ch1_1_1 direct", "window 2 ch1_2_1 direct"}, kComeBackMs);

    ASSERT_TRUE(cli_->WriteLine("quit"));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 0);
}

}  // namespace
