// The tag search page and the tagging dialog in the playback window, with the real logic module
// against the simulated platform (a child process on 127.0.0.1) that keeps the tags: a moment
// tagged, found by keyword, updated and found again, played from five seconds before it and
// deleted; the platform's refusals and silences; a tag of a device the organisation lacks; answers
// of 0, 500 and 2,000 tags with texts filling their fields and entries that are not listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbacklivefixture.h"
#include "client/playback/playbacktagsearchdlg.h"
#include "logic/playback/decodechannel.h"

namespace {

using qel::client::testing::LiveGridFixture;

class TagLive : public playbacktesting::PlaybackLiveFixture {
protected:
    void Open()
    {
        platformOptions_ = {"--record-day", "120"};
        StartPlatform(1, 2);
        // The platform lists its recordings once its devices have written them.
        ASSERT_TRUE(SeeLine({"recording(s) linked"}));
        LogIn();
        CPlaybackDlg::Services s = PlaybackServices();
        s.playbackRight = [](const std::string&, bool) { return true; };
        tags_ = std::make_unique<CPlaybackTagSearchPanel>(s);
        // The page's time-outs are driven by the test.
        TagSearchHost& h = Page().Host();
        h.startTimer = [this](UINT_PTR id, UINT) { timers_.insert(id); };
        h.killTimer = [this](UINT_PTR id) { timers_.erase(id); };
        h.waitCursor = [](bool) {};
        h.tagOperationTimeoutMs = 600000;  // the tagging dialog's save time-out: never reached here
        PlaybackParts parts;
        tags_->AddTo(parts);
        parts.timeLine = &timeLine_;
        ASSERT_TRUE(MakePlaybackWindow(std::move(s), parts));
        ASSERT_TRUE(tags_->Create(*dlg_, dlg_->PanelWindows().tag, RECT{6, 28, 186, 630}));
        dlg_->ShowWindow(SW_SHOW);
        dlg_->ShowTagSearch();
        DispatchToPlayback();
        CHANNEL_INFO channel{};
        ASSERT_EQ(store_->GetChannelInfo(cameras_[0].c_str(), &channel), 0);
        device_ = channel.deviceId;
    }
    void TearDown() override
    {
        alsoDispatch_ = nullptr;
        dlg_.reset();
        tags_.reset();
        LiveGridFixture::TearDown();
    }

    CPlaybackTagSearchDlg& Page() { return tags_->Page(); }
    // Searches for the keyword and waits for the answer.
    bool Search(const std::string& keyword)
    {
        Page().SetKeyword(keyword);
        Page().OnBnClickedButtonOk();
        return Page().PendingSearch() != 0 && PumpUntil([&] { return Page().PendingSearch() == 0; });
    }
    void SelectRow(int row)
    {
        for (int i = 0; i < Page().List().GetItemCount(); ++i)
            Page().List().SetItemSelected(i, i == row ? TRUE : FALSE);
    }
    // Runs the tagging dialog without a modal loop: the name typed, Save pressed, the save state
    // polled by the test until the dialog is done.
    void TagWith(const std::string& name)
    {
        tags_->runTagging = [this, name](CPlaybackTaggingVideoDlg& dialog) {
            ASSERT_TRUE(dialog.Create(IDD_PLAYBACK_TAGGING, dlg_.get()));
            dialog.SetItemText(IDC_TAGGING_NAME, name);
            dialog.OnSave();
            ASSERT_NE(dialog.PendingSequence(), 0);
            EXPECT_TRUE(PumpUntil([&] {
                dialog.OnTimer(tagging::kPollTimer);
                return dialog.Saved();
            }));
            dialog.DestroyWindow();
        };
    }

    std::unique_ptr<CPlaybackTagSearchPanel> tags_;
    playbacktesting::TotalsTimeLine timeLine_;
    std::set<UINT_PTR> timers_;
    std::string device_;
};

TEST_F(TagLive, AMomentIsTaggedFoundUpdatedPlayedFromFiveSecondsBeforeAndDeleted)
{
    Open();
    ASSERT_TRUE(PumpUntil([&] { return !store_->GetVideoTagTypes().empty(); }));  // sent after the login
    // The advanced panel lists the organisation's departments, devices and channels.
    Page().ToggleAdvanced();
    ASSERT_TRUE(Page().AdvancedShown());
    EXPECT_EQ(Page().Maps().devices.count(device_), 1u);
    EXPECT_EQ(Page().Maps().channels.count(cameras_[0]), 1u);
    EXPECT_GT(Page().Advanced().Channels().GetCount(), 1);
    Page().ToggleAdvanced();
    // Ten minutes ago, but on today's records, five seconds before it included: the tag's video is
    // looked up in the records of its own day.
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    const int64_t today = static_cast<int64_t>(std::mktime(&day));
    const int64_t moment = std::min<int64_t>(now, std::max<int64_t>(now - 600, today + 5));
    PlaybackTagRequest request;
    request.camera.deviceId = device_;
    request.camera.channelId = cameras_[0];
    request.camera.channelTitle = "Gate";
    request.recordSource = 2;
    request.time = moment;
    request.timeText = tagsearch::FormatTime(moment);
    TagWith("van at the <gate> 50%");
    tags_->TagVideo(request);
    EXPECT_EQ(boxes_, std::vector<std::string>{"Tag has been saved successfully."});

    ASSERT_TRUE(Search("van <gate> 50%"));
    ASSERT_EQ(Page().List().GetItemCount(), 1);
    EXPECT_EQ(Page().List().GetItemText(0, 0), "van at the <gate> 50%");
    EXPECT_EQ(Page().List().GetItemText(0, 1), tagsearch::FormatTime(moment));
    const VIDEO_TAG_ENTRY tag = Page().Rows().front();
    EXPECT_EQ(std::string(tag.cameraid), cameras_[0]);

    // View Detail opens the dialog in update mode; the saved update searches again, without the hint.
    boxes_.clear();
    SelectRow(0);
    TagWith("van at the <gate> 50% left");
    Page().ViewDetail();
    EXPECT_EQ(boxes_, std::vector<std::string>{"Tag has been updated successfully."});
    ASSERT_TRUE(PumpUntil([&] { return Page().PendingSearch() == 0; }));
    ASSERT_EQ(Page().List().GetItemCount(), 1);
    EXPECT_EQ(Page().List().GetItemText(0, 0), "van at the <gate> 50% left");
    EXPECT_EQ(Page().Keyword(), "van <gate> 50%");
    EXPECT_EQ(Page().Rows().front().id, tag.id);

    // Played in the selected window from five seconds before the tag.
    dlg_->Grid().Select(1);
    SelectRow(0);
    const int starts = client_->Sent(LOT_Play_Start);
    Page().OnPlayVideo();
    ASSERT_NE(Page().PendingVideo(), 0);
    const int32_t sequence = Page().PendingVideo();
    ASSERT_TRUE(PumpUntil([&] { return Page().PendingVideo() == 0; }));
    ASSERT_EQ(client_->Sent(LOT_Play_Start), starts + 1) << (boxes_.empty() ? "" : boxes_.back());
    const WND_VIDEO_INFO* r = dlg_->Record(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->startTime, moment - 5);
    EXPECT_EQ(r->recordQuerySeq, sequence);
    EXPECT_GT(timeLine_.totals[sequence], 0);
    EXPECT_EQ(dlg_->TypeFilter(), playbackrules::kFilterAll);

    // Deleted: the row goes, and the tag is no longer found.
    SelectRow(0);
    Page().DeleteTag();
    ASSERT_NE(Page().PendingRemoval(), 0);
    ASSERT_TRUE(PumpUntil([&] { return Page().PendingRemoval() == 0; }));
    EXPECT_EQ(Page().List().GetItemCount(), 0);
    boxes_.clear();
    ASSERT_TRUE(Search("van <gate> 50%"));
    EXPECT_EQ(boxes_, std::vector<std::string>{"No tag record found"});
}

TEST_F(TagLive, RefusalsSilencesAndATagOfAGoneDeviceGiveTheirTexts)
{
    Open();
    PlaybackTagRequest request;
    request.camera.deviceId = device_;
    request.camera.channelId = cameras_[0];
    request.recordSource = 2;
    request.time = static_cast<int64_t>(std::time(nullptr)) - 600;
    TagWith("filled by hand");
    tags_->TagVideo(request);
    ASSERT_TRUE(Control("tag-fill 1 ghost-device$0"));
    ASSERT_TRUE(Search("filled"));
    ASSERT_EQ(Page().List().GetItemCount(), 2);

    // The device the organisation does not have.
    dlg_->Grid().Select(0);
    const int ghost = std::string(Page().Rows()[0].devid) == "ghost-device" ? 0 : 1;
    boxes_.clear();
    SelectRow(ghost);
    Page().OnPlayVideo();
    EXPECT_EQ(boxes_, std::vector<std::string>{"The device of this tag specified doesn't exist."});

    // A refused search and a refused removal.
    boxes_.clear();
    ASSERT_TRUE(Control("status cuQueryVideoTag 500 1"));
    ASSERT_TRUE(Search("filled"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].rfind("Failed to search tag.", 0), 0u) << boxes_[0];
    boxes_.clear();
    ASSERT_TRUE(Control("status cuSaveVideoTag 500 1"));
    SelectRow(0);
    Page().DeleteTag();
    ASSERT_TRUE(PumpUntil([&] { return Page().PendingRemoval() == 0; }));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Video tag has not been deleted,Please try again."});
    EXPECT_EQ(Page().List().GetItemCount(), 2);

    // Silences end by the time-outs (driven here once the request is out).
    struct Case {
        const char* op;
        UINT_PTR timer;
        std::function<void()> start;
        const char* text;
    } silences[] = {
        {"cuQueryVideoTag", tagsearch::kSearchTimer,
         [this] {
             Page().SetKeyword("filled");
             Page().OnBnClickedButtonOk();
         },
         "Query tag time out,Please try again."},
        {"cuSaveVideoTag", tagsearch::kRemoveTimer,
         [this] {
             SelectRow(0);
             Page().DeleteTag();
         },
         "Remove tag time out,Please try again."},
        {"cuQueryRecord", tagsearch::kVideoTimer,
         [this, ghost] {
             SelectRow(ghost == 0 ? 1 : 0);
             Page().OnPlayVideo();
         },
         "Query tag video time out,Please try again."},
    };
    for (const Case& c : silences) {
        SCOPED_TRACE(c.op);
        ASSERT_TRUE(Control(std::string("silent ") + c.op));
        boxes_.clear();
        c.start();
        ASSERT_EQ(timers_.count(c.timer), 1u) << (boxes_.empty() ? "" : boxes_.front());
        ASSERT_TRUE(SeeLine({c.op}));
        Page().OnTimer(c.timer);
        EXPECT_EQ(boxes_, std::vector<std::string>{c.text});
        EXPECT_EQ(timers_.count(c.timer), 0u);
        ASSERT_TRUE(Control(std::string("unsilent ") + c.op));
    }
    EXPECT_EQ(Page().PendingSearch(), 0);
    EXPECT_EQ(Page().PendingRemoval(), 0);
    EXPECT_EQ(Page().PendingVideo(), 0);
}

TEST_F(TagLive, AnswersOfNoneFiveHundredAndTwoThousandTagsFillTheListWithinTheirFields)
{
    Open();
    boxes_.clear();
    ASSERT_TRUE(Search("filled"));
    EXPECT_EQ(Page().List().GetItemCount(), 0);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No tag record found"});
    const std::string camera = device_ + "$0";
    ASSERT_TRUE(Control("tag-fill 500 " + camera + " wide"));
    ASSERT_TRUE(Control("tag-fill 3 " + camera + " negative"));  // entries that are not listed
    ASSERT_TRUE(Search("filled"));
    ASSERT_EQ(Page().List().GetItemCount(), 500);
    const std::string subject = Page().List().GetItemText(0, 0);
    EXPECT_EQ(subject.size(), 128u);  // the whole field, no terminating zero
    EXPECT_EQ(subject.rfind("filled 1", 0), 0u);
    ASSERT_TRUE(Control("tag-fill 1500 " + camera));
    ASSERT_TRUE(Search("filled"));
    EXPECT_EQ(Page().List().GetItemCount(), 2000);
    for (const VIDEO_TAG_ENTRY& row : Page().Rows())
        EXPECT_GE(static_cast<int32_t>(row.id), 0);
}

}  // namespace
