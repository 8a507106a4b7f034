#include "platform/ui/uithreadcheck.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

void CalledFromAnotherThread()
{
    std::thread other([] { QEL_ASSERT_UI_THREAD(); });
    other.join();
}

TEST(UiThreadCheck, PassesOnTheUiThread)
{
    QEL_ASSERT_UI_THREAD();
}

#ifndef NDEBUG
TEST(UiThreadCheckDeathTest, AbortsADebugBuildOffTheUiThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CalledFromAnotherThread(), "");
}
#endif

}  // namespace
