// The alarm search page plugged into the playback window with its record list, the real logic
// module against the simulated platform (a child process on 127.0.0.1) and its alarm log: a
// department's queries go out one at a time while the list's title counts them; equal times, a
// hidden list and a day chosen again stop or refuse what they should; a camera with alarm inputs
// asks for its four channel types and then for each input; an alarm's linked records play from
// the list; answers of many alarms and of descriptions that fill their field are listed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbackalarmsearchpanel.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbacklivefixture.h"
#include "client/playback/playbackpanels.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/decodechannel.h"

namespace {

using qel::client::testing::LiveGridFixture;
using Node = IOrganizationView::Node;

// An organisation of one department with a camera that has two alarm inputs.
const char* const kCameraOrganisation =
    "<Organization grade=\"1\">\n"
    "  <Department id=\"1\" type=\"1\" name=\"Department 1\">\n"
    "    <Device id=\"ipc1\" type=\"IPC\" ip=\"127.0.0.1\" title=\"Door camera\" desc=\"simulated\" "
    "rights=\"9001:0,1$9002:0,1$9007:1,2\" model=\"SIM\" manufacturer=\"telvo\" channel=\"1\">\n"
    "      <Alarm num=\"1\" title=\"Door contact\" id=\"ipc1in1\"/>\n"
    "      <Alarm num=\"2\" title=\"Window contact\" id=\"ipc1in2\"/>\n"
    "    </Device>\n"
    "  </Department>\n"
    "</Organization>\n";

class AlarmLive : public playbacktesting::PlaybackLiveFixture {
protected:
    void Open(int devices, int channels, std::vector<std::string> options = {})
    {
        platformOptions_ = std::move(options);
        StartPlatform(devices, channels);
        LogIn();
        CPlaybackDlg::Services s = PlaybackServices();
        s.playbackRight = [](const std::string&, bool) { return true; };

        RecordListHost listHost;
        listHost.sendCommand = [this](const LOGIC_COMMAND& command) {
            LOGIC_COMMAND copy = command;
            return client_->SendCommand(copy);
        };
        listHost.store = store_;
        listHost.startFilePlayback = [this](const PLAYBACK_FILE_REQUEST& request, int mode, int offset) {
            return dlg_->StartFilePlayback(request, mode, offset) ? 0 : -1;
        };
        listHost.selectedWindow = [this] { return dlg_->Grid().SelectedWindow(); };
        listHost.deviceInfo = [this](const char* id, DEVICE_INFO* out) { return store_->GetDeviceInfo(id, out); };
        listHost.title = [this](const std::string& id, bool isDevice) {
            char text[256] = {};
            return store_->GetTitle(id.c_str(), isDevice, text, sizeof(text)) == 0 ? std::string(text) : std::string();
        };
        listHost.primaryDomain = [] { return true; };
        listHost.nextSequence = [this] { return ++numbers_; };
        listHost.translate = [](const std::string& text) { return text; };
        list_ = std::make_unique<CPlaybackRecordListPanel>(listHost);

        alarm_ = std::make_unique<CPlaybackAlarmSearchPanel>(s);
        AlarmSearchHost& h = alarm_->Page().Host();
        // Each 2302 the page sends, and how many were waiting for their answer then.
        auto send = h.sendCommand;
        h.sendCommand = [this, send](LOGIC_COMMAND& c) {
            if (c.id == LOT_Alarm_Query) {
                mostWaiting_ = std::max(mostWaiting_, static_cast<int>(sent_.size() - answered_.size()) + 1);
                sent_.push_back(records::KeyedRequest::Read(c).key);
            }
            return send(c);
        };
        h.setRecordListTitle = [this](const std::string& text) { titles_.push_back(text); };

        PlaybackParts parts;
        parts.recordList = list_.get();
        parts.alarmSearch = alarm_.get();
        parts.alarmSequence = [this] { return alarm_->CurrentSequence(); };
        ASSERT_TRUE(MakePlaybackWindow(std::move(s), parts));
        RECT listPlace{200, 300, 940, 620};
        ASSERT_TRUE(list_->Create(dlg_.get(), listPlace));
        ASSERT_TRUE(alarm_->Create(*dlg_, dlg_->PanelWindows().search, *list_, list_->List(), RECT{6, 28, 256, 630}));
        dlg_->ShowWindow(SW_SHOW);
        dlg_->ShowAlarmSearch();
        DispatchToPlayback([this](const LOGIC_COMMAND& request, const LOGIC_COMMAND&) {
            if (request.id == LOT_Alarm_Query)
                answered_.push_back(records::KeyedRequest::Read(request).key);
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
        alarm_.reset();
        list_.reset();
        LiveGridFixture::TearDown();
    }

    CPlaybackAlarmSearchDlg& Page() { return alarm_->Page(); }
    CPlaybackRecListDlg& List() { return list_->List(); }

    // Selects the device tree's item of a node, found by its kind and id.
    bool SelectNode(int kind, const std::string& id)
    {
        CMyTreeCtrl& tree = Page().Tree();
        std::vector<HTREEITEM> items;
        for (HTREEITEM root = tree.GetRootItem(); root != nullptr; root = tree.GetNextSiblingItem(root))
            items.push_back(root);
        while (!items.empty()) {
            HTREEITEM item = items.back();
            items.pop_back();
            auto node = reinterpret_cast<Node>(tree.GetItemData(item));
            if (node != nullptr && Page().View()->Type(node) == kind && (id.empty() || Page().View()->Id(node) == id)) {
                tree.SelectItem(item);
                Page().OnTreeSelection();
                return true;
            }
            for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
                items.push_back(child);
        }
        return false;
    }
    // Today in local time.
    static std::tm Today()
    {
        const std::time_t now = std::time(nullptr);
        std::tm day{};
        localtime_r(&now, &day);
        return day;
    }
    void SearchToday()
    {
        const std::tm day = Today();
        Page().SearchAlarms(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    }
    // The queries of the search as "DEVICE:NUMBER:TYPE", in the order they were sent.
    std::vector<std::string> SentKeys()
    {
        std::vector<std::string> keys;
        for (int32_t sequence : sent_) {
            auto it = Page().Queries().find(sequence);
            if (it == Page().Queries().end())
                continue;
            const ALARM_QUERY& q = it->second;
            keys.push_back(std::string(q.deviceId) + ":" + std::to_string(q.channelNo) + ":" +
                           std::to_string(q.alarmType));
        }
        return keys;
    }
    void Forget()
    {
        sent_.clear();
        answered_.clear();
        titles_.clear();
        boxes_.clear();
        mostWaiting_ = 0;
    }
    // Waits until the chain is over and every query it sent was answered.
    bool Finished()
    {
        return PumpUntil([&] { return !Page().Searching() && answered_.size() >= sent_.size(); });
    }

    std::unique_ptr<CPlaybackRecordListPanel> list_;
    std::unique_ptr<CPlaybackAlarmSearchPanel> alarm_;
    std::vector<std::string> titles_;
    std::vector<int32_t> sent_;
    std::vector<int32_t> answered_;
    int mostWaiting_ = 0;
};

TEST_F(AlarmLive, ADepartmentsChainGoesOutOneQueryAtATimeAndStopsOrIsRefusedAsItShould)
{
    Open(3, 2);
    // Motion alarms of the first channel (number 0) of the first device, one second apart up to now.
    ASSERT_TRUE(Control("alarm-fill 3 dev1_1 3 0"));
    ASSERT_TRUE(Control("alarm-fill 2 dev1_3 3 1"));
    ASSERT_TRUE(SelectNode(IOrganizationView::kDepartment, ""));
    EXPECT_EQ(Page().TypeLabels(),
              (std::vector<std::string>{"move", "Video Cover", "Video Lose", "OutAlarm", "All Alarm"}));
    ASSERT_TRUE(Page().SelectType(alarmsearch::kMove));
    Page().SetTimes(0, 0, 0, 23, 59, 59);
    List().ShowWindow(SW_HIDE);
    // The day is chosen on the calendar.
    CPlaybackMyMonthDlg& calendar = Page().Calendar();
    uint32_t tick = 1000;
    calendar.SetTickSource([&tick] { return tick += 1000; });
    calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + static_cast<UINT>(calendar.Grid().todayIndex()));
    EXPECT_TRUE(List().IsWindowVisible());  // shown for the search
    ASSERT_TRUE(Finished());
    EXPECT_EQ(SentKeys(), (std::vector<std::string>{"dev1_1:0:3", "dev1_1:1:3", "dev1_2:0:3", "dev1_2:1:3",
                                                    "dev1_3:0:3", "dev1_3:1:3"}));
    EXPECT_EQ(mostWaiting_, 1);
    EXPECT_EQ(titles_, (std::vector<std::string>{"", "Finding the 1/6 Alarm Port...", "Finding the 2/6 Alarm Port...",
                                                 "Finding the 3/6 Alarm Port...", "Finding the 4/6 Alarm Port...",
                                                 "Finding the 5/6 Alarm Port...", ""}));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(List().Alarms().GetItemCount(), 5);
    EXPECT_EQ(List().Alarms().GetItemText(0, 4), "filled 1");
    for (int32_t sequence : sent_) {
        ALARM_QUERY held{};
        ASSERT_EQ(store_->GetAlarmQuery(sequence, &held), 0);
        EXPECT_EQ(held.reserved1, 3);
    }

    // "AlarmList" shows the list again with what the day's search found; it asks for nothing, as
    // a search is made by choosing its day.
    List().ShowWindow(SW_HIDE);
    const size_t sentBefore = sent_.size();
    Page().SendMessage(WM_COMMAND, IDC_ALARMSEARCH_ALARMLIST);
    EXPECT_TRUE(List().IsWindowVisible());
    EXPECT_EQ(List().Alarms().GetItemCount(), 5);
    EXPECT_EQ(sent_.size(), sentBefore);

    // Equal begin and end: refused, nothing sent.
    Forget();
    Page().SetTimes(10, 0, 0, 10, 0, 0);
    SearchToday();
    EXPECT_EQ(boxes_, std::vector<std::string>{"Begin time must less than end time!"});
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(List().Alarms().GetItemCount(), 0);  // the new search emptied the list

    // The list hidden while a query waits: its answer ends the chain.
    Forget();
    Page().SetTimes(0, 0, 0, 23, 59, 59);
    SearchToday();
    ASSERT_EQ(sent_.size(), 1u);
    List().ShowWindow(SW_HIDE);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_TRUE(boxes_.empty());

    // A day chosen again before the answer: the old search's answer is dropped with its result.
    Forget();
    ASSERT_TRUE(SelectNode(IOrganizationView::kChannel, "ch1_1_1"));
    ASSERT_TRUE(Page().SelectType(alarmsearch::kMove));
    SearchToday();
    ASSERT_EQ(sent_.size(), 1u);
    const int32_t old = sent_.front();
    ASSERT_TRUE(SelectNode(IOrganizationView::kChannel, "ch1_2_2"));
    ASSERT_TRUE(Page().SelectType(alarmsearch::kVideoCover));
    SearchToday();
    ASSERT_EQ(sent_.size(), 2u);
    ASSERT_TRUE(Finished());
    EXPECT_EQ(boxes_, std::vector<std::string>{"No alarm"});
    EXPECT_EQ(List().Alarms().GetItemCount(), 0);  // none of the old search's three
    ALARM_QUERY_RESULT result;
    EXPECT_NE(store_->GetAlarmQueryResult(old, &result), 0);
    ALARM_QUERY gone{};
    EXPECT_NE(store_->GetAlarmQuery(old, &gone), 0);
}

TEST_F(AlarmLive, ACameraWithAllAlarmAsksForItsChannelTypesThenForEachInput)
{
    const std::string path = ::testing::TempDir() + "qel-alarm-org-" + std::to_string(getpid()) + ".xml";
    {
        std::ofstream out(path);
        out << kCameraOrganisation;
    }
    Open(1, 1, {"--org-file", path});
    ASSERT_TRUE(SelectNode(IOrganizationView::kAlarmIn, "ipc1in2"));
    EXPECT_EQ(Page().TypeLabels(), std::vector<std::string>{"OutAlarm"});
    EXPECT_FALSE(Page().TypeBox().IsWindowEnabled());
    ASSERT_TRUE(SelectNode(IOrganizationView::kDevice, "ipc1"));
    EXPECT_TRUE(Page().TypeBox().IsWindowEnabled());
    ASSERT_TRUE(Page().SelectType(alarmsearch::kAll));
    Page().SetTimes(0, 0, 0, 23, 59, 59);
    SearchToday();
    ASSERT_TRUE(Finished());
    EXPECT_EQ(SentKeys(),
              (std::vector<std::string>{"ipc1:0:1", "ipc1:0:3", "ipc1:0:4", "ipc1:0:7", "ipc1:0:2", "ipc1:1:2"}));
    EXPECT_EQ(mostWaiting_, 1);
    EXPECT_EQ(boxes_, std::vector<std::string>{"No alarm"});

    // A query without an answer: the time-out (the test's timer) ends the chain.
    Forget();
    ASSERT_TRUE(Control("silent cuQueryAlarm"));
    SearchToday();
    ASSERT_EQ(sent_.size(), 1u);
    const int32_t waiting = Page().CurrentSequence();
    EXPECT_TRUE(Page().QueryPending());
    Page().OnQueryTimeout();
    EXPECT_EQ(boxes_, std::vector<std::string>{"Query Timeout"});
    EXPECT_FALSE(Page().Searching());
    EXPECT_EQ(Page().CurrentSequence(), 0);
    ALARM_QUERY gone{};
    EXPECT_NE(store_->GetAlarmQuery(waiting, &gone), 0);
    EXPECT_EQ(sent_.size(), 1u);
    ASSERT_TRUE(Control("unsilent cuQueryAlarm"));

    // A visitor may not search the centre's log.
    Forget();
    store_->SetVisitor(1);
    SearchToday();
    EXPECT_EQ(boxes_, std::vector<std::string>{
                          "Can't support search center alarm records in monitor and playback visitor model!"});
    EXPECT_TRUE(sent_.empty());
    store_->SetVisitor(0);
    std::remove(path.c_str());
}

TEST_F(AlarmLive, AnAlarmsLinkedRecordPlaysFromTheListAndAFailedCentreSearchIsSaid)
{
    Open(1, 2, {"--record-hours", "1", "--record-seconds", "2", "--record-day", "3600"});
    ASSERT_TRUE(SeeLine({"recording(s) linked"}));
    ASSERT_TRUE(SelectNode(IOrganizationView::kChannel, "ch1_1_1"));
    ASSERT_TRUE(Page().SelectType(alarmsearch::kMove));
    Page().SetTimes(0, 0, 0, 23, 59, 59);
    SearchToday();
    ASSERT_TRUE(Finished());
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    ASSERT_GT(List().Alarms().GetItemCount(), 0);

    // The first alarm's records (2303), ticked and played in the selected window.
    List().OnAlarmSelected(0);
    ASSERT_NE(List().PendingSequence(), 0);
    ASSERT_TRUE(PumpUntil([&] { return List().PendingSequence() == 0; }));
    ASSERT_EQ(List().Linked().GetItemCount(), 1) << List().ItemText(IDC_RECLIST_STATUS);
    List().Linked().SetCheck(0, TRUE);
    dlg_->Grid().Select(0);
    List().OnPlay();
    const WND_VIDEO_INFO* r = dlg_->Record(0);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return r->playStarted == 1 || r->playNumber == 0; }));
    EXPECT_EQ(r->playStarted, 1);
    EXPECT_NE(r->playNumber, 0);
    EXPECT_FALSE(r->cameraId.empty());
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    dlg_->CloseWindowPlayback(0);

    // The centre could not search all its records: status 201.
    ASSERT_TRUE(Control("status cuRecQueryByAlarm 201 1"));
    List().OnAlarmSelected(0);
    ASSERT_TRUE(PumpUntil([&] { return List().PendingSequence() == 0; }));
    EXPECT_EQ(List().ItemText(IDC_RECLIST_STATUS), "No record, but query center failed");
    EXPECT_EQ(List().Linked().GetItemCount(), 0);
}

TEST_F(AlarmLive, AnswersOfNoneManyAndFieldWideAlarmsAreListedWhole)
{
    Open(1, 4);
    ASSERT_TRUE(Control("alarm-fill 500 dev1_1 3 1"));
    ASSERT_TRUE(Control("alarm-fill 2000 dev1_1 3 2"));
    ASSERT_TRUE(Control("alarm-fill 1 dev1_1 3 3 wide"));
    struct Case {
        const char* channel;
        int rows;
    };
    const Case cases[] = {{"ch1_1_1", 0}, {"ch1_1_2", 500}, {"ch1_1_3", 2000}, {"ch1_1_4", 1}};
    Page().SetTimes(0, 0, 0, 23, 59, 59);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        Forget();
        ASSERT_TRUE(SelectNode(IOrganizationView::kChannel, c.channel));
        ASSERT_TRUE(Page().SelectType(alarmsearch::kMove));
        SearchToday();
        ASSERT_TRUE(Finished());
        EXPECT_EQ(List().Alarms().GetItemCount(), c.rows);
        EXPECT_EQ(boxes_, c.rows == 0 ? std::vector<std::string>{"No alarm"} : std::vector<std::string>{});
    }
    // The description fills its field without a terminating zero: read within the field.
    EXPECT_EQ(List().Alarms().GetItemText(0, 4), "filled 1" + std::string(4360 - 8, 'w'));
}

}  // namespace
