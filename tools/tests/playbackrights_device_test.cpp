// The playback processor's direct downloads from a simulated device on 127.0.0.1 when the operator's
// rights change: the UI's rights-changed notice reaches the processor, which ends each download
// whose right (or second right) is gone with its event, and leaves the others running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/device/devicevisitormanager.h"
#include "logic/playback/playbackprocessor.h"
#include "logic/playback/playbackrequests.h"
#include "logic/playback/playbacksession.h"
#include "logic/test/collectedmessages.h"
#include "logic/test/logicundertest.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/devsdk/devclient.h"
#include "tools/simplatform/simdevices.h"
#include "tools/tests/simdevicesuite.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "rights-word";
constexpr int32_t kWaitMs = 60000;

bool WaitFor(const std::function<bool()>& done, int32_t ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class PlaybackRightsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SimDevicesConfig config;
        config.password = kPassword;
        config.liveProfile = "qcif";
        config.clipSeconds = 1;
        config.recordHours = 1;
        config.recordEveryMinutes = 30;
        config.recordSeconds = 30;  // at real time: the downloads run all through a test
        std::vector<SimDeviceShape> shapes(1);
        shapes[0].id = "qk9";
        shapes[0].channels = 2;
        StartSuiteDevices(devices_, config, shapes);
        // No device here is silent: a start waits as long as the device needs on a loaded machine
        // (its recording's pictures are encoded when first asked for).
        devsdk::SetTimeouts(devsdk::kDefaultConnectMs, kWaitMs);
    }
    static void TearDownTestSuite() { StopSuiteDevices(devices_); }

    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qel-playback-rights-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        received_.Install();
        store_ = logic_.GetDataCenter();
        Organize([](RUD_RIGHTS&) {});
        logic_.Imp()->InstallProcessor(LM_PLAYBACK, std::make_unique<CPlaybackProcessor>(logic_.Imp()));
        logic_.SetCallback(CollectedMessages::Collect, 0);
        logic_.Start();
        int32_t error = 0;
        visitor_ = CDeviceVisitorManager::GetInstance()->LoginVisitor(DEVICE_MAKER_QK, "qk9", "127.0.0.1",
                                                                      devices_->PortOf("qk9"), "admin", kPassword,
                                                                      CDeviceVisitorManager::kPlaybackFlag, &error);
        ASSERT_NE(visitor_, nullptr) << error;
    }
    void TearDown() override
    {
        logic_.Stop();
        CollectedMessages::Uninstall();
        CDeviceVisitorManager::GetInstance()->Cleanup();
        CDeviceVisitorManager::GetInstance()->InitSdks();
        fs::remove_all(dir_);
    }

    // Gives the store a new organisation, as a reload from the CMS does: "qk9" with two channels,
    // download and the second right granted on both, then changed by `change`.
    void Organize(const std::function<void(RUD_RIGHTS&)>& change)
    {
        auto* org = new RUDOrganization();
        auto* device = new RUDDevice(nullptr);
        device->id.Set("qk9");
        device->ip.Set("127.0.0.1");
        device->port = devices_->PortOf("qk9");
        device->channel = 2;
        device->rights.Mutable()->hasRights = 1;
        device->rights.Mutable()->right9021 = 1;
        device->rights.Mutable()->right9009 = 1;
        for (int32_t n = 1; n <= 2; ++n) {
            device->rights.Mutable()->list9021[n] = 1;
            device->rights.Mutable()->list9009[n] = 1;
            auto* channel = new RUDChannel(nullptr);
            channel->number = n;
            channel->id.Set(("qk9$" + std::to_string(n)).c_str());
            ASSERT_EQ(device->AddChannel(n, channel), 0);
        }
        change(*device->rights.Mutable());
        org->AddDevice(device->id.c_str(), device);
        store_->SetOrganization(1, org);
        ASSERT_EQ(store_->RebuildOrganizationIndex(), 0);
    }

    // Starts a direct download of the first recording of channel NUMBER (1 or 2) as playback ID.
    void StartDownload(int32_t playbackId, int32_t number)
    {
        std::vector<RECORD_ENTRY> entries(4);
        int32_t count = 0;
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        ASSERT_EQ(visitor_->QueryRecord(number - 1, RECORD_QUERY_ALL, now - 7200, now + 60, nullptr, entries.data(), 4,
                                        &count, 3000),
                  DV_OK);
        ASSERT_GE(count, 1);
        PLAYBACK_TIME_REQUEST r;
        OV_FormatString(r.id, sizeof(r.id), "qk9$%d", number);
        r.beginTime = entries[0].beginTime;
        r.endTime = entries[0].endTime;
        playbackreq::SetChannel(r, number - 1);
        playbackreq::SetWindow(r, number - 1);
        playbackreq::SetDirect(r, 1);
        store_->SetTimePlayback(playbackId, r);
        LOGIC_COMMAND c;
        std::memset(&c, 0, sizeof(c));
        c.id = LOT_Play_Start;
        c.kind = LK_REQUEST;
        c.seq = playbackId;
        records::PlayRequest{.playbackId = playbackId,
                             .mode = PBM_DOWNLOAD_TIME,
                             .folder = dir_.string(),
                             .fileName = "clip" + std::to_string(playbackId) + ".rec"}
            .Write(c);
        logic_.PostRequest(c);
        ASSERT_TRUE(WaitFor([&] { return !Answers(playbackId).empty(); }, kWaitMs));
        ASSERT_EQ(Answers(playbackId)[0].result, LR_OK);
        // Bytes arrive: the download runs.
        ASSERT_TRUE(WaitFor([&] { return !Events(playbackId, PBE_PROGRESS).empty(); }, kWaitMs));
    }

    std::vector<LOGIC_MESSAGE> Answers(int32_t seq) const
    {
        return received_.Where([&](const LOGIC_MESSAGE& m) { return m.kind == LK_RESPONSE && m.seq == seq; });
    }
    std::vector<LOGIC_MESSAGE> Events(int32_t playbackId, int32_t event) const
    {
        return received_.Where([&](const LOGIC_MESSAGE& m) {
            if (m.id != LOT_Ui_PlaybackEvent)
                return false;
            const records::PlaybackEventNote note = records::PlaybackEventNote::Read(m);
            return note.playbackId == playbackId && note.event == event;
        });
    }
    // What the UI was told of a playback, for a failure's message.
    std::string Dump(int32_t playbackId) const
    {
        std::string out;
        for (const LOGIC_MESSAGE& m : received_.Messages()) {
            // An event's playback and kind, an answer's first slot.
            const records::PlaybackEventNote note = records::PlaybackEventNote::Read(m);
            if (note.playbackId == playbackId || m.seq == playbackId) {
                out += std::to_string(m.id) + "/" + std::to_string(note.event) + " ";
            }
        }
        return out;
    }
    void RightsChanged()
    {
        LOGIC_COMMAND c;
        std::memset(&c, 0, sizeof(c));
        c.id = LOT_Ui_RightsChanged;
        c.kind = LK_NOTIFY;
        logic_.PostRequest(c);
    }

    static CSimDevices* devices_;
    fs::path dir_;
    CollectedMessages received_;
    LogicUnderTest logic_{1, false};
    CDataCenter* store_ = nullptr;
    CDeviceVisitor* visitor_ = nullptr;
};

CSimDevices* PlaybackRightsTest::devices_ = nullptr;

// A right taken away ends the download of that channel with its event and stops the device's
// stream; the download of the other channel goes on.
TEST_F(PlaybackRightsTest, LostRightsEndTheirDownloadsOnly)
{
    struct Case {
        const char* what;
        std::function<void(RUD_RIGHTS&)> take;  // from channel 1
        int32_t event;
    };
    const Case cases[] = {
        {"download right", [](RUD_RIGHTS& r) { r.list9021[1] = 0; }, PBE_NO_RIGHT},
        {"second right", [](RUD_RIGHTS& r) { r.list9009[1] = 0; }, PBE_NO_SECOND_RIGHT},
    };
    int32_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t first = ++id;
        const int32_t second = ++id;
        StartDownload(first, 1);
        StartDownload(second, 2);
        ASSERT_TRUE(WaitFor([&] { return devices_->PlaybackStreams() == 2; }, kWaitMs));
        // A notice with nothing changed ends nothing.
        RightsChanged();
        Organize(c.take);
        RightsChanged();
        ASSERT_TRUE(WaitFor([&] { return !Events(first, c.event).empty(); }, kWaitMs)) << Dump(first);
        ASSERT_TRUE(WaitFor([&] { return devices_->PlaybackStreams() == 1; }, kWaitMs));
        EXPECT_EQ(Events(first, c.event).size(), 1u);
        for (const int32_t ended : {PBE_NO_RIGHT, PBE_NO_SECOND_RIGHT, PBE_UNKNOWN_ID}) {
            EXPECT_TRUE(Events(second, ended).empty()) << ended;
        }
        // The second download still receives.
        const size_t progress = Events(second, PBE_PROGRESS).size();
        ASSERT_TRUE(WaitFor([&] { return Events(second, PBE_PROGRESS).size() > progress; }, kWaitMs));
        Organize([](RUD_RIGHTS&) {});
        LOGIC_COMMAND stop;
        std::memset(&stop, 0, sizeof(stop));
        stop.id = LOT_Play_Stop;
        stop.kind = LK_REQUEST;
        stop.seq = 1000 + second;
        records::PlayRequest{.playbackId = second, .mode = PBM_DOWNLOAD_TIME}.Write(stop);
        logic_.PostRequest(stop);
        ASSERT_TRUE(WaitFor([&] { return !Answers(1000 + second).empty(); }, kWaitMs));
        ASSERT_TRUE(WaitFor([&] { return devices_->PlaybackStreams() == 0; }, kWaitMs));
    }
}

}  // namespace
