// The login window's decisions as tables.
#include "client/login/loginrules.h"

#include <gtest/gtest.h>

namespace {

// Each row is one CheckEntry call. The keep flags show how far the checks got: a refused user name
// keeps nothing, a missing server keeps the user alone, and later refusals keep both. The row with
// an empty user and port 70000 fixes that the user check comes before the port check, so the port
// box is not cleared.
TEST(LoginRules, TheTypedValuesAreCheckedInOrderAndKeptUpToTheRefusal)
{
    const struct {
        const char* user;
        const char* server;
        int port;
        const char* message;
        bool keepUser;
        bool keepServer;
        bool clearPort;
    } cases[] = {
        {"admin", "127.0.0.1", 9000, "", true, true, false},
        {"admin", "127.0.0.1", 65535, "", true, true, false},
        {" admin", "127.0.0.1", 9000, "User Name can't include blank!", false, false, false},
        {"admin\t", "", 70000, "User Name can't include blank!", false, false, false},  // blanks first
        {" ", "127.0.0.1", 9000, "User Name can't include blank!", false, false, false},
        {"ad min", "127.0.0.1", 9000, "", true, true, false},  // blanks inside are the name's
        {"admin", "", 9000, "IP must be written!", true, false, false},
        {"", "", 9000, "IP must be written!", true, false, false},  // the server before the user
        {"", "127.0.0.1", 9000, "User Name can't be empty!", true, true, false},
        {"", "127.0.0.1", 70000, "User Name can't be empty!", true, true, false},
        {"admin", "127.0.0.1", 65536, "This port is overload!", true, true, true},
    };
    for (const auto& c : cases) {
        const loginrules::EntryCheck check = loginrules::CheckEntry(c.user, c.server, c.port);
        // The inputs are streamed into the failure message because all rows share this line, and
        // the line number alone would not tell which row failed.
        EXPECT_EQ(check.message, c.message) << "'" << c.user << "' '" << c.server << "' " << c.port;
        EXPECT_EQ(check.keepUser, c.keepUser) << "'" << c.user << "'";
        EXPECT_EQ(check.keepServer, c.keepServer) << "'" << c.user << "' '" << c.server << "'";
        EXPECT_EQ(check.clearPort, c.clearPort) << c.port;
    }
}

// Covers both sides of the length limit. "999999999" has nine characters and is still converted,
// while "1234567890" has ten and gives 65536 * 10 = 655360. Both exceed 65535. An empty box reads
// as 0.
TEST(LoginRules, APortBoxReadsItsDigitsAndALongRunIsOutOfRange)
{
    const struct {
        const char* text;
        int port;
    } cases[] = {
        {"9000", 9000}, {"", 0}, {"65536", 65536}, {"999999999", 999999999}, {"1234567890", 655360},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loginrules::PortOf(c.text), c.port) << c.text;
}

// Runs all four combinations of the two flags. The last row is the telling one: with a command
// line user, a kept password neither checks the button nor fills the boxes.
TEST(LoginRules, TheSavePasswordButtonStartsOffAndGreyForACommandLineUser)
{
    const struct {
        bool commandLine;
        bool kept;
        bool checked;
        bool enabled;
        bool fill;
    } cases[] = {
        {false, false, false, true, false},
        {false, true, true, true, true},
        {true, false, false, false, false},
        {true, true, false, false, false},
    };
    for (const auto& c : cases) {
        const loginrules::SavePasswordState state = loginrules::StartState(c.commandLine, c.kept);
        EXPECT_EQ(state.checked, c.checked) << c.commandLine << c.kept;
        EXPECT_EQ(state.enabled, c.enabled) << c.commandLine << c.kept;
        EXPECT_EQ(state.fillKept, c.fill) << c.commandLine << c.kept;
    }
}

}  // namespace
