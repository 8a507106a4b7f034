// qel-cli's analytics commands against the simulated platform, both as child processes on
// 127.0.0.1: a camera's rules come from its DMS, its device's stream carries a tracked object, the
// window shows video with the overlay (saved as a PNG file), and an analytics alarm with its picture
// lands in the picture folder beside its ".ivs" record.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "tools/tests/childprocess.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWaitMs = 60000;
const char* const kPassword = "ivs-cli-word";

TEST(IvsCli, RulesOverlayAndAlarmPicturesFromTheSimulatedPlatform)
{
    TempDir dir;
    ChildProcess sim;
    ASSERT_TRUE(sim.Start(QEL_SIMPLATFORM_PATH,
                          {"--control", "--groups", "1", "--departments", "1", "--devices", "1", "--channels", "1",
                           "--video", "cif", "--clip-seconds", "1", "--analytics-channels", "1", "--device-port-base",
                           std::to_string(FreeLoopbackPortRange(2) - 1)},
                          {std::string("QEL_SIM_PASSWORD=") + kPassword}));
    std::string line;
    ASSERT_TRUE(sim.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
    const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));

    ChildProcess cli;
    ASSERT_TRUE(cli.Start(QEL_CLI_PATH, {"--host", "127.0.0.1", "--port", std::to_string(port), "--user", "admin",
                                         "--timeout", "30000", "--commands", "--picture-dir", dir.path()}));
    ASSERT_TRUE(cli.WriteLine(kPassword));
    ASSERT_TRUE(cli.WaitForText("qel-cli: logged in as admin", kWaitMs));
    bool routed = false;
    for (int tries = 0; tries < 60 && !routed; ++tries) {
        ASSERT_TRUE(cli.WriteLine("routes"));
        ASSERT_TRUE(cli.WaitForText("DMS connection(s)", kWaitMs, &line));
        routed = line.find("1 device route(s) over 1 DMS connection(s)") != std::string::npos;
        if (!routed) {
            ASSERT_TRUE(cli.WriteLine("wait 1"));
            ASSERT_TRUE(cli.WaitForText("qel-cli: ok wait", kWaitMs));
        }
    }
    ASSERT_TRUE(routed) << line;

    // ch1_1_1 is channel 0 of dev1_1: its analytics channel is dev1_1001.
    ASSERT_TRUE(cli.WriteLine("ivsrules ch1_1_1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ivs dev1_1001: door(3) fence(2)", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("open ch1_1_1 1 direct"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1 ch1_1_1 direct: playing", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("ivsdraw 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok ivsdraw", kWaitMs));
    // The window shows pictures once the device has encoded its clip: a few tries, a second apart.
    const std::string shot = dir.path() + "/window1.png";
    bool saved = false;
    for (int tries = 0; tries < 60 && !saved; ++tries) {
        ASSERT_TRUE(cli.WriteLine("wait 1"));
        ASSERT_TRUE(cli.WaitForText("qel-cli: ok wait", kWaitMs));
        ASSERT_TRUE(cli.WriteLine("snap 1 " + shot));
        ASSERT_TRUE(cli.WaitFor(
            [&](const std::string& text) {
                saved = text.find("saved to " + shot) != std::string::npos;
                return saved || text.find("has no picture yet") != std::string::npos;
            },
            kWaitMs));
    }
    ASSERT_TRUE(saved);
    EXPECT_GT(fs::file_size(shot), 1000u);
#ifdef QEL_SCREENSHOT_DIR
    fs::create_directories(QEL_SCREENSHOT_DIR);
    fs::copy_file(shot, std::string(QEL_SCREENSHOT_DIR) + "/ivs-cli-window.png", fs::copy_options::overwrite_existing);
#endif

    // An analytics alarm, then its picture: the UI hears of both, and the picture is saved.
    ASSERT_TRUE(sim.WriteLine("ivs-alarm dev1_1 2 0 17"));
    ASSERT_TRUE(sim.WaitForText("DMS control done: ivs-alarm", kWaitMs));
    ASSERT_TRUE(sim.WriteLine("ivs-picture dev1_1 17"));
    ASSERT_TRUE(sim.WaitForText("DMS control done: ivs-picture", kWaitMs));
    const auto alarmLine = [](const std::string& text) {
        return text.rfind("2 2002 ", 0) == 0 && text.find("\"dev1_1\"") != std::string::npos;
    };
    ASSERT_TRUE(cli.WaitFor(alarmLine, kWaitMs));
    ASSERT_TRUE(cli.WaitFor(alarmLine, kWaitMs));
    const fs::path folder = fs::path(dir.path()) / "IVS" / "dev1_1" / "1";
    std::vector<fs::path> pictures;
    std::vector<fs::path> records;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.substr(name.size() - 4) == ".jpg") {
            pictures.push_back(entry.path());
        } else if (name.size() > 8 && name.substr(name.size() - 8) == ".jpg.ivs") {
            records.push_back(entry.path());
        }
    }
    ASSERT_EQ(pictures.size(), 1u);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].string(), pictures[0].string() + ".ivs");
    EXPECT_EQ(pictures[0].filename().string().substr(pictures[0].filename().string().size() - 13), "_[2]_[17].jpg");
    EXPECT_EQ(fs::file_size(records[0]), 91136u);
    EXPECT_GT(fs::file_size(pictures[0]), 1000u);

    ASSERT_TRUE(cli.WriteLine("quit"));
    EXPECT_EQ(cli.WaitExit(kWaitMs), 0);
}

}  // namespace
