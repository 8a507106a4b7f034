#include "client/monitor/processmonitorproject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "model/documents/xmlmonitorschemeparser.h"

namespace {

// A handler that keeps the windows as the runner's calls leave them and records every call.
class RecordingHandler : public IMonitorProjectHandler {
public:
    struct Window {
        int busy = 0;
        int kind = 0;
        std::string camera;
        int stream = 0;
    };

    int IsWindowBusy(int window) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (window >= kRunnerWindows)
            return 1;
        const Window& w = windows_[window];
        return w.busy != 0 && w.kind != 3 ? 1 : 0;
    }
    int SetLayout(int count) override { return Record("layout " + std::to_string(count)); }
    std::string GetWindowCamera(int window) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        return windows_[window].camera;
    }
    int GetWindowStream(int window) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        return windows_[window].stream;
    }
    int PlayInWindow(const MonitorTaskItem& item, int window) override
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            windows_[window] = Window{1, 3, item.channelId, item.streamType};
        }
        return Record("play " + std::to_string(window) + " " + item.channelId);
    }
    int StopWindowVideo(const std::string& camera, int stream, int window, int flag) override
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            windows_[window] = Window{};
        }
        return Record("stop " + std::to_string(window) + " " + camera + " " + std::to_string(stream) + " " +
                      std::to_string(flag));
    }
    int ClearWindowVideo(const std::string& camera, int stream, int window) override
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            Window& w = windows_[window];
            if (w.busy != 0 && w.kind != 3 && w.camera == camera && w.stream == stream)
                return 0;
            if (w.kind == 3 && w.camera == camera && w.stream == stream)
                w = Window{};
        }
        return Record("clear " + std::to_string(window) + " " + camera);
    }

    int RestoreLayout() override { return Record("restore layout"); }

    // The operator's hand on a window.
    void SetWindow(int window, Window w)
    {
        std::lock_guard<std::mutex> hold(lock_);
        windows_[window] = std::move(w);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(calls_, {});
    }
    // Waits (bounded) until a call satisfies the test.
    bool WaitForCall(const std::string& call)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(30),
                                 [&] { return std::find(calls_.begin(), calls_.end(), call) != calls_.end(); });
    }

private:
    int Record(std::string call)
    {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back(std::move(call));
        changed_.notify_all();
        return 0;
    }
    std::mutex lock_;
    std::condition_variable changed_;
    Window windows_[kRunnerWindows];
    std::vector<std::string> calls_;
};

constexpr int32_t Hm(int h, int m)
{
    return (h * 60 + m) * 60;
}

struct Item {
    const char* camera;
    int stay;
    int stream = 1;
    int preset = -1;
};

class RunnerTest : public ::testing::Test {
protected:
    RunnerTest()
        : runner_(
              &handler_, [this](const auto& visit) { visit(scheme_); },
              RunnerClock{[this] { return tick_; }, [this] { return minutes_; },
                          [](int32_t time) { return (time / 60) % 1440; }})
    {
    }
    ~RunnerTest() override { runner_.stop(); }

    MonitorTask* AddTask(const char* name, int windows, const std::vector<std::vector<Item>>& items = {})
    {
        MonitorTask* task = scheme_.AddTask(name, windows);
        task->CreateWindows(windows);
        for (size_t w = 0; w < items.size(); ++w)
            for (const Item& i : items[w])
                task->GetWindow(static_cast<int>(w))->AddItem(i.camera, i.stream, i.stay, i.preset);
        return task;
    }
    // One pass at the given tick.
    std::vector<std::string> PassAt(uint32_t tick)
    {
        tick_ = tick;
        runner_.Pass();
        return handler_.Take();
    }

    XMLMonitorSchemeParser scheme_;
    RecordingHandler handler_;
    uint32_t tick_ = 0;
    int minutes_ = 0;
    CProcessMonitorProject runner_;
};

TEST_F(RunnerTest, AProjectPlaysTheTaskWhoseBeginTimeMostRecentlyPassed)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int32_t>> entries;  // task name ("" a task that is gone), begin
        int now;
        const char* plays;  // "" nothing
    };
    const std::vector<Case> cases = {
        {"before the morning entry", {{"Morning", Hm(8, 0)}, {"Evening", Hm(20, 0)}}, 7 * 60 + 59, "Evening"},
        {"at the morning entry", {{"Morning", Hm(8, 0)}, {"Evening", Hm(20, 0)}}, 8 * 60, "Morning"},
        {"at noon", {{"Morning", Hm(8, 0)}, {"Evening", Hm(20, 0)}}, 12 * 60, "Morning"},
        {"equal begin times", {{"Morning", Hm(9, 0)}, {"Evening", Hm(9, 0)}}, 10 * 60, "Morning"},
        {"equal begin times, that minute", {{"Morning", Hm(9, 0)}, {"Evening", Hm(9, 0)}}, 9 * 60, "Morning"},
        {"across midnight", {{"Evening", Hm(23, 30)}}, 10, "Evening"},
        {"a task that is gone", {{"", Hm(8, 0)}, {"Evening", Hm(20, 0)}}, 9 * 60, ""},
    };
    const int32_t morning = AddTask("Morning", 1, {{{"cam-m", 10}}})->id;
    const int32_t evening = AddTask("Evening", 1, {{{"cam-e", 10}}})->id;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runner_.stop();
        handler_.Take();
        scheme_.ClearProjects();
        MonitorProject* project = scheme_.AddProject("Daily");
        for (const auto& [name, begin] : c.entries)
            project->AddTask(std::string(name) == "Morning"   ? morning
                             : std::string(name) == "Evening" ? evening
                                                              : 999,
                             begin, 0);
        ASSERT_TRUE(runner_.RunProject("Daily"));
        minutes_ = c.now;
        const std::vector<std::string> calls = PassAt(1000);
        EXPECT_EQ(runner_.TaskName(), c.plays);
        if (std::string(c.plays).empty())
            EXPECT_TRUE(calls.empty());
        else
            EXPECT_EQ(calls, (std::vector<std::string>{"layout 1",
                                                       std::string("play 0 cam-") + (c.plays[0] == 'M' ? "m" : "e")}));
        handler_.SetWindow(0, {});
    }
}

TEST_F(RunnerTest, AProjectSwitchesTaskWhenTheNextEntryBegins)
{
    const int32_t a = AddTask("A", 1, {{{"cam-a", 10}}})->id;
    const int32_t b = AddTask("B", 1, {{{"cam-b", 10}}})->id;
    MonitorProject* project = scheme_.AddProject("Daily");
    project->AddTask(a, Hm(8, 0), 0);
    project->AddTask(b, Hm(20, 0), 0);
    ASSERT_TRUE(runner_.RunProject("Daily"));
    minutes_ = 19 * 60 + 59;
    EXPECT_EQ(PassAt(0), (std::vector<std::string>{"layout 1", "play 0 cam-a"}));
    EXPECT_TRUE(PassAt(100).empty());
    minutes_ = 20 * 60;
    EXPECT_EQ(PassAt(200), (std::vector<std::string>{"clear 0 cam-a", "layout 1", "play 0 cam-b"}));
}

TEST_F(RunnerTest, ItemsFollowEachOtherAfterTheirStaysAcrossTheTickWrap)
{
    AddTask("Tour", 1, {{{"A", 10}, {"B", 20}, {"C", 30}}});
    ASSERT_TRUE(runner_.RunTask("Tour"));
    const uint32_t t0 = 0xFFFFFFFFu - 15000;  // the tick wraps during B
    EXPECT_EQ(PassAt(t0), (std::vector<std::string>{"layout 1", "play 0 A"}));
    EXPECT_TRUE(PassAt(t0 + 9999).empty());
    EXPECT_EQ(PassAt(t0 + 10000), (std::vector<std::string>{"stop 0 A 1 0", "play 0 B"}));
    EXPECT_TRUE(PassAt(t0 + 29999).empty());
    EXPECT_EQ(PassAt(t0 + 30000), (std::vector<std::string>{"stop 0 B 1 0", "play 0 C"}));
    EXPECT_TRUE(PassAt(t0 + 59999).empty());
    EXPECT_EQ(PassAt(t0 + 60000), (std::vector<std::string>{"stop 0 C 1 0", "play 0 A"}));
}

TEST_F(RunnerTest, AnItemClosedByHandIsOpenedAgainTenSecondsAfterItsLastStart)
{
    AddTask("One", 1, {{{"A", 60}}});
    ASSERT_TRUE(runner_.RunTask("One"));
    EXPECT_EQ(PassAt(5000), (std::vector<std::string>{"layout 1", "play 0 A"}));
    EXPECT_TRUE(PassAt(65000).empty());  // confirmed: it simply stays
    handler_.SetWindow(0, {});           // the operator closes it
    EXPECT_TRUE(PassAt(74999).empty());
    EXPECT_EQ(PassAt(75000), (std::vector<std::string>{"play 0 A"}));
}

TEST_F(RunnerTest, AnotherCameraInAOneItemWindowIsLeftAsItIs)
{
    AddTask("One", 1, {{{"A", 10}}});
    ASSERT_TRUE(runner_.RunTask("One"));
    PassAt(0);
    handler_.SetWindow(0, {1, 3, "X", 1});
    EXPECT_TRUE(PassAt(50000).empty());
}

TEST_F(RunnerTest, TheFirstPassPostsTheLayoutBeforeAnyWindow)
{
    std::vector<std::vector<Item>> items(9);
    for (int w = 0; w < 9; ++w)
        items[w].push_back({w % 2 == 0 ? "even" : "odd", 10});
    AddTask("Nine", 9, items);
    ASSERT_TRUE(runner_.RunTask("Nine"));
    const std::vector<std::string> calls = PassAt(0);
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls.front(), "layout 9");
    EXPECT_EQ(calls[9], "play 8 even");
}

// Stopping clears the items, then gives the grid back the operator's layout; a run stopped
// before it set a layout, and a second stop, leave the layout alone.
TEST_F(RunnerTest, StopClearsEveryItemButTheOperatorsOwnVideoThenGivesTheLayoutBack)
{
    AddTask("Two", 2, {{{"A", 10}, {"B", 10}}, {{"C", 10}}});
    ASSERT_TRUE(runner_.RunTask("Two"));
    PassAt(0);
    handler_.SetWindow(1, {1, 1, "C", 1});  // the operator's own live video of C
    ASSERT_TRUE(runner_.stop());
    EXPECT_EQ(handler_.Take(), (std::vector<std::string>{"clear 0 A", "clear 0 B", "restore layout"}));
    EXPECT_FALSE(runner_.HasTask());
    ASSERT_TRUE(runner_.stop());
    EXPECT_TRUE(handler_.Take().empty());

    ASSERT_TRUE(runner_.RunTask("Two"));
    ASSERT_TRUE(runner_.stop());
    EXPECT_EQ(handler_.Take(), (std::vector<std::string>{"clear 0 A", "clear 0 B"}));
}

TEST_F(RunnerTest, BusyWindowsAreSkippedAfterAResume)
{
    AddTask("Two", 2, {{{"A", 10}, {"B", 10}}, {{"C", 10}, {"D", 10}}});
    ASSERT_TRUE(runner_.RunTask("Two"));
    PassAt(0);
    PassAt(10000);  // B and D
    runner_.Pause(1, 1);
    EXPECT_TRUE(PassAt(30000).empty());
    handler_.SetWindow(1, {1, 1, "mine", 1});  // the operator's live video in a project window
    runner_.ResetWindows();
    tick_ = 30000;
    runner_.Pause(0, 1);  // the thread now runs passes of its own at the same tick
    ASSERT_TRUE(handler_.WaitForCall("play 0 A"));
    runner_.stop();
    const std::vector<std::string> calls = handler_.Take();
    EXPECT_EQ(calls[0], "layout 2");
    // Stopping clears every item in every window; before that nothing touched window 1.
    for (const std::string& call : calls)
        if (call.rfind("clear", 0) != 0)
            EXPECT_EQ(call.find(" 1 "), std::string::npos) << call;
}

TEST_F(RunnerTest, PausedPassesDoNothingAndResumeRepostsTheLayout)
{
    AddTask("One", 4, {{{"A", 10}, {"B", 10}}});
    ASSERT_TRUE(runner_.RunTask("One"));
    PassAt(0);
    runner_.Pause(1, 1);
    EXPECT_TRUE(runner_.IsPaused());
    tick_ = 50000;
    EXPECT_EQ(runner_.Pass(), 1000);
    EXPECT_TRUE(handler_.Take().empty());
    runner_.Pause(0, 1);
    EXPECT_FALSE(runner_.IsPaused());
    ASSERT_TRUE(handler_.WaitForCall("play 0 B"));
    runner_.stop();
    EXPECT_EQ(handler_.Take().front(), "layout 4");
}

TEST_F(RunnerTest, BadSchemesArePlayedSafely)
{
    // 64 windows: the layout and the windows stop at 36.
    std::vector<std::vector<Item>> wide(64);
    for (int w = 0; w < 64; ++w)
        wide[w].push_back({"cam", 10});
    AddTask("Wide", 64, wide);
    ASSERT_TRUE(runner_.RunTask("Wide"));
    std::vector<std::string> calls = PassAt(0);
    ASSERT_EQ(calls.size(), 37u);
    EXPECT_EQ(calls.front(), "layout 36");
    EXPECT_EQ(calls.back(), "play 35 cam");
    runner_.stop();
    handler_.Take();

    // Empty camera ids are left out; stays of 0 last a second, 4294967295 never end within a
    // tick's range.
    AddTask("Odd", 3, {{{"", 10}, {"A", 0}, {"B", 0}}, {{"", 10}}, {{"C", -1}, {"D", 10}}});
    ASSERT_TRUE(runner_.RunTask("Odd"));
    calls = PassAt(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"layout 3", "play 0 A", "play 2 C"}));
    EXPECT_TRUE(PassAt(999).empty());
    EXPECT_EQ(PassAt(1000), (std::vector<std::string>{"stop 0 A 1 0", "play 0 B"}));
    // Window 0 goes on; window 2 stays on C.
    EXPECT_EQ(PassAt(0x7FFFFFFFu), (std::vector<std::string>{"stop 0 B 1 0", "play 0 A"}));
    runner_.stop();
    handler_.Take();

    // A project naming a task that is not there, and names that are not there.
    scheme_.AddProject("Ghost")->AddTask(12345, Hm(0, 0), 0);
    ASSERT_TRUE(runner_.RunProject("Ghost"));
    EXPECT_TRUE(PassAt(0).empty());
    EXPECT_FALSE(runner_.HasTask());
    EXPECT_FALSE(runner_.RunProject("Nobody"));
    EXPECT_FALSE(runner_.RunTask("Nothing"));
    runner_.stop();

    // 10,000 items naming two cameras: played in turn, stopped with one clear per camera.
    MonitorTask* many = AddTask("Many", 1);
    for (int k = 0; k < 10000; ++k)
        many->GetWindow(0)->AddItem(k % 2 == 0 ? "X" : "Y", 1, 10, -1);
    ASSERT_TRUE(runner_.RunTask("Many"));
    EXPECT_EQ(PassAt(0), (std::vector<std::string>{"layout 1", "play 0 X"}));
    EXPECT_EQ(PassAt(10000), (std::vector<std::string>{"stop 0 X 1 0", "play 0 Y"}));
    handler_.SetWindow(0, {});
    runner_.stop();
    EXPECT_EQ(handler_.Take(), (std::vector<std::string>{"clear 0 X", "clear 0 Y", "restore layout"}));
}

TEST(RunnerTaskCopy, TakesTheItemsInOrderWithoutEmptyCameras)
{
    MonitorTask task(7, "T", 2);
    task.CreateWindows(2);
    task.GetWindow(0)->AddItem("A", 2, 15, 3);
    task.GetWindow(0)->AddItem("", 1, 10, -1);
    task.GetWindow(0)->AddItem("B", 1, 10, -1);
    const RunnerTask copy = RunnerTask::CopyOf(task);
    EXPECT_EQ(copy.id, 7);
    ASSERT_EQ(copy.windows.size(), 2u);
    ASSERT_EQ(copy.windows[0].size(), 2u);
    EXPECT_STREQ(copy.windows[0][0].channelId, "A");
    EXPECT_EQ(copy.windows[0][0].preset, 3);
    EXPECT_STREQ(copy.windows[0][1].channelId, "B");
    EXPECT_TRUE(copy.windows[1].empty());
}

}  // namespace
