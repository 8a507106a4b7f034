// Talk and broadcast end to end in one process: the logic module against the simulated CMS and
// media server on 127.0.0.1. The microphone is a 1 kHz tone; the simulated devices decode what
// they receive and send a 440 Hz tone back, which the talk output plays.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/test/wait_until.h"
#include "logic/talk/devtalkprocessor.h"
#include "platform/playsdk/audiocapture.h"
#include "platform/playsdk/waveout.h"
#include "tools/simplatform/orggenerator.h"
#include "tools/simplatform/simmedia.h"
#include "tools/simplatform/simtalk.h"
#include "tools/tests/cmsenginefixture.h"

namespace {

// Keeps what the talk output plays.
class KeptSound : public IPcmSink {
public:
    KeptSound(std::vector<int16_t>* out, std::mutex* lock, int* rate) : out_(out), lock_(lock), rate_(rate) {}
    int open(int, int rate, int bits) override
    {
        std::lock_guard<std::mutex> guard(*lock_);
        *rate_ = rate;
        return bits == 16 ? 0 : -1;
    }
    int write(const uint8_t* data, int length) override
    {
        std::lock_guard<std::mutex> guard(*lock_);
        for (int i = 0; i + 1 < length; i += 2)
            out_->push_back(static_cast<int16_t>(data[i] | data[i + 1] << 8));
        return 0;
    }
    void close() override {}

private:
    std::vector<int16_t>* out_;
    std::mutex* lock_;
    int* rate_;
};

class TalkEngineTest : public CmsEngineTest {
protected:
    void SetUp() override
    {
        CmsEngineTest::SetUp();
        SimMediaConfig config;
        config.profile = "qcif";
        config.clipSeconds = 1;
        media_ = std::make_unique<CSimMedia>(config);
        std::string error;
        ASSERT_EQ(media_->Start(&error), 0) << error;
        sim_->SetMediaPort(media_->Port());
        SetAudioCaptureSourceFactory([] { return MakeToneCaptureSource(1000.0, 8000); });
        SetWaveOutSinkFactory([this] { return std::make_unique<KeptSound>(&played_, &playedLock_, &playedRate_); });
        LogIn();
        store_->ForEachDevice([&](const DEVICE_INFO& device) {
            store_->SetDeviceStatus(device.deviceId, 1);
            (IsVendorDevice(device.deviceId) ? vendorDevices_ : makerDevices_).push_back(device.deviceId);
            if (channel_.empty() && device.channelIds[1][0] != '\0')
                channel_ = device.channelIds[1];
        });
        ASSERT_GE(makerDevices_.size(), 2u);
        ASSERT_GE(vendorDevices_.size(), 1u);
    }
    void TearDown() override
    {
        logic_.Stop();
        media_.reset();
        SetAudioCaptureSourceFactory(nullptr);
        SetWaveOutSinkFactory(nullptr);
        CmsEngineTest::TearDown();
    }

    std::vector<LOGIC_MESSAGE> NotificationsOf(int32_t id) { return answers_.OfKind(LK_NOTIFY, id); }

    // The reports of the talk sessions that ended, once count of them are there.
    std::vector<std::string> Reports(size_t count)
    {
        WaitUntil([&] { return media_->TalkReports().size() >= count; }, kWaitMs);
        return media_->TalkReports();
    }

    std::unique_ptr<CSimMedia> media_;
    std::vector<std::string> makerDevices_;
    std::vector<std::string> vendorDevices_;
    std::string channel_;
    std::mutex playedLock_;
    std::vector<int16_t> played_;
    int playedRate_ = 0;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(TalkEngineTest, ATalkSendsTheToneAndPlaysTheDevicesAudio)
{
    LOGIC_COMMAND talk = Command(LOT_Talk_Start, 1);  // the device's own format
    std::strcpy(talk.text1, vendorDevices_[0].c_str());
    ASSERT_EQ(Ask(talk).result, LR_OK);
    // The device's 440 Hz comes back as 16-bit PCM at 16 kHz.
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::lock_guard<std::mutex> guard(playedLock_);
            return played_.size() >= 16000;
        },
        kWaitMs));
    LOGIC_COMMAND again = Command(LOT_Talk_Start, 1);
    std::strcpy(again.text1, makerDevices_[0].c_str());
    EXPECT_EQ(Ask(again).result, TALK_ALREADY_RUNNING);
    LOGIC_COMMAND stop = Command(LOT_Talk_Stop);
    std::strcpy(stop.text1, vendorDevices_[0].c_str());
    ASSERT_EQ(Ask(stop).result, LR_OK);
    const std::vector<std::string> reports = Reports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(Has(reports[0], "talk " + vendorDevices_[0] + ":")) << reports[0];
    // The device's own format: 8-bit PCM frames.
    EXPECT_TRUE(Has(reports[0], "codec 7, tone 1000 Hz")) << reports[0];
    std::lock_guard<std::mutex> guard(playedLock_);
    EXPECT_EQ(playedRate_, 16000);
    EXPECT_NEAR(DominantFrequency(played_.data(), 16000, 16000), kSimTalkReturnHz, 10);
}

TEST_F(TalkEngineTest, ABroadcastWithOneFailingMemberReportsItOnceThenAnswersZero)
{
    // Three members: two whole devices and one channel; the media server refuses the first SETUP.
    AudioGroup group;
    group.AddDevice(makerDevices_[0].c_str(), 1);
    group.AddDevice(vendorDevices_[0].c_str(), 1);
    CHANNEL_INFO channel{};
    ASSERT_EQ(store_->GetChannelInfo(channel_.c_str(), &channel), 0);
    group.AddDevice(channel.deviceId, group.FindDevice(channel.deviceId) != nullptr ? 1 : 0)
        ->AddChannel(channel.number, channel_.c_str());
    store_->SetBroadcastGroup(group);
    ASSERT_TRUE(media_->Control("media-status SETUP 454 1"));
    LOGIC_COMMAND broadcast = Command(LOT_Talk_StartBroadcast, 1);
    broadcast.param[1] = TALK_CODEC_G711A;
    broadcast.param[4] = 8000;
    broadcast.param[6] = 16;
    const LOGIC_MESSAGE answer = Ask(broadcast);
    EXPECT_EQ(answer.result, LR_OK);
    const std::vector<LOGIC_MESSAGE> failed = NotificationsOf(LOT_Ui_TalkMemberFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].result, LR_RTSP_STATUS);
    EXPECT_EQ(failed[0].param[0], 454);
    // A talk stop does not end a broadcast; a broadcast stop does.
    LOGIC_COMMAND stopTalk = Command(LOT_Talk_Stop);
    std::strcpy(stopTalk.text1, makerDevices_[0].c_str());
    EXPECT_EQ(Ask(stopTalk).result, LR_BAD_PARAM);
    ASSERT_TRUE(WaitUntil([&] { return media_->TalksHeard().size() >= 2; }, kWaitMs));
    ASSERT_EQ(Ask(Command(LOT_Talk_StopBroadcast)).result, LR_OK);
    const std::vector<std::string> reports = Reports(2);
    ASSERT_EQ(reports.size(), 2u);
    for (const std::string& report : reports)
        EXPECT_TRUE(Has(report, "codec 14, tone 1000 Hz")) << report;
    // A broadcast plays nothing back.
    std::lock_guard<std::mutex> guard(playedLock_);
    EXPECT_TRUE(played_.empty());
}

TEST_F(TalkEngineTest, WhenTheServerEndsEveryMemberTheBroadcastEndsWithReasonFour)
{
    AudioGroup group;
    group.AddDevice(makerDevices_[0].c_str(), 1);
    group.AddDevice(makerDevices_[1].c_str(), 1);
    store_->SetBroadcastGroup(group);
    LOGIC_COMMAND broadcast = Command(LOT_Talk_StartBroadcast, 1);
    broadcast.param[1] = TALK_CODEC_G711A;
    broadcast.param[4] = 8000;
    broadcast.param[6] = 16;
    ASSERT_EQ(Ask(broadcast).result, LR_OK);
    // A second of sound reaches both devices.
    ASSERT_TRUE(WaitUntil([&] { return media_->TalksHeard().size() >= 2; }, kWaitMs));
    CProcessorBase* talk = logic_.Imp()->ProcessorOf(LM_TALK);
    for (const std::string& device : {makerDevices_[0], makerDevices_[1]}) {
        LOGIC_MESSAGE ended{};
        ended.id = LOT_Talk_ServerEvent;
        ended.kind = LK_NOTIFY;
        ended.dst.module = LM_TALK;
        std::strcpy(ended.text1, device.c_str());
        talk->PutMessage(ended);
    }
    ASSERT_TRUE(WaitUntil([&] { return NotificationsOf(LOT_Ui_TalkEnded).size() == 3; }, kWaitMs));
    const std::vector<LOGIC_MESSAGE> ended = NotificationsOf(LOT_Ui_TalkEnded);
    EXPECT_STREQ(ended[0].text1, makerDevices_[0].c_str());
    EXPECT_EQ(ended[0].param[0], TALK_END_BY_SERVER);
    EXPECT_STREQ(ended[1].text1, makerDevices_[1].c_str());
    EXPECT_STREQ(ended[2].text1, "");
    EXPECT_EQ(ended[2].param[0], TALK_END_NO_MEMBER);
    // Both device sessions saw the tone, and the processor is free for a new talk.
    for (const std::string& report : Reports(2))
        EXPECT_TRUE(Has(report, "tone 1000 Hz")) << report;
    LOGIC_COMMAND talkAgain = Command(LOT_Talk_Start, 1);
    std::strcpy(talkAgain.text1, makerDevices_[0].c_str());
    EXPECT_EQ(Ask(talkAgain).result, LR_OK);
}

}  // namespace
