#include "base/text/cmdswitches.h"

#include <gtest/gtest.h>

namespace {

TEST(CmdSwitches, ValueRunsToTheNextDashAndAWordIsAWholeSwitch)
{
    const std::string line = "-i 10.1.1.2 -p 9000 -u admin -wstdin -hide";
    EXPECT_EQ(qel::SwitchValue(line, "-i"), "10.1.1.2");
    EXPECT_EQ(qel::SwitchValue(line, "-p"), "9000");
    EXPECT_EQ(qel::SwitchValue(line, "-x"), "");
    EXPECT_EQ(qel::SwitchValue("-w pass-word", "-w"), "pass");

    struct Case {
        const char* text;
        const char* word;
        bool expected;
    } cases[] = {
        {"-u a -wstdin", "-wstdin", true},  {"-u a -wstdin", "-w", false},    {"-wstdin", "-wstdin", true},
        {"-wstdinx", "-wstdin", false},     {"-w secret", "-w", true},        {"x-w a", "-w", false},
        {"-w", "-w", true},                 {"-wstdin -w p", "-w", true},     {"", "-w", false},
        {"-autologin", "", false},          {"a\t-hide\tb", "-hide", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qel::HasSwitchWord(c.text, c.word), c.expected) << c.text << " / " << c.word;
}

}  // namespace
