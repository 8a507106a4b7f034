// The start options against the simulated platform: "-op monitor -cam ID" sets a one-window grid
// and plays that camera in window 0; "-devid" and "-devname" pick a device and size the grid for
// its channels; an unknown device is told in a message box.
#include "client/mainwnd/startoptions.h"

#include <gtest/gtest.h>

#include "client/video/livegridfixture.h"

namespace {

class StartOptionsTest : public qel::client::testing::LiveGridFixture {
protected:
    StartOptionTargets Targets()
    {
        StartOptionTargets t;
        t.store = store_;
        t.setOneWindow = [this] { grid_->OnSetLayout(1, 1); };
        t.setLayoutForCount = [this](int count) { grid_->SetLayoutForCount(count); };
        t.messageBox = [this](const std::string& text, const std::string& caption) {
            boxes_.push_back(caption + ": " + text);
        };
        return t;
    }
    std::vector<std::string> boxes_;
};

TEST_F(StartOptionsTest, MonitorWithACameraPlaysItInOneWindow)
{
    StartPlatform(2, 2);
    LogIn();
    ASSERT_GE(cameras_.size(), 3u);
    grid_->OnSetLayout(4, 0);
    const StartOptions options = ApplyCommandLine("-op monitor -cam " + cameras_[2], Targets());
    EXPECT_EQ(options.cam, cameras_[2]);
    EXPECT_EQ(grid_->LayoutCount(), 1);
    EXPECT_EQ(OpenCommandLineVideo(options, handler_, store_, &grid_->Control()), 1);
    EXPECT_EQ(records_.GetWindowInfo(0)->cameraId, cameras_[2]);
    EXPECT_EQ(records_.GetWindowInfo(0)->reopen, 1);
    ASSERT_TRUE(PumpUntil([&] { return Playing(0); }));
    EXPECT_LT(NameDistance(0, cameras_[2]), NameDistance(0, cameras_[0]));
    Save("startoptions-cam");

    // Other operations, or none, open nothing.
    EXPECT_EQ(OpenCommandLineVideo(ApplyCommandLine("-op view -cam " + cameras_[0], Targets()), handler_, store_,
                                   &grid_->Control()),
              0);
    EXPECT_FALSE(ApplyCommandLine("", Targets()).present);
    EXPECT_TRUE(boxes_.empty());

    // "-op Playback" (any case) opens no live window: the playback window takes the camera.
    EXPECT_FALSE(WantsPlayback(options));
    const StartOptions playback = ApplyCommandLine("-op playBACK -cam " + cameras_[1], Targets());
    EXPECT_TRUE(WantsPlayback(playback));
    EXPECT_EQ(playback.cam, cameras_[1]);
    EXPECT_EQ(OpenCommandLineVideo(playback, handler_, store_, &grid_->Control()), 0);
}

TEST_F(StartOptionsTest, ADeviceByIdOrNameSizesTheGridAndAnUnknownOneIsTold)
{
    StartPlatform(2, 2);
    LogIn();
    DEVICE_INFO device{};
    std::string deviceId;
    store_->ForEachDevice([&](const DEVICE_INFO& d) {
        if (deviceId.empty())
            deviceId = d.deviceId;
    });
    ASSERT_EQ(store_->GetDeviceInfo(deviceId.c_str(), &device), 0);
    const StartOptions byId = ApplyCommandLine("-op Monitor -devid " + deviceId, Targets());
    EXPECT_TRUE(byId.deviceFound);
    EXPECT_EQ(grid_->LayoutCount(), 4) << "two channels: the four-window layout";
    // A value ends at the next "-": the simulated devices' titles ("Encoder 1-1") are cut there.
    EXPECT_EQ(ApplyCommandLine("-op MONITOR -devname Encoder 1-1", Targets()).devName, "Encoder 1");
    boxes_.clear();

    const StartOptions unknown = ApplyCommandLine("-op monitor -devid nowhere", Targets());
    EXPECT_FALSE(unknown.deviceFound);
    EXPECT_EQ(boxes_, std::vector<std::string>{"System Prompt: Not found device!"});
    EXPECT_EQ(OpenCommandLineVideo(unknown, handler_, store_, &grid_->Control()), 0);
}

}  // namespace
