// The playback window with the real logic module against the simulated platform (a child process
// on 127.0.0.1) with a recorded day per camera: a day's query of two cameras comes in pages of
// 500 and the two start in step in windows 0 and 1 over the platform's files, and seek together
// inside the playing file and into another one. The test stands in for the record search: it
// stores the queries and sends them as the search does.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbacklivefixture.h"
#include "client/playback/playbackquerydouble.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"

namespace {

using qel::client::testing::LiveGridFixture;

using Search = playbacktesting::QueryingSearch;

class TimeLine : public IPlaybackTimeLine {
public:
    bool ChosenTimes(int* start, int* end) override
    {
        *start = 10 * 3600;
        *end = 10 * 3600 + 1800;
        return true;
    }
    void SetData(int32_t sequence, int, const RECORD_QUERY_RESULT& result) override { totals[sequence] = result.total; }
    std::map<int32_t, int32_t> totals;
};

class List : public IPlaybackRecordList {
public:
    void Fill(const RECORD_QUERY_RESULT& result, int) override { rows = result.total; }
    int RowCount() override { return rows; }
    int rows = 0;
};

class PlaybackLive : public playbacktesting::PlaybackLiveFixture {
protected:
    void SetUp() override
    {
        platformOptions_ = {"--record-day", "120"};
        StartPlatform(1, 2);
        // Real time: a file of the day lasts 100 s, so no file ends while the test seeks.
        ASSERT_TRUE(Control("media-scale 1"));
        LogIn();
        search_ = std::make_unique<Search>(*client_);
        CPlaybackDlg::Services s = PlaybackServices();
        // The seek timer is the test's: it fires when the test says so.
        s.startTimer = [this](UINT_PTR id, UINT) { timers_.push_back(id); };
        PlaybackParts parts;
        parts.recordSearch = search_.get();
        parts.timeLine = &timeLine_;
        parts.recordList = &list_;
        ASSERT_TRUE(MakePlaybackWindow(std::move(s), parts));
        dlg_->ShowWindow(SW_SHOW);
        DispatchToPlayback([this](const LOGIC_COMMAND& request, const LOGIC_COMMAND& report) {
            if (report.result == 0)
                answered_.push_back(request);
        });
    }
    void TearDown() override
    {
        alsoDispatch_ = nullptr;
        if (dlg_) {
            for (int w = 0; w < 4; ++w)
                dlg_->CloseWindowPlayback(w);
            dlg_.reset();
        }
        LiveGridFixture::TearDown();
    }

    // Today's query of a camera (midnight to 23:59:59), sent as the record search sends it.
    int32_t SendDayQuery(const std::string& camera)
    {
        std::time_t now = std::time(nullptr);
        std::tm day{};
        localtime_r(&now, &day);
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        day.tm_isdst = -1;
        RECORD_QUERY q{};
        q.sequence = ++numbers_;
        std::snprintf(q.id, sizeof(q.id), "%s", camera.c_str());
        q.source = 3;
        q.type = 1;
        q.beginTime = static_cast<int64_t>(std::mktime(&day));
        q.endTime = q.beginTime + 86399;
        store_->SetRecordQuery(q.sequence, q);
        search_->SendRecordQuery(q.sequence, 0, 0);
        return q.sequence;
    }

    // The windows' states and what went out, for a failure's message.
    std::string State()
    {
        std::string text;
        for (int w = 0; w < 2; ++w) {
            const WND_VIDEO_INFO* r = dlg_->Record(w);
            text += "window " + std::to_string(w) + ": busy " + std::to_string(r->busy) + " started " +
                    std::to_string(r->playStarted) + " seek answered " + std::to_string(r->seekAnswered) + "; ";
        }
        text += "sent 1203 x" + std::to_string(client_->Sent(LOT_Play_Start)) + ", 1205 x" +
                std::to_string(client_->Sent(LOT_Play_Seek));
        for (const std::string& n : client_->notices)
            text += "; notice " + n;
        return text;
    }

    // The answered requests of a code since the mark.
    std::vector<LOGIC_COMMAND> Answered(int code, size_t mark) const
    {
        std::vector<LOGIC_COMMAND> out;
        for (size_t i = mark; i < answered_.size(); ++i) {
            if (answered_[i].id == code)
                out.push_back(answered_[i]);
        }
        return out;
    }

    // The file a window plays, -1 when it plays none.
    int FileIndex(int window)
    {
        auto request = store_->GetFilePlayback(dlg_->Record(window)->playNumber);
        return request ? request->fileIndex : -1;
    }

    bool BothSeeksAnswered()
    {
        for (int w = 0; w < 2; ++w) {
            const WND_VIDEO_INFO* r = dlg_->Record(w);
            if (r->busy != 2 || r->playStarted == 0 || r->seekAnswered == 0)
                return false;
        }
        return true;
    }

    std::unique_ptr<Search> search_;
    TimeLine timeLine_;
    List list_;
    std::vector<UINT_PTR> timers_;
    std::vector<LOGIC_COMMAND> answered_;
};

TEST_F(PlaybackLive, ADayOfTwoCamerasComesInPagesAndBothStartInStep)
{
    ASSERT_GE(cameras_.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The platform lists its recordings once its devices have written them: until then a day
        // has no record (the window says so and lets the query go), and the query is asked again.
        int32_t sequence = 0;
        const int64_t until = NowMs() + qel::client::testing::kWaitMs;
        while (NowMs() < until) {
            const int completed = search_->completed;
            search_->sequences.resize(static_cast<size_t>(i));
            search_->sequences.push_back(numbers_ + 1);  // the sequence SendDayQuery takes next
            sequence = SendDayQuery(cameras_[static_cast<size_t>(i)]);
            ASSERT_TRUE(PumpUntil([&] { return search_->completed > completed; })) << cameras_[static_cast<size_t>(i)];
            RECORD_QUERY held{};
            if (store_->GetRecordQuery(sequence, &held) == 0)
                break;
        }
        boxes_.clear();
        RECORD_QUERY_RESULT result;
        ASSERT_EQ(store_->GetRecordQueryResult(sequence, &result), 0);
        // A recorded day of 720 records comes as a page of 500 and one of the rest (the device's own
        // recordings of the last hour may add to it).
        EXPECT_GE(result.total, 720);
    }
    EXPECT_GE(search_->sends, 4);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_GE(timeLine_.totals[search_->sequences[0]], 720);

    dlg_->Grid().Select(0);
    ASSERT_EQ(dlg_->Grid().SelectedWindow(), 0);
    ASSERT_TRUE(dlg_->StartMultiPlay());
    for (int w = 0; w < 2; ++w) {
        const WND_VIDEO_INFO* r = dlg_->Record(w);
        EXPECT_EQ(r->synchronous, 1);
        EXPECT_EQ(r->overFiles, 1);
    }
    // Both started by the platform in step.
    ASSERT_TRUE(PumpUntil([&] {
        for (int w = 0; w < 2; ++w) {
            const WND_VIDEO_INFO* r = dlg_->Record(w);
            if (r->busy != 2 || r->playStarted == 0)
                return false;
        }
        return true;
    })) << State();
    EXPECT_TRUE(client_->notices.empty());
    // The start's seek target (the chosen start) is reached in the first file: each window's seek
    // is answered and no file ends for it.
    ASSERT_TRUE(PumpUntil([&] { return BothSeeksAnswered(); })) << State();
    for (int w = 0; w < 2; ++w)
        EXPECT_EQ(FileIndex(w), 0) << w;
    EXPECT_EQ(client_->Sent(LOT_Play_Stop), 0);
    EXPECT_EQ(client_->Sent(LOT_Play_Seek), 2);

    // Seeks of the synchronous pair through the seek timer: inside the playing file only 1205;
    // into another file of the list 1204 (next follows), 1203 with slots 5-6 = 1, then 1205 after
    // the start answer.
    auto files = store_->GetFilePlayback(dlg_->Record(0)->playNumber);
    ASSERT_TRUE(files);
    ASSERT_GE(files->files.size(), 2u);
    struct Case {
        const char* name;
        int64_t target;
        int file;
        int stops;
        int starts;
    };
    const Case cases[] = {
        {"inside the playing file", static_cast<int64_t>(files->files[0].beginTime) + 30, 0, 0, 0},
        {"into another file", static_cast<int64_t>(files->files[1].beginTime) + 10, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t mark = answered_.size();
        const int stops = client_->Sent(LOT_Play_Stop);
        const int starts = client_->Sent(LOT_Play_Start);
        const int seeks = client_->Sent(LOT_Play_Seek);
        std::time_t t = static_cast<std::time_t>(c.target);
        std::tm local{};
        localtime_r(&t, &local);
        timers_.clear();
        dlg_->SeekPlayByTime(local.tm_hour, local.tm_min, local.tm_sec, true);
        ASSERT_EQ(timers_.size(), 1u);
        EXPECT_EQ(timers_[0], CPlaybackDlg::kSeekTimer);
        EXPECT_EQ(client_->Sent(LOT_Play_Seek), seeks);  // nothing before the timer
        dlg_->OnTimer(CPlaybackDlg::kSeekTimer);
        EXPECT_EQ(client_->Sent(LOT_Play_Stop), stops + c.stops);
        EXPECT_EQ(client_->Sent(LOT_Play_Start), starts + c.starts);
        // A file switch seeks only once the new file's start is answered.
        EXPECT_EQ(client_->Sent(LOT_Play_Seek), c.starts == 0 ? seeks + 2 : seeks);
        ASSERT_TRUE(PumpUntil([&] { return BothSeeksAnswered(); })) << State();
        EXPECT_EQ(client_->Sent(LOT_Play_Seek), seeks + 2);
        EXPECT_EQ(client_->Sent(LOT_Play_Stop), stops + c.stops);
        for (int w = 0; w < 2; ++w)
            EXPECT_EQ(FileIndex(w), c.file) << w;
        for (const LOGIC_COMMAND& stop : Answered(LOT_Play_Stop, mark))
            EXPECT_EQ(records::PlayRequest::Read(stop).value, 0);  // the next file follows
        const std::vector<LOGIC_COMMAND> started = Answered(LOT_Play_Start, mark);
        EXPECT_EQ(started.size(), static_cast<size_t>(c.starts));
        for (const LOGIC_COMMAND& start : started)
            EXPECT_EQ(records::PlayRequest::Read(start).value, 1);  // a seek target to reach after opening
        for (const LOGIC_COMMAND& seek : Answered(LOT_Play_Seek, mark)) {
            EXPECT_EQ(records::PlaySeek::Read(seek).mode, 1);
            EXPECT_EQ(records::PlaySeek::Read(seek).target, c.target);
        }
    }
    EXPECT_TRUE(client_->notices.empty());
    qel::ui::ProcessPendingMessages(100);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(dlg_.get(), std::string(QEL_SCREENSHOT_DIR) + "/playback-window-live.png"));
}

}  // namespace
