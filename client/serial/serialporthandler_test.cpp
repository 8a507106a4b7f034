// The keyboard handler over a pseudo-terminal: frames written to the master side reach the keys'
// actions through the posted queue; a missing device and a device that goes away are reported
// once, and the thread goes on.
#include "client/serial/serialporthandler.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "client/serial/serialkeyboardhost.h"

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

}  // namespace
