// The talk handler: the requests it sends with their slots, its states through the answers, the
// reports of failures, and the events that end a talk.
#include "client/talk/talkhandler.h"

#include <gtest/gtest.h>

#include <cstring>

#include "logic/core/logiccodes.h"

namespace {

class RecordingSink : public ILogicEventSink {
public:
    void OnLogicAnswer(const LOGIC_COMMAND&, const LOGIC_COMMAND& answer) override { answers.push_back(answer.id); }
    void OnLogicNotify(const LOGIC_COMMAND& record) override { notices.push_back(record.id); }
    std::vector<int> answers, notices;
};

class TalkHandlerTest : public ::testing::Test {
protected:
    TalkHandlerTest() : handler_(Services()) {}

    CTalkHandler::Services Services()
    {
        CTalkHandler::Services s;
        s.send = [this](LOGIC_COMMAND& c) {
            sent_.push_back(c);
            return 0;
        };
        s.addInfoText = [this](const std::string& t) { info_.push_back(t); };
        s.showNotice = [this](const std::string& t) { notices_.push_back(t); };
        s.playErrorSound = [this] { ++sounds_; };
        s.messageBox = [this](const std::string& t, const std::string&) { boxes_.push_back(t); };
        s.eventText = [](const LOGIC_COMMAND& a) { return "talk failed " + std::to_string(a.result); };
        s.translate = [](const std::string& t) { return t; };
        s.firstBroadcastDevice = [this](CTalkHandler::BroadcastDevice* out) {
            *out = broadcastDevice_;
            return true;
        };
        s.receiver = [this](EventReceiver r) -> ILogicEventSink* {
            return r == EventReceiver::DeviceTree ? &tree_ : r == EventReceiver::TalkWindow ? &talkWindow_ : nullptr;
        };
        s.bottomTool = &bottom_;
        return s;
    }

    LOGIC_COMMAND Answer(const LOGIC_COMMAND& request, int result)
    {
        LOGIC_COMMAND a = request;
        a.kind = LK_RESPONSE;
        a.result = result;
        return a;
    }

    CTalkHandler handler_;
    std::vector<LOGIC_COMMAND> sent_;
    std::vector<std::string> info_, notices_, boxes_;
    int sounds_ = 0;
    CTalkHandler::BroadcastDevice broadcastDevice_;
    RecordingSink tree_, talkWindow_, bottom_;
};

TEST_F(TalkHandlerTest, ATalkFromTheTreeOpensAndStopsWithItsChannelSlots)
{
    EXPECT_EQ(handler_.StopTalk(), 0);
    EXPECT_TRUE(sent_.empty()) << "idle: nothing to stop";

    handler_.SetState(CTalkHandler::kTreeTalk);
    handler_.SetDeviceId("svr-1");
    ASSERT_TRUE(handler_.RequestTalk("svr-1", 1, 3));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, LOT_Talk_Start);
    EXPECT_EQ(sent_[0].param[0], 1);
    EXPECT_STREQ(sent_[0].text1, "svr-1");
    EXPECT_EQ(GetParam64(sent_[0], 8), (int64_t{1} << 32) | 3);
    EXPECT_TRUE(handler_.IsTalkingWith("svr-1", true, 3));
    EXPECT_FALSE(handler_.IsTalkingWith("svr-1", false, -1)) << "one channel talks, not the whole device";

    handler_.OnLogicResponse(sent_[0], Answer(sent_[0], 0));
    EXPECT_TRUE(handler_.IsTalkOpen());
    EXPECT_EQ(tree_.answers, std::vector<int>{LOT_Talk_Start});
    EXPECT_EQ(bottom_.answers, std::vector<int>{LOT_Talk_Start});

    handler_.StopTalk();
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].id, LOT_Talk_Stop);
    EXPECT_EQ(GetParam64(sent_[1], 8), (int64_t{1} << 32) | 3);
    EXPECT_TRUE(handler_.IsStopRequested());
    // A failed stop is reported and keeps the talk; a further stop sends again.
    handler_.OnLogicResponse(sent_[1], Answer(sent_[1], 5));
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kTreeTalk);
    EXPECT_EQ(info_, std::vector<std::string>{"talk failed 5"});
    EXPECT_EQ(sounds_, 1);
    handler_.StopTalk();
    handler_.OnLogicResponse(sent_[2], Answer(sent_[2], 0));
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
    EXPECT_EQ(handler_.GetDeviceId(), "");
    EXPECT_EQ(handler_.GetChannel(), -1);
}

TEST_F(TalkHandlerTest, AFailedStartIsReportedThreeWaysAndTheHandlerIsIdleAgain)
{
    handler_.SetState(CTalkHandler::kGridTalk);
    handler_.SetDeviceId("ipc-1");
    handler_.RequestTalkWithFormat("ipc-1", 7, 8000, 16, 0, -1);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].param[0], 0);
    EXPECT_EQ(sent_[0].param[1], 7);
    EXPECT_EQ(GetParam64(sent_[0], 4), 8000);
    EXPECT_EQ(GetParam64(sent_[0], 6), 16);
    EXPECT_EQ(GetParam64(sent_[0], 8), 0) << "no channel slots for a whole device";
    handler_.OnLogicResponse(sent_[0], Answer(sent_[0], 9));
    EXPECT_EQ(info_.size(), 1u);
    EXPECT_EQ(notices_.size(), 1u);
    EXPECT_EQ(sounds_, 1);
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
    EXPECT_FALSE(handler_.IsTalkOpen());
    ASSERT_EQ(sent_.size(), 2u) << "the failed start is stopped";
    EXPECT_EQ(sent_[1].id, LOT_Talk_Stop);
    EXPECT_EQ(tree_.answers, std::vector<int>{LOT_Talk_Start});
}

// A device that speaks another format: the report names the format it speaks.
TEST_F(TalkHandlerTest, ARefusedFormatNamesTheFormatTheDeviceSpeaks)
{
    struct Case {
        int32_t mismatch, codec, bits, rate;
        const char* said;
    } cases[] = {
        {1, 2, 16, 8000, "talk failed 6 The device speaks G711a 16bits 8K"},
        {2, 1, 8, 8000, "talk failed 6 The device speaks PCM 8bits 8K"},
        {3, 0, 8, 16000, "talk failed 6 The device speaks PCM 8bits 16K"},
        {1, 7, 16, 8000, "talk failed 6 The device speaks 7 16bits 8K"},
    };
    for (const Case& c : cases) {
        info_.clear();
        handler_.SetState(CTalkHandler::kTreeTalk);
        handler_.SetDeviceId("ipc-1");
        handler_.RequestTalkWithFormat("ipc-1", 1, 8000, 8, 0, -1);
        LOGIC_COMMAND refusal = Answer(sent_.back(), LR_HTTP_STATUS);
        refusal.param[1] = c.mismatch;
        refusal.param[2] = c.codec;
        refusal.param[3] = c.bits;
        refusal.param[4] = c.rate;
        handler_.OnLogicResponse(sent_.back(), refusal);
        EXPECT_EQ(info_, std::vector<std::string>{c.said}) << c.said;
        EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
    }
    // Another refusal of the platform names no format.
    info_.clear();
    handler_.SetState(CTalkHandler::kTreeTalk);
    handler_.SetDeviceId("ipc-1");
    handler_.RequestTalkWithFormat("ipc-1", 1, 8000, 8, 0, -1);
    LOGIC_COMMAND refusal = Answer(sent_.back(), LR_HTTP_STATUS);
    refusal.param[1] = 0;
    handler_.OnLogicResponse(sent_.back(), refusal);
    EXPECT_EQ(info_, std::vector<std::string>{"talk failed 6"});
}

TEST_F(TalkHandlerTest, BroadcastsToOneDeviceOrAGroupAndTheirStops)
{
    broadcastDevice_ = {"nvr-1", false, 2, "Hall speaker"};
    handler_.StartBroadcast(0, 1, 11, 22);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, LOT_Talk_StartBroadcast);
    EXPECT_STREQ(sent_[0].text1, "nvr-1");
    EXPECT_EQ(GetParam64(sent_[0], 8), (int64_t{1} << 32) | 2);
    EXPECT_EQ(handler_.GetDeviceName(), "Hall speaker");
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kBroadcastDevice);
    handler_.StopTalk();
    EXPECT_EQ(sent_[1].id, LOT_Talk_StopBroadcast);
    EXPECT_STREQ(sent_[1].text1, "nvr-1");
    handler_.OnLogicResponse(sent_[1], Answer(sent_[1], 0));
    EXPECT_EQ(tree_.answers, std::vector<int>{LOT_Talk_StopBroadcast});
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);

    // A group: its stop names no device; a failed group start asks the operator to look.
    handler_.StartBroadcast(1, 1, 0, 0);
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kBroadcastGroup);
    LOGIC_COMMAND failed = Answer(sent_[2], 4);
    failed.param[1] = 0;
    handler_.OnLogicResponse(sent_[2], failed);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Failed to open! Check the reason in information dialog."});
    ASSERT_EQ(sent_.size(), 4u);
    EXPECT_EQ(sent_[3].id, LOT_Talk_StopBroadcast);
    EXPECT_STREQ(sent_[3].text1, "");
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
    EXPECT_EQ(tree_.answers.size(), 1u) << "a group broadcast is no tree matter";

    // A single device enabled as a whole: no channel slots.
    broadcastDevice_ = {"ipc-1", true, 0, ""};
    handler_.StartBroadcast(0, 1, 0, 0);
    EXPECT_EQ(GetParam64(sent_.back(), 8), 0);
}

TEST_F(TalkHandlerTest, AFailedBroadcastOutsideTheGroupCaseShowsTheTextOfItsResult)
{
    broadcastDevice_ = {"ipc-1", true, 0, ""};
    handler_.StartBroadcast(0, 1, 0, 0);
    handler_.OnLogicResponse(sent_.back(), Answer(sent_.back(), 21));
    // A group whose answer names a format mismatch is told the mismatch.
    handler_.StartBroadcast(1, 1, 0, 0);
    LOGIC_COMMAND mismatch = Answer(sent_.back(), 6);
    mismatch.param[1] = 3;
    handler_.OnLogicResponse(sent_.back(), mismatch);
    // An answer the texts do not know still says so.
    handler_.StartBroadcast(0, 1, 0, 0);
    handler_.OnLogicResponse(sent_.back(), Answer(sent_.back(), 1));
    EXPECT_EQ(boxes_,
              (std::vector<std::string>{"Open audio collection failed", "Sampling Frequency Error!", "unknown error"}));
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
}

TEST_F(TalkHandlerTest, EventsThatEndATalk)
{
    handler_.SetState(CTalkHandler::kTreeTalk);
    handler_.SetDeviceId("ipc-1");
    handler_.RequestTalk("ipc-1", 0, -1);
    LOGIC_COMMAND status{};
    status.id = LOT_Ui_DeviceStatus;
    status.param[0] = 0;
    status.param[1] = 1;
    std::snprintf(status.text1, sizeof(status.text1), "%s", "ipc-9");
    handler_.OnLogicNotify(status);
    status.param[0] = 1;
    std::snprintf(status.text1, sizeof(status.text1), "%s", "ipc-1");
    handler_.OnLogicNotify(status);
    EXPECT_EQ(sent_.size(), 1u) << "another device, or online: nothing";

    status.param[0] = 0;
    handler_.OnLogicNotify(status);
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].id, LOT_Talk_Stop);
    EXPECT_EQ(tree_.notices, std::vector<int>{LOT_Ui_TalkEnded}) << "the tree clears its talk mark";

    LOGIC_COMMAND ended{};
    ended.id = LOT_Ui_TalkEnded;
    handler_.OnLogicNotify(ended);
    EXPECT_EQ(sent_.size(), 3u);
    LOGIC_COMMAND lost{};
    lost.id = LOT_Ui_ConnectionState;
    handler_.OnLogicNotify(lost);
    EXPECT_EQ(sent_.size(), 4u);
}

}  // namespace
