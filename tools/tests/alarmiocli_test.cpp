// Alarm inputs and outputs, IP cameras and decoders of the simulated platform, driven through the
// headless driver as child processes on 127.0.0.1: an output switched on and off is printed and
// kept by its DMS, and cameras handed to a decoder reach the simulated CMS as one matrix start
// whose task names each camera with its window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/tests/childprocess.h"
#include "tools/tests/driverline.h"

namespace {

constexpr int32_t kWaitMs = 60000;
const char* const kPassword = "alarm-io-word";

class AlarmIoCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim_ = std::make_unique<ChildProcess>();
        ASSERT_TRUE(
            sim_->Start(QEL_SIMPLATFORM_PATH,
                        {"--control", "--no-devices", "--groups", "1", "--departments", "1", "--devices", "2",
                         "--alarm-inputs", "3", "--alarm-outputs", "2", "--ipc-devices", "1", "--decoders", "1"},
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

TEST_F(AlarmIoCli, OutputsKeepTheirStateAndDecoderTasksReachTheCms)
{
    // The grants route both devices before an output can be switched.
    ASSERT_TRUE(cli_->WriteLine("routes"));
    for (int i = 0; i < 60; ++i) {
        std::string found;
        ASSERT_TRUE(cli_->WaitForText("DMS connection(s)", kWaitMs, &found));
        if (found.find("2 device route(s)") != std::string::npos)
            break;
        cli_->WriteLine("wait 1");
        cli_->WaitForText("qel-cli: ok wait", kWaitMs);
        cli_->WriteLine("routes");
    }
    const struct {
        const char* command;
        const char* printed;
    } outputs[] = {
        {"alarmout dev1_2 1 on", "sim-dms dms1: alarm output dev1_2$1 on"},
        {"alarmout dev1_2 1 off", "sim-dms dms1: alarm output dev1_2$1 off"},
        {"alarmout dev1_1 0 on", "sim-dms dms1: alarm output dev1_1$0 on"},
    };
    for (const auto& c : outputs) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Answer(c.command, 2304).result, 0);
        EXPECT_TRUE(sim_->WaitForText(c.printed, kWaitMs));
    }

    // Two cameras on outputs 0 and 1 of the decoder: one start, each camera in its window.
    EXPECT_EQ(Answer("matrix dec1_1 3 ch1_2_1 ch1_2_2", 1615).result, 0);
    EXPECT_TRUE(sim_->WaitForAll(
        {[](const std::string& t) {
             return t.find("sim-cms: recv cuStartMatrix decoder=dec1_1 output=3 window 1 camera ch1_2_1") !=
                    std::string::npos;
         },
         [](const std::string& t) {
             return t.find("sim-cms: recv cuStartMatrix decoder=dec1_1 output=3 window 2 camera ch1_2_2") !=
                    std::string::npos;
         }},
        kWaitMs));
    ASSERT_TRUE(cli_->WriteLine("quit"));
    EXPECT_EQ(cli_->WaitExit(kWaitMs), 0);
}

}  // namespace
