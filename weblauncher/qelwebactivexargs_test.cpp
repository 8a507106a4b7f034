/*
 * Exercises the checks and the command building with tables of accepted and refused input.
 * Accepted rows compare the whole argument array and the standard input text, while refused rows
 * expect false. A further test joins the arguments with blanks and reads them back through the
 * switch functions, which ties the value rules to that reader. The last one covers the path of the
 * updater.
 */
#include "weblauncher/qelwebactivexargs.h"

#include <gtest/gtest.h>

#include "base/text/cmdswitches.h"

namespace {

using namespace qel::weblauncher;
using Args = std::vector<std::string>;

// Matches the host, port and user that the start option test passes in, so its rows need to list
// only what follows "-wstdin".
const Args kHead = {"-i", "10.0.0.5", "-p", "8000", "-u", "admin", "-wstdin"};

// Appends to a copy, so kHead stays the same for each row.
Args With(Args tail)
{
    Args all = kHead;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

TEST(WebLauncherArgs, StartOptionsAndAutoLoginMakeTheArgumentArray)
{
    // In the rows, only nParam 1 adds "-autologin"; 2 and -1 are accepted but add nothing. The
    // word "-autologin" is refused when it comes through the options text, as is "-wstdin". In
    // "-op Monitor extra" the value is consumed first, and then "extra" fails as an unknown
    // option.
    struct Case {
        const char* options;
        int32_t nParam;
        bool accepted;
        Args args;
    } cases[] = {
        {"", 0, true, With({})},
        {"", 1, true, With({"-autologin"})},
        {"", 2, true, With({})},
        {"", -1, true, With({})},
        {"-hide", 1, true, With({"-hide", "-autologin"})},
        {"-op Monitor -cam ch1_1_1", 0, true, With({"-op", "Monitor", "-cam", "ch1_1_1"})},
        {"  -devname  门口  -devid 1001 ", 0, true, With({"-devname", "门口", "-devid", "1001"})},
        // Only the client's start options; each once, each with its value.
        {"-nocheck", 0, false, {}},
        {"x -w evil", 0, false, {}},
        {"-autologin", 0, false, {}},
        {"-wstdin", 0, false, {}},
        {"-op", 0, false, {}},
        {"-op -hide", 0, false, {}},
        {"-hide -hide", 0, false, {}},
        {"-cam a-b", 0, false, {}},
        {"-cam a\tb", 0, false, {}},
        {"-op Monitor extra", 0, false, {}},
    };
    for (const Case& c : cases) {
        UpdaterCommand command;
        std::string why;
        EXPECT_EQ(BuildUpdaterCommand("10.0.0.5", 8000, "admin", "pw", c.options, c.nParam, &command, &why), c.accepted)
            << c.options;
        if (c.accepted) {
            EXPECT_EQ(command.args, c.args) << c.options;
            EXPECT_EQ(command.input, "pw\n");
        } else {
            // A refusal must say why, since the caller has nothing else to log.
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(WebLauncherArgs, HostPortUserAndPasswordAreChecked)
{
    // The rows sit on both sides of the limits: ports 1 and 65535 against 0 and 65536, and
    // passwords of 255 against 256 bytes. Blanks and dashes are allowed in a password, which
    // travels on standard input, but not in a user name, which is an argument.
    struct Case {
        const char* host;
        int32_t port;
        std::string user;
        std::string password;
        bool accepted;
    } cases[] = {
        {"127.0.0.1", 1, "admin", "", true},
        {"server.example", 65535, "张三", "p w -x", true},
        {"Demo01", 80, "u_1.x", std::string(255, 'p'), true},
        {"127.0.0.1", 0, "admin", "", false},
        {"127.0.0.1", 65536, "admin", "", false},
        {"127.0.0.1", -1, "admin", "", false},
        {"", 80, "admin", "", false},
        {"10.0.0.1 -nocheck", 80, "admin", "", false},
        {"-i", 80, "admin", "", false},
        {"my-host", 80, "admin", "", false},
        {"300.1.1.1", 80, "admin", "", false},
        {"host\n", 80, "admin", "", false},
        {"h_st", 80, "admin", "", false},
        {"127.0.0.1", 80, "", "", false},
        {"127.0.0.1", 80, "ad min", "", false},
        {"127.0.0.1", 80, "-autologin", "", false},
        {"127.0.0.1", 80, "a-w", "", false},
        {"127.0.0.1", 80, "ad\x01min", "", false},
        {"127.0.0.1", 80, "ad\x7fmin", "", false},
        {"127.0.0.1", 80, std::string(256, 'u'), "", false},
        {"127.0.0.1", 80, "admin", std::string(256, 'p'), false},
        {"127.0.0.1", 80, "admin", "two\nlines", false},
        {"127.0.0.1", 80, "admin", "cr\r", false},
        {"127.0.0.1", 80, "admin", std::string("zero\0byte", 9), false},
    };
    for (const Case& c : cases) {
        UpdaterCommand command;
        // Passing nullptr for the reason also covers refusals whose caller does not ask for one.
        EXPECT_EQ(BuildUpdaterCommand(c.host, c.port, c.user, c.password, "", 0, &command, nullptr), c.accepted)
            << c.host << " " << c.port << " " << c.user;
        if (c.accepted) {
            EXPECT_EQ(command.args, (Args{"-i", c.host, "-p", std::to_string(c.port), "-u", c.user, "-wstdin"}));
            EXPECT_EQ(command.input, c.password + "\n");
            // The empty password is excepted because find with an empty string succeeds in any
            // argument. Otherwise no argument may contain the password, so a new accepted row
            // needs one that is not part of its host, port, user or a switch.
            for (const std::string& arg : command.args)
                EXPECT_TRUE(c.password.empty() || arg.find(c.password) == std::string::npos);
        }
    }
}

// Guards the rule that values hold no blank and no dash: each must survive being joined into one
// line and read back by its switch.
TEST(WebLauncherArgs, TheJoinedArgumentsReadBackAsTheSameSwitches)
{
    UpdaterCommand command;
    ASSERT_TRUE(
        BuildUpdaterCommand("srv.local", 9000, "op1", "secret", "-op Monitor -devid 77 -hide", 1, &command, nullptr));
    std::string line;
    for (const std::string& arg : command.args)
        line += (line.empty() ? "" : " ") + arg;
    EXPECT_EQ(qel::SwitchValue(line, "-i"), "srv.local");
    EXPECT_EQ(qel::SwitchValue(line, "-p"), "9000");
    EXPECT_EQ(qel::SwitchValue(line, "-u"), "op1");
    EXPECT_EQ(qel::SwitchValue(line, "-op"), "Monitor");
    EXPECT_EQ(qel::SwitchValue(line, "-devid"), "77");
    EXPECT_TRUE(qel::HasSwitchWord(line, "-wstdin"));
    // "-wstdin" must count as a word of its own and not also be found as the shorter "-w".
    EXPECT_FALSE(qel::HasSwitchWord(line, "-w"));
    EXPECT_TRUE(qel::HasSwitchWord(line, "-hide"));
    EXPECT_TRUE(qel::HasSwitchWord(line, "-autologin"));
}

TEST(WebLauncherArgs, TheUpdaterLiesBesideTheLibraryWithOneSlash)
{
    EXPECT_EQ(UpdaterBeside("/opt/qel/libQelWebActiveX.so"), "/opt/qel/Tavrin");
    // A doubled slash in the folder is kept as it stands; the updater's name simply follows the
    // last one.
    EXPECT_EQ(UpdaterBeside("/opt/qel//libQelWebActiveX.so"), "/opt/qel//Tavrin");
    EXPECT_EQ(UpdaterBeside("/opt/qel/"), "/opt/qel/Tavrin");
    EXPECT_EQ(UpdaterBeside("/libQelWebActiveX.so"), "/Tavrin");
    // Without a slash there is no folder to look in, so the result is empty and the control starts
    // nothing.
    EXPECT_EQ(UpdaterBeside("libQelWebActiveX.so"), "");
    EXPECT_EQ(UpdaterBeside(""), "");
}

}  // namespace
