#include "client/monitor/projectcommandhandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "client/video/wndvideoinfo.h"
#include "model/documents/xmlmonitorschemeparser.h"

namespace {

// The UI side over real window records, recording what it is asked.
class RecordingUi : public IRunnerUi {
public:
    CVideoWindowRecords* Records() override { return &records; }
    void RequestOpenVideo(const std::string& camera, int stream, int isDevice, int window) override
    {
        Add("open " + camera + " " + std::to_string(stream) + " " + std::to_string(isDevice) + " " +
            std::to_string(window));
    }
    void DetachWindowVideo(const std::string& camera, int stream, int window, int flag) override
    {
        Add("detach " + camera + " " + std::to_string(stream) + " " + std::to_string(window) + " " +
            std::to_string(flag));
    }
    void CloseWindowVideo(const std::string& camera, int stream, int window) override
    {
        Add("close " + camera + " " + std::to_string(stream) + " " + std::to_string(window));
    }
    void SetWindowState(int window, int background) override
    {
        Add("state " + std::to_string(window) + " " + std::to_string(background));
    }
    void RepaintWindow(int window) override { Add("repaint " + std::to_string(window)); }
    void SetWindowText(int window, const std::string& text) override
    {
        Add("text " + std::to_string(window) + " '" + text + "'");
    }
    void PostLayout(int count) override
    {
        Add("layout " + std::to_string(count));
        grid.windowCount = count;
    }
    GridLayout Layout() override { return grid; }
    void ShowLayout(const GridLayout& layout) override
    {
        Add("show layout " + std::to_string(layout.windowCount) + " at " + std::to_string(layout.selected));
        grid = layout;
    }
    void ShowStreamTypeError(int window) override { Add("event 30 " + std::to_string(window)); }
    void GotoPreset(int preset, const std::string& camera, int isDevice) override
    {
        Add("preset " + std::to_string(preset) + " " + camera + " " + std::to_string(isDevice));
    }
    int IsDeviceIpc(const std::string& camera) override { return camera.rfind("ipc", 0) == 0 ? 1 : 0; }
    bool LacksSubStream(const std::string& camera, int) override { return camera.find("nosub") != std::string::npos; }
    bool UseProxy() override { return useProxy; }

    void Add(std::string call) { calls.push_back(std::move(call)); }

    CVideoWindowRecords records;
    std::vector<std::string> calls;
    bool useProxy = false;
    GridLayout grid{9, 6};  // the operator's nine windows, the seventh selected
};

// The UI thread's queue as the test drains it.
struct Queue {
    void Post(std::function<void()> work)
    {
        std::lock_guard<std::mutex> hold(lock);
        items.push_back(std::move(work));
        posted.notify_all();
    }
    void Drain()
    {
        for (;;) {
            std::function<void()> work;
            {
                std::lock_guard<std::mutex> hold(lock);
                if (items.empty())
                    return;
                work = std::move(items.front());
                items.pop_front();
            }
            work();
        }
    }
    size_t Size()
    {
        std::lock_guard<std::mutex> hold(lock);
        return items.size();
    }
    std::mutex lock;
    std::condition_variable posted;
    std::deque<std::function<void()>> items;
};

MonitorTaskItem MakeItem(const char* camera, int stream, int preset = -1)
{
    MonitorTaskItem item;
    std::snprintf(item.channelId, sizeof item.channelId, "%s", camera);
    item.streamType = stream;
    item.stayTime = 10;
    item.preset = preset;
    return item;
}

class HandlerTest : public ::testing::Test {
protected:
    HandlerTest()
    {
        auto ui = std::make_unique<RecordingUi>();
        ui_ = ui.get();
        handler_ = std::make_unique<CProjectCommandHandler>(
            std::move(ui), [this](std::function<void()> work) { queue_.Post(std::move(work)); },
            [this](const auto& visit) { visit(scheme_); });
        handler_->PublishWindows();
    }
    WND_VIDEO_INFO& Record(int window) { return *ui_->records.GetWindowInfo(window); }
    void Operator(int window, const char* camera, int kind = 1)
    {
        WND_VIDEO_INFO& r = Record(window);
        r.busy = 1;
        r.kind = kind;
        r.cameraId = camera;
        r.streamType = 1;
    }
    std::vector<std::string> DrainCalls()
    {
        queue_.Drain();
        return std::exchange(ui_->calls, {});
    }

    XMLMonitorSchemeParser scheme_;
    Queue queue_;
    RecordingUi* ui_ = nullptr;
    std::unique_ptr<CProjectCommandHandler> handler_;
};

TEST_F(HandlerTest, ReadsComeFromThePublishedCopyAndActionsWaitInTheQueue)
{
    Operator(4, "live-1");
    EXPECT_EQ(handler_->IsWindowBusy(4), 0);  // not published yet
    handler_->PublishWindows();
    EXPECT_EQ(handler_->IsWindowBusy(4), 1);
    EXPECT_EQ(handler_->GetWindowCamera(4), "live-1");
    EXPECT_EQ(handler_->GetWindowStream(4), 1);
    EXPECT_EQ(handler_->IsWindowBusy(36), 1);
    EXPECT_EQ(handler_->GetWindowCamera(40), "");
    EXPECT_EQ(handler_->GetWindowStream(-1), 0);
    EXPECT_EQ(handler_->PlayInWindow(MakeItem("cam", 1), 36), -1);

    EXPECT_EQ(handler_->PlayInWindow(MakeItem("ipc-7", 1, 5), 0), 0);
    EXPECT_EQ(handler_->GetWindowCamera(0), "ipc-7");  // what the runner asked for, at once
    EXPECT_TRUE(ui_->calls.empty());
    EXPECT_FALSE(Record(0).busy);
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"open ipc-7 1 1 0", "state 0 0", "preset 5 ipc-7 1"}));
    EXPECT_EQ(Record(0).kind, 3);
    EXPECT_EQ(Record(0).cameraId, "ipc-7");
    // The same camera again only moves to the preset.
    handler_->PlayInWindow(MakeItem("ipc-7", 1, 6), 0);
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"preset 6 ipc-7 1"}));
}

TEST_F(HandlerTest, ASubStreamTheDeviceLacksIsRefusedWithoutAPreset)
{
    handler_->PlayInWindow(MakeItem("nosub-1", 2, 9), 3);
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"event 30 3"}));
    EXPECT_EQ(Record(3).busy, 0);
    EXPECT_EQ(handler_->GetWindowCamera(3), "");  // published again: the next switch comes 10 s later
    handler_->PlayInWindow(MakeItem("nosub-1", 1), 3);
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"open nosub-1 1 0 3", "state 3 0"}));
}

TEST_F(HandlerTest, ClearSparesTheOperatorsOwnVideoOfThatCamera)
{
    Operator(0, "A");                        // his own live video of A
    Operator(1, "B");                        // his own live video of another camera
    Operator(2, "C", 3);                     // project video of C
    handler_->ClearWindowVideo("A", 1, 0);   // spared
    handler_->ClearWindowVideo("A", 1, 1);   // closes A's stream on that window, B stays
    handler_->ClearWindowVideo("C", 1, 2);   // closed and the record reset
    handler_->ClearWindowVideo("D", 1, 5);   // idle: caption cleared, close sent all the same
    handler_->ClearWindowVideo("D", 1, 40);  // no such window
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"close A 1 1", "close C 1 2", "state 2 1", "text 5 ''",
                                                      "repaint 5", "close D 1 5"}));
    EXPECT_EQ(Record(0).cameraId, "A");
    EXPECT_EQ(Record(1).cameraId, "B");
    EXPECT_EQ(Record(2).busy, 0);
}

// After a resume the runner starts every window again at its first item, over the project video
// it left there: that video is taken off before the first item is opened, the same camera stays.
TEST_F(HandlerTest, ProjectVideoOfAnotherCameraIsTakenOffBeforeTheNextIsOpened)
{
    Operator(4, "A", 3);
    Operator(5, "B", 3);
    handler_->PublishWindows();
    handler_->PlayInWindow(MakeItem("C", 1), 4);
    handler_->PlayInWindow(MakeItem("B", 1), 5);
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"detach A 1 4 0", "open C 1 0 4", "state 4 0"}));
    EXPECT_EQ(Record(4).cameraId, "C");
    EXPECT_EQ(Record(4).kind, 3);
    EXPECT_EQ(Record(5).cameraId, "B");
    ui_->useProxy = true;
    handler_->PlayInWindow(MakeItem("D", 1), 4);
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"close C 1 4", "state 4 1", "open D 1 0 4", "state 4 0"}))
        << "through the proxy the stream is closed";
}

TEST_F(HandlerTest, AWindowTheOperatorTookBeforeTheQueueRanIsLeftAlone)
{
    Operator(6, "P", 3);
    handler_->PublishWindows();
    handler_->StopWindowVideo("P", 1, 6, 0);
    handler_->PlayInWindow(MakeItem("Q", 1, 2), 6);
    Operator(6, "mine");  // the operator opens his own video before the UI thread gets to it
    EXPECT_TRUE(DrainCalls().empty());
    EXPECT_EQ(Record(6).cameraId, "mine");
    EXPECT_EQ(handler_->IsWindowBusy(6), 1);
}

TEST_F(HandlerTest, StopDetachesAndResetsOrClearsWithAProxy)
{
    Operator(1, "P", 3);
    handler_->PublishWindows();
    handler_->StopWindowVideo("P", 1, 1, 1);
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"detach P 1 1 1"}));
    EXPECT_EQ(Record(1).busy, 0);
    ui_->useProxy = true;
    Operator(1, "P", 3);
    handler_->StopWindowVideo("P", 1, 1, 1);
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"close P 1 1", "state 1 1"}));
}

TEST_F(HandlerTest, TheLayoutIsPosted)
{
    handler_->SetLayout(9);
    EXPECT_EQ(DrainCalls(), (std::vector<std::string>{"layout 9"}));
}

// The runner's stop gives the grid back the layout (and selected window) it had before the run's
// first layout, unless the operator chose another one while it ran.
TEST_F(HandlerTest, TheOperatorsLayoutComesBackWhenARunStops)
{
    const struct Case {
        const char* name;
        std::vector<int> runnerLayouts;
        int operatorChoice;  // a layout the operator chose during the run, 0 none
        std::vector<std::string> calls;
    } cases[] = {
        {"a run", {4}, 0, {"layout 4", "show layout 9 at 6"}},
        {"a run resumed", {4, 4}, 0, {"layout 4", "layout 4", "show layout 9 at 6"}},
        {"a project's second task", {4, 16}, 0, {"layout 4", "layout 16", "show layout 9 at 6"}},
        {"the operator's own choice", {4}, 16, {"layout 4"}},
        {"no layout set", {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui_->grid = {9, 6};
        for (int count : c.runnerLayouts)
            handler_->SetLayout(count);
        queue_.Drain();
        if (c.operatorChoice != 0)
            ui_->grid.windowCount = c.operatorChoice;
        handler_->RestoreLayout();
        EXPECT_EQ(DrainCalls(), c.calls);
        // Nothing is kept for the next run.
        handler_->RestoreLayout();
        EXPECT_TRUE(DrainCalls().empty());
    }
}

TEST_F(HandlerTest, StopWhileTheUiThreadIsBusyDoesNotDeadlock)
{
    MonitorTask* task = scheme_.AddTask("Tour", 4);
    task->CreateWindows(4);
    for (int w = 0; w < 4; ++w)
        task->GetWindow(w)->AddItem("cam", 1, 10, -1);
    CProcessMonitorProject& runner = handler_->Runner();
    ASSERT_TRUE(runner.RunTask("Tour"));
    ASSERT_TRUE(runner.start());
    {
        // The runner's first pass queues its work; the "UI thread" (this one) does not run it.
        std::unique_lock<std::mutex> hold(queue_.lock);
        ASSERT_TRUE(queue_.posted.wait_for(hold, std::chrono::seconds(30), [&] { return queue_.items.size() >= 5; }));
    }
    EXPECT_TRUE(runner.stop());
    EXPECT_FALSE(runner.HasTask());
    const size_t queued = queue_.Size();
    EXPECT_GE(queued, 9u);  // layout, four plays, four clears
    // Run later, the queued work still finds its windows.
    queue_.Drain();
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(Record(w).busy, 0) << w;
}

TEST_F(HandlerTest, QueuedWorkOfAHandlerThatIsGoneIsDropped)
{
    handler_->SetLayout(4);
    handler_.reset();
    queue_.Drain();
    EXPECT_TRUE(queue_.items.empty());
}

}  // namespace
