// The position slider: a dropped thumb seeks a record file by its byte offset (in 64 bits) and a
// local file on its channel; a moving thumb sends nothing; the timer follows the play and leaves
// the thumb alone while a seek is unanswered; a window playing by time stops it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/playback/playbacksliderdlg.h"
#include "client/playback/playbacktestdoubles.h"
#include "client/services/bartestsupport.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"

namespace {

using playbacktesting::RecordingChannel;
using qel::bars::testing::ProgramFolder;

class SliderHost : public IPlaybackSliderHost {
public:
    SliderHost()
    {
        for (int i = 0; i < 36; ++i)
            records.push_back(std::make_unique<WND_VIDEO_INFO>(i));
    }
    int GetSelectedWindow() override { return selected; }
    WND_VIDEO_INFO* GetPlaybackWindowInfo(int w) override
    {
        return w >= 0 && w < 36 ? records[static_cast<size_t>(w)].get() : nullptr;
    }
    CDecodeChannel* GetDecodeChannel(int) override { return &channel; }
    int SendCommand(LOGIC_COMMAND& c) override
    {
        sent.push_back(c);
        return 0;
    }

    int selected = 0;
    std::vector<std::unique_ptr<WND_VIDEO_INFO>> records;
    RecordingChannel channel;
    std::vector<LOGIC_COMMAND> sent;
};

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner_.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 60}, nullptr, 0);
        ASSERT_TRUE(slider_.Create(&owner_));
    }
    void TearDown() override
    {
        slider_.DestroyWindow();
        owner_.DestroyWindow();
    }
    WND_VIDEO_INFO& Window(int w) { return *host_.records[static_cast<size_t>(w)]; }
    int Pos() { return slider_.Skin().m_slider.GetPos(); }

    ProgramFolder folder_;
    CWnd owner_;
    SliderHost host_;
    CPlaybackSliderDlg slider_{&host_, &folder_.Context()};
};

TEST_F(SliderTest, ADroppedThumbSeeksTheFileByItsByteOffset)
{
    const struct Case {
        int32_t lengthKb;
        int percent;
        int32_t position;
    } cases[] = {
        {20000, 50, 10000},            // the usual file
        {50, 50, 25},                  // under 100 KB a drop still moves the play
        {2000000000, 99, 1980000000},  // a large file does not overflow
        {20000, 0, 0},
    };
    for (const Case& c : cases) {
        host_.sent.clear();
        WND_VIDEO_INFO& w = Window(3);
        host_.selected = 3;
        w.busy = 2;
        w.byTime = 0;
        w.playNumber = 77;
        w.playLength = c.lengthKb;
        w.seekAnswered = 1;
        // Dragging sends nothing.
        EXPECT_EQ(slider_.SendMessage(WM_SKIN_SLIDER_POS, 0, c.percent + 0x10000), 0);
        EXPECT_TRUE(host_.sent.empty());
        EXPECT_EQ(slider_.SendMessage(WM_SKIN_SLIDER_POS, 0, c.percent), 0);
        EXPECT_EQ(w.playPosition, c.position) << c.lengthKb;
        ASSERT_EQ(host_.sent.size(), 1u);
        const LOGIC_COMMAND& seek = host_.sent[0];
        EXPECT_EQ(seek.id, LOT_Play_Seek);
        EXPECT_EQ(seek.kind, LK_REQUEST);
        const records::PlaySeek asked = records::PlaySeek::Read(seek);
        EXPECT_EQ(asked.playbackId, 77);
        EXPECT_EQ(asked.mode, 0);
        EXPECT_EQ(asked.target, static_cast<int64_t>(c.position) * 1024);
        EXPECT_EQ(asked.window, 3);
        EXPECT_EQ(w.seekAnswered, 0);
    }
}

TEST_F(SliderTest, LocalFilesMoveAtOnceAndIdleOrTimedWindowsRefuse)
{
    WND_VIDEO_INFO& w = Window(1);
    host_.selected = 1;
    EXPECT_EQ(slider_.SendMessage(WM_SKIN_SLIDER_POS, 0, 40), -1);  // idle
    w.busy = 2;
    w.byTime = 1;
    EXPECT_EQ(slider_.SendMessage(WM_SKIN_SLIDER_POS, 0, 40), -1);  // by time: the time line's
    w.byTime = 0;
    w.busy = 3;
    EXPECT_EQ(slider_.SendMessage(WM_SKIN_SLIDER_POS, 0, 40), 0);
    EXPECT_FLOAT_EQ(host_.channel.playPos, 0.4f);
    EXPECT_TRUE(host_.sent.empty());
    host_.selected = 36;
    EXPECT_EQ(slider_.SendMessage(WM_SKIN_SLIDER_POS, 0, 40), -1);
}

TEST_F(SliderTest, TheTimerFollowsThePlayUnlessASeekIsUnanswered)
{
    WND_VIDEO_INFO& w = Window(2);
    host_.selected = 2;
    w.busy = 2;
    w.playLength = 1000;
    w.playPosition = 250;
    slider_.UpdateForWindow(2);
    EXPECT_TRUE(slider_.IsFollowing());
    EXPECT_EQ(Pos(), 25);
    w.playPosition = 500;
    w.seekAnswered = 0;
    slider_.SendMessage(WM_TIMER, CPlaybackSliderDlg::kFollowTimer);
    EXPECT_EQ(Pos(), 25);
    w.seekAnswered = 1;
    slider_.SendMessage(WM_TIMER, CPlaybackSliderDlg::kFollowTimer);
    EXPECT_EQ(Pos(), 50);
    w.playLength = 0;
    slider_.SendMessage(WM_TIMER, CPlaybackSliderDlg::kFollowTimer);
    EXPECT_EQ(Pos(), 0);

    // A local file follows its channel.
    WND_VIDEO_INFO& local = Window(4);
    local.busy = 3;
    host_.channel.playPos = 0.75f;
    host_.selected = 4;
    slider_.UpdateForWindow(4);
    EXPECT_EQ(Pos(), 75);

    // A window playing by time stops the timer and puts the slider at 0.
    w.byTime = 1;
    w.playLength = 1000;
    slider_.UpdateForWindow(2);
    EXPECT_FALSE(slider_.IsFollowing());
    EXPECT_EQ(Pos(), 0);
}

}  // namespace
