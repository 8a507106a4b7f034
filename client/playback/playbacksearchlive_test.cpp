// The record search page plugged into the playback window, with the real logic module against
// the simulated platform (a child process on 127.0.0.1) and its recorded day per camera: a day
// chosen on the calendar for two cameras of the multi-play list asks for each camera's records and
// the time line gets them; a camera handed to the window is selected in the page's tree; a CMS
// that stays silent makes the page send its query eleven times, then say "Query Timeout" and take
// a day again.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbacklivefixture.h"
#include "client/playback/playbacksearchpanel.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"

namespace {

using qel::client::testing::LiveGridFixture;

class SearchLive : public playbacktesting::PlaybackLiveFixture {
protected:
    // timeoutMs: "Record_Search" of the test's settings.
    void Open(UINT timeoutMs, int32_t visitor = 0)
    {
        // The devices record at the half hours before their "now": in the first half hour of a day
        // today has none yet, so their "now" is then put just past it.
        std::time_t now = std::time(nullptr);
        std::tm day{};
        localtime_r(&now, &day);
        day.tm_hour = day.tm_min = day.tm_sec = 0;
        const std::time_t recordNow = std::max<std::time_t>(now, std::mktime(&day) + 31 * 60);
        platformOptions_ = {"--record-day", "120", "--record-now", std::to_string(recordNow)};
        StartPlatform(1, 2);
        LogIn();
        store_->SetVisitor(visitor);
        CPlaybackDlg::Services s = PlaybackServices();
        search_ = std::make_unique<CPlaybackSearchPanel>(s);
        search_->Page().Host().recordSearchTimeoutMs = timeoutMs;
        // Each 1202 the page sends, with whether it asks the device itself.
        auto send = search_->Page().Host().sendCommand;
        search_->Page().Host().sendCommand = [this, send](LOGIC_COMMAND& c) {
            if (c.id == LOT_Play_QueryRecord)
                fromDevice_.push_back(records::PlayQueryRecord::Read(c).fromDevice);
            return send(c);
        };
        PlaybackParts parts;
        parts.recordSearch = search_.get();
        parts.timeLine = &timeLine_;
        ASSERT_TRUE(MakePlaybackWindow(std::move(s), parts));
        ASSERT_TRUE(search_->Create(*dlg_, dlg_->PanelWindows().search, dlg_->PanelWindows().recordSearch,
                                    RECT{6, 28, 186, 630}));
        dlg_->ShowWindow(SW_SHOW);
        DispatchToPlayback();
    }
    void TearDown() override
    {
        alsoDispatch_ = nullptr;
        dlg_.reset();
        search_.reset();
        LiveGridFixture::TearDown();
    }

    CPlaybackRecSearchDlg& Page() { return search_->Page(); }
    // Clicks today on the page's calendar (the platform's recorded day).
    void ClickToday()
    {
        CPlaybackMyMonthDlg& calendar = Page().Calendar();
        calendar.SetTickSource([this] { return tick_ += 1000; });
        calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + static_cast<UINT>(calendar.Grid().todayIndex()));
    }
    IOrganizationView::Node NodeOf(const std::string& id)
    {
        HTREEITEM item = Page().Tree().FindChannelItem(id);
        return item != nullptr ? reinterpret_cast<IOrganizationView::Node>(Page().Tree().GetItemData(item)) : nullptr;
    }

    std::unique_ptr<CPlaybackSearchPanel> search_;
    playbacktesting::TotalsTimeLine timeLine_;
    uint32_t tick_ = 1000;
    std::vector<int32_t> fromDevice_;
};

TEST_F(SearchLive, ADayOfTwoCamerasAsksOnceForEachCameraAndFillsTheTimeLine)
{
    Open(15000);
    ASSERT_GE(cameras_.size(), 2u);
    Page().OnMultiPlayToggled();
    for (size_t i = 0; i < 2; ++i)
        ASSERT_TRUE(Page().AddMultiPlayNode(NodeOf(cameras_[i]), false)) << cameras_[i];
    Page().SetChoice(recsearch::kPlatform);
    // The platform lists a day once its devices have written it: until then it has no record, and
    // the day is asked again.
    const int64_t until = NowMs() + qel::client::testing::kWaitMs;
    bool filled = false;
    while (!filled && NowMs() < until) {
        boxes_.clear();
        const int sent = client_->Sent(LOT_Play_QueryRecord);
        ClickToday();
        ASSERT_EQ(client_->Sent(LOT_Play_QueryRecord), sent + 1);  // row 0 first
        ClickToday();                                              // while it waits: nothing
        EXPECT_EQ(client_->Sent(LOT_Play_QueryRecord), sent + 1);
        // Both rows answered to their last page (or let go without records).
        auto done = [&](int row) {
            const int32_t sequence = Page().GetQuerySequence(row, true);
            RECORD_QUERY query{};
            RECORD_QUERY_RESULT result;
            if (sequence == 0)
                return false;
            if (store_->GetRecordQuery(sequence, &query) != 0)
                return true;
            return store_->GetRecordQueryResult(sequence, &result) == 0 && result.added < 500;
        };
        ASSERT_TRUE(PumpUntil([&] { return done(0) && done(1) && !Page().QueryPending(); }));
        EXPECT_FALSE(Page().Calendar().IsLocked());  // the window's answers let it go
        filled = true;
        for (int row = 0; row < 2; ++row) {
            RECORD_QUERY_RESULT result;
            filled = filled && store_->GetRecordQueryResult(Page().GetQuerySequence(row, true), &result) == 0 &&
                     result.total >= 720;
        }
        tick_ += 1000;
    }
    ASSERT_TRUE(filled) << (boxes_.empty() ? "" : boxes_.front());
    std::set<int32_t> sequences;
    for (int row = 0; row < 2; ++row) {
        const int32_t sequence = Page().GetQuerySequence(row, true);
        RECORD_QUERY query{};
        ASSERT_EQ(store_->GetRecordQuery(sequence, &query), 0);
        EXPECT_EQ(std::string(query.id), cameras_[static_cast<size_t>(row)]);
        EXPECT_EQ(query.source, 3);
        RECORD_QUERY_RESULT result;
        ASSERT_EQ(store_->GetRecordQueryResult(sequence, &result), 0);
        EXPECT_GE(result.total, 720);  // two pages of the recorded day
        sequences.insert(sequence);
    }
    EXPECT_EQ(sequences.size(), 2u);
    EXPECT_GE(timeLine_.totals[Page().GetQuerySequence(0, true)], 720);  // the first row is shown
    EXPECT_TRUE(search_->HasQueryToPlay());
}

TEST_F(SearchLive, AChosenCameraOfASilentCmsGetsElevenSendsThenQueryTimeoutAndTheCalendarTakesADayAgain)
{
    Open(200);
    ASSERT_TRUE(Control("silent cuQueryRecord"));
    // The camera of the "-cam" start option, handed to the window as the program's wiring does.
    dlg_->SelectCamera(cameras_[1]);
    HTREEITEM selected = Page().Tree().GetSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected, Page().Tree().FindChannelItem(cameras_[1]));
    const int sent = client_->Sent(LOT_Play_QueryRecord);
    ClickToday();
    ASSERT_EQ(client_->Sent(LOT_Play_QueryRecord), sent + 1);
    EXPECT_TRUE(Page().Calendar().IsLocked());
    ASSERT_TRUE(PumpUntil([&] { return !boxes_.empty(); }));
    EXPECT_EQ(boxes_, std::vector<std::string>{"Query Timeout"});
    EXPECT_EQ(client_->Sent(LOT_Play_QueryRecord), sent + 11);
    EXPECT_FALSE(Page().QueryPending());
    EXPECT_FALSE(Page().Calendar().IsLocked());
    ASSERT_TRUE(Control("unsilent cuQueryRecord"));
    tick_ += 1000;
    ClickToday();
    EXPECT_EQ(client_->Sent(LOT_Play_QueryRecord), sent + 12);
    ASSERT_TRUE(PumpUntil([&] { return !Page().QueryPending(); }));
}

// A day asked for when the CMS drops the connection: the page's box says the connection was lost,
// whether the query's lost answer or the lost connection (which resets the page) comes first.
TEST_F(SearchLive, ADayAskedWhenTheCmsDropsUsSaysTheConnectionWasLostWhicheverTheClientHearsFirst)
{
    Open(15000);
    const std::string words = "Connection to the server lost, please check the network!";
    for (const bool answerFirst : {true, false}) {
        SCOPED_TRACE(answerFirst ? "the query's lost answer first" : "the lost connection first");
        dlg_->SelectCamera(cameras_[1]);
        char title[128] = {0};
        store_->GetTitle(cameras_[1].c_str(), false, title, sizeof(title));
        boxes_.clear();
        ASSERT_TRUE(Control("silent cuQueryRecord"));
        const int sent = client_->Sent(LOT_Play_QueryRecord);
        ClickToday();
        ASSERT_EQ(client_->Sent(LOT_Play_QueryRecord), sent + 1);
        ASSERT_TRUE(SeeLine({"recv cuQueryRecord"}));
        ASSERT_TRUE(Control("unsilent cuQueryRecord"));
        const int lost = client_->lost;
        const int relogins = client_->relogins;
        ASSERT_TRUE(Control("close"));
        const std::function<bool(const LOGIC_MESSAGE&)> queryLost = [](const LOGIC_MESSAGE& m) {
            return m.kind == LK_RESPONSE && m.id == LOT_Play_QueryRecord && m.result == LR_CONNECTION_LOST;
        };
        const std::function<bool(const LOGIC_MESSAGE&)> connectionLost = [](const LOGIC_MESSAGE& m) {
            return m.id == LOT_Ui_ConnectionState && records::ConnectionState::Read(m).state == 0;
        };
        ASSERT_TRUE(WaitQueued({queryLost, connectionLost}));
        client_->PutFirst(answerFirst ? queryLost : connectionLost);
        ASSERT_TRUE(PumpUntil([&] { return client_->lost > lost; }));
        // The reset page has let its query go, and with it the camera the box is captioned with.
        const std::string caption = answerFirst ? "   " + cameras_[1] + "_" + title + "   " : "";
        EXPECT_EQ(boxes_, std::vector<std::string>{caption + words});
        EXPECT_FALSE(Page().QueryPending());
        ASSERT_TRUE(PumpUntil([&] { return client_->relogins > relogins; }));
        tick_ += 1000;
    }
}

// With the visitor flag the platform is not offered, and the query goes to the device itself
// (from the device, source 2): its records come from the simulated device through its SDK stand-in.
TEST_F(SearchLive, TheVisitorFlagAsksTheDeviceItself)
{
    Open(15000, 1);
    EXPECT_FALSE(Page().ItemEnabled(IDC_RECSEARCH_PLATFORM));
    ASSERT_EQ(Page().SelectCamera(cameras_[0]), 1);
    const int64_t until = NowMs() + qel::client::testing::kWaitMs;
    int32_t total = 0;
    while (total == 0 && NowMs() < until) {
        boxes_.clear();
        const int sent = client_->Sent(LOT_Play_QueryRecord);
        ClickToday();
        ASSERT_EQ(client_->Sent(LOT_Play_QueryRecord), sent + 1);
        const int32_t sequence = Page().CurrentQuerySequence();
        RECORD_QUERY query{};
        ASSERT_EQ(store_->GetRecordQuery(sequence, &query), 0);
        EXPECT_EQ(query.source, 2);
        EXPECT_EQ(query.visitor, 1);
        ASSERT_TRUE(PumpUntil([&] { return !Page().QueryPending(); }));
        RECORD_QUERY_RESULT result;
        if (store_->GetRecordQueryResult(sequence, &result) == 0)
            total = result.total;
        tick_ += 1000;
    }
    EXPECT_GT(total, 0) << (boxes_.empty() ? "" : boxes_.front());
    ASSERT_FALSE(fromDevice_.empty());
    for (int32_t slot : fromDevice_)
        EXPECT_EQ(slot, 1);
}

}  // namespace
