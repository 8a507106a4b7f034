// The test helper that runs programs as child processes: writing to one that has ended fails
// instead of ending the test.
#include "tools/tests/childprocess.h"

#include <gtest/gtest.h>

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

}  // namespace
