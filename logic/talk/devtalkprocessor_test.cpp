// The talk processor inside a logic module whose CMS session is a stand-in that answers the
// start-talk requests as each test says; the routes it names lead to no media server, so the
// members that get past the CMS fail at SETUP. The end-to-end path with a media server is in the
// engine tests of tools/tests.
#include "logic/talk/devtalkprocessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ov_api/ov_string.h"
#include "base/test/wait_until.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/liverecords.h"
#include "logic/core/records/talkrecords.h"
#include "logic/core/responseobject.h"
#include "logic/media/rtspclientcommmdl.h"
#include "logic/test/collectedmessages.h"
#include "logic/test/logicundertest.h"
#include "logic/test/silentmediaserver.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "protocol/clientops2/liveops.h"

namespace {

struct TalkAnswer {
    int32_t result = LR_OK;
    uint32_t autiotype = 2;
    uint32_t audiobit = 16;
    uint32_t rate = 8000;
    bool hold = false;  // no answer at all
    std::string url = "rtsp://127.0.0.1:1/talk";
};

// Stands in for the CMS session: answers 1618 by device id and keeps every message it gets.
class CmsStandIn : public CProcessorBase {
public:
    explicit CmsStandIn(CProcessorBase* parent) : CProcessorBase(parent) {}
    ~CmsStandIn() override { stop(); }
    void SetAnswer(const std::string& device, TalkAnswer answer)
    {
        std::lock_guard<std::mutex> g(lock_);
        answers_[device] = answer;
    }
    std::vector<LOGIC_MESSAGE> Received(int32_t id)
    {
        std::lock_guard<std::mutex> g(lock_);
        std::vector<LOGIC_MESSAGE> out;
        for (const LOGIC_MESSAGE& m : received_)
            if (m.id == id)
                out.push_back(m);
        return out;
    }

protected:
    int32_t OnRequest(const LOGIC_MESSAGE& m) override
    {
        TalkAnswer answer;
        {
            std::lock_guard<std::mutex> g(lock_);
            received_.push_back(m);
            answer = answers_[records::CmsStartTalk::Read(m).deviceId];
        }
        if (answer.hold)
            return 0;
        LOGIC_MESSAGE reply = BuildResponse(m, answer.result);
        if (answer.result == LR_OK) {
            OV_Ref<CFLCUStartTalkResponse> talk = OV_MakeRef<CFLCUStartTalkResponse>();
            OV_CopyString(talk->url, answer.url.c_str());
            talk->session = ++talkNumber_;
            talk->token = 77;
            talk->autiotype = answer.autiotype;
            talk->audiobit = answer.audiobit;
            talk->auSampleRate = answer.rate;
            AttachResponseObject(reply, talk.get());
        } else {
            records::AnswerStatus{.status = 404}.Write(reply);
        }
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
    std::map<std::string, TalkAnswer> answers_;
    std::vector<LOGIC_MESSAGE> received_;
    uint32_t talkNumber_ = 100;
};

RUDDevice* MakeDevice(const char* id, int32_t channels)
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->type.Set("IPC");
    device->manufacturer.Set("telvo");
    device->channel = channels;
    for (int32_t i = 0; i < channels; ++i) {
        auto* channel = new RUDChannel(nullptr);
        channel->number = i;
        channel->id.Set((std::string(id) + "$" + std::to_string(i)).c_str());
        channel->camera.Set("1");
        device->AddChannel(i, channel);
    }
    return device;
}

// A request of the UI to the talk processor, its fields those of record.
LOGIC_COMMAND TalkCommand(int32_t id, int32_t seq, const auto& record)
{
    LOGIC_COMMAND c;
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    c.kind = LK_REQUEST;
    c.seq = seq;
    record.Write(c);
    return c;
}

LOGIC_COMMAND TalkCommand(int32_t id, const char* device, int32_t seq)
{
    return TalkCommand(id, seq, records::TalkTarget{.deviceId = device});
}

// A talk with devA in the given format.
LOGIC_COMMAND TalkWithDevA(int32_t seq, int32_t codec, int64_t bits)
{
    return TalkCommand(LOT_Talk_Start, seq,
                       records::TalkStart{.codec = codec, .sampleRate = 8000, .bits = bits, .deviceId = "devA"});
}

class TalkProcessorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        received_.Install();
        auto* org = new RUDOrganization();
        for (const char* id : {"devA", "devB", "devC"}) {
            RUDDevice* device = MakeDevice(id, 2);
            org->AddDevice(device->id.c_str(), device);
        }
        store_ = logic_.GetDataCenter();
        store_->SetOrganization(1, org);
        ASSERT_EQ(store_->RebuildOrganizationIndex(), 0);
        auto cms = std::make_unique<CmsStandIn>(logic_.Imp());
        cms_ = cms.get();
        logic_.Imp()->InstallProcessor(LM_CMS, std::move(cms));
        logic_.Imp()->InstallProcessor(LM_TALK, std::make_unique<CDevTalkProcessor>(logic_.Imp()));
        logic_.SetCallback(CollectedMessages::Collect, 0);
        logic_.Start();
    }
    void TearDown() override
    {
        logic_.Stop();
        CollectedMessages::Uninstall();
    }

    // The answer to the request with this id and seq (result -1 when none came).
    LOGIC_MESSAGE AnswerOf(int32_t id, int32_t seq)
    {
        LOGIC_MESSAGE found{};
        found.result = -1;
        WaitUntil([&] {
            for (const LOGIC_MESSAGE& m : received_.OfKind(LK_RESPONSE, id)) {
                if (m.seq == seq) {
                    found = m;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    CollectedMessages received_;
    LogicUnderTest logic_{1, false};
    CDataCenter* store_ = nullptr;
    CmsStandIn* cms_ = nullptr;
};

TEST_F(TalkProcessorTest, RequestsThatCannotStartAreAnsweredAtOnce)
{
    struct Case {
        int32_t id;
        const char* device;
        int32_t result;
    };
    const Case cases[] = {
        {LOT_Talk_Start, "nobody", TALK_DEVICE_UNKNOWN},
        {LOT_Talk_StartBroadcast, "", LR_BAD_PARAM},  // the group in force is empty
        {LOT_Talk_Stop, "devA", LR_OK},               // nothing runs
        {LOT_Talk_StopBroadcast, "", LR_OK},
        {LOT_Talk_Pause, "devA", LR_OK},
        {LOT_Talk_Resume, "devA", LR_OK},
        {2111, "devA", LR_NOT_HANDLED},
    };
    int32_t seq = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        logic_.PostRequest(TalkCommand(c.id, c.device, ++seq));
        EXPECT_EQ(AnswerOf(c.id, seq).result, c.result);
    }
    EXPECT_TRUE(cms_->Received(LOT_Cms_StartTalk).empty());
}

// A CMS that refuses the talk route ends the talk with 6; one that never answered (the CMS session
// answers the route as timed out) with the time-out, for a talk and for a broadcast's member.
// A route the CMS refused is 6; one it never answered is the time-out, and one whose connection went
// before the answer the loss.
TEST_F(TalkProcessorTest, ARefusedRouteIsSixAndAnUnansweredOneIsTheTimeOutOrTheLoss)
{
    AudioGroup group;
    group.AddDevice("devA", 1);
    store_->SetBroadcastGroup(group);
    store_->SetDeviceStatus("devA", 1);
    const int32_t cmsResults[] = {LR_HTTP_STATUS, LR_TIMED_OUT, LR_CONNECTION_LOST};
    int32_t seq = 20;
    for (const int32_t cmsResult : cmsResults) {
        SCOPED_TRACE(cmsResult);
        cms_->SetAnswer("devA", TalkAnswer{cmsResult, 0, 0, 0, false});
        logic_.PostRequest(TalkWithDevA(++seq, TALK_CODEC_G711A, 16));
        EXPECT_EQ(AnswerOf(LOT_Talk_Start, seq).result, cmsResult);
        const size_t failedBefore = received_.OfKind(LK_NOTIFY, LOT_Ui_TalkMemberFailed).size();
        logic_.PostRequest(
            TalkCommand(LOT_Talk_StartBroadcast, ++seq, records::TalkBroadcast{.group = 1, .codec = TALK_CODEC_G711A}));
        EXPECT_EQ(AnswerOf(LOT_Talk_StartBroadcast, seq).result, LR_BAD_PARAM);  // no member plays
        const std::vector<LOGIC_MESSAGE> failed = received_.OfKind(LK_NOTIFY, LOT_Ui_TalkMemberFailed);
        ASSERT_EQ(failed.size(), failedBefore + 1);
        EXPECT_EQ(failed.back().result, cmsResult);
    }
}

TEST_F(TalkProcessorTest, ADeviceFormatThatDiffersRefusesTheTalkAndStopsItsCmsTalk)
{
    cms_->SetAnswer("devA", TalkAnswer{LR_OK, 4, 16, 8000, false});
    LOGIC_COMMAND c = TalkWithDevA(5, TALK_CODEC_G711A, 16);
    logic_.PostRequest(c);
    const LOGIC_MESSAGE answer = AnswerOf(LOT_Talk_Start, 5);
    EXPECT_EQ(answer.result, LR_HTTP_STATUS);
    // The device's own format comes with the refusal: codec, bits, rate.
    const auto refusal = records::TalkRefusal::Read(answer);
    EXPECT_EQ(refusal.mismatch, TALK_MISMATCH_CODEC);
    EXPECT_EQ(refusal.codec, 4);
    EXPECT_EQ(refusal.bits, 16);
    EXPECT_EQ(refusal.sampleRate, 8000);
    const std::vector<LOGIC_MESSAGE> asked = cms_->Received(LOT_Cms_StartTalk);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(records::CmsStartTalk::Read(asked[0]).codec, TALK_CODEC_G711A);
    ASSERT_TRUE(WaitUntil([&] { return cms_->Received(LOT_Cms_StopTalk).size() == 1; }));
    EXPECT_EQ(records::CmsStopTalk::Read(cms_->Received(LOT_Cms_StopTalk)[0]).talkNumber, 101);
    // The processor is idle again; bits and rate are checked in turn.
    cms_->SetAnswer("devA", TalkAnswer{LR_OK, 2, 8, 8000, false});
    c.seq = 6;
    logic_.PostRequest(c);
    EXPECT_EQ(records::TalkRefusal::Read(AnswerOf(LOT_Talk_Start, 6)).mismatch, TALK_MISMATCH_BITS);
    cms_->SetAnswer("devA", TalkAnswer{LR_OK, 2, 16, 16000, false});
    c.seq = 7;
    logic_.PostRequest(c);
    const LOGIC_MESSAGE rate = AnswerOf(LOT_Talk_Start, 7);
    EXPECT_EQ(records::TalkRefusal::Read(rate).mismatch, TALK_MISMATCH_RATE);
    EXPECT_EQ(records::TalkRefusal::Read(rate).sampleRate, 16000);
}

TEST_F(TalkProcessorTest, PcmAgainstTypeOneIsAcceptedAndAnUnreachableMediaServerEndsTheTalk)
{
    cms_->SetAnswer("devA", TalkAnswer{LR_OK, 1, 8, 8000, false});
    logic_.PostRequest(TalkWithDevA(9, TALK_CODEC_PCM, 8));
    const LOGIC_MESSAGE answer = AnswerOf(LOT_Talk_Start, 9);
    EXPECT_EQ(answer.result, LR_RTSP_NOT_CONNECTED);
    // The talk the CMS started is stopped with its number.
    ASSERT_TRUE(WaitUntil([&] { return cms_->Received(LOT_Cms_StopTalk).size() == 1; }));
    EXPECT_EQ(records::CmsStopTalk::Read(cms_->Received(LOT_Cms_StopTalk)[0]),
              (records::CmsStopTalk{.talkNumber = 101, .channel = -1, .deviceId = "devA"}));
}

// A media server that accepts the connection and never answers SETUP: the talk ends with the
// refused SETUP's result (11) once the answer time-out passes, and the CMS's talk is stopped.
TEST_F(TalkProcessorTest, AMediaServerThatNeverAnswersEndsTheTalk)
{
    SilentMediaServer server;
    SetRtspAnswerTimeoutMs(300);
    TalkAnswer route{LR_OK, 2, 16, 8000, false};
    route.url = "rtsp://127.0.0.1:" + std::to_string(server.port()) + "/talk";
    cms_->SetAnswer("devA", route);
    logic_.PostRequest(TalkWithDevA(11, TALK_CODEC_G711A, 16));
    LOGIC_MESSAGE answer{};
    answer.result = -1;
    WaitUntil(
        [&] {
            for (const LOGIC_MESSAGE& m : received_.OfKind(LK_RESPONSE, LOT_Talk_Start)) {
                if (m.seq == 11) {
                    answer = m;
                    return true;
                }
            }
            return false;
        },
        20000);
    EXPECT_EQ(answer.result, LR_RTSP_STATUS);
    EXPECT_EQ(server.Count("SETUP"), 1u);
    EXPECT_TRUE(WaitUntil([&] { return cms_->Received(LOT_Cms_StopTalk).size() == 1; }));
    SetRtspAnswerTimeoutMs(kDefaultRtspAnswerTimeoutMs);
}

TEST_F(TalkProcessorTest, ASecondStartWhileOneRunsIsRefused)
{
    cms_->SetAnswer("devA", TalkAnswer{LR_OK, 2, 16, 8000, true});
    logic_.PostRequest(TalkCommand(LOT_Talk_Start, "devA", 1));
    ASSERT_TRUE(WaitUntil([&] { return cms_->Received(LOT_Cms_StartTalk).size() == 1; }));
    logic_.PostRequest(TalkCommand(LOT_Talk_Start, "devB", 2));
    EXPECT_EQ(AnswerOf(LOT_Talk_Start, 2).result, TALK_ALREADY_RUNNING);
    logic_.PostRequest(TalkCommand(LOT_Talk_StartBroadcast, "", 3));
    EXPECT_EQ(AnswerOf(LOT_Talk_StartBroadcast, 3).result, TALK_ALREADY_RUNNING);
    // Stopping another device's talk is refused; stopping this one answers 0.
    logic_.PostRequest(TalkCommand(LOT_Talk_Stop, "devB", 4));
    EXPECT_EQ(AnswerOf(LOT_Talk_Stop, 4).result, LR_BAD_PARAM);
    logic_.PostRequest(TalkCommand(LOT_Talk_Stop, "devA", 5));
    EXPECT_EQ(AnswerOf(LOT_Talk_Stop, 5).result, LR_OK);
}

TEST_F(TalkProcessorTest, ABroadcastWhoseMembersAllFailReportsEachAndAnswersOne)
{
    // devA as a whole (refused by the CMS), two channels of devB (no media server), a camera the
    // store does not know (left out) and a device that is offline (left out).
    AudioGroup group;
    group.AddDevice("devA", 1);
    AudioGroupDevice* b = group.AddDevice("devB", 0);
    b->AddChannel(0, "devB$0");
    b->AddChannel(1, "devB$1");
    b->AddChannel(7, "devB$7");
    group.AddDevice("devC", 1);
    store_->SetBroadcastGroup(group);
    store_->SetDeviceStatus("devA", 1);
    store_->SetDeviceStatus("devB", 1);
    cms_->SetAnswer("devA", TalkAnswer{LR_HTTP_STATUS, 0, 0, 0, false});
    LOGIC_COMMAND c =
        TalkCommand(LOT_Talk_StartBroadcast, 11, records::TalkBroadcast{.group = 1, .codec = TALK_CODEC_G711A});
    logic_.PostRequest(c);
    const LOGIC_MESSAGE answer = AnswerOf(LOT_Talk_StartBroadcast, 11);
    EXPECT_EQ(answer.result, LR_BAD_PARAM);
    const std::vector<LOGIC_MESSAGE> failed = received_.OfKind(LK_NOTIFY, LOT_Ui_TalkMemberFailed);
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_EQ(records::TalkEvent::Read(failed[0]), (records::TalkEvent{.detail = 404, .deviceId = "devA"}));
    EXPECT_EQ(failed[0].result, LR_HTTP_STATUS);
    EXPECT_EQ(failed[1].result, LR_RTSP_NOT_CONNECTED);
    EXPECT_EQ(failed[2].result, LR_RTSP_NOT_CONNECTED);
    const std::vector<LOGIC_MESSAGE> asked = cms_->Received(LOT_Cms_StartTalk);
    ASSERT_EQ(asked.size(), 3u);
    const auto first = records::CmsStartTalk::Read(asked[0]);
    EXPECT_EQ(first.channel, -1);
    EXPECT_EQ(first.channelFlag, -1);
    const auto second = records::CmsStartTalk::Read(asked[1]);
    EXPECT_EQ(second.deviceId, "devB");
    EXPECT_EQ(second.channel, 0);
    EXPECT_EQ(second.channelFlag, 1);
    EXPECT_EQ(records::CmsStartTalk::Read(asked[2]).channel, 1);
    // The session ended: both CMS talks are stopped, and a new broadcast may start.
    ASSERT_TRUE(WaitUntil([&] { return cms_->Received(LOT_Cms_StopTalk).size() == 2; }));
    c.seq = 12;
    cms_->SetAnswer("devA", TalkAnswer{LR_OK, 2, 16, 8000, true});
    logic_.PostRequest(c);
    ASSERT_TRUE(WaitUntil([&] { return cms_->Received(LOT_Cms_StartTalk).size() == 6; }));
}

TEST_F(TalkProcessorTest, ADeviceGoneFromTheReloadedOrganisationIsDroppedAndTheTalkEnds)
{
    cms_->SetAnswer("devA", TalkAnswer{LR_OK, 2, 16, 8000, true});
    logic_.PostRequest(TalkCommand(LOT_Talk_Start, "devA", 1));
    ASSERT_TRUE(WaitUntil([&] { return cms_->Received(LOT_Cms_StartTalk).size() == 1; }));
    auto* org = new RUDOrganization();
    RUDDevice* device = MakeDevice("devB", 1);
    org->AddDevice(device->id.c_str(), device);
    store_->SetOrganization(1, org);
    ASSERT_EQ(store_->RebuildOrganizationIndex(), 0);
    LOGIC_MESSAGE changed{};
    changed.id = LOT_Talk_RightsChanged;
    changed.kind = LK_NOTIFY;
    changed.dst.module = LM_TALK;
    logic_.Imp()->ProcessorOf(LM_TALK)->PutMessage(changed);
    ASSERT_TRUE(WaitUntil([&] { return received_.OfKind(LK_NOTIFY, LOT_Ui_TalkEnded).size() == 1; }));
    const LOGIC_MESSAGE ended = received_.OfKind(LK_NOTIFY, LOT_Ui_TalkEnded)[0];
    EXPECT_EQ(records::TalkEvent::Read(ended), (records::TalkEvent{.detail = TALK_END_REMOVED, .deviceId = "devA"}));
    // The talk is over: another may start (the first was never answered).
    cms_->SetAnswer("devB", TalkAnswer{LR_OK, 2, 16, 8000, true});
    logic_.PostRequest(TalkCommand(LOT_Talk_Start, "devB", 2));
    ASSERT_TRUE(WaitUntil([&] { return cms_->Received(LOT_Cms_StartTalk).size() == 2; }));
    EXPECT_TRUE(received_.OfKind(LK_RESPONSE, LOT_Talk_Start).empty());
}

}  // namespace
