/*
 * Checks the lookup of switch values and whole switch words in command text, and the reading of
 * one line from a descriptor. The second test uses a real pipe and looks at both the returned
 * state and the output string. Tables hold the word and pipe cases, so a new one is a new row.
 */
#include "base/text/cmdswitches.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(CmdSwitches, ValueRunsToTheNextDashAndAWordIsAWholeSwitch)
{
    const std::string line = "-i 10.1.1.2 -p 9000 -u admin -wstdin -hide";
    EXPECT_EQ(qel::SwitchValue(line, "-i"), "10.1.1.2");
    EXPECT_EQ(qel::SwitchValue(line, "-p"), "9000");
    EXPECT_EQ(qel::SwitchValue(line, "-x"), "");
    // A dash ends the value even in the middle of a word, so pass-word yields only pass.
    EXPECT_EQ(qel::SwitchValue("-w pass-word", "-w"), "pass");

    // A switch has to match a whole word: -w is not found in -wstdin or x-w, while a tab separates
    // words as a space does.
    struct Case {
        const char* text;
        const char* word;
        bool expected;
    } cases[] = {
        {"-u a -wstdin", "-wstdin", true},
        {"-u a -wstdin", "-w", false},
        {"-wstdin", "-wstdin", true},
        {"-wstdinx", "-wstdin", false},
        {"-w secret", "-w", true},
        {"x-w a", "-w", false},
        {"-w", "-w", true},
        {"-wstdin -w p", "-w", true},
        {"", "-w", false},
        {"-autologin", "", false},
        {"a\t-hide\tb", "-hide", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qel::HasSwitchWord(c.text, c.word), c.expected) << c.text << " / " << c.word;
}

// The input of each case written into a pipe, its write end then closed (or left open).
TEST(CmdSwitches, TheInputLineIsOneBoundedLine)
{
    // The limit passed below is 255 and leaves out the line end: 255 characters with CR LF are
    // read, 256 with LF are too long.
    struct Case {
        std::string input;
        bool closeInput;
        qel::InputLine expected;
        std::string line;
    } cases[] = {
        {"secret\n", true, qel::InputLine::kRead, "secret"},
        {"p w -x\r\nnext line\n", true, qel::InputLine::kRead, "p w -x"},
        {"\n", true, qel::InputLine::kRead, ""},
        {"no line end", true, qel::InputLine::kRead, "no line end"},
        {"", true, qel::InputLine::kNone, ""},
        {std::string(255, 'p') + "\n", true, qel::InputLine::kRead, std::string(255, 'p')},
        {std::string(255, 'p') + "\r\n", true, qel::InputLine::kRead, std::string(255, 'p')},
        {std::string(256, 'p') + "\n", true, qel::InputLine::kTooLong, ""},
        {std::string(300, 'p') + "\n", true, qel::InputLine::kTooLong, ""},
        {"half a line", false, qel::InputLine::kTimedOut, ""},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
        // Without this close the reader sees no end of input, so the half line has to run into the
        // time-out.
        if (c.closeInput)
            close(fds[1]);
        // The preset text shows that the output is written only on kRead.
        std::string line = "untouched";
        EXPECT_EQ(qel::ReadInputLine(fds[0], 255, c.closeInput ? 60000 : 50, &line), c.expected) << c.input;
        EXPECT_EQ(line, c.expected == qel::InputLine::kRead ? c.line : "untouched") << c.input;
        close(fds[0]);
        if (!c.closeInput)
            close(fds[1]);
    }
}

}  // namespace
