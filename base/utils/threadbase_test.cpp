#include "base/utils/threadbase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/log/ov_dailylogger.h"
#include "base/ov_api/ov_os.h"
#include "base/test/captured_output.h"
#include "base/test/wait_until.h"
#include "base/utils/ov_event.h"
#include "base/utils/ov_threadchecker.h"

namespace {

// Sets a flag as the thread that made it ends, after its last run() has returned.
struct ThreadEndFlag {
    std::atomic<bool>* flag = nullptr;
    ~ThreadEndFlag()
    {
        if (flag != nullptr)
            flag->store(true);
    }
};

class CountingThread : public ThreadBase {
public:
    explicit CountingThread(int endOn = -1) : endOn_(endOn) {}
    ~CountingThread() override { stop(); }
    int run() override
    {
        thread_local ThreadEndFlag endFlag;
        endFlag.flag = &ended;
        const int n = ++calls;
        if (stopFromInside && n == 1) {
            stopResult = stop() ? 1 : 0;
            return 0;
        }
        if (n == endOn_)
            return -1;
        OV_Sleep(1);  // a pass of work; keeps the loop from spinning the core
        return 0;
    }
    std::atomic<int> calls{0};
    std::atomic<int> stopResult{-1};
    std::atomic<bool> ended{false};  // the thread that called run() has ended
    bool stopFromInside = false;

private:
    int endOn_;
};

bool waitForState(const ThreadBase& t, int state, int ms)
{
    const int64_t until = OV_GetMilliseconds() + ms;
    while (t.state() != state && OV_GetMilliseconds() < until)
        OV_Sleep(1);
    return t.state() == state;
}

TEST(ThreadBase, StopWithoutStartChangesNothing)
{
    CountingThread t;
    EXPECT_TRUE(t.stop());
    EXPECT_EQ(t.state(), ThreadBase::kIdle);
    EXPECT_EQ(t.calls.load(), 0);
}

TEST(ThreadBase, StartTwiceStartsOneThread)
{
    CountingThread t;
    EXPECT_TRUE(t.start());
    const uint32_t id = t.threadId();
    EXPECT_TRUE(t.start());
    EXPECT_EQ(t.threadId(), id);
    EXPECT_TRUE(t.stop());
    EXPECT_EQ(t.state(), ThreadBase::kIdle);
    EXPECT_EQ(t.threadId(), 0u);
}

TEST(ThreadBase, NegativeRunEndsThreadAfterThreeCallsWithOneInfoLine)
{
    CapturedStderr err;
    OV_GetLogger()->setConsole(true);
    CountingThread t(3);
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(waitForState(t, ThreadBase::kStopping, 30000));
    // Once the thread has ended, no call can follow.
    ASSERT_TRUE(WaitUntil([&] { return t.ended.load(); }));
    EXPECT_EQ(t.calls.load(), 3);
    // Stopping: nothing is started. A thread calls run() only while the state is running, and
    // start() sets that before it makes one.
    EXPECT_TRUE(t.start());
    EXPECT_EQ(t.state(), ThreadBase::kStopping);
    EXPECT_TRUE(t.stop());
    EXPECT_EQ(t.calls.load(), 3);
    EXPECT_EQ(t.state(), ThreadBase::kIdle);
    OV_GetLogger()->setConsole(false);
    const std::string out = err.take();
    EXPECT_EQ(err.count(out, "exit because of return value!"), 1);
    EXPECT_NE(out.find("[INFO]thread="), std::string::npos) << out;
    // A new start runs a new thread.
    t.calls = 0;
    EXPECT_TRUE(t.start());
    ASSERT_TRUE(waitForState(t, ThreadBase::kStopping, 30000));
    EXPECT_TRUE(t.stop());
}

TEST(ThreadBase, StopFromInsideRunIsRefusedAndThreadEndsAfterThatPass)
{
    CapturedStderr err;
    OV_GetLogger()->setConsole(true);
    CountingThread t;
    t.stopFromInside = true;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(waitForState(t, ThreadBase::kStopping, 30000));
    // stop() marks the thread stopping before it returns its answer to run().
    ASSERT_TRUE(WaitUntil([&] { return t.stopResult.load() != -1; }));
    // Once the thread has ended, no second call can follow.
    ASSERT_TRUE(WaitUntil([&] { return t.ended.load(); }));
    EXPECT_EQ(t.stopResult.load(), 0);
    EXPECT_EQ(t.calls.load(), 1);
    EXPECT_TRUE(t.stop());
    OV_GetLogger()->setConsole(false);
    const std::string out = err.take();
    EXPECT_NE(out.find("[ERR]thread close in self, should not do this!!!! thread = "), std::string::npos) << out;
}

// A thread that idles on an event far longer than any test runs.
class IdlingThread : public ThreadBase {
public:
    ~IdlingThread() override { stop(); }
    int run() override
    {
        ++passes;
        woken.store(wake_.Wait(24u * 3600 * 1000) ? 1 : 0);
        return 0;
    }
    void Wake() { wake_.Set(); }
    std::atomic<int> passes{0};
    std::atomic<int> woken{-1};  // the last wait: 1 ended by the event, 0 timed out

protected:
    void wakeForStop() override { Wake(); }

private:
    OV_Event wake_;
};

TEST(ThreadBase, StopEndsTheIdleWaitOfARunningPass)
{
    IdlingThread t;
    ASSERT_TRUE(t.start());
    ASSERT_TRUE(WaitUntil([&] { return t.passes.load() == 1; }));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] { stopped = t.stop(); });
    const bool returned = WaitUntil([&] { return stopped.load(); });
    if (!returned) {
        t.Wake();  // stop() did not wake it: end the wait here so the stopper can be joined
    }
    stopper.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(t.woken.load(), 1);
    EXPECT_EQ(t.passes.load(), 1);
    EXPECT_EQ(t.state(), ThreadBase::kIdle);
}

TEST(ThreadBase, DestroyingRunningThreadJoinsIt)
{
    auto* t = new CountingThread;
    ASSERT_TRUE(t->start());
    ASSERT_TRUE(WaitUntil([&] { return t->calls.load() > 0; }));  // running
    delete t;  // joins before the object is gone (the sanitizer would catch a use after free)
}

}  // namespace

TEST(OV_ThreadChecker, BindsToTheFirstThreadThatAsks)
{
    OV_ThreadChecker checker;
    EXPECT_TRUE(checker.CalledOnValidThread());
    EXPECT_TRUE(checker.CalledOnValidThread());
    bool other = true;
    std::thread([&] { other = checker.CalledOnValidThread(); }).join();
    EXPECT_FALSE(other);
    checker.Detach();
    std::thread([&] { other = checker.CalledOnValidThread(); }).join();
    EXPECT_TRUE(other);
    EXPECT_FALSE(checker.CalledOnValidThread());
}
