// qel-cli's talk commands against the simulated platform, both as child processes on 127.0.0.1:
// a talk with a device and a broadcast to an audio group of the user's documents; the simulated
// devices report what they received, decoded, and it is the tone qel-cli sent.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/test/temp_dir.h"
#include "tools/tests/childprocess.h"

namespace {

constexpr int32_t kWaitMs = 60000;
const char* const kPassword = "talk-cli-word";

// The device heard the tone in the frames of a codec: 7 8-bit PCM (a talk in the device's own
// format), 14 G.711 A-law (the broadcast's).
bool ToneReport(const std::string& line, int codec)
{
    return line.find("codec " + std::to_string(codec) + ", tone 1000 Hz") != std::string::npos;
}

TEST(TalkCli, TalkAndBroadcastReachTheDevicesAsTheToneSent)
{
    // The user's audio groups: device dev1_1 itself and the first channel of dev1_2, and a camera
    // the organisation does not have (left out).
    TempDir docs;
    {
        std::ofstream audio(docs.path() + "/audio.xml");
        audio << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                 "<AudioConfig id=\"3\">\n"
                 "    <Group id=\"3\" name=\"Gates\">\n"
                 "        <Device id=\"dev1_1\" IsDevEnable=\"1\" />\n"
                 "        <Device id=\"dev1_2\" IsDevEnable=\"0\">\n"
                 "            <channel ChnlNum=\"0\" CameraId=\"ch1_2_1\" />\n"
                 "            <channel ChnlNum=\"9\" CameraId=\"nowhere\" />\n"
                 "        </Device>\n"
                 "    </Group>\n"
                 "</AudioConfig>\n";
    }
    ChildProcess platform;
    ASSERT_TRUE(platform.Start(QEL_SIMPLATFORM_PATH,
                               {"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "2", "--video",
                                "qcif", "--clip-seconds", "1", "--docs-dir", docs.path(), "--device-port-base",
                                std::to_string(FreeLoopbackPortRange(4) - 1)},
                               {std::string("QEL_SIM_PASSWORD=") + kPassword}));
    std::string line;
    ASSERT_TRUE(platform.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
    const int32_t port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    ASSERT_TRUE(platform.WaitForText("media server on", kWaitMs));

    ChildProcess cli;
    ASSERT_TRUE(cli.Start(QEL_CLI_PATH, {"--host", "127.0.0.1", "--port", std::to_string(port), "--user", "admin",
                                         "--timeout", "30000", "--commands"}));
    ASSERT_TRUE(cli.WriteLine(kPassword));
    ASSERT_TRUE(cli.WaitForText("qel-cli: logged in as admin", kWaitMs));

    ASSERT_TRUE(cli.WriteLine("talk dev1_1 tone"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: talk dev1_1: running", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("wait 1"));
    ASSERT_TRUE(cli.WriteLine("stoptalk"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok stoptalk", kWaitMs));
    ASSERT_TRUE(platform.WaitForText("qel-simplatform: talk dev1_1:", kWaitMs, &line));
    EXPECT_TRUE(ToneReport(line, 7)) << line;

    ASSERT_TRUE(cli.WriteLine("broadcast Gates"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: broadcast Gates: running", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("wait 1"));
    ASSERT_TRUE(cli.WriteLine("stoptalk"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok stoptalk", kWaitMs));
    std::vector<std::string> reports;
    ASSERT_TRUE(platform.WaitForAll(
        {[](const std::string& l) { return l.find("qel-simplatform: talk dev1_1:") != std::string::npos; },
         [](const std::string& l) { return l.find("qel-simplatform: talk dev1_2$0:") != std::string::npos; }},
        kWaitMs, &reports));
    for (const std::string& report : reports)
        EXPECT_TRUE(ToneReport(report, 14)) << report;

    ASSERT_TRUE(cli.WriteLine("talk nothing"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: unknown camera \"nothing\"", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("broadcast Nobody"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: unknown audio group \"Nobody\"", kWaitMs));
    // A folder as the sound file is refused, and the program goes on.
    const std::string folder = ::testing::TempDir();
    ASSERT_TRUE(cli.WriteLine("talk dev1_1 " + folder));
    ASSERT_TRUE(cli.WaitForText("qel-cli: cannot read the sound file \"" + folder + "\"", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("quit"));
    // The three refused commands make the exit status say so.
    ASSERT_TRUE(cli.WaitForText("qel-cli: done, 3 command(s) failed", kWaitMs));
    EXPECT_EQ(cli.WaitExit(kWaitMs), 3);
}

}  // namespace
