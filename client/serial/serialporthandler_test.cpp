// The keyboard handler over a pseudo-terminal: frames written to the master side reach the keys'
// actions through the posted queue; a missing device and a device that goes away are reported
// once, and the thread goes on.
#include "client/serial/serialporthandler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/serial/serialkeyboardhost.h"
#include "ui/toolkit/windowcodes.h"

namespace {

// The UI thread of these tests: posted work waits here until the test runs it.
class Inbox {
public:
    void Post(std::function<void()> work)
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.push_back(std::move(work));
        ready_.notify_all();
    }
    // Runs posted work until done() holds; false when nothing more came for 10 s.
    bool RunUntil(const std::function<bool()>& done)
    {
        while (!done()) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> guard(lock_);
                if (!ready_.wait_for(guard, std::chrono::seconds(10), [&] { return !queue_.empty(); }))
                    return false;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            work();
        }
        return true;
    }

    // Work posted and not yet run.
    size_t Pending()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return queue_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

class Host : public ISerialKeyboardHost {
public:
    std::vector<UINT> commands;
    std::vector<std::string> infoLines;
    std::vector<std::string> opened;
    int selected = 0;
    void SendMainCommand(UINT command) override { commands.push_back(command); }
    void AddInfoText(const std::string& text) override { infoLines.push_back(text); }
    int SelectedWindow() override { return selected; }
    int LayoutWindows() override { return 8; }  // the layout the keys of the first test choose
    bool OpenCamera(int, const std::string& id) override
    {
        opened.push_back(id);
        return true;
    }
    void SelectWindow(int window) override { selected = window; }
};

struct Fixture {
    Inbox inbox;
    Host host;
    CSerialPortHandler handler;
    int master = -1;
    int slave = -1;
    std::string path;

    Fixture()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = name;
        handler.SetPoster([this](std::function<void()> work) { inbox.Post(std::move(work)); });
        handler.SetHost(&host);
        handler.Keyboard().SetContext(kContextMainView, 1);
    }
    ~Fixture()
    {
        handler.Stop();
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
    SerialPortConfig Config(const std::string& device) const
    {
        SerialPortConfig config;
        config.device = device;
        config.purpose = kSerialPurposeKeyboard;
        return config;
    }
    void Send(uint8_t code, std::vector<uint8_t> payload = {}) const
    {
        const std::vector<uint8_t> frame = EncodeKeyFrame(code, 0, payload);
        ASSERT_EQ(write(master, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }
};

TEST(SerialPortHandler, FramesOnThePortActOnThePostedSide)
{
    Fixture f;
    ASSERT_FALSE(f.path.empty());
    ASSERT_TRUE(f.handler.Start(f.Config(f.path)));
    f.Send(19);
    f.Send(1, {8});
    f.Send(3);
    f.Send(20);
    f.Send(1, {1});
    f.Send(1, {2});
    f.Send(3);
    ASSERT_TRUE(f.inbox.RunUntil([&] { return !f.host.opened.empty(); }));
    EXPECT_EQ(f.host.commands, (std::vector<UINT>{32774}));
    EXPECT_EQ(f.host.opened, (std::vector<std::string>{"12"}));
    EXPECT_EQ(f.host.selected, 1);
    EXPECT_TRUE(f.host.infoLines.empty());
}

TEST(SerialPortHandler, MissingDeviceIsReportedOnceAndAStartOnTheRightPortWorks)
{
    Fixture f;
    EXPECT_FALSE(f.handler.Start(f.Config("/nonexistent/ttyS0")));
    EXPECT_TRUE(f.handler.IsRunning());
    ASSERT_TRUE(f.inbox.RunUntil([&] { return !f.host.infoLines.empty(); }));
    EXPECT_NE(f.host.infoLines[0].find("COM1"), std::string::npos);
    // Started again on the pseudo-terminal (what Save in the settings does), keys are read.
    ASSERT_TRUE(f.handler.Start(f.Config(f.path)));
    f.Send(19);
    f.Send(1, {4});
    f.Send(3);
    ASSERT_TRUE(f.inbox.RunUntil([&] { return f.host.commands.size() == 1; }));
    EXPECT_EQ(f.host.commands[0], 32772u);
    EXPECT_EQ(f.host.infoLines.size(), 1u);
}

TEST(SerialPortHandler, DeviceGoneIsReportedOnceAndTheThreadGoesOn)
{
    Fixture f;
    ASSERT_TRUE(f.handler.Start(f.Config(f.path)));
    close(f.slave);
    f.slave = -1;
    close(f.master);
    f.master = -1;
    ASSERT_TRUE(f.inbox.RunUntil([&] { return !f.host.infoLines.empty(); }));
    EXPECT_NE(f.host.infoLines[0].find("gone"), std::string::npos);
    EXPECT_TRUE(f.handler.IsRunning());
    EXPECT_FALSE(f.handler.IsPortOpen());
    f.handler.Stop();
    EXPECT_EQ(f.host.infoLines.size(), 1u);
}

// Writes frames to the terminal's master side from a thread of its own, as fast as the terminal
// takes them, until all are written or it is told to stop.
class Flood {
public:
    Flood(int master, std::vector<uint8_t> bytes) : master_(master), bytes_(std::move(bytes))
    {
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        thread_ = std::thread([this] { Run(); });
    }
    ~Flood()
    {
        stop_ = true;
        thread_.join();
    }

private:
    void Run()
    {
        size_t done = 0;
        while (done < bytes_.size() && !stop_) {
            const ssize_t put = write(master_, bytes_.data() + done, bytes_.size() - done);
            if (put > 0) {
                done += static_cast<size_t>(put);
                continue;
            }
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 50);  // the terminal is full: wait until it takes more, or the stop
        }
    }

    int master_;
    std::vector<uint8_t> bytes_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Waits until done() holds or 60 s passed.
bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a poll of the counters
    }
    return true;
}

// A flood of keys while the UI thread is busy: the frames wait in a bounded queue, the UI thread
// is handed one drain (not a piece of work per frame), the port's thread waits for room, and
// every key acts, in order, once the UI thread runs again.
TEST(SerialPortHandler, AFloodIsHeldInABoundedQueueAndEveryKeyActs)
{
    Fixture f;
    ASSERT_TRUE(f.handler.Start(f.Config(f.path)));
    constexpr size_t kKeys = 3 * CSerialPortHandler::kQueueCapacity;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < kKeys; ++i) {
        const std::vector<uint8_t> frame = EncodeKeyFrame(kKeyFullScreen, 0);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    Flood flood(f.master, bytes);
    // The UI thread runs nothing yet: the queue fills and the port's thread waits.
    ASSERT_TRUE(WaitUntil([&] {
        return f.handler.QueuedFrames() == CSerialPortHandler::kQueueCapacity &&
               f.handler.FramesPosted() == CSerialPortHandler::kQueueCapacity;
    }));
    EXPECT_EQ(f.inbox.Pending(), 1u);
    ASSERT_TRUE(f.inbox.RunUntil([&] { return f.host.commands.size() == kKeys; }));
    EXPECT_EQ(f.host.commands, std::vector<UINT>(kKeys, ID_SCREEN_FULL));
    EXPECT_EQ(f.handler.QueuedFrames(), 0u);
}

// The stop of a port whose thread waits for room in a full queue ends the wait.
TEST(SerialPortHandler, TheStopEndsAThreadWaitingOnAFullQueue)
{
    Fixture f;
    ASSERT_TRUE(f.handler.Start(f.Config(f.path)));
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < 2 * CSerialPortHandler::kQueueCapacity; ++i) {
        const std::vector<uint8_t> frame = EncodeKeyFrame(kKeyFullScreen, 0);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    Flood flood(f.master, bytes);
    ASSERT_TRUE(WaitUntil([&] { return f.handler.QueuedFrames() == CSerialPortHandler::kQueueCapacity; }));
    f.handler.Stop();
    EXPECT_FALSE(f.handler.IsRunning());
    EXPECT_FALSE(f.handler.IsPortOpen());
}

}  // namespace
