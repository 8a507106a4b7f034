// qel-cli's commands of the configuration handler against the simulated CMS, both as child
// processes on 127.0.0.1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/tests/childprocess.h"

namespace {

constexpr int32_t kWaitMs = 15000;
const char* const kPassword = "config-cli-word";

// One login session carries the whole test, so the order matters: the platform prints its port
// before the cli can start, and scheme 5 is uploaded before it is fetched. A failed ASSERT ends
// the test there, since later steps build on earlier ones.
TEST(ConfigCli, UploadsFetchesAnAlarmSchemePartAndChangesThePassword)
{
    ChildProcess cms;
    ASSERT_TRUE(
        cms.Start(QEL_SIMPLATFORM_PATH, {"--control", "--no-devices"}, {std::string("QEL_SIM_PASSWORD=") + kPassword}));
    std::string line;
    ASSERT_TRUE(cms.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
    const int port = std::stoi(line.substr(line.find("127.0.0.1:") + 10));

    ChildProcess cli;
    ASSERT_TRUE(cli.Start(QEL_CLI_PATH, {"--host", "127.0.0.1", "--port", std::to_string(port), "--user", "admin",
                                         "--timeout", "5000", "--commands"}));
    // The password goes in as the first line of input, not among the arguments.
    ASSERT_TRUE(cli.WriteLine(kPassword));
    ASSERT_TRUE(cli.WaitForText("qel-cli: logged in as admin", kWaitMs));

    ASSERT_TRUE(cli.WriteLine("upload 8"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok upload", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("upload 7"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: failed upload", kWaitMs));
    // Kind 7 is taken as a command and fails; 11 is answered with the usage line instead.
    ASSERT_TRUE(cli.WriteLine("upload 11"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: usage: upload KIND [SCHEME]", kWaitMs));

    // The links of scheme 5 as uploaded come back; its global part was never stored.
    ASSERT_TRUE(cli.WriteLine("upload 3 5"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok upload", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("fetchscheme 5 3"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok fetchscheme", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("fetchscheme 5 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: message: Failed to get alarm config!", kWaitMs));
    ASSERT_TRUE(cli.WaitForText("qel-cli: failed fetchscheme", kWaitMs));

    // The refused change must leave the old password in force: the next command still gives it as
    // the old one and succeeds.
    ASSERT_TRUE(cli.WriteLine("password wrong-word new-word-1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: message: Invalid old password!", kWaitMs));
    ASSERT_TRUE(cli.WaitForText("qel-cli: failed password", kWaitMs));
    ASSERT_TRUE(cli.WriteLine(std::string("password ") + kPassword + " new-word-1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: message: Success to modify password!", kWaitMs));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok password", kWaitMs));

    ASSERT_TRUE(cli.WriteLine("quit"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: done", kWaitMs));
    EXPECT_EQ(cli.WaitExit(kWaitMs), 0);
    // Checked after the exit, over the output of the whole session: a cli that echoed its password
    // command would fail here.
    for (const std::string& out : cli.Lines()) {
        EXPECT_EQ(out.find(kPassword), std::string::npos) << out;
        EXPECT_EQ(out.find("new-word-1"), std::string::npos) << out;
    }
}

}  // namespace
