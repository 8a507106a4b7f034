// The record search page offscreen: a real data store with an NVS of two channels and five IP
// cameras, the page's host recording what it sends and shows, its time-out timer driven by the
// test, and the month calendar clicked through its day buttons with an injected tick.
#include "client/playback/playbackrecsearchdlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QColor>
#include <QPalette>
#include <QTreeWidget>
#include <QWidget>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/playback/playbacktestorganization.h"
#include "client/playback/searchpagesuite.h"
#include "client/services/bartestsupport.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"
#include "platform/win/process.h"
#include "ui/toolkit/testlayout.h"

using qel::bars::testing::ProgramFolder;
using namespace recsearch;

namespace {

// Stands in for the playback window. What the page asks through its host lands in a member:
// commands in sent_, box texts in boxes_, the running timer in timerId_. No timer really runs and
// nothing answers a query, so a test moves the page on itself with EndQueryWait for an answer or
// OnQueryTimeout for silence.
class RecSearchTest : public playbacktesting::SearchPageSuite {
protected:
    // Fills the store before a page exists, because Make builds the page over store_ and parent_.
    // A failed ASSERT here makes gtest skip the test body, so no test runs on half an
    // organization.
    void SetUp() override
    {
        auto* org = new RUDOrganization();
        // The two names become the channels "nvs-1-c0" (Gate) and "nvs-1-c1" (Yard), so list index
        // 1 below is the yard camera.
        RUDDevice* recorder = playbacktesting::NewPlaybackDevice("nvs-1", "NVS", "Recorder", {"Gate", "Yard"});
        recorder->rights.Mutable()->right9021 = 1;
        recorder->rights.Mutable()->list9021[1] = 1;  // its yard camera's records may be downloaded
        org->AddDevice("nvs-1", recorder);
        for (int i = 1; i <= 5; ++i) {
            const std::string id = "ipc-" + std::to_string(i);
            RUDDevice* device = playbacktesting::NewPlaybackDevice(id, "IPC", "Lobby " + std::to_string(i), {"Gate"});
            // Only ipc-1 of the five may download; the download test uses ipc-2 as the camera that
            // is refused.
            if (i == 1) {
                RUD_RIGHTS* rights = device->rights.Mutable();
                rights->right9021 = 1;
                rights->list9021[0] = 1;
            }
            org->AddDevice(id.c_str(), device);
        }
        ASSERT_TRUE(playbacktesting::PutOrganizationOnline(store_, org, true));
        ASSERT_TRUE(parent_.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 700}, nullptr, 0));
    }

    void TearDown() override
    {
        // The page goes before its parent window. Its host points at store_ and its callbacks
        // capture this fixture, so it must not outlive either.
        page_.reset();
        parent_.DestroyWindow();
    }

    // Returned by value so that a test can add or replace callbacks before Make moves the host
    // into the page. resetSearch stays empty here, so the tests drop earlier queries by calling
    // ResetQueries themselves.
    RecordSearchHost Host()
    {
        RecordSearchHost h;
        h.store = &store_;
        h.context = &program_.Context();
        h.translate = Translator(&program_.Context());  // the program's language, as the playback window hands it
        // Keeps a copy of the command and reports 0. As no answer follows, the query stays pending
        // until the test ends the wait.
        h.sendCommand = [this](LOGIC_COMMAND& c) {
            sent_.push_back(c);
            return 0;
        };
        // Counts up before returning: with counter_ at 500 the first query gets 501, which the
        // tests expect as a fixed number.
        h.nextSequence = [this] { return ++counter_; };
        h.messageBox = [this](const std::string& text, const std::string& caption, UINT) {
            boxes_.push_back(text);
            captions_.push_back(caption);
            return IDOK;
        };
        h.selectedWindow = [this] { return selected_; };
        // By default selected_ and busy_ are both -1, so this says "busy" for window -1. The cases
        // without a selected window still expect a query to go out, so an answer for -1 must not
        // lead to a refusal.
        h.windowBusy = [this](int w) { return w == busy_; };
        h.stopPlaybacksOfChannelItem = [this](const RECORD_QUERY& q) { dropped_.push_back(q.id); };
        h.filterTree = [this](CMyTreeCtrl&, CMyTreeCtrl&, const std::string& text, int) { filtered_.push_back(text); };
        // Only notes the request. kQueryTimer and 15000 can then be checked without waiting, and
        // killTimer marks the stop by setting the id back to 0.
        h.startTimer = [this](UINT_PTR id, UINT ms) {
            timerId_ = id;
            timerMs_ = ms;
            ++timers_;
        };
        h.killTimer = [this](UINT_PTR) { timerId_ = 0; };
        h.waitCursor = [this](bool on) { waiting_ = on; };
        h.programFolder = program_.Root();
        return h;
    }

    // A failed ASSERT in here leaves only this helper, not the calling test.
    void Make(RecordSearchHost host)
    {
        page_ = std::make_unique<CPlaybackRecSearchDlg>(std::move(host));
        ASSERT_TRUE(page_->Create(&parent_));
        page_->ShowWindow(SW_SHOW);
        // Each reading of the tick is 1000 further than the last, so two clicks in a row never
        // look as if they came at the same moment, however fast the test runs.
        page_->Calendar().SetTickSource([this] { return tick_ += 1000; });
        page_->Calendar().SetMonth(2012, 3);
    }
    void Make() { Make(Host()); }

    // Tries the devices first, then the channels, so one helper takes both kinds of id. An unknown
    // id gives nullptr.
    HTREEITEM Item(const std::string& id)
    {
        HTREEITEM item = page_->Tree().FindDeviceItem(id);
        return item != nullptr ? item : page_->Tree().FindChannelItem(id);
    }
    void Select(const std::string& id) { page_->Tree().SelectItem(Item(id)); }
    // Looks the node up afresh on each call. Reloading the tree replaces its nodes, so a test
    // should ask again rather than keep a pointer across ReloadDeviceTree.
    IOrganizationView::Node Node(const std::string& id)
    {
        HTREEITEM item = Item(id);
        return item != nullptr ? reinterpret_cast<IOrganizationView::Node>(page_->Tree().GetItemData(item)) : nullptr;
    }
    // Clicks the day of the shown month (March 2012) on the calendar.
    void ClickDay(int day)
    {
        CPlaybackMyMonthDlg& calendar = page_->Calendar();
        // The day buttons are numbered by their place in the grid, and firstIndex is the place of
        // the 1st. If the 1st sat at place 4, day 5 would be 4 + 5 - 1 = 8 places after the first
        // button. SendMessage returns after the click has been handled, so its effects can be
        // checked at once.
        calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + calendar.Grid().firstIndex() + day - 1);
    }
    std::vector<LOGIC_COMMAND> Queries() const
    {
        std::vector<LOGIC_COMMAND> out;
        for (const LOGIC_COMMAND& c : sent_)
            if (c.id == LOT_Play_QueryRecord)
                out.push_back(c);
        return out;
    }
    // A sent record query.
    static records::PlayQueryRecord Q(const LOGIC_COMMAND& c) { return records::PlayQueryRecord::Read(c); }
    // When the store has no such query, the expectation fails and a zeroed record comes back, so
    // the test goes on and reports its other differences too.
    RECORD_QUERY Held(int32_t sequence)
    {
        RECORD_QUERY q{};
        EXPECT_EQ(store_.GetRecordQuery(sequence, &q), 0) << sequence;
        return q;
    }

    // Bound while the fixture is being constructed, so the suite's folder_ must already point at a
    // folder by then.
    ProgramFolder& program_ = *folder_;
    CDataCenter store_;
    CWnd parent_;
    std::unique_ptr<CPlaybackRecSearchDlg> page_;
    std::vector<LOGIC_COMMAND> sent_;
    std::vector<std::string> boxes_, captions_, filtered_, dropped_;
    int32_t counter_ = 500;
    int selected_ = -1;
    int busy_ = -1;
    UINT_PTR timerId_ = 0;
    UINT timerMs_ = 0;
    int timers_ = 0;
    bool waiting_ = false;
    uint32_t tick_ = 1000;
};

TEST(RecSearchRules, TypesNamesDaysAndTheTool)
{
    // The source matters as well as the type: type 5 gives 5 for source 2 but 8 for source 3. The
    // last three pairs, 1/6, 4/1 and 0/1, are not in the table and fall back to 6.
    struct TypeCase {
        int source, ui, type;
    } types[] = {{1, 1, 1}, {2, 3, 2}, {1, 4, 3}, {2, 5, 5}, {3, 1, 1}, {3, 3, 2},
                 {3, 4, 3}, {3, 5, 8}, {3, 6, 7}, {1, 6, 6}, {4, 1, 6}, {0, 1, 6}};
    for (const TypeCase& c : types)
        EXPECT_EQ(RecordTypeFor(c.source, c.ui), c.type) << c.source << "/" << c.ui;

    int64_t start = 0, end = 0;
    // DayRange works in local time, so the fixed number holds only with the time zone at UTC:
    // 15404 days of 86400 seconds are 1330905600. The end is the day's last second, 86399 later,
    // not the next midnight.
    ASSERT_TRUE(DayRange(2012, 3, 5, &start, &end));  // TZ=UTC
    EXPECT_EQ(start, 1330905600);
    EXPECT_EQ(end, 1330905600 + 86399);
    // Each date breaks one limit by a single step: the year below 1900, the month on both sides of
    // 1..12, the day on both sides of 1..31.
    for (const auto& [y, m, d] : {std::tuple{1899, 12, 31}, std::tuple{2012, 0, 1}, std::tuple{2012, 13, 1},
                                  std::tuple{2012, 3, 0}, std::tuple{2012, 3, 32}})
        EXPECT_FALSE(DayRange(y, m, d, &start, &end)) << y << "-" << m << "-" << d;

    // The folder is given once with and once without its closing slash; both must give a path with
    // exactly one slash before "tools".
    EXPECT_EQ(ToolProgram("/opt/qel/", 1), "/opt/qel/tools/tool_1/Kolvex");
    EXPECT_EQ(ToolProgram("/opt/qel", 2), "/opt/qel/tools/tool_2/Kolvex");
    EXPECT_TRUE(ToolArguments(1).empty());
    EXPECT_EQ(ToolArguments(2), std::vector<std::string>{"second"});
}

TEST_F(RecSearchTest, ADayChosenSendsTheQueryAndAnotherDayWhileItWaitsChangesNothing)
{
    Make();
    EXPECT_EQ(page_->Choice(), kDevice);
    Select("nvs-1-c1");
    ClickDay(5);
    std::vector<LOGIC_COMMAND> q = Queries();
    ASSERT_EQ(q.size(), 1u) << (boxes_.empty() ? "" : boxes_.front());
    EXPECT_EQ(q[0].kind, LK_REQUEST);
    EXPECT_EQ(Q(q[0]).queryId, 501);
    EXPECT_EQ(Q(q[0]).fromDevice, 0);
    EXPECT_EQ(Q(q[0]).mode, kListSearch);
    // Nothing else: no text, no origin.
    LOGIC_COMMAND expected{};
    expected.id = LOT_Play_QueryRecord;
    expected.kind = LK_REQUEST;
    records::PlayQueryRecord{.queryId = 501, .fromDevice = 0, .mode = kListSearch}.Write(expected);
    // Compares the whole structure, not only the three fields written. A command that was not
    // zeroed before it was filled would fail here through a leftover byte in a field the request
    // does not use.
    EXPECT_EQ(std::memcmp(&q[0], &expected, sizeof expected), 0);
    const RECORD_QUERY held = Held(501);
    EXPECT_EQ(held.sequence, 501);
    EXPECT_STREQ(held.id, "nvs-1-c1");
    EXPECT_EQ(held.wholeDevice, 0);
    EXPECT_EQ(held.channel, 1);
    // The source held is the choice plus one: kAll 0 gives 1, kDevice 1 gives 2, kPlatform 2 gives
    // 3.
    EXPECT_EQ(held.source, 2);  // "device"
    EXPECT_EQ(held.type, 1);
    EXPECT_EQ(held.beginTime, 1330905600);
    EXPECT_EQ(held.endTime, 1330905600 + 86399);
    EXPECT_EQ(held.retries, 0);
    EXPECT_EQ(held.visitor, 0);
    EXPECT_EQ(timerId_, kQueryTimer);
    EXPECT_EQ(timerMs_, 15000u);
    EXPECT_TRUE(waiting_);
    EXPECT_TRUE(page_->QueryPending());
    EXPECT_TRUE(page_->Calendar().IsLocked());
    EXPECT_EQ(page_->GetQueryCount(), 1);
    // With multi-play off there is no row 0. The loose lookup falls back to the single query and
    // gives 501, while the exact one insists on a multi-play row and gives 0.
    EXPECT_EQ(page_->GetQuerySequence(0, false), 501);
    EXPECT_EQ(page_->GetQuerySequence(0, true), 0);

    ClickDay(6);  // waits: nothing changes
    EXPECT_EQ(Queries().size(), 1u);
    EXPECT_EQ(page_->CurrentQuerySequence(), 501);
    EXPECT_EQ(Held(501).beginTime, 1330905600);
    page_->EndQueryWait();  // the answer came, but the calendar stays locked until the window says so
    EXPECT_FALSE(waiting_);
    ClickDay(7);
    EXPECT_EQ(Queries().size(), 1u);
    EXPECT_TRUE(boxes_.empty());

    // A reset lets everything go, the lock too.
    page_->ResetQueries();
    RECORD_QUERY gone{};
    // A result other than 0 means the store no longer holds the query, so the reset removes it
    // there as well as on the page.
    EXPECT_NE(store_.GetRecordQuery(501, &gone), 0);
    EXPECT_EQ(page_->GetQueryCount(), 0);
    EXPECT_FALSE(page_->Calendar().IsLocked());
    ClickDay(8);
    EXPECT_EQ(Queries().size(), 2u);
}

TEST_F(RecSearchTest, RefusalsAndTheWhereToSearchChoice)
{
    // Each row sets up one search and names either the box that refuses it or the source of the
    // query sent. "nvs-1" is refused because a device counts as a camera only when its type is
    // IPC; a recorder has to be searched by channel.
    struct Case {
        const char* name;
        const char* select;  // "" none
        int choice;
        bool offline;
        int busyWindow;
        const char* box;  // "" none
        int source;       // of the query sent; 0 none sent
        int choiceAfter;
    } cases[] = {
        {"nothing selected", "", kDevice, false, -1, "Please select a camera!", 0, kDevice},
        {"an NVS device", "nvs-1", kDevice, false, -1, "Please select a camera!", 0, kDevice},
        {"a channel of the NVS", "nvs-1-c0", kAll, false, -1, "", 1, kAll},
        {"an IP camera on the platform", "ipc-2", kPlatform, false, -1, "", 3, kPlatform},
        {"offline with device", "ipc-2", kDevice, true, -1, "Device is offline, you can't query device records", 0,
         kDevice},
        {"offline with all", "ipc-2", kAll, true, -1, "", 3, kPlatform},
        // "this window is playing,Please select other window!" in the English set.
        {"the selected window plays", "ipc-2", kDevice, false, 0,
         "This window is playing. Please select another window.", 0, kDevice},
    };
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One page serves all the cases, so the calendar's lock and the query left by the case
        // before must go first.
        page_->ResetQueries();
        sent_.clear();
        boxes_.clear();
        page_->Tree().SelectItem(*c.select != '\0' ? Item(c.select) : nullptr);
        // Set anew for each case, because the page may change it: offline with kAll ends on
        // kPlatform, and the next case would start from there.
        page_->SetChoice(c.choice);
        // Status 2 is offline and 1 online. The store is shared by the cases, so the online value
        // has to be written back too.
        store_.SetDeviceStatus("ipc-2", c.offline ? 2 : 1);
        selected_ = c.busyWindow >= 0 ? c.busyWindow : -1;
        busy_ = c.busyWindow;
        page_->SearchByDate(2012, 3, 5);
        const std::vector<LOGIC_COMMAND> q = Queries();
        if (*c.box != '\0') {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0], c.box);
            EXPECT_EQ(captions_.back(), "System Prompt");
        } else {
            EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        }
        if (c.source == 0) {
            EXPECT_TRUE(q.empty());
            EXPECT_FALSE(page_->Calendar().IsLocked());
        } else {
            ASSERT_EQ(q.size(), 1u);
            EXPECT_EQ(Held(Q(q[0]).queryId).source, c.source);
            // Only the channel ids contain "-c": "nvs-1-c0" expects 0, "ipc-2" expects 1.
            EXPECT_EQ(Held(Q(q[0]).queryId).wholeDevice, std::string(c.select).find("-c") == std::string::npos ? 1 : 0);
        }
        EXPECT_EQ(page_->Choice(), c.choiceAfter);
    }
}

// The where-to-search row sits on its light band: every radio and label reads dark on it.
TEST_F(RecSearchTest, TheWhereToSearchRowIsDarkTextOnItsLightBand)
{
    Make();
    const int ids[] = {IDC_RECSEARCH_ALL, IDC_RECSEARCH_DEVICE, IDC_RECSEARCH_PLATFORM, IDC_RECSEARCH_DEVICE_LABEL,
                       IDC_RECSEARCH_PLATFORM_LABEL};
    for (int id : ids) {
        SCOPED_TRACE(id);
        CWnd* control = page_->GetDlgItem(id);
        ASSERT_NE(control, nullptr);
        QWidget* widget = control->GetWidget();
        // repaint draws at once instead of queueing the work, so colours that are applied during
        // painting are in the palette before it is read.
        widget->repaint();
        EXPECT_EQ(widget->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        EXPECT_EQ(widget->palette().color(QPalette::Window), QColor(150, 199, 239));
    }
}

TEST_F(RecSearchTest, TheVisitorFlagAsksTheDeviceAndDisablesThePlatform)
{
    // Set before Make, so that the page comes up with the platform choice already disabled.
    store_.SetVisitor(1);
    Make();
    EXPECT_FALSE(page_->ItemEnabled(IDC_RECSEARCH_PLATFORM));
    EXPECT_EQ(page_->Choice(), kDevice);
    page_->SetChoice(kPlatform);
    EXPECT_EQ(page_->Choice(), kDevice);
    page_->SetChoice(kAll);
    Select("ipc-3");
    page_->SearchByDate(2012, 3, 5);
    const std::vector<LOGIC_COMMAND> q = Queries();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(Q(q[0]).fromDevice, 1);
    // kAll would normally be held as source 1. For a visitor the query is held as 2, the device,
    // which agrees with fromDevice in the command.
    EXPECT_EQ(Held(Q(q[0]).queryId).source, 2);
    EXPECT_EQ(Held(Q(q[0]).queryId).visitor, 1);
}

// A query that never gets an answer goes out eleven times, each under a new sequence, then
// "Query Timeout", after which the calendar takes a day again.
TEST_F(RecSearchTest, ASilentQueryIsSentElevenTimesThenTimesOutAndTheCalendarTakesDaysAgain)
{
    // Both ways of searching must follow the same time-out rule. Each pass builds its own page on
    // the same store and parent, which is why the old page is destroyed at the end of the loop.
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi-play" : "single");
        sent_.clear();
        boxes_.clear();
        Make();
        if (multi) {
            page_->OnMultiPlayToggled();
            ASSERT_TRUE(page_->AddMultiPlayNode(Node("ipc-4"), false));
        } else {
            Select("ipc-4");
        }
        ClickDay(12);
        ASSERT_EQ(Queries().size(), 1u);
        // One send from the click and ten re-sends make the eleven below. No box may appear while
        // re-sends are left.
        for (int i = 0; i < 10; ++i) {
            ASSERT_TRUE(page_->QueryPending());
            page_->OnQueryTimeout();
            EXPECT_TRUE(boxes_.empty());
        }
        std::vector<LOGIC_COMMAND> q = Queries();
        ASSERT_EQ(q.size(), 11u);
        // counter_ runs on into the second pass, so neighbouring sequence numbers are compared
        // instead of fixed ones.
        for (size_t i = 1; i < q.size(); ++i)
            EXPECT_GT(Q(q[i]).queryId, Q(q[i - 1]).queryId);
        RECORD_QUERY old{};
        EXPECT_NE(store_.GetRecordQuery(Q(q[0]).queryId, &old), 0);  // replaced by the re-send
        if (!multi)
            EXPECT_EQ(Held(Q(q.back()).queryId).retries, 10);
        EXPECT_TRUE(page_->Calendar().IsLocked());
        // The eleventh time-out finds the ten re-sends used up: nothing more is sent, and the
        // text, the end of the wait and the unlocking of the calendar come together.
        page_->OnQueryTimeout();
        EXPECT_EQ(Queries().size(), 11u);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], "Query Timeout");
        EXPECT_FALSE(page_->QueryPending());
        EXPECT_FALSE(waiting_);
        EXPECT_FALSE(page_->Calendar().IsLocked());
        ClickDay(13);
        EXPECT_EQ(Queries().size(), 12u);
        page_->ResetQueries();
        page_.reset();
    }
}

TEST_F(RecSearchTest, TheMultiPlayListHoldsFourCamerasAndDropsRowsThroughTheWindow)
{
    Make();
    // Its head in the language's words for its key.
    auto* head = qobject_cast<QTreeWidget*>(page_->MultiPlayList().GetWidget());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->headerItem()->text(0).toStdString(), "Multi-Play Channel List");
    EXPECT_FALSE(page_->AddMultiPlayNode(Node("ipc-1"), false));  // the flag is off
    page_->OnMultiPlayToggled();
    EXPECT_FALSE(page_->AddMultiPlayNode(Node("nvs-1"), false));  // not a camera
    EXPECT_TRUE(page_->AddMultiPlayNode(Node("ipc-1"), false));
    EXPECT_TRUE(page_->AddMultiPlayNode(Node("nvs-1-c0"), false));
    EXPECT_FALSE(page_->AddMultiPlayNode(Node("nvs-1-c0"), false));  // the same channel twice
    // With the recorder offline, the same channel is refused as a drop but taken as a double
    // click; the offline check applies to drops only.
    store_.SetDeviceStatus("nvs-1", 2);
    EXPECT_FALSE(page_->AddMultiPlayNode(Node("nvs-1-c1"), true));  // a drop of an offline device's channel
    EXPECT_TRUE(page_->AddMultiPlayNode(Node("nvs-1-c1"), false));
    store_.SetDeviceStatus("nvs-1", 1);
    EXPECT_TRUE(page_->AddMultiPlayNode(Node("ipc-2"), true));
    EXPECT_FALSE(page_->AddMultiPlayNode(Node("ipc-3"), false));  // a fifth
    CListCtrlEx& list = page_->MultiPlayList();
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(list.GetItemText(0, 0), "Lobby 1");
    // A device is listed under its own name alone, a channel as device name, hyphen, channel name.
    EXPECT_EQ(list.GetItemText(1, 0), "Recorder-Gate");

    page_->ReloadDeviceTree();  // the rows outlive the tree's nodes (a re-login reloads it)
    page_->SetChoice(kPlatform);
    ClickDay(5);
    ASSERT_EQ(Queries().size(), 1u);  // row 0 first; the window asks for the next after each answer
    // The queries for all four rows are built when the day is chosen, though only the first has
    // been sent.
    EXPECT_EQ(page_->GetQueryCount(), 4);
    // Plays the window's part after each answer: end the wait, then ask for the next row.
    // QueryNext gives 0 while it starts rows 1 to 3, and 1 once the list is used up.
    for (int row = 1; row < 4; ++row) {
        page_->EndQueryWait();
        EXPECT_EQ(page_->QueryNext(), 0);
    }
    page_->EndQueryWait();
    EXPECT_EQ(page_->QueryNext(), 1);
    const std::vector<LOGIC_COMMAND> q = Queries();
    ASSERT_EQ(q.size(), 4u);  // one per camera
    const char* ids[] = {"ipc-1", "nvs-1-c0", "nvs-1-c1", "ipc-2"};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(page_->GetQuerySequence(row, true), Q(q[static_cast<size_t>(row)]).queryId);
        EXPECT_STREQ(Held(Q(q[static_cast<size_t>(row)]).queryId).id, ids[row]);
    }
    EXPECT_EQ(page_->GetQuerySequence(4, true), 0);
    // With multi-play on, a row outside the list gives 0 even for the loose lookup.
    EXPECT_EQ(page_->GetQuerySequence(-1, false), 0);

    // A double click on a row lets the window drop it; the row above becomes the selected one.
    list.SetItemSelected(2, TRUE);
    page_->RemoveMultiPlayRow(2);
    EXPECT_EQ(dropped_, std::vector<std::string>{"nvs-1-c1"});
    EXPECT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(page_->GetQueryCount(), 3);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_TRUE(page_->AddMultiPlayNode(Node("ipc-3"), false));  // room again

    // Off: every row goes.
    dropped_.clear();
    page_->OnMultiPlayToggled();
    // Four rows are on the list, but ipc-3 was added after the search and has no query. Only the
    // three rows with one are handed to the window to stop.
    EXPECT_EQ(dropped_.size(), 3u);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_FALSE(page_->MultiPlayOn());
}

TEST_F(RecSearchTest, DownloadByTimeSpanAsksTheRightAndSendsTheSpan)
{
    RecordSearchHost host = Host();
    std::vector<std::string> names;
    // Stands in for the dialog: notes the name and day it was given and always answers with the
    // same half hour (1800 seconds) on the 5th. As the day chosen is the 9th, the times held later
    // can only have come from the dialog.
    host.timeSpan = [&names](int y, int m, int d, const std::string& name, int64_t* start, int64_t* end) {
        names.push_back(name + "@" + std::to_string(y) + "-" + std::to_string(m) + "-" + std::to_string(d));
        *start = 1330938000;
        *end = 1330939800;
        return true;
    };
    Make(std::move(host));
    EXPECT_TRUE(page_->ItemVisible(IDC_RECSEARCH_TIMEDOWNLOAD));
    // The page's buttons show their texts in full in the skin's places.
    for (const int button : {IDC_RECSEARCH_FILELIST, IDC_RECSEARCH_TIMEDOWNLOAD, IDC_RECSEARCH_CONVERT}) {
        ASSERT_NE(page_->GetDlgItem(button), nullptr) << button;
        EXPECT_EQ(qel::toolkit::testing::CutText(*page_->GetDlgItem(button)), "") << button;
    }
    ClickDay(9);  // no camera yet: refused, but the day is chosen
    // Drops the "Please select a camera!" box of the refused click, so that the next count of
    // boxes starts at none.
    boxes_.clear();

    Select("ipc-2");  // no download right
    page_->OnTimeDownload();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "No right to download-ipc-2");
    EXPECT_TRUE(Queries().empty());
    // The right is checked before the dialog opens, so a refused camera never gets as far as
    // choosing a span.
    EXPECT_TRUE(names.empty());

    Select("ipc-1");
    page_->OnTimeDownload();
    ASSERT_EQ(names.size(), 1u);
    // The date comes from the click on the 9th, although that click itself was refused for want of
    // a camera.
    EXPECT_EQ(names[0], "Lobby 1@2012-3-9");
    const std::vector<LOGIC_COMMAND> q = Queries();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(Q(q[0]).mode, kTimeSpanDownload);
    const RECORD_QUERY held = Held(Q(q[0]).queryId);
    EXPECT_EQ(held.beginTime, 1330938000);
    EXPECT_EQ(held.endTime, 1330939800);
    EXPECT_EQ(held.wholeDevice, 1);
    EXPECT_EQ(page_->CurrentQuerySequence(), Q(q[0]).queryId);
    EXPECT_EQ(page_->LastMode(), kTimeSpanDownload);

    // A channel: the device's and the channel's names joined, whole (the dialog's title fits it).
    Select("nvs-1-c1");
    // The first download has had no answer yet; that does not keep the dialog from opening for
    // another camera.
    page_->OnTimeDownload();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], "Recorder-Yard@2012-3-9");
}

TEST_F(RecSearchTest, TheConversionToolStartsWithItsArgumentsOrIsReportedMissing)
{
    RecordSearchHost host = Host();
    std::vector<int> exits;
    // Waits for the program to end, so its output file is complete when the test reads it. A
    // program that could not be started is noted as -1.
    host.startProcess = [&exits](const std::string& program, const std::vector<std::string>& args) {
        const pid_t pid = qel::StartProcess(program, args);
        exits.push_back(pid > 0 ? qel::WaitProcess(pid) : -1);
        return pid;
    };
    Make(std::move(host));
    std::filesystem::remove_all(program_.Root() + "Tools");
    // The missing tool.
    page_->OnConvertTool(2);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "Conversion tool not found");  // "ToolNotExist" in the English set
    EXPECT_EQ(captions_[0], "Conversion tool not found");
    // The page looks for the tool before starting it: with the folder gone, startProcess is not
    // even called.
    EXPECT_TRUE(exits.empty());

    // Stub tools that write down their arguments; the folders' case does not matter.
    const std::string out = program_.Root() + "args.txt";
    for (const char* folder : {"Tools/Tool_1", "Tools/tool_2"}) {
        const std::string dir = program_.Root() + folder;
        std::filesystem::create_directories(dir);
        // The stub writes its own path and then each argument on a line of its own. The unnamed
        // stream is closed at the end of this statement, so the script is fully written before it
        // is made executable and run.
        std::ofstream(dir + "/Kolvex") << "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" << out << "'\n";
        ::chmod((dir + "/Kolvex").c_str(), 0755);
    }
    struct Case {
        int tool;
        std::vector<std::string> args;
    } cases[] = {{1, {program_.Root() + "Tools/Tool_1/Kolvex"}},
                 {2, {program_.Root() + "Tools/tool_2/Kolvex", "second"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // Without this, the output of the tool before could pass for this one's.
        std::filesystem::remove(out);
        exits.clear();
        page_->OnConvertTool(c.tool);
        ASSERT_EQ(exits, std::vector<int>{0});
        std::ifstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        EXPECT_EQ(lines, c.args);
    }
    // A tool that cannot run is not reported (the client does not watch it) and harms nothing.
    ::chmod((program_.Root() + "Tools/tool_2/Kolvex").c_str(), 0644);
    boxes_.clear();
    exits.clear();
    page_->OnConvertTool(2);
    EXPECT_TRUE(boxes_.empty());
    ASSERT_EQ(exits.size(), 1u);
    // Without the execute bit the program cannot run. The value is either -1 or the failed child's
    // exit code, so only "not 0" is checked.
    EXPECT_NE(exits[0], 0);
}

TEST_F(RecSearchTest, SelectCameraFindsDevicesAndChannelsOnceTheTreeIsLoaded)
{
    Make();
    struct Case {
        const char* id;
        int selected;
        const char* text;
    } cases[] = {{"ipc-3", 1, "Lobby 3"}, {"nvs-1-c1", 1, "Yard"}, {"nvs-1", 1, "Recorder"}, {"nobody", 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Clears the selection, so that a camera left from the case before cannot be taken for a
        // hit. "nobody" must leave the tree without one.
        page_->Tree().SelectItem(nullptr);
        EXPECT_EQ(page_->SelectCamera(c.id), c.selected);
        HTREEITEM item = page_->Tree().GetSelectedItem();
        EXPECT_EQ(item != nullptr ? page_->Tree().GetItemText(item) : std::string(), c.text);
    }
    // Emptied trees have nothing to select, so the same id gives 0 now and 1 again after the
    // reload.
    page_->ClearTrees();
    EXPECT_EQ(page_->SelectCamera("ipc-3"), 0);
    page_->ReloadDeviceTree();
    EXPECT_EQ(page_->SelectCamera("ipc-3"), 1);
}

TEST_F(RecSearchTest, ADeviceGoingOfflineTakesItsImageAndCollapses)
{
    Make();
    HTREEITEM item = Item("nvs-1");
    ASSERT_NE(item, nullptr);
    // Opened first, so that the collapse on going offline can be seen.
    page_->Tree().Expand(item, TVE_EXPAND);
    const int online = page_->Tree().GetItemImage(item);
    page_->UpdateDeviceImage("nvs-1", 2, 2);  // event 2: left alone
    EXPECT_EQ(page_->Tree().GetItemImage(item), online);
    // Event 1 carries the new status: 2 gives the offline image and closes the item, 1 brings the
    // online image back.
    page_->UpdateDeviceImage("nvs-1", 1, 2);
    EXPECT_EQ(page_->Tree().GetItemImage(item), TreeImages::Index(1, 0));
    EXPECT_EQ(page_->Tree().GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
    page_->UpdateDeviceImage("nvs-1", 1, 1);
    EXPECT_EQ(page_->Tree().GetItemImage(item), TreeImages::Index(1, 1));
    page_->UpdateDeviceImage("nobody", 1, 2);  // unknown: nothing
}

TEST_F(RecSearchTest, SearchTextIsTakenAsItIsAndSwitchesTheTrees)
{
    Make();
    // Format signs, quotes and markup must reach the filter unchanged; a page that formatted or
    // escaped the text would hand on something else.
    for (const char* text : {"%s%n%d", "\"quoted\" 'text'", "<b>&amp;", "100%"}) {
        SCOPED_TRACE(text);
        filtered_.clear();
        page_->SetSearchText(text);
        ASSERT_FALSE(filtered_.empty());
        EXPECT_EQ(filtered_.back(), text);
        // The filter callback here only records the text, so it is the page itself that swaps the
        // two trees.
        EXPECT_TRUE(page_->ResultTree().IsWindowVisible());
        EXPECT_FALSE(page_->Tree().IsWindowVisible());
        EXPECT_TRUE(page_->ItemVisible(searchpage::kClearText));
    }
    page_->SendMessage(WM_COMMAND, searchpage::kClearText);
    EXPECT_EQ(page_->ItemText(searchpage::kSearchText), "");
    EXPECT_TRUE(page_->Tree().IsWindowVisible());
    EXPECT_FALSE(page_->ResultTree().IsWindowVisible());
    EXPECT_FALSE(page_->ItemVisible(searchpage::kClearText));

    // The other search pages are not there: their buttons are disabled and do nothing.
    EXPECT_FALSE(page_->ItemEnabled(searchpage::kPageAlarm));
    EXPECT_TRUE(page_->ItemEnabled(searchpage::kPageRecord));
    // The message goes straight to the page, past the disabled button, so the handler itself has
    // to ignore it and keep this page shown.
    page_->SendMessage(WM_COMMAND, searchpage::kPageTag);
    EXPECT_TRUE(page_->IsWindowVisible());

    page_->SendMessage(WM_COMMAND, searchpage::kByDevice);
    EXPECT_EQ(page_->SearchMode(), 1);
    EXPECT_EQ(page_->ItemText(searchpage::kSearchMode), "Search By Device");
    page_->SendMessage(WM_COMMAND, searchpage::kByChannel);
    EXPECT_EQ(page_->SearchMode(), 0);
}

}  // namespace
