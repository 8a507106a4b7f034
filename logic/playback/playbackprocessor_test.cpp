#include "logic/playback/playbackprocessor.h"

#include <gtest/gtest.h>

#include <cstring>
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
#include "protocol/clientops2/recordops.h"

namespace {

// Stands in for the CMS session: keeps the route requests and answers them with the result the test
// chose, or not at all (-1); a route answer names the media server the test set (SetRoute).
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

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        std::string route;
        {
            std::lock_guard<std::mutex> g(lock_);
            requests_.push_back(m);
            route = route_;
        }
        if (answer.load() >= 0) {
            LOGIC_MESSAGE reply = BuildResponse(m, answer.load());
            if (m.id == LOT_Cms_StartPlayback && answer.load() == LR_OK && !route.empty()) {
                OV_Ref<CFLCUTimePlayResponse> play = OV_MakeRef<CFLCUTimePlayResponse>();
                OV_CopyString(play->url, route.c_str());
                play->session = 31;
                play->token = 5;
                AttachResponseObject(reply, play.get());
            }
            Parent()->PutMessage(reply);
        }
        return 0;
    }

private:
    std::mutex lock_;
    std::string route_;
    std::vector<LOGIC_MESSAGE> requests_;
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
        {9, PBM_PLAY_TIME, PBR_NO_REQUEST},    {4, PBM_PLAY_FILE, PBR_BAD_FILE_INDEX},
        {1, PBM_DOWNLOAD_TIME, PBR_NO_RIGHT},  {2, PBM_PLAY_TIME, PBR_UNKNOWN_ID},
        {3, PBM_PLAY_TIME, PBR_NOT_LOGGED_IN}, {9, PBM_DOWNLOAD_FILE, PBR_NO_REQUEST},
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
