// The test helper that runs programs as child processes: writing to one that has ended fails
// instead of ending the test; one that prints more than a pipe holds is not stopped by a test
// that reads nothing meanwhile.
#include "tools/tests/childprocess.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace {

TEST(ChildProcessTest, WritingToAChildThatHasEndedFails)
{
    ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "exit 3"}));
    EXPECT_EQ(child.WaitExit(30000), 3);
    // Its input's reading end is gone with it: the write fails and this process goes on.
    EXPECT_FALSE(child.WriteLine("more"));
    EXPECT_FALSE(child.WriteLine("and more"));
}

// What the simulated platform does while a test waits on its sockets: it prints a line for
// every request. The child goes on to its end while nothing is read, and every line is there
// afterwards, in order.
TEST(ChildProcessTest, AChildPrintingMoreThanAPipeHoldsEndsWhileNothingIsRead)
{
    ChildProcess child;
    // 20,000 lines of 100 bytes, some thirty pipes' worth, then the last one.
    const std::string line99(99, 'x');
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "yes " + line99 + " | head -n 20000; echo last; exit 5"}));
    // Its end, waited for without reading a line.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, child.Pid(), 0));
    ASSERT_GE(ended, 0);
    pollfd p{ended, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 60000), 1) << "the child stopped in a write";
    ::close(ended);
    std::string line;
    int lines = 0;
    while (child.ReadLine(&line, 30000) && line == line99)
        ++lines;
    EXPECT_EQ(lines, 20000);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(child.WaitExit(30000), 5);
}

}  // namespace
