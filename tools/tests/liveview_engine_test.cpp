// Live view end to end in one process: the logic module against the simulated CMS and media
// server on 127.0.0.1. Cameras open over UDP and over TCP into players drawing into offscreen
// video surfaces; windows join, pause and resume; failures reach the windows with their codes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/test/wait_until.h"
#include "logic/core/records/records.h"
#include "logic/live/liveivs.h"
#include "logic/live/realmonitorprocessor.h"
#include "logic/live/realmonitorsession.h"
#include "logic/media/rtpcommunit.h"
#include "platform/surface/videosurface.h"
#include "player/ovelaplayer.h"
#include "tools/simplatform/orggenerator.h"
#include "tools/simplatform/simmedia.h"
#include "tools/tests/cmsenginefixture.h"

namespace {

class LiveViewEngineTest : public CmsEngineTest {
protected:
    static void SetUpTestSuite() { COvelaPlayer::startUp(); }
    static void TearDownTestSuite() { COvelaPlayer::cleanUp(); }

    void SetUp() override
    {
        CmsEngineTest::SetUp();
        SimMediaConfig config;
        config.port = 0;
        config.profile = "qcif";
        config.clipSeconds = 1;
        media_ = std::make_unique<CSimMedia>(config);
        std::string error;
        ASSERT_EQ(media_->Start(&error), 0) << error;
        sim_->SetMediaPort(media_->Port());
        LogIn();
        std::vector<std::string> channels;
        store_->ForEachDevice([&](const DEVICE_INFO& device) {
            store_->SetDeviceStatus(device.deviceId, 1);
            for (int32_t i = 0; i < device.channelCount && i < kDeviceTableSlots; ++i) {
                if (device.channelIds[i][0] != '\0') {
                    channels.push_back(device.channelIds[i]);
                }
            }
        });
        for (const std::string& channel : channels) {
            if (store_->CheckMonitorRight(channel.c_str(), false, false) != 0) {
                continue;
            }
            CHANNEL_INFO info{};
            store_->GetChannelInfo(channel.c_str(), &info);
            if (IsVendorDevice(info.deviceId)) {
                vendorCamera_ = vendorCamera_.empty() ? channel : vendorCamera_;
            } else if (cameras_.size() < 4) {
                cameras_.push_back(channel);
            }
        }
        ASSERT_FALSE(vendorCamera_.empty());
        ASSERT_GE(cameras_.size(), 2u);
    }
    void TearDown() override
    {
        logic_.Stop();
        media_.reset();
        CmsEngineTest::TearDown();
    }

    uint32_t NewWindow()
    {
        const uint32_t window = VideoSurfaceRegistry::instance().create(176, 144);
        windows_.push_back(window);
        return window;
    }
    uint64_t Published(uint32_t window) { return VideoSurfaceRegistry::instance().find(window)->publishedCount(); }

    void Open(const std::string& camera, uint32_t window, int32_t tcp)
    {
        LOGIC_COMMAND c = Command(LOT_Live_Open);
        c.kind = LK_NOTIFY;
        records::LiveOpen{.streamType = 1, .window = static_cast<int32_t>(window), .transport = tcp, .cameraId = camera}
            .Write(c);
        logic_.PostRequest(c);
    }
    LOGIC_MESSAGE Window(int32_t id, const std::string& camera, uint32_t window)
    {
        return Ask(Command(
            id, records::LiveWindow{.streamType = 1, .window = static_cast<int32_t>(window), .cameraId = camera}));
    }

    // The window's reports so far (notification 4).
    std::vector<LOGIC_MESSAGE> Reports(uint32_t window) const
    {
        return answers_.Where([&](const LOGIC_MESSAGE& m) {
            return m.kind == LK_NOTIFY && m.id == LOT_Ui_LiveState &&
                   records::LiveState::Read(m).window == static_cast<int32_t>(window);
        });
    }
    // Waits for the window's first report (code -1 when none came).
    records::LiveState FirstReport(uint32_t window)
    {
        WaitUntil([&] { return !Reports(window).empty(); }, kWaitMs);
        const auto reports = Reports(window);
        return reports.empty() ? records::LiveState{.code = -1} : records::LiveState::Read(reports.front());
    }
    size_t Logged(const std::string& method)
    {
        const auto log = media_->RequestLog();
        return static_cast<size_t>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(method, 0) == 0; }));
    }

    std::unique_ptr<CSimMedia> media_;
    std::vector<std::string> cameras_;  // of the maker's devices
    std::string vendorCamera_;          // of the second vendor's: every block starts with the stream head
    std::vector<uint32_t> windows_;
};

TEST_F(LiveViewEngineTest, ACameraOpensOverUdpAndOverTcpAndItsPicturesReachThePlayers)
{
    const uint32_t udp = NewWindow();
    const uint32_t tcp = NewWindow();
    const uint32_t vendor = NewWindow();
    Open(cameras_[0], udp, 0);
    Open(cameras_[1], tcp, 1);
    Open(vendorCamera_, vendor, 1);
    EXPECT_EQ(FirstReport(udp).code, LIVE_PLAYING);
    EXPECT_EQ(FirstReport(tcp).code, LIVE_PLAYING);
    EXPECT_EQ(FirstReport(vendor).code, LIVE_PLAYING);
    EXPECT_TRUE(
        WaitUntil([&] { return Published(udp) >= 5 && Published(tcp) >= 5 && Published(vendor) >= 5; }, kWaitMs))
        << Published(udp) << " " << Published(tcp) << " packets " << media_->PacketsSent() << " playing "
        << media_->Playing();
    EXPECT_EQ(store_->GetChannelLiveState(cameras_[0].c_str()), 3);
    const auto log = media_->RequestLog();
    ASSERT_GE(log.size(), 4u);
    EXPECT_NE(log[0].find("/live/"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("?token=4242"), std::string::npos) << log[0];

    // Closing the last window tears the stream down on the media server.
    EXPECT_EQ(Window(LOT_Live_CloseWindow, cameras_[0], udp).result, 0);
    EXPECT_TRUE(WaitUntil([&] { return Logged("TEARDOWN") == 1; }, kWaitMs));
    EXPECT_EQ(store_->GetChannelLiveState(cameras_[0].c_str()), 1);
    EXPECT_EQ(Window(LOT_Live_CloseWindow, cameras_[0], udp).result, LR_BAD_PARAM);
}

TEST_F(LiveViewEngineTest, ASecondWindowJoinsTheRunningStreamWithoutANewRoute)
{
    const uint32_t first = NewWindow();
    const uint32_t second = NewWindow();
    Open(cameras_[0], first, 0);
    ASSERT_EQ(FirstReport(first).code, LIVE_PLAYING);
    Open(cameras_[0], second, 0);
    EXPECT_EQ(FirstReport(second).code, LIVE_PLAYING);
    EXPECT_TRUE(WaitUntil([&] { return Published(second) >= 3; }, kWaitMs));
    EXPECT_EQ(Logged("SETUP"), 1u);
    EXPECT_EQ(media_->Sessions(), 1);

    // Both windows paused: the source pauses and the player goes; an open resumes it.
    EXPECT_EQ(Window(LOT_Live_PauseWindow, cameras_[0], first).result, 0);
    EXPECT_EQ(Logged("PAUSE"), 0u);
    EXPECT_EQ(Window(LOT_Live_PauseWindow, cameras_[0], second).result, 0);
    EXPECT_TRUE(WaitUntil([&] { return Logged("PAUSE") == 1; }, kWaitMs));
    EXPECT_EQ(store_->GetChannelLiveState(cameras_[0].c_str()), 2);
    const uint64_t before = Published(second);
    Open(cameras_[0], second, 0);
    EXPECT_TRUE(WaitUntil([&] { return Logged("PLAY") == 2; }, kWaitMs));
    EXPECT_TRUE(WaitUntil([&] { return Published(second) >= before + 3; }, kWaitMs));
}

// A snapshot (1011) saves the picture and shows it with the desktop's viewer; a snapshot that
// saves nothing opens nothing.
TEST_F(LiveViewEngineTest, ASavedSnapshotIsOpenedWithTheDesktop)
{
    std::mutex lock;
    std::vector<std::string> opened;
    SetSnapshotOpener([&](const std::string& path) {
        std::lock_guard<std::mutex> guard(lock);
        opened.push_back(path);
        return true;
    });
    const auto openedPaths = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return opened;
    };
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qel_snapshot_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "snap.jpg").string();
    const auto snapshot = [&](const std::string& camera) {
        LOGIC_COMMAND c =
            Command(LOT_Live_Snapshot,
                    records::LivePlayer{.value = OVELA_PIC_JPEG, .streamType = 1, .cameraId = camera, .path = path});
        c.kind = LK_NOTIFY;
        logic_.PostRequest(c);
    };

    const uint32_t window = NewWindow();
    snapshot(cameras_[0]);  // no stream yet
    Open(cameras_[0], window, 0);
    ASSERT_EQ(FirstReport(window).code, LIVE_PLAYING);
    ASSERT_TRUE(WaitUntil([&] { return Published(window) >= 3; }, kWaitMs));
    snapshot(cameras_[0]);
    EXPECT_TRUE(WaitUntil([&] { return !openedPaths().empty(); }, kWaitMs));
    EXPECT_EQ(openedPaths(), std::vector<std::string>{path});
    EXPECT_GT(std::filesystem::file_size(path), 0u);

    SetSnapshotOpener(nullptr);
    std::filesystem::remove_all(dir);
}

// The CMS reports the media server gone (1016): its streams end with notification 7 reason 0 and
// its connection is dropped without a TEARDOWN; opening the camera again sets everything up anew.
TEST_F(LiveViewEngineTest, AMediaServerGoneEndsItsStreamsAndTheCameraOpensAgain)
{
    const uint32_t window = NewWindow();
    Open(cameras_[0], window, 0);
    ASSERT_EQ(FirstReport(window).code, LIVE_PLAYING);
    media_->Control("media-drop");
    LOGIC_COMMAND gone = Command(LOT_Live_ServerNotice);
    gone.kind = LK_NOTIFY;
    const std::string url = "rtsp://127.0.0.1:" + std::to_string(media_->Port()) + "/live/x";
    records::ServerNotice{.addresses = url}.Write(gone);
    logic_.PostRequest(gone);
    auto ended = [&] {
        const std::vector<LOGIC_MESSAGE> ends = answers_.Where([&](const LOGIC_MESSAGE& m) {
            return m.kind == LK_NOTIFY && m.id == LOT_Ui_LiveEnded &&
                   records::LiveEnded::Read(m).cameraId == cameras_[0];
        });
        return !ends.empty() && records::LiveEnded::Read(ends.front()).reason == LIVE_END_SERVER_GONE;
    };
    ASSERT_TRUE(WaitUntil(ended, kWaitMs));
    EXPECT_EQ(store_->GetChannelLiveState(cameras_[0].c_str()), 1);
    EXPECT_EQ(Logged("TEARDOWN"), 0u);
    answers_.Clear();
    const uint64_t before = Published(window);
    Open(cameras_[0], window, 0);
    EXPECT_EQ(FirstReport(window).code, LIVE_PLAYING);
    EXPECT_TRUE(WaitUntil([&] { return Published(window) >= before + 3; }, kWaitMs));
    EXPECT_EQ(Logged("SETUP"), 2u);
}

TEST_F(LiveViewEngineTest, FailuresReachTheWindowWithTheirCodes)
{
    // The media server refuses the SETUP: code 11 with the status.
    media_->Control("media-status SETUP 454");
    const uint32_t refused = NewWindow();
    Open(cameras_[0], refused, 0);
    const records::LiveState report = FirstReport(refused);
    EXPECT_EQ(report.code, LR_RTSP_STATUS);
    EXPECT_EQ(report.detail, 454);

    // Every local port the allocator may try taken (another program holds them): code 9. Other
    // programs on the machine may hold some of the ports already, so the run of ports is one
    // this test could take whole.
    std::vector<int> held;
    int32_t base = 0;
    for (int32_t candidate = 20000; base == 0 && candidate + 2 * CRTPCommUnit::kPortTries < 60000;
         candidate += 2 * CRTPCommUnit::kPortTries) {
        for (int32_t i = 0; i < CRTPCommUnit::kPortTries; ++i) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(candidate + 2 * i));
            if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
                ::close(fd);
                break;
            }
            held.push_back(fd);
        }
        if (held.size() == static_cast<size_t>(CRTPCommUnit::kPortTries)) {
            base = candidate;
        } else {
            for (int fd : held)
                ::close(fd);
            held.clear();
        }
    }
    ASSERT_NE(base, 0) << "no run of free local ports";
    SetNextRtpPort(base);
    const uint32_t noPort = NewWindow();
    Open(cameras_[1], noPort, 0);
    EXPECT_EQ(FirstReport(noPort).code, LIVE_NO_LOCAL_PORT);
    for (int fd : held) {
        ::close(fd);
    }

    // Every player slot taken: code 14.
    std::vector<int32_t> slots;
    for (int32_t slot = AllocPlayerSlot(); slot >= 0; slot = AllocPlayerSlot()) {
        slots.push_back(slot);
    }
    const uint32_t noSlot = NewWindow();
    Open(cameras_[1], noSlot, 0);
    EXPECT_EQ(FirstReport(noSlot).code, LIVE_NO_PLAYER_SLOT);
    for (int32_t slot : slots) {
        FreePlayerSlot(slot);
    }

    // An unknown camera: code 8, nothing asked of the CMS.
    const uint32_t unknown = NewWindow();
    Open("no-such-camera", unknown, 0);
    EXPECT_EQ(FirstReport(unknown).code, LIVE_UNKNOWN_CAMERA);
}

// Enabling a window's analytics drawing (1008) registers the draw hook with the player of the
// stream and attaches the camera's channel to the player's port and the window; a window change
// alone enables nothing, and a window the player does not draw into is refused.
TEST(LiveIvsSession, EnablingTheDrawingAttachesTheWindowAndThePlayersPort)
{
    constexpr const char* kCamera = "C100001";
    CIvsLogic& ivs = GetIvsLogic();
    ivs.Clear();
    {
        std::lock_guard lock(ivs.Lock());
        ivs.GetOrCreateChannel(kCamera);
    }
    COvelaPlayer::startUp();
    const auto window = static_cast<int32_t>(VideoSurfaceRegistry::instance().create(176, 144));
    {
        CRealMonitorSession session(OVELA_PROVIDER_REDUZI, 3, "C100$0");
        session.ivsChannelKey = kCamera;
        session.EnableIvsDraw(window, true);  // no player yet
        EXPECT_FALSE(session.IvsDrawEnabled());

        LiveWindowMap windows{{window, LIVE_WINDOW{}}};
        ASSERT_EQ(session.Play(41, &windows), 0);
        session.EnableIvsDraw(window, false);
        EXPECT_FALSE(session.IvsDrawEnabled());
        session.EnableIvsDraw(window + 1000, true);
        EXPECT_FALSE(session.IvsDrawEnabled());

        session.EnableIvsDraw(window, true);
        EXPECT_TRUE(session.IvsDrawEnabled());
        std::lock_guard lock(ivs.Lock());
        const CDrawIvsChnl* channel = ivs.GetChannel(kCamera);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->port, 41);
        EXPECT_EQ(channel->windows, std::list<uint32_t>{static_cast<uint32_t>(window)});
    }
    VideoSurfaceRegistry::instance().remove(static_cast<uint32_t>(window));
    COvelaPlayer::cleanUp();
    ivs.Clear();
}

}  // namespace
