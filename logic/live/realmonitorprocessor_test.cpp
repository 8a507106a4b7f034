// Live view inside a logic module whose CMS session is a stand-in that names a media server on
// 127.0.0.1 as each test says. The end-to-end paths with the simulated platform are in the engine
// tests of tools/tests.
#include "logic/live/realmonitorprocessor.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "base/test/loopback_socket.h"
#include "base/test/temp_dir.h"
#include "base/test/wait_until.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "logic/core/responseobject.h"
#include "logic/live/livesettings.h"
#include "logic/test/collectedmessages.h"
#include "logic/test/logicundertest.h"
#include "logic/test/silentmediaserver.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/devsdk/devwire.h"
#include "platform/playsdk/testclip.h"
#include "platform/stream/streamframe.h"
#include "protocol/clientops2/liveops.h"

namespace {

// Stands in for the CMS session: answers every media route request with the route the test set
// and keeps every message it gets.
class CmsStandIn : public CProcessorBase {
public:
    explicit CmsStandIn(CProcessorBase* parent) : CProcessorBase(parent) {}
    ~CmsStandIn() override { stop(); }
    void SetRoute(const std::string& url)
    {
        std::lock_guard<std::mutex> g(lock_);
        route_ = url;
    }
    size_t Count(int32_t id)
    {
        std::lock_guard<std::mutex> g(lock_);
        size_t n = 0;
        for (const LOGIC_MESSAGE& m : received_) {
            n += m.id == id ? 1 : 0;
        }
        return n;
    }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        std::string route;
        {
            std::lock_guard<std::mutex> g(lock_);
            received_.push_back(m);
            route = route_;
        }
        LOGIC_MESSAGE reply = BuildResponse(m, LR_OK);
        OV_Ref<CFLCUVideoResponse> video = OV_MakeRef<CFLCUVideoResponse>();
        OV_CopyString(video->url, route.c_str());
        video->session = 41;
        video->token = 9;
        AttachResponseObject(reply, video.get());
        Parent()->PutMessage(reply);
        return 0;
    }
    int32_t OnNotify(const LOGIC_MESSAGE& m) override
    {
        std::lock_guard<std::mutex> g(lock_);
        received_.push_back(m);
        return 0;
    }

private:
    std::mutex lock_;
    std::string route_;
    std::vector<LOGIC_MESSAGE> received_;
};

// A device of the first maker on 127.0.0.1 that answers the SDK's login and, asked for a live
// stream, sends its first frames (a key frame and what follows it) before it answers the start,
// as a device may, and nothing after.
class FakeDevice {
public:
    explicit FakeDevice(std::vector<uint8_t> firstFrames) : frames_(std::move(firstFrames))
    {
        listen_ = ListeningLoopbackSocket(4, &port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeDevice()
    {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    int32_t port() const { return port_; }

private:
    void Send(int fd, devwire::MsgType type, uint32_t id, const std::vector<uint8_t>& body)
    {
        const std::vector<uint8_t> bytes = devwire::Encode(type, id, body);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void Serve()
    {
        int conn = -1;
        devwire::MessageParser parser;
        while (!stop_) {
            pollfd p{conn >= 0 ? conn : listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) {
                continue;
            }
            if (conn < 0) {
                conn = ::accept(listen_, nullptr, nullptr);
                continue;
            }
            uint8_t buf[4096];
            const ssize_t n = ::recv(conn, buf, sizeof(buf), 0);
            if (n <= 0) {
                ::close(conn);
                conn = -1;
                parser = devwire::MessageParser();
                continue;
            }
            parser.Feed(buf, static_cast<size_t>(n));
            devwire::Message m;
            while (parser.Next(&m)) {
                devwire::Writer answer;
                answer.U32(devwire::kOk);
                if (m.type == devwire::MsgType::Login) {
                    answer.U32(1).U32(0).Str("SN1");
                } else if (m.type == devwire::MsgType::LiveStart) {
                    devwire::Reader r(m.body);
                    uint32_t stream = 0;
                    r.U32(&stream);
                    devwire::Writer data;
                    data.U32(devwire::kDataStream).Bytes(frames_.data(), frames_.size());
                    Send(conn, devwire::MsgType::Data, stream, data.Take());
                }
                Send(conn, devwire::MsgType::Answer, m.id, answer.Take());
            }
        }
        if (conn >= 0) {
            ::close(conn);
        }
    }

    const std::vector<uint8_t> frames_;
    int listen_ = -1;
    int32_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Twelve frames of a 176x144 clip in the frame container, the first a key frame.
std::vector<uint8_t> FirstFrames()
{
    std::vector<TestPicture> pictures;
    for (int i = 0; i < 12; ++i) {
        pictures.push_back(MakePatternPicture(176, 144, i));
    }
    std::vector<uint8_t> out;
    const std::vector<std::vector<uint8_t>> units = EncodeH264(pictures, 25, false);
    for (size_t i = 0; i < units.size(); ++i) {
        qelstream::FrameHeader h;
        h.flags = i == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = static_cast<uint32_t>(i);
        h.timeMs = 1700000000000 + static_cast<int64_t>(i) * 40;
        h.length = static_cast<uint32_t>(units[i].size());
        h.format1 = 176;
        h.format2 = 144;
        uint8_t head[qelstream::kFrameHeaderSize];
        qelstream::EncodeFrameHeader(h, head);
        out.insert(out.end(), head, head + sizeof(head));
        out.insert(out.end(), units[i].begin(), units[i].end());
    }
    return out;
}

class LiveProcessorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        received_.Install();
        auto* org = new RUDOrganization();
        auto* device = new RUDDevice(nullptr);
        device->id.Set("dev");
        device->title.Set("Gate");
        device->channel = 1;
        device->rights.Mutable()->hasRights = 1;
        device->rights.Mutable()->right9001 = 1;
        device->rights.Mutable()->list9001[1] = 1;
        device->rights.Mutable()->right9009 = 1;
        device->rights.Mutable()->list9009[1] = 1;
        device->manufacturer.Set("1");
        device->ip.Set("127.0.0.1");
        device->port = device_.port();
        device->user.Set("admin");
        device->password.Set("secret");
        auto* channel = new RUDChannel(nullptr);
        channel->number = 1;
        channel->id.Set("dev$1");
        ASSERT_EQ(device->AddChannel(1, channel), 0);
        org->AddDevice(device->id.c_str(), device);
        store_ = logic_.GetDataCenter();
        store_->SetOrganization(1, org);
        ASSERT_EQ(store_->RebuildOrganizationIndex(), 0);
        store_->SetDeviceStatus("dev", 1);
        auto cms = std::make_unique<CmsStandIn>(logic_.Imp());
        cms_ = cms.get();
        logic_.Imp()->InstallProcessor(LM_CMS, std::move(cms));
        logic_.Imp()->InstallProcessor(LM_LIVE_VIEW, std::make_unique<CRealMonitorProcessor>(logic_.Imp()));
        logic_.SetCallback(CollectedMessages::Collect, 0);
        logic_.Start();
    }
    void TearDown() override
    {
        logic_.Stop();
        CollectedMessages::Uninstall();
    }
    void Open(int32_t window)
    {
        LOGIC_COMMAND c;
        std::memset(&c, 0, sizeof(c));
        c.id = LOT_Live_Open;
        c.kind = LK_NOTIFY;
        records::LiveOpen{.streamType = 1, .window = window, .transport = 1, .cameraId = "dev$1"}.Write(
            c);  // RTP over TCP
        logic_.PostRequest(c);
    }
    // The first live-state report for the window (code -1 when none came).
    records::LiveState ReportFor(int32_t window)
    {
        records::LiveState found{.code = -1};
        WaitUntil(
            [&] {
                for (const LOGIC_MESSAGE& m : received_.OfKind(LK_NOTIFY, LOT_Ui_LiveState)) {
                    if (records::LiveState::Read(m).window == window) {
                        found = records::LiveState::Read(m);
                        return true;
                    }
                }
                return false;
            },
            20000);
        return found;
    }

    FakeDevice device_{FirstFrames()};
    CollectedMessages received_;
    LogicUnderTest logic_{1, false};
    CDataCenter* store_ = nullptr;
    CmsStandIn* cms_ = nullptr;
};

// A media server that never answers SETUP, and one that answers SETUP but never PLAY: the window
// is told "RTSP setup failed" (11), the CMS's media session is released and the camera can be
// opened again.
TEST_F(LiveProcessorTest, AMediaServerThatNeverAnswersFailsTheOpen)
{
    SetRtspAnswerTimeoutMs(300);
    int32_t window = 0;
    for (const bool answerSetup : {false, true}) {
        SCOPED_TRACE(answerSetup);
        SilentMediaServer server(answerSetup);
        cms_->SetRoute("rtsp://127.0.0.1:" + std::to_string(server.port()) + "/live/dev$1");
        const size_t stops = cms_->Count(LOT_Cms_StopVideo);
        Open(++window);
        const records::LiveState report = ReportFor(window);
        EXPECT_EQ(report.code, LR_RTSP_STATUS);
        EXPECT_EQ(report.cameraId, "dev$1");
        EXPECT_EQ(server.Count("SETUP"), 1u);
        EXPECT_EQ(server.Count("PLAY"), answerSetup ? 1u : 0u);
        EXPECT_TRUE(WaitUntil([&] { return cms_->Count(LOT_Cms_StopVideo) == stops + 1; }));
    }
    // The stream record went with the failure: a new open asks the CMS for a route again.
    EXPECT_EQ(cms_->Count(LOT_Cms_RequestVideo), 2u);
    SetRtspAnswerTimeoutMs(kDefaultRtspAnswerTimeoutMs);
}

// The number of colours of a saved 24-bit picture (0 when there is none).
size_t ColoursOfPicture(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::set<uint32_t> colours;
    for (size_t i = 54; i + 3 <= bmp.size(); i += 3) {
        colours.insert(bmp[i] | bmp[i + 1] << 8 | static_cast<uint32_t>(bmp[i + 2]) << 16);
    }
    return colours.size();
}

// A direct open: the device's first frames, sent the moment its stream starts, reach the player,
// so the first key frame is decoded and a picture can be saved although nothing follows it.
TEST_F(LiveProcessorTest, ADirectOpenDecodesTheFirstKeyFrame)
{
    store_->SetVisitor(1);
    Open(5);
    EXPECT_EQ(ReportFor(5).code, LIVE_PLAYING);
    TempDir dir;
    const std::string path = dir.path() + "/first.bmp";
    int32_t seq = 0;
    // Until a decoded picture comes, the player saves its empty picture of one colour; the
    // pattern's bars give many. The decoder works on its own thread: ask again.
    size_t colours = 0;
    const int64_t until = OV_GetMilliseconds() + 30000;
    while (colours <= 8 && OV_GetMilliseconds() < until) {
        LOGIC_COMMAND snap;
        std::memset(&snap, 0, sizeof(snap));
        snap.id = LOT_Live_Snapshot;
        snap.kind = LK_REQUEST;
        snap.seq = ++seq;
        records::LivePlayer{.streamType = 1, .cameraId = "dev$1", .path = path}.Write(snap);
        logic_.PostRequest(snap);
        bool saved = false;
        WaitUntil([&] {
            for (const LOGIC_MESSAGE& m : received_.OfKind(LK_RESPONSE, LOT_Live_Snapshot)) {
                if (m.seq == seq) {
                    saved = m.result == LR_OK;
                    return true;
                }
            }
            return false;
        });
        colours = saved ? ColoursOfPicture(path) : 0;
        if (colours <= 8) {
            OV_Sleep(50);  // the pace of asking again, each time a picture file written
        }
    }
    EXPECT_GT(colours, 8u) << "no picture of the camera: the first key frame was not decoded";
    store_->SetVisitor(0);
}

}  // namespace
