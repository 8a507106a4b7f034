// The talk handler: the requests it sends with their fields, its states through the answers, the
// reports of failures, and the events that end a talk.
#include "client/talk/talkhandler.h"

#include <gtest/gtest.h>

#include <cstring>

#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/talkrecords.h"

namespace {

// Keeps only the ids, in the order they arrive, so a test can compare a whole vector and also
// notice an answer that came twice or should not have come.
class RecordingSink : public ILogicEventSink {
public:
    // The id of a success and of a failure is the same here: a refused start is recorded as
    // LOT_Talk_Start too, because Answer copies the request's id.
    void OnLogicAnswer(const LOGIC_COMMAND&, const LOGIC_COMMAND& answer) override { answers.push_back(answer.id); }
    void OnLogicNotify(const LOGIC_COMMAND& record) override { notices.push_back(record.id); }
    std::vector<int> answers, notices;
};

// Runs a real handler on recording services: each lambda stores what the handler did, and the test
// plays the logic module by handing back an entry of sent_ with an answer built from it. Nothing
// answers by itself, so a state after a sender call is the state before any answer.
class TalkHandlerTest : public ::testing::Test {
protected:
    // handler_ is the first member, so Services() runs before the vectors and sinks below it are
    // constructed. It may capture this and take addresses, but must leave reading members such as
    // broadcastDevice_ to the lambdas, which run later.
    TalkHandlerTest() : handler_(Services()) {}

    CTalkHandler::Services Services()
    {
        CTalkHandler::Services s;
        // Stores a copy, whose fields are read later and which is handed back as the request being
        // answered.
        s.send = [this](LOGIC_COMMAND& c) {
            sent_.push_back(c);
            return 0;
        };
        s.addInfoText = [this](const std::string& t) { info_.push_back(t); };
        s.showNotice = [this](const std::string& t) { notices_.push_back(t); };
        s.playErrorSound = [this] { ++sounds_; };
        s.messageBox = [this](const std::string& t, const std::string&) { boxes_.push_back(t); };
        // Puts the result into the text, so an expected string shows which answer was reported:
        // result 5 gives "talk failed 5".
        s.eventText = [](const LOGIC_COMMAND& a) { return "talk failed " + std::to_string(a.result); };
        s.translate = [](const std::string& t) { return t; };
        // Reads broadcastDevice_ at the time of the call, so a test can change the device between
        // two broadcasts.
        s.firstBroadcastDevice = [this](CTalkHandler::BroadcastDevice* out) {
            *out = broadcastDevice_;
            return true;
        };
        // Only the tree and the talk window exist here; any other receiver gets null, as for a
        // window that is not there.
        s.receiver = [this](EventReceiver r) -> ILogicEventSink* {
            return r == EventReceiver::DeviceTree ? &tree_ : r == EventReceiver::TalkWindow ? &talkWindow_ : nullptr;
        };
        s.bottomTool = &bottom_;
        return s;
    }

    // Keeps the id and the fields of the request and changes just the kind and the result; result
    // 0 stands for success in these tests.
    LOGIC_COMMAND Answer(const LOGIC_COMMAND& request, int result)
    {
        LOGIC_COMMAND a = request;
        a.kind = LK_RESPONSE;
        a.result = result;
        return a;
    }

    // The answer to request with result, its mismatch kind and the device's format as given.
    LOGIC_COMMAND Refusal(const LOGIC_COMMAND& request, int result, int32_t mismatch, int32_t codec = 0,
                          int32_t bits = 0, int32_t rate = 0)
    {
        LOGIC_COMMAND a = Answer(request, result);
        records::TalkRefusal refusal = records::TalkRefusal::Read(a);
        refusal.mismatch = mismatch;
        // Rate 0 means no format was given: codec, bits and sampleRate then stay as Read found
        // them, and only the mismatch is set.
        if (rate != 0) {
            refusal.codec = codec;
            refusal.bits = bits;
            refusal.sampleRate = rate;
        }
        refusal.Write(a);
        return a;
    }

    CTalkHandler handler_;
    std::vector<LOGIC_COMMAND> sent_;
    std::vector<std::string> info_, notices_, boxes_;
    int sounds_ = 0;
    CTalkHandler::BroadcastDevice broadcastDevice_;
    RecordingSink tree_, talkWindow_, bottom_;
};

TEST_F(TalkHandlerTest, ATalkFromTheTreeOpensAndStopsWithItsChannel)
{
    EXPECT_EQ(handler_.StopTalk(), 0);
    EXPECT_TRUE(sent_.empty()) << "idle: nothing to stop";

    handler_.TalkStarted(CTalkHandler::kTreeTalk, "svr-1");
    // Flag 1 with channel 3 asks for one channel, which the record carries as byChannel 1 and
    // channel 3. No format is passed, so the request has deviceFormat 1 and leaves codec, rate and
    // bits at their defaults.
    ASSERT_TRUE(handler_.RequestTalk("svr-1", 1, 3));
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, LOT_Talk_Start);
    EXPECT_EQ(records::TalkStart::Read(sent_[0]),
              (records::TalkStart{.deviceFormat = 1, .channel = 3, .byChannel = 1, .deviceId = "svr-1"}));
    // Already true before the answer: the match is on what was asked for, while IsTalkOpen is
    // checked only after result 0.
    EXPECT_TRUE(handler_.IsTalkingWith("svr-1", true, 3));
    EXPECT_FALSE(handler_.IsTalkingWith("svr-1", false, -1)) << "one channel talks, not the whole device";

    handler_.OnLogicResponse(sent_[0], Answer(sent_[0], 0));
    EXPECT_TRUE(handler_.IsTalkOpen());
    EXPECT_EQ(tree_.answers, std::vector<int>{LOT_Talk_Start});
    EXPECT_EQ(bottom_.answers, std::vector<int>{LOT_Talk_Start});

    handler_.StopTalk();
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].id, LOT_Talk_Stop);
    EXPECT_EQ(records::TalkTarget::Read(sent_[1]),
              (records::TalkTarget{.channel = 3, .byChannel = 1, .deviceId = "svr-1"}));
    // The stop is only requested so far; the device and channel must outlast it, since a failed
    // stop has to be repeated with the same target.
    EXPECT_TRUE(handler_.IsStopRequested());
    // A failed stop is reported and keeps the talk; a further stop sends again.
    handler_.OnLogicResponse(sent_[1], Answer(sent_[1], 5));
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kTreeTalk);
    EXPECT_EQ(info_, std::vector<std::string>{"talk failed 5"});
    EXPECT_EQ(sounds_, 1);
    handler_.StopTalk();
    // sent_[2] is the repeated stop. Its result 0 is what clears the state, the device and the
    // channel.
    handler_.OnLogicResponse(sent_[2], Answer(sent_[2], 0));
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
    EXPECT_EQ(handler_.GetDeviceId(), "");
    EXPECT_EQ(handler_.GetChannel(), -1);
}

TEST_F(TalkHandlerTest, AFailedStartIsReportedThreeWaysAndTheHandlerIsIdleAgain)
{
    handler_.TalkStarted(CTalkHandler::kGridTalk, "ipc-1");
    handler_.RequestTalkWithFormat("ipc-1", 7, 8000, 16, 0, -1);
    ASSERT_EQ(sent_.size(), 1u);
    // No channel for a whole device.
    EXPECT_EQ(records::TalkStart::Read(sent_[0]),
              (records::TalkStart{.codec = 7, .sampleRate = 8000, .bits = 16, .deviceId = "ipc-1"}));
    handler_.OnLogicResponse(sent_[0], Answer(sent_[0], 9));
    EXPECT_EQ(info_.size(), 1u);
    EXPECT_EQ(notices_.size(), 1u);
    EXPECT_EQ(sounds_, 1);
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
    EXPECT_FALSE(handler_.IsTalkOpen());
    // The start and then a stop make two commands. The handler is idle already, although that stop
    // has had no answer.
    ASSERT_EQ(sent_.size(), 2u) << "the failed start is stopped";
    EXPECT_EQ(sent_[1].id, LOT_Talk_Stop);
    EXPECT_EQ(tree_.answers, std::vector<int>{LOT_Talk_Start});
}

// A device that speaks another format: the report names the format it speaks.
TEST_F(TalkHandlerTest, ARefusedFormatNamesTheFormatTheDeviceSpeaks)
{
    // The order is bits before rate, unlike RequestTalkWithFormat, which takes the rate first.
    // Codecs 0 and 1 are both named PCM and 2 is G711a; a codec without a name, such as 7, appears
    // as its number. Rates are shown in thousands: 16000 becomes 16K.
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
        // One handler serves all rounds and info_ would keep growing, so it is emptied to compare
        // this round's single text.
        info_.clear();
        handler_.TalkStarted(CTalkHandler::kTreeTalk, "ipc-1");
        handler_.RequestTalkWithFormat("ipc-1", 1, 8000, 8, 0, -1);
        handler_.OnLogicResponse(sent_.back(),
                                 Refusal(sent_.back(), LR_HTTP_STATUS, c.mismatch, c.codec, c.bits, c.rate));
        EXPECT_EQ(info_, std::vector<std::string>{c.said}) << c.said;
        EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
    }
    // Another refusal of the platform names no format.
    info_.clear();
    handler_.TalkStarted(CTalkHandler::kTreeTalk, "ipc-1");
    handler_.RequestTalkWithFormat("ipc-1", 1, 8000, 8, 0, -1);
    // Same result as in the table, the 6 of the text, but mismatch 0: the mismatch, not the result
    // alone, decides whether a format is named.
    handler_.OnLogicResponse(sent_.back(), Refusal(sent_.back(), LR_HTTP_STATUS, 0));
    EXPECT_EQ(info_, std::vector<std::string>{"talk failed 6"});
}

TEST_F(TalkHandlerTest, BroadcastsToOneDeviceOrAGroupAndTheirStops)
{
    broadcastDevice_ = {"nvr-1", false, 2, "Hall speaker"};
    // Rate 11 and bits 22 differ, so passing them in the wrong order would fail the comparison
    // below.
    handler_.StartBroadcast(0, 1, 11, 22);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, LOT_Talk_StartBroadcast);
    EXPECT_EQ(records::TalkBroadcast::Read(sent_[0]),
              (records::TalkBroadcast{
                  .codec = 1, .sampleRate = 11, .bits = 22, .channel = 2, .byChannel = 1, .deviceId = "nvr-1"}));
    // The name is that of the channel, and the state is set as soon as the request is sent, with
    // no answer yet.
    EXPECT_EQ(handler_.GetDeviceName(), "Hall speaker");
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kBroadcastDevice);
    handler_.StopTalk();
    // StopTalk serves talks and broadcasts alike; the state picks which stop goes out.
    EXPECT_EQ(sent_[1].id, LOT_Talk_StopBroadcast);
    EXPECT_EQ(records::TalkTarget::Read(sent_[1]),
              (records::TalkTarget{.channel = 2, .byChannel = 1, .deviceId = "nvr-1"}));
    handler_.OnLogicResponse(sent_[1], Answer(sent_[1], 0));
    EXPECT_EQ(tree_.answers, std::vector<int>{LOT_Talk_StopBroadcast});
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);

    // A group: its stop names no device; a failed group start asks the operator to look.
    handler_.StartBroadcast(1, 1, 0, 0);
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kBroadcastGroup);
    handler_.OnLogicResponse(sent_[2], Refusal(sent_[2], 4, 0));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Failed to open! Check the reason in information dialog."});
    // Counts from the start of the test: device start, its stop, group start, and the stop sent
    // after the failure.
    ASSERT_EQ(sent_.size(), 4u);
    EXPECT_EQ(sent_[3].id, LOT_Talk_StopBroadcast);
    EXPECT_EQ(records::TalkTarget::Read(sent_[3]), records::TalkTarget{}) << "no device, no channel";
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
    // The one entry is the device broadcast's stop from above; neither the failed group start nor
    // its stop added another.
    EXPECT_EQ(tree_.answers.size(), 1u) << "a group broadcast is no tree matter";

    // A single device enabled as a whole: no channel.
    broadcastDevice_ = {"ipc-1", true, 0, ""};
    handler_.StartBroadcast(0, 1, 0, 0);
    const records::TalkBroadcast whole = records::TalkBroadcast::Read(sent_.back());
    EXPECT_EQ(whole.deviceId, "ipc-1");
    EXPECT_EQ(whole.channel, 0);
    // byChannel 0 marks the request as one for the whole device; wholeDevice decides this, even
    // though firstChannel is 0 here and not -1.
    EXPECT_EQ(whole.byChannel, 0);
}

TEST_F(TalkHandlerTest, AFailedBroadcastOutsideTheGroupCaseShowsTheTextOfItsResult)
{
    broadcastDevice_ = {"ipc-1", true, 0, ""};
    handler_.StartBroadcast(0, 1, 0, 0);
    handler_.OnLogicResponse(sent_.back(), Answer(sent_.back(), 21));
    // A group whose answer names a format mismatch is told the mismatch.
    handler_.StartBroadcast(1, 1, 0, 0);
    // Mismatch 3 replaces the general text that a group gets with mismatch 0.
    handler_.OnLogicResponse(sent_.back(), Refusal(sent_.back(), 6, 3));
    // An answer the texts do not know still says so.
    handler_.StartBroadcast(0, 1, 0, 0);
    handler_.OnLogicResponse(sent_.back(), Answer(sent_.back(), 1));
    // The boxes pile up over the three starts, in order: result 21, mismatch 3, result 1. None of
    // them uses the "talk failed" event text.
    EXPECT_EQ(boxes_,
              (std::vector<std::string>{"Open audio collection failed", "Sampling Frequency Error!", "unknown error"}));
    EXPECT_EQ(handler_.GetState(), CTalkHandler::kIdle);
}

TEST_F(TalkHandlerTest, EventsThatEndATalk)
{
    handler_.TalkStarted(CTalkHandler::kTreeTalk, "ipc-1");
    // The start is never answered, so the events below act on a talk that was asked for but is not
    // open.
    handler_.RequestTalk("ipc-1", 0, -1);
    auto status = [](int32_t online, const char* device) {
        LOGIC_COMMAND event{};
        event.id = LOT_Ui_DeviceStatus;
        records::DeviceStatus{.status = online, .fromDevice = 1, .deviceId = device}.Write(event);
        return event;
    };
    handler_.OnLogicNotify(status(0, "ipc-9"));
    handler_.OnLogicNotify(status(1, "ipc-1"));
    EXPECT_EQ(sent_.size(), 1u) << "another device, or online: nothing";

    // Both the device and status 0 must match before a stop is sent. The tree is told
    // LOT_Ui_TalkEnded, not the device status that caused it.
    handler_.OnLogicNotify(status(0, "ipc-1"));
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[1].id, LOT_Talk_Stop);
    EXPECT_EQ(tree_.notices, std::vector<int>{LOT_Ui_TalkEnded}) << "the tree clears its talk mark";

    LOGIC_COMMAND ended{};
    ended.id = LOT_Ui_TalkEnded;
    handler_.OnLogicNotify(ended);
    // These two events name no device. The earlier stops are unanswered, yet each event sends one
    // more: 2, then 3, then 4 commands.
    EXPECT_EQ(sent_.size(), 3u);
    LOGIC_COMMAND lost{};
    lost.id = LOT_Ui_ConnectionState;
    handler_.OnLogicNotify(lost);
    EXPECT_EQ(sent_.size(), 4u);
}

}  // namespace
