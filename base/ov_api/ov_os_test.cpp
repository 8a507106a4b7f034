#include "base/ov_api/ov_os.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

#include "base/test/wait_until.h"

namespace {

struct Probe {
    std::atomic<int> ran{0};
    std::atomic<int> niceSeen{-100};
    std::atomic<uint32_t> tid{0};
};

uint32_t probeThread(void* arg)
{
    auto* p = static_cast<Probe*>(arg);
    p->tid = OV_GetCurrentThreadId();
    errno = 0;
    p->niceSeen = getpriority(PRIO_PROCESS, 0);
    p->ran = 1;
    return 7;
}

bool waitFor(const std::atomic<int>& flag, int ms)
{
    const int64_t until = OV_GetMilliseconds() + ms;
    while (flag.load() == 0 && OV_GetMilliseconds() < until)
        OV_Sleep(1);
    return flag.load() != 0;
}

// The thread's state letter from /proc (R running, S sleeping, ...), or '\0' once it is gone.
char threadState(uint32_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t name = line.rfind(')');  // the name in brackets may hold spaces
    return name != std::string::npos && name + 2 < line.size() ? line[name + 2] : '\0';
}

TEST(OV_CreateThread, UnchangedPriorityRunsAtOnceAndJoinGivesExitCode)
{
    Probe p;
    uint32_t id = 0;
    OV_ThreadHandle h = nullptr;
    ASSERT_EQ(OV_CreateThread(probeThread, &p, 0, &id, &h, OV_PRIORITY_UNCHANGED, 0), 0);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(waitFor(p.ran, 30000));
    uint32_t code = 0;
    EXPECT_EQ(OV_JoinThread(h, &code), 0);
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(id, p.tid.load());
    EXPECT_FALSE(OV_IsCurrentThread(id));
    EXPECT_TRUE(OV_IsCurrentThread(OV_GetCurrentThreadId()));
}

TEST(OV_CreateThread, OtherPriorityIsSetBeforeTheThreadRuns)
{
    // Lowering the priority is always allowed: -2 (lowest) maps to nice 10.
    Probe p;
    OV_ThreadHandle h = nullptr;
    ASSERT_EQ(OV_CreateThread(probeThread, &p, 0, nullptr, &h, -2, 0), 0);
    EXPECT_TRUE(waitFor(p.ran, 30000));
    EXPECT_EQ(p.niceSeen.load(), 10);
    EXPECT_EQ(OV_JoinThread(h, nullptr), 0);
}

TEST(OV_CreateThread, SuspendedFlagKeepsThreadHeldUntilResumed)
{
    Probe p;
    OV_ThreadHandle h = nullptr;
    uint32_t id = 0;
    ASSERT_EQ(OV_CreateThread(probeThread, &p, OV_CREATE_SUSPENDED, &id, &h, -1, 0), 0);
    // The thread has given its id and waits for no lock of ours any more. Held, it sleeps at its
    // gate; let through, it would run the probe, which never sleeps, before it could sleep.
    ASSERT_TRUE(WaitUntil([&] {
        const char state = threadState(id);
        return state == 'S' || state == '\0';
    }));
    EXPECT_EQ(p.ran.load(), 0);
    EXPECT_EQ(OV_GetThreadPriority(h), -1);
    EXPECT_EQ(OV_ResumeThread(h), 0);
    EXPECT_TRUE(waitFor(p.ran, 30000));
    EXPECT_EQ(OV_ResumeThread(h), -1);
    EXPECT_EQ(OV_JoinThread(h, nullptr), 0);
}

TEST(OV_CreateThread, WithoutHandleRunsDetached)
{
    // Leak checking at exit shows a record left behind; the thread itself must still run.
    Probe p;
    ASSERT_EQ(OV_CreateThread(probeThread, &p, 0, nullptr, nullptr, OV_PRIORITY_UNCHANGED, 0), 0);
    EXPECT_TRUE(waitFor(p.ran, 30000));
    // The thread has ended (its task is gone) before the probe goes out of scope.
    const std::string task = "/proc/self/task/" + std::to_string(p.tid.load());
    EXPECT_TRUE(WaitUntil([&] { return ::access(task.c_str(), F_OK) != 0; }));
}

TEST(OV_CreateThread, CustomStackSizeWorks)
{
    Probe p;
    OV_ThreadHandle h = nullptr;
    ASSERT_EQ(OV_CreateThread(probeThread, &p, 0, nullptr, &h, OV_PRIORITY_UNCHANGED, 256 * 1024), 0);
    EXPECT_EQ(OV_JoinThread(h, nullptr), 0);
    EXPECT_EQ(p.ran.load(), 1);
}

TEST(OV_JoinThread, AbsentHandleFails)
{
    EXPECT_EQ(OV_JoinThread(nullptr, nullptr), -1);
}

TEST(OV_GetMilliseconds, MeasuresSleep)
{
    const int64_t a = OV_GetMilliseconds();
    OV_Sleep(200);  // the sleep is what is measured here
    const int64_t d = OV_GetMilliseconds() - a;
    EXPECT_GE(d, 199);
    EXPECT_LT(d, 60000);  // milliseconds, not microseconds, even on a stalled machine
}

int64_t fixedClock()
{
    return 1418292005123LL;
}  // 2014-12-11 10:00:05.123 UTC

TEST(OV_LocalTime, WallClockHookAndConversion)
{
    OV_SetWallClock(fixedClock);
    const OV_DateTime t = OV_GetLocalTime();  // tests run with TZ=UTC
    OV_SetWallClock(nullptr);
    EXPECT_EQ(t.year, 2014);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 11);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 5);
    EXPECT_EQ(t.millisecond, 123);
    EXPECT_GT(OV_GetUtcMilliseconds(), fixedClock());
}

}  // namespace
