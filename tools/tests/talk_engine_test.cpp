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
#include "logic/core/records/talkrecords.h"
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

// A request of the UI to the talk processor, its fields those of record.
LOGIC_COMMAND TalkRequest(int32_t id, const auto& record)
{
    LOGIC_COMMAND c;
    std::memset(&c, 0, sizeof(c));
    c.id = id;
    record.Write(c);
    return c;
}

// A talk with the device in its own format.
LOGIC_COMMAND TalkInDeviceFormat(const std::string& device)
{
    return TalkRequest(LOT_Talk_Start, records::TalkStart{.deviceFormat = 1, .deviceId = device});
}

// A broadcast to the whole group in G.711 A-law, 16 bits at 8 kHz.
LOGIC_COMMAND GroupBroadcast()
{
    return TalkRequest(LOT_Talk_StartBroadcast,
                       records::TalkBroadcast{.group = 1, .codec = TALK_CODEC_G711A, .sampleRate = 8000, .bits = 16});
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST_F(TalkEngineTest, ATalkSendsTheToneAndPlaysTheDevicesAudio)
{
    ASSERT_EQ(Ask(TalkInDeviceFormat(vendorDevices_[0])).result, LR_OK);
    // The device's 440 Hz comes back as 16-bit PCM at 16 kHz.
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::lock_guard<std::mutex> guard(playedLock_);
            return played_.size() >= 16000;
        },
        kWaitMs));
    EXPECT_EQ(Ask(TalkInDeviceFormat(makerDevices_[0])).result, TALK_ALREADY_RUNNING);
    ASSERT_EQ(Ask(TalkRequest(LOT_Talk_Stop, records::TalkTarget{.deviceId = vendorDevices_[0]})).result, LR_OK);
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
    const LOGIC_MESSAGE answer = Ask(GroupBroadcast());
    EXPECT_EQ(answer.result, LR_OK);
    const std::vector<LOGIC_MESSAGE> failed = NotificationsOf(LOT_Ui_TalkMemberFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].result, LR_RTSP_STATUS);
    EXPECT_EQ(records::TalkEvent::Read(failed[0]).detail, 454);
    // A talk stop does not end a broadcast; a broadcast stop does.
    EXPECT_EQ(Ask(TalkRequest(LOT_Talk_Stop, records::TalkTarget{.deviceId = makerDevices_[0]})).result, LR_BAD_PARAM);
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
    ASSERT_EQ(Ask(GroupBroadcast()).result, LR_OK);
    // A second of sound reaches both devices.
    ASSERT_TRUE(WaitUntil([&] { return media_->TalksHeard().size() >= 2; }, kWaitMs));
    CProcessorBase* talk = logic_.Imp()->ProcessorOf(LM_TALK);
    for (const std::string& device : {makerDevices_[0], makerDevices_[1]}) {
        LOGIC_MESSAGE ended{};
        ended.id = LOT_Talk_ServerEvent;
        ended.kind = LK_NOTIFY;
        ended.dst.module = LM_TALK;
        records::TalkServerEvent{.deviceId = device}.Write(ended);
        talk->PutMessage(ended);
    }
    ASSERT_TRUE(WaitUntil([&] { return NotificationsOf(LOT_Ui_TalkEnded).size() == 3; }, kWaitMs));
    const std::vector<LOGIC_MESSAGE> ended = NotificationsOf(LOT_Ui_TalkEnded);
    EXPECT_EQ(records::TalkEvent::Read(ended[0]),
              (records::TalkEvent{.detail = TALK_END_BY_SERVER, .deviceId = makerDevices_[0]}));
    EXPECT_EQ(records::TalkEvent::Read(ended[1]).deviceId, makerDevices_[1]);
    EXPECT_EQ(records::TalkEvent::Read(ended[2]), (records::TalkEvent{.detail = TALK_END_NO_MEMBER, .deviceId = ""}));
    // Both device sessions saw the tone, and the processor is free for a new talk.
    for (const std::string& report : Reports(2))
        EXPECT_TRUE(Has(report, "tone 1000 Hz")) << report;
    EXPECT_EQ(Ask(TalkInDeviceFormat(makerDevices_[0])).result, LR_OK);
}

}  // namespace
