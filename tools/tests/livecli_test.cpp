// qel-cli's live-view commands against the simulated platform (CMS, media server and devices),
// both as child processes on 127.0.0.1: cameras open over UDP, TCP, through the stream proxy and
// directly from their device,
// decode into offscreen windows, and the windows pause, resume and close.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tests/childprocess.h"

namespace {

constexpr int32_t kWaitMs = 60000;
const char* const kPassword = "live-cli-word";

// "qel-cli: fps 1:24.9 2:25.0" -> {1: 24.9, 2: 25.0}
std::map<int, double> Rates(const std::string& line)
{
    std::map<int, double> out;
    std::istringstream in(line.substr(line.find("fps") + 3));
    std::string item;
    while (in >> item) {
        const size_t colon = item.find(':');
        out[std::stoi(item.substr(0, colon))] = std::strtod(item.c_str() + colon + 1, nullptr);
    }
    return out;
}

// On a failure, what both programs said is printed with it.
struct SaidOnFailure {
    const ChildProcess& platform;
    const ChildProcess& cli;
    ~SaidOnFailure()
    {
        if (!::testing::Test::HasFailure()) {
            return;
        }
        for (const auto& [name, child] : {std::pair{"platform", &platform}, std::pair{"cli", &cli}}) {
            for (const std::string& text : child->Lines()) {
                std::cerr << name << ": " << text << "\n";
            }
        }
    }
};

TEST(LiveCli, CamerasOpenOverUdpTcpAndDirectAndDecodeIntoTheirWindows)
{
    ChildProcess platform;
    ASSERT_TRUE(platform.Start(QEL_SIMPLATFORM_PATH,
                               {"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "2", "--video",
                                "qcif", "--clip-seconds", "1", "--record-hours", "0", "--device-port-base",
                                std::to_string(FreeLoopbackPortRange(4) - 1)},
                               {std::string("QEL_SIM_PASSWORD=") + kPassword}));
    std::string line;
    ASSERT_TRUE(platform.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
    const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    ASSERT_TRUE(platform.WaitForText("media server on", kWaitMs));

    ChildProcess cli;
    const SaidOnFailure said{platform, cli};
    ASSERT_TRUE(cli.Start(QEL_CLI_PATH, {"--host", "127.0.0.1", "--port", std::to_string(port), "--user", "admin",
                                         "--timeout", "30000", "--commands", "--decode"}));
    ASSERT_TRUE(cli.WriteLine(kPassword));
    ASSERT_TRUE(cli.WaitForText("qel-cli: logged in as admin", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("open ch1_1_1 1 udp"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1 ch1_1_1 udp: playing", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("open ch1_2_1 2 tcp"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 2 ch1_2_1 tcp: playing", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("open ch1_1_2 3 direct"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 3 ch1_1_2 direct: playing", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("open ch1_2_2 4"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 4 ch1_2_2 udp: playing", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("open dev1_1 5 proxy"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 5 dev1_1 proxy: playing", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("open nothing 6"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: unknown camera \"nothing\"", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("open ch1_1_1 37"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: invalid WINDOW \"37\" (1..36)", kWaitMs));

    // Every window shows pictures: a report in which each of the five counts some (streams start
    // at their own pace: a device encodes its clip on first use). How many a second is a figure of
    // bench/livestream_bench, not of this test.
    const int64_t until = NowMs() + 120000;
    bool showing = false;
    while (!showing && NowMs() < until) {
        ASSERT_TRUE(cli.WaitForText("qel-cli: fps", kWaitMs, &line));
        const std::map<int, double> rates = Rates(line);
        showing = rates.size() == 5u;
        for (const auto& [window, fps] : rates) {
            showing = showing && fps > 0.0;
        }
    }
    EXPECT_TRUE(showing) << line;

    // The media server streams the size --video names (QCIF), as the devices do: a picture of the
    // window over UDP (through the media server) and of the one straight from its device.
    const std::string shot = ::testing::TempDir() + "live-cli-window.png";
    for (const char* window : {"1", "3"}) {
        ASSERT_TRUE(cli.WriteLine(std::string("snap ") + window + " " + shot));
        ASSERT_TRUE(cli.WaitForText(std::string("qel-cli: window ") + window + ": ", kWaitMs, &line));
        EXPECT_NE(line.find(": 176x144 saved to"), std::string::npos) << line;
    }

    ASSERT_TRUE(cli.WriteLine("pause 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok pause", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("resume 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok resume", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("close 2"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok close", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("close 2"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 2 shows nothing", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("quit"));
    // The unknown camera, window 37 and the second close failed: the exit status says so.
    ASSERT_TRUE(cli.WaitForText("qel-cli: done, 3 command(s) failed", kWaitMs));
    EXPECT_EQ(cli.WaitExit(kWaitMs), 3);
}

}  // namespace
