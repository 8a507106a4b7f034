#include "logic/playback/playbackprocessor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "logic/core/responseobject.h"
#include "logic/media/rtspclientcommmdl.h"
#include "logic/playback/playbackrequests.h"
#include "logic/test/collectedmessages.h"
#include "logic/test/logicundertest.h"
#include "logic/test/silentmediaserver.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/stream/streamframe.h"
#include "protocol/clientops2/recordops.h"

namespace {

// Stands in for the CMS session: keeps the route requests and answers them with the result the test
// chose, or not until the test says so (-1, AnswerKept); a route answer names the media server the
// test set (SetRoute).
class CmsStandIn : public CProcessorBase {
public:
    explicit CmsStandIn(CProcessorBase* parent) : CProcessorBase(parent) {}
    ~CmsStandIn() override { stop(); }
    std::vector<LOGIC_MESSAGE> Requests()
    {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }
    std::atomic<int32_t> answer{-1};
    void SetRoute(const std::string& url)
    {
        std::lock_guard<std::mutex> g(lock_);
        route_ = url;
    }
    // Answers the requests kept unanswered so far with result (from the test's thread).
    void AnswerKept(int32_t result)
    {
        std::vector<LOGIC_MESSAGE> kept;
        {
            std::lock_guard<std::mutex> g(lock_);
            kept.swap(unanswered_);
        }
        for (const LOGIC_MESSAGE& m : kept) {
            Reply(m, result);
        }
    }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        {
            std::lock_guard<std::mutex> g(lock_);
            requests_.push_back(m);
            if (answer.load() < 0) {
                unanswered_.push_back(m);
            }
        }
        if (answer.load() >= 0) {
            Reply(m, answer.load());
        }
        return 0;
    }

private:
    void Reply(const LOGIC_MESSAGE& m, int32_t result)
    {
        std::string route;
        {
            std::lock_guard<std::mutex> g(lock_);
            route = route_;
        }
        LOGIC_MESSAGE reply = BuildResponse(m, result);
        if (m.id == LOT_Cms_StartPlayback && result == LR_OK && !route.empty()) {
            OV_Ref<CFLCUTimePlayResponse> play = OV_MakeRef<CFLCUTimePlayResponse>();
            OV_CopyString(play->url, route.c_str());
            play->session = 31;
            play->token = 5;
            AttachResponseObject(reply, play.get());
        }
        Parent()->PutMessage(reply);
    }

    std::mutex lock_;
    std::string route_;
    std::vector<LOGIC_MESSAGE> requests_;
    std::vector<LOGIC_MESSAGE> unanswered_;
};

LOGIC_COMMAND Blank(int32_t id, int32_t seq)
{
    LOGIC_COMMAND c;
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    c.kind = LK_REQUEST;
    c.seq = seq;
    return c;
}

// A playback request (start, stop, seek) for a playback id in a mode.
LOGIC_COMMAND Command(int32_t id, int32_t playbackId, int32_t mode, int32_t seq)
{
    LOGIC_COMMAND c = Blank(id, seq);
    records::PlayRequest{.playbackId = playbackId, .mode = mode}.Write(c);
    return c;
}

// A request about one stored request (the tags).
LOGIC_COMMAND Keyed(int32_t id, int32_t key, int32_t seq)
{
    LOGIC_COMMAND c = Blank(id, seq);
    records::KeyedRequest{.key = key}.Write(c);
    return c;
}

class PlaybackProcessorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        received_.Install();
        // "cam" has two channels; playback is granted on both, download and the second right only
        // on channel 1.
        auto* org = new RUDOrganization();
        auto* device = new RUDDevice(nullptr);
        device->id.Set("cam");
        device->manufacturer.Set("1");
        device->ip.Set("127.0.0.1");
        device->port = 1;
        device->channel = 2;
        device->rights.Mutable()->hasRights = 1;
        device->rights.Mutable()->right9002 = 1;
        device->rights.Mutable()->list9002[1] = 1;
        device->rights.Mutable()->list9002[2] = 1;
        device->rights.Mutable()->right9021 = 1;
        device->rights.Mutable()->list9021[1] = 1;
        device->rights.Mutable()->right9009 = 1;
        device->rights.Mutable()->list9009[1] = 1;
        for (int32_t n = 1; n <= 2; ++n) {
            auto* channel = new RUDChannel(nullptr);
            channel->number = n;
            channel->id.Set(("cam$" + std::to_string(n)).c_str());
            ASSERT_EQ(device->AddChannel(n, channel), 0);
        }
        org->AddDevice(device->id.c_str(), device);
        store_ = logic_.GetDataCenter();
        store_->SetOrganization(1, org);
        ASSERT_EQ(store_->RebuildOrganizationIndex(), 0);
        auto cms = std::make_unique<CmsStandIn>(logic_.Imp());
        cms_ = cms.get();
        logic_.Imp()->InstallProcessor(LM_PLAYBACK, std::make_unique<CPlaybackProcessor>(logic_.Imp()));
        logic_.Imp()->InstallProcessor(LM_CMS, std::move(cms));
        logic_.SetCallback(CollectedMessages::Collect, 0);
        logic_.Start();
    }
    void TearDown() override
    {
        logic_.Stop();
        CollectedMessages::Uninstall();
    }
    void StoreTime(int32_t playbackId, const char* id, int32_t direct)
    {
        PLAYBACK_TIME_REQUEST r;
        OV_CopyString(r.id, id);
        r.beginTime = 1000;
        r.endTime = 2000;
        playbackreq::SetWindow(r, 0);
        playbackreq::SetDirect(r, direct);
        store_->SetTimePlayback(playbackId, r);
    }
    // Posts a start with the hold flag set (answered once SETUP is answered, with no PLAY) and
    // returns when the CMS stand-in has its route request.
    LOGIC_MESSAGE StartHeld(int32_t playbackId, int32_t mode, int32_t seq, int64_t option = 0,
                            const std::string& folder = "", const std::string& fileName = "")
    {
        LOGIC_COMMAND start = Blank(LOT_Play_Start, seq);
        records::PlayRequest{.playbackId = playbackId,
                             .mode = mode,
                             .value = 1,
                             .option = option,
                             .folder = folder,
                             .fileName = fileName}
            .Write(start);
        const size_t before = cms_->Requests().size();
        logic_.PostRequest(start);
        for (int i = 0; i < 6000 && cms_->Requests().size() == before; ++i) {
            OV_Sleep(5);
        }
        EXPECT_EQ(cms_->Requests().size(), before + 1);
        return cms_->Requests().empty() ? LOGIC_MESSAGE{} : cms_->Requests().back();
    }
    // Sends and returns the answer.
    LOGIC_MESSAGE Ask(const LOGIC_COMMAND& c)
    {
        const size_t before = received_.Messages().size();
        logic_.PostRequest(c);
        EXPECT_TRUE(received_.WaitFor(before + 1, 20000));
        return received_.Message(before);
    }

    CollectedMessages received_;
    LogicUnderTest logic_{1, false};
    CDataCenter* store_ = nullptr;
    CmsStandIn* cms_ = nullptr;
};

TEST_F(PlaybackProcessorTest, StartsThatCannotGoOnAreAnsweredWithTheirReason)
{
    StoreTime(1, "cam$2", 0);    // download right missing on channel 2
    StoreTime(2, "nothing", 0);  // unknown to the store
    StoreTime(3, "cam$1", 1);    // direct, but no visitor is logged in
    StoreTime(7, "cam$2", 1);    // direct, without the second right
    PLAYBACK_FILE_REQUEST file;
    OV_CopyString(file.id, "cam$1");
    file.fileIndex = 1;
    file.files.resize(1);
    store_->SetFilePlayback(4, file);
    struct Case {
        int32_t playbackId;
        int32_t mode;
        int32_t result;
    };
    const Case cases[] = {
        {9, PBM_PLAY_TIME, PBR_NO_REQUEST},      {4, PBM_PLAY_FILE, PBR_BAD_FILE_INDEX},
        {1, PBM_DOWNLOAD_TIME, PBR_NO_RIGHT},    {2, PBM_PLAY_TIME, PBR_UNKNOWN_ID},
        {3, PBM_PLAY_TIME, PBR_NOT_LOGGED_IN},   {9, PBM_DOWNLOAD_FILE, PBR_NO_REQUEST},
        {7, PBM_PLAY_TIME, PBR_NO_SECOND_RIGHT},
    };
    int32_t seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playbackId);
        const LOGIC_MESSAGE answer = Ask(Command(LOT_Play_Start, c.playbackId, c.mode, ++seq));
        EXPECT_EQ(answer.kind, LK_RESPONSE);
        EXPECT_EQ(answer.seq, seq);
        EXPECT_EQ(answer.result, c.result);
    }
    EXPECT_TRUE(cms_->Requests().empty());
    EXPECT_EQ(Ask(Command(1299, 1, 0, ++seq)).result, LR_NOT_HANDLED);
    EXPECT_EQ(Ask(Command(LOT_Play_Stop, 9, PBM_PLAY_TIME, ++seq)).result, PBR_NO_REQUEST);
    EXPECT_EQ(Ask(Command(LOT_Play_Stop, 1, PBM_PLAY_TIME, ++seq)).result, LR_BAD_PARAM);
    EXPECT_EQ(Ask(Command(LOT_Play_Seek, 9, PBM_PLAY_TIME, ++seq)).result, PBR_NO_REQUEST);
    // Each request was answered once: a refused right too.
    EXPECT_EQ(received_.Messages().size(), static_cast<size_t>(seq));
}

// A server stream asks the CMS for its route; while that is out, the playback id is in use; a
// refused route is answered 6 and frees the id.
TEST_F(PlaybackProcessorTest, RouteRequestHoldsTheIdUntilTheCmsAnswers)
{
    StoreTime(5, "cam$1", 0);
    LOGIC_COMMAND start = Command(LOT_Play_Start, 5, PBM_PLAY_TIME, 1);
    records::PlayRequest held = records::PlayRequest::Read(start);
    held.value = 1;  // hold flag
    held.Write(start);
    logic_.PostRequest(start);
    for (int i = 0; i < 6000 && cms_->Requests().empty(); ++i) {
        OV_Sleep(5);
    }
    ASSERT_EQ(cms_->Requests().size(), 1u);
    const LOGIC_MESSAGE route = cms_->Requests()[0];
    EXPECT_EQ(route.id, LOT_Cms_StartPlayback);
    const records::CmsStartPlayback asked = records::CmsStartPlayback::Read(route);
    EXPECT_EQ(asked.playbackId, 5);
    EXPECT_EQ(asked.mode, PBM_PLAY_TIME);
    EXPECT_EQ(asked.window, 0);
    EXPECT_EQ(asked.value, 1);  // the hold flag goes along
    EXPECT_EQ(Ask(Command(LOT_Play_Start, 5, PBM_PLAY_TIME, 2)).result, PBR_ID_IN_USE);

    cms_->answer.store(LR_HTTP_STATUS);
    StoreTime(6, "cam$1", 0);
    const LOGIC_MESSAGE refused = Ask(Command(LOT_Play_Start, 6, PBM_PLAY_TIME, 3));
    EXPECT_EQ(refused.result, PBR_CMS_REFUSED);
    EXPECT_EQ(refused.seq, 3);
    // The id is free again: a new start asks for a route again.
    EXPECT_EQ(Ask(Command(LOT_Play_Start, 6, PBM_PLAY_TIME, 4)).result, PBR_CMS_REFUSED);
    EXPECT_EQ(cms_->Requests().size(), 3u);
}

// A start reads its stored request once: what the server is asked for travels in the route
// request, and the route and SETUP answers work from what the start read, so a request the UI
// drops (or changes) after the start still plays as it was asked.
TEST_F(PlaybackProcessorTest, AStartReadsItsStoredRequestOnce)
{
    SilentMediaServer server(true);
    cms_->SetRoute("rtsp://127.0.0.1:" + std::to_string(server.port()) + "/record");
    PLAYBACK_FILE_REQUEST file;
    OV_CopyString(file.id, "cam$1");
    playbackreq::SetWindow(file, 0);
    file.files.resize(2);
    file.fileIndex = 1;
    RECORD_FILE_ENTRY& chosen = file.files[1];
    chosen.source = 3;
    chosen.ssId = 0x80000007u;
    chosen.handle = 41;
    std::memset(chosen.diskId, 'd', sizeof(chosen.diskId));  // the whole field, unterminated
    OV_CopyString(chosen.fileName, "ch1-0900.rec");
    store_->SetFilePlayback(11, file);
    PLAYBACK_TIME_REQUEST time;
    OV_CopyString(time.id, "cam");
    time.wholeDevice = 1;
    time.source = 0x102;  // the low byte goes
    time.beginTime = 0xF0000000LL;
    time.endTime = 0xF0000E10LL;
    playbackreq::SetWindow(time, 1);
    store_->SetTimePlayback(12, time);

    struct Case {
        int32_t playbackId;
        int32_t mode;
        records::CmsStartPlayback route;
    };
    const Case cases[] = {
        {11,
         PBM_PLAY_FILE,
         {.playbackId = 11,
          .mode = PBM_PLAY_FILE,
          .isDevice = 0,
          .window = 0,
          .value = 1,
          .source = 3,
          .ssId = static_cast<int32_t>(0x80000007u),
          .handle = 41,
          .id = "cam$1",
          .diskId = std::string(32, 'd'),
          .fileName = "ch1-0900.rec"}},
        {12,
         PBM_PLAY_TIME,
         {.playbackId = 12,
          .mode = PBM_PLAY_TIME,
          .isDevice = 1,
          .window = 1,
          .value = 1,
          .source = 2,
          .begin = static_cast<int32_t>(0xF0000000u),
          .end = static_cast<int32_t>(0xF0000E10u),
          .id = "cam"}},
    };
    int32_t seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playbackId);
        records::CmsStartPlayback asked = records::CmsStartPlayback::Read(StartHeld(c.playbackId, c.mode, ++seq));
        asked.origin = 0;
        EXPECT_TRUE(asked == c.route);
        // Gone from the store before the route comes: the start goes on from what it read.
        store_->RemoveFilePlayback(c.playbackId);
        store_->RemoveTimePlayback(c.playbackId);
        const size_t before = received_.Messages().size();
        cms_->AnswerKept(LR_OK);
        ASSERT_TRUE(received_.WaitFor(before + 1, 20000));
        const LOGIC_MESSAGE answer = received_.Message(before);
        EXPECT_EQ(answer.seq, seq);
        EXPECT_EQ(answer.result, LR_OK);
        EXPECT_GT(records::PlaybackAnswer::Read(answer).value, 0);  // the session
        EXPECT_EQ(server.Count("SETUP"), static_cast<size_t>(seq));
    }
    EXPECT_EQ(server.Count("PLAY"), 0u);
}

// A span download resumed through the server scans its file at the start; the route's download
// set-up estimates what was received from that scan, carried in the copy the start read.
TEST_F(PlaybackProcessorTest, AResumedSpanDownloadEstimatesFromItsStartsScan)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-resume-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Three seconds of pictures, a key picture every second, from second kFirst on.
    constexpr int64_t kFirst = 1781308800;
    {
        std::vector<uint8_t> bytes;
        for (uint32_t i = 0; i < 30; ++i) {
            qelstream::FrameHeader h;
            h.kind = qelstream::FrameKind::Video;
            h.codec = qelstream::Codec::H264;
            h.flags = i % 10 == 0 ? qelstream::kFlagKeyFrame : 0;
            h.sequence = 100 + i;
            h.timeMs = kFirst * 1000 + i * 100;
            const std::vector<uint8_t> body(64, static_cast<uint8_t>(i));
            const std::vector<uint8_t> frame =
                qelstream::EncodeFrame(h, body.data(), static_cast<uint32_t>(body.size()));
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        std::ofstream out(folder / "span.rec", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    SilentMediaServer server(true);
    cms_->SetRoute("rtsp://127.0.0.1:" + std::to_string(server.port()) + "/record");
    PLAYBACK_TIME_REQUEST time;
    OV_CopyString(time.id, "cam$1");
    time.beginTime = kFirst;
    time.endTime = kFirst + 100;
    playbackreq::SetWindow(time, 0);
    playbackreq::SetSizeKb(time, 1000);
    store_->SetTimePlayback(13, time);

    StartHeld(13, PBM_DOWNLOAD_TIME, 1, /*resume*/ 1, folder.string() + "/", "span.rec");
    auto scanned = store_->GetTimePlayback(13);
    ASSERT_NE(scanned, nullptr);
    EXPECT_EQ(playbackreq::LastFrameTime(*scanned), kFirst + 2);  // the last key picture
    const size_t before = received_.Messages().size();
    cms_->AnswerKept(LR_OK);
    ASSERT_TRUE(received_.WaitFor(before + 1, 20000));
    EXPECT_EQ(received_.Message(before).result, LR_OK);
    // Two of the span's hundred seconds of 1000 KB.
    EXPECT_EQ(playbackreq::ReceivedEstimate(*store_->GetTimePlayback(13)), 2 * 1000 * 1024 / 100);
    logic_.Stop();  // the session lets go of the file first
    std::filesystem::remove_all(folder);
}

// Tags go to the CMS session under the key the UI kept them with, and come back with its answer; a
// CMS stop for a media session no playback has changes nothing.
TEST_F(PlaybackProcessorTest, TagsGoThroughTheCmsAndUnknownStopsAreIgnored)
{
    cms_->answer.store(LR_OK);
    LOGIC_COMMAND save = Keyed(LOT_Play_SaveTag, 77, 1);
    const LOGIC_MESSAGE saved = Ask(save);
    EXPECT_EQ(saved.id, LOT_Play_SaveTag);
    EXPECT_EQ(saved.result, LR_OK);
    LOGIC_COMMAND query = Keyed(LOT_Play_QueryTags, 78, 2);
    EXPECT_EQ(Ask(query).result, LR_OK);
    const std::vector<LOGIC_MESSAGE> sent = cms_->Requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, LOT_Cms_SaveTag);
    EXPECT_EQ(records::KeyedRequest::Read(sent[0]).key, 77);
    EXPECT_EQ(sent[1].id, LOT_Cms_QueryTag);
    EXPECT_EQ(records::KeyedRequest::Read(sent[1]).key, 78);

    LOGIC_COMMAND stopped = Blank(LOT_Play_ServerEvent, 3);
    records::CmsMediaSession{.cmsSession = 12345}.Write(stopped);
    stopped.kind = LK_NOTIFY;
    logic_.PostRequest(stopped);
    // The processor answers the next request after the notification: nothing came in between.
    EXPECT_EQ(Ask(Command(LOT_Play_Stop, 9, PBM_PLAY_TIME, 4)).result, PBR_NO_REQUEST);
    EXPECT_EQ(received_.Messages().size(), 3u);
}

// A media server that never answers: SETUP ends the start with the failure the server's refusal
// gives (11); one that answers SETUP but not PLAY ends it with the refused PLAY (11). Either way
// the id is free again and no connection waits.
TEST_F(PlaybackProcessorTest, AMediaServerThatNeverAnswersFailsTheStart)
{
    SetRtspAnswerTimeoutMs(300);
    cms_->answer.store(LR_OK);
    int32_t seq = 0;
    for (const bool answerSetup : {false, true}) {
        SCOPED_TRACE(answerSetup);
        SilentMediaServer server(answerSetup);
        cms_->SetRoute("rtsp://127.0.0.1:" + std::to_string(server.port()) + "/record");
        StoreTime(8, "cam$1", 0);
        const LOGIC_MESSAGE answer = Ask(Command(LOT_Play_Start, 8, PBM_PLAY_TIME, ++seq));
        EXPECT_EQ(answer.seq, seq);
        EXPECT_EQ(answer.result,
                  answerSetup ? static_cast<int32_t>(PBR_PLAY_REFUSED) : static_cast<int32_t>(LR_RTSP_STATUS));
        EXPECT_EQ(server.Count("SETUP"), 1u);
        EXPECT_EQ(server.Count("PLAY"), answerSetup ? 1u : 0u);
        // The id is free: the next start asks the CMS again.
        const size_t asked = cms_->Requests().size();
        cms_->answer.store(LR_HTTP_STATUS);
        EXPECT_EQ(Ask(Command(LOT_Play_Start, 8, PBM_PLAY_TIME, ++seq)).result, PBR_CMS_REFUSED);
        EXPECT_EQ(cms_->Requests().size(), asked + 1);
        cms_->answer.store(LR_OK);
    }
    SetRtspAnswerTimeoutMs(kDefaultRtspAnswerTimeoutMs);
}

}  // namespace
