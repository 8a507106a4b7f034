// The playback window's search pages: the answers it hands to the alarm search (2302), the record
// list's linked records (2303) and the tag search (1212), the page switches with the filter
// caption and mode they share, and the device tree filter of the search boxes. The pages are
// recording doubles; the data store is real.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbacktestdoubles.h"
#include "client/playback/searchpage.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datacenter.h"
#include "ui/toolkit/testorganization.h"

namespace {

using qel::toolkit::testing::FixtureNode;
using qel::toolkit::testing::FixtureOrganization;

// What each page was told, in order.
struct Calls {
    // One list serves all five doubles, so comparing it checks which page was called and also the
    // order of calls between pages. The tests clear it between steps.
    std::vector<std::string> all;
    void operator()(const std::string& call) { all.push_back(call); }
};

// Writes its two calls as text with the prefix "record". It takes no date call, so a page switch
// that set a date here would not compile.
class RecordSearch : public IPlaybackRecordSearch {
public:
    explicit RecordSearch(Calls& calls) : calls_(calls) {}
    void Show(bool show) override { calls_(std::string("record ") + (show ? "shown" : "hidden")); }
    void SetFilter(const std::string& caption, int mode) override
    {
        // Caption and mode are joined into one entry: caption "Search By Device" and mode 1 give
        // "record filter Search By Device 1".
        calls_("record filter " + caption + " " + std::to_string(mode));
    }
    Calls& calls_;
};

// Records what the window tells the alarm page, including the time-out stop and the end of the
// wait, whose order around the result is part of what is tested.
class AlarmSearch : public IPlaybackAlarmSearch {
public:
    explicit AlarmSearch(Calls& calls) : calls_(calls) {}
    void Show(bool show) override { calls_(std::string("alarm ") + (show ? "shown" : "hidden")); }
    void SetFilter(const std::string& caption, int mode) override
    {
        calls_("alarm filter " + caption + " " + std::to_string(mode));
    }
    void SetDateNow() override { calls_("alarm date"); }
    void StopTimeout() override { calls_("alarm timeout stopped"); }
    void AddResult(int32_t sequence, const ALARM_QUERY&, const ALARM_QUERY_RESULT& result) override
    {
        // The record list is read without a null check, so a stored result must carry one even
        // when it has no alarms; StoreAlarms sees to that. The query argument is not recorded.
        calls_("alarm result " + std::to_string(sequence) + " " + std::to_string(result.records->size()));
    }
    void EndWait() override { calls_("alarm wait ended"); }
    Calls& calls_;
};

// Like the alarm page it takes the current date on a switch, but it receives no answers through
// this interface.
class LocalSearch : public IPlaybackSearchPage {
public:
    explicit LocalSearch(Calls& calls) : calls_(calls) {}
    void Show(bool show) override { calls_(std::string("local ") + (show ? "shown" : "hidden")); }
    void SetFilter(const std::string& caption, int mode) override
    {
        calls_("local filter " + caption + " " + std::to_string(mode));
    }
    void SetDateNow() override { calls_("local date"); }
    Calls& calls_;
};

// The tag page's double. A test sets current to decide whether the answer for a given sequence is
// the one this page waits for.
class TagSearch : public IPlaybackTagSearch {
public:
    explicit TagSearch(Calls& calls) : calls_(calls) {}
    void Show(bool show) override { calls_(std::string("tag ") + (show ? "shown" : "hidden")); }
    // Asking for the sequence leaves no entry, so the expected calls list only what the page is
    // told, not what it is asked.
    int32_t CurrentSequence() override { return current; }
    void EndWait() override { calls_("tag wait ended"); }
    void Fill(const VIDEO_TAG_RESULT& result) override
    {
        // Here a missing entry list is counted as 0, the same text as an empty one.
        calls_("tag list " + std::to_string(result.entries ? result.entries->size() : 0));
    }
    int32_t current = 0;
    Calls& calls_;
};

// Stands in for the record list and keeps a small piece of state, the pending sequence, because
// the window decides by it whether an answer is still wanted.
class RecordList : public IPlaybackRecordList {
public:
    explicit RecordList(Calls& calls) : calls_(calls) {}
    void SetMode(int mode) override { calls_("list mode " + std::to_string(mode)); }
    void Show(bool show) override { calls_(std::string("list ") + (show ? "shown" : "hidden")); }
    int32_t PendingAlarmSequence() override { return pending; }
    void EndAlarmWait() override
    {
        // Ending the wait clears the sequence, so a stale answer that wrongly ended it would show
        // as pending 0 instead of the number the test had set.
        pending = 0;
        calls_("list wait ended");
    }
    void FillAlarmRecords(const RECORD_QUERY_RESULT& result) override
    {
        // The entry list must be set, because it is dereferenced directly; StoreRecords always
        // supplies one.
        calls_("list linked " + std::to_string(result.entries->size()));
    }
    void SetAlarmStatus(const std::string& text) override { calls_("list status " + text); }
    int32_t pending = 0;
    Calls& calls_;
};

// Puts a real playback window over a real data store and the recording doubles. A test stores a
// result, sends the matching answer to OnLogicAnswer, then checks the calls, the message boxes and
// what the store still holds.
class PlaybackPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared helper fills in the services first; the four callbacks assigned below then
        // replace its versions for this fixture.
        CPlaybackDlg::Services s = playbacktesting::ServicesOver(main_, store_, records_);
        // The text is collected and IDOK returned at once, so no modal box can stop the run.
        s.messageBox = [this](const std::string& text, UINT) {
            boxes_.push_back(text);
            return IDOK;
        };
        // A fixed text makes the expected status and box strings independent of how real error
        // texts are built.
        s.eventText = [](const LOGIC_COMMAND&) { return std::string("[center refused]"); };
        // Timers do nothing, so the window's own timer requests cannot add calls while a test
        // compares the list.
        s.startTimer = [](UINT_PTR, UINT) {};
        s.killTimer = [](UINT_PTR) {};
        PlaybackParts parts;
        // The parts hold plain pointers to fixture members. The fixture keeps ownership, and the
        // members must outlive the window.
        parts.recordSearch = &recordSearch_;
        parts.recordList = &list_;
        parts.alarmSearch = &alarmSearch_;
        parts.localSearch = &localSearch_;
        parts.tagSearch = &tagSearch_;
        // The sequence is read through the fixture at each question, so a test can change
        // alarmSequence_ after the window has been made.
        parts.alarmSequence = [this] { return alarmSequence_; };
        parts.tagSearchAnswer = [this](const LOGIC_COMMAND& request, const LOGIC_COMMAND&) {
            // The id is read back out of the request, which shows that the request arrived whole
            // and not just that the callback ran.
            calls_("tag records " + std::to_string(records::TagVideoQuery::Read(request).queryId));
        };
        window_ = std::make_unique<CPlaybackDlg>(std::move(s), parts);
    }

    // Builds a zeroed command with its code and then writes the sequence as the key, the number
    // under which the store helpers below keep their results.
    static LOGIC_COMMAND Request(int32_t code, int32_t sequence)
    {
        LOGIC_COMMAND r{};
        r.id = code;
        records::KeyedRequest{.key = sequence}.Write(r);
        return r;
    }
    // An answer starts as a copy of its request, so it carries the same code. The result and the
    // extra value are then set, for example result 0 with slot1 201 for the failed center query.
    static LOGIC_COMMAND Answer(const LOGIC_COMMAND& request, int32_t result, int32_t slot1 = 0)
    {
        LOGIC_COMMAND a = request;
        a.kind = LK_RESPONSE;
        a.result = result;
        records::PlaybackAnswer{.value = slot1}.Write(a);
        return a;
    }
    // Stores a record result together with the alarm query it belongs to, both under one sequence,
    // so a test can see whether the window drops the two together.
    void StoreRecords(int32_t sequence, size_t count)
    {
        std::vector<RECORD_FILE_ENTRY> entries(count);
        for (RECORD_FILE_ENTRY& e : entries) {
            e.type = 2;
            e.fileLength = 100;
        }
        RECORD_QUERY_RESULT r;
        r.total = r.added = static_cast<int32_t>(count);
        r.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
        store_.SetRecordQueryResult(sequence, r);
        store_.SetRecordByAlarmQuery(sequence, RECORD_BY_ALARM_QUERY{1330938423, 9, 0});
    }
    // Stores a query of the given kind and its result under one sequence. A count of 0 still gives
    // a non-null, empty record list.
    void StoreAlarms(int32_t sequence, int32_t kind, size_t count)
    {
        ALARM_QUERY query{};
        query.queryKind = kind;
        store_.SetAlarmQuery(sequence, query);
        ALARM_QUERY_RESULT result;
        result.count = static_cast<int32_t>(count);
        result.records = std::make_shared<const std::vector<ALARM_RECORD_ENTRY>>(count);
        store_.SetAlarmQueryResult(sequence, result);
    }
    // The store's getter answers 0 when it finds the sequence, so true means the window has not
    // released the result.
    bool HeldRecords(int32_t sequence)
    {
        RECORD_QUERY_RESULT r;
        return store_.GetRecordQueryResult(sequence, &r) == 0;
    }
    bool HeldAlarms(int32_t sequence)
    {
        ALARM_QUERY_RESULT r;
        return store_.GetAlarmQueryResult(sequence, &r) == 0;
    }

    // The order of these members matters: calls_ must exist before the doubles that keep a
    // reference to it, and window_ comes last so that it is destroyed first, while everything it
    // points to is still alive.
    qel::client::testing::RecordingMainWindow main_;
    CDataCenter store_;
    CVideoWindowRecords records_;
    Calls calls_;
    RecordSearch recordSearch_{calls_};
    AlarmSearch alarmSearch_{calls_};
    LocalSearch localSearch_{calls_};
    TagSearch tagSearch_{calls_};
    RecordList list_{calls_};
    int32_t alarmSequence_ = 0;
    std::vector<std::string> boxes_;
    std::unique_ptr<CPlaybackDlg> window_;
};

// The list is told of an answer only when the answer's sequence equals its pending one. Records
// stay in the store only if there are some to show; otherwise they go together with the alarm
// query.
TEST_F(PlaybackPagesTest, RecordsOfAnAlarmReachTheListOnlyForItsPendingQuery)
{
    struct Case {
        const char* name;
        int32_t result;
        int32_t slot1;
        size_t records;
        std::vector<std::string> calls;
        bool kept;
        std::vector<std::string> boxes;
    };
    // With result 0, the value 201 or 202 changes only the status text. A nonzero result outweighs
    // the stored data: the refused case has three records and still shows none and keeps none.
    const Case cases[] = {
        {"records", 0, 0, 3, {"list wait ended", "list status ", "list linked 3"}, true, {}},
        {"none", 0, 0, 0, {"list wait ended", "list status No record"}, false, {}},
        {"center failed", 0, 201, 0, {"list wait ended", "list status No record, but query center failed"}, false, {}},
        {"device failed", 0, 202, 0, {"list wait ended", "list status No record, but query PU failed"}, false, {}},
        {"refused", 5, 0, 3, {"list wait ended", "list status [center refused]"}, false, {"[center refused]"}},
    };
    int32_t sequence = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls_.all.clear();
        boxes_.clear();
        // Each case has its own sequence, 41 to 45, so records kept by the first case cannot
        // satisfy a check in a later one.
        ++sequence;
        StoreRecords(sequence, c.records);
        // Making the pending sequence equal to the request's is what turns this into the awaited
        // answer.
        list_.pending = sequence;
        const LOGIC_COMMAND request = Request(LOT_Alarm_RecordByAlarm, sequence);
        window_->OnLogicAnswer(request, Answer(request, c.result, c.slot1));
        EXPECT_EQ(calls_.all, c.calls);
        EXPECT_EQ(HeldRecords(sequence), c.kept);
        RECORD_BY_ALARM_QUERY query{};
        // The alarm query must share the fate of its records, so both are checked against the same
        // flag.
        EXPECT_EQ(store_.GetRecordByAlarmQuery(sequence, &query) == 0, c.kept);
        EXPECT_EQ(boxes_, c.boxes);
    }
    // An answer the list no longer waits for only lets its records go.
    calls_.all.clear();
    // The answer is for 90 while the list waits for 91. The records of 90 are released, no call is
    // made, and the wait for 91 goes on.
    StoreRecords(90, 2);
    list_.pending = 91;
    const LOGIC_COMMAND stale = Request(LOT_Alarm_RecordByAlarm, 90);
    window_->OnLogicAnswer(stale, Answer(stale, 0));
    EXPECT_TRUE(calls_.all.empty());
    EXPECT_FALSE(HeldRecords(90));
    EXPECT_EQ(list_.pending, 91);
}

// Three situations are told apart by sequence: the page's current query, a query nobody uses, and
// one that a playback window still refers to.
TEST_F(PlaybackPagesTest, AlarmAnswersReachTheAlarmSearchForItsCurrentQuery)
{
    // The current query with alarms: its time-out stops, its result is shown, its wait ends.
    alarmSequence_ = 7;
    // Sequence 7 with four alarms gives the entry "alarm result 7 4".
    StoreAlarms(7, 0, 4);
    const LOGIC_COMMAND request = Request(LOT_Alarm_Query, 7);
    window_->OnLogicAnswer(request, Answer(request, 0));
    EXPECT_EQ(calls_.all, (std::vector<std::string>{"alarm timeout stopped", "alarm result 7 4", "alarm wait ended"}));
    EXPECT_TRUE(HeldAlarms(7));

    // Another query: its result goes and only the wait ends.
    calls_.all.clear();
    StoreAlarms(8, 0, 2);
    const LOGIC_COMMAND other = Request(LOT_Alarm_Query, 8);
    window_->OnLogicAnswer(other, Answer(other, 0));
    EXPECT_EQ(calls_.all, std::vector<std::string>{"alarm wait ended"});
    EXPECT_FALSE(HeldAlarms(8));

    // The records of an alarm a window plays stay while it plays them, and go after.
    StoreAlarms(9, 8, 1);
    // Window 2 now refers to query 9. The page's current query is still 7, so this reference is
    // the only thing that can keep the result.
    records_.GetPlaybackWindowInfo(2)->alarmQuerySeq = 9;
    const LOGIC_COMMAND played = Request(LOT_Alarm_Query, 9);
    window_->OnLogicAnswer(played, Answer(played, 0));
    EXPECT_TRUE(HeldAlarms(9));
    records_.GetPlaybackWindowInfo(2)->alarmQuerySeq = 0;
    // The same answer is sent again after the reference is gone: whether the result may go is
    // judged from the window records when an answer arrives.
    window_->OnLogicAnswer(played, Answer(played, 0));
    EXPECT_FALSE(HeldAlarms(9));
}

// First a record answer is handed over by its marker, then tag answers are sorted by whether the
// tag page still waits for their sequence.
TEST_F(PlaybackPagesTest, TagAnswersReachTheTagSearchAndMarkedRecordAnswersGoWhole)
{
    // A record answer marked 11027 belongs to the tag search whole.
    LOGIC_COMMAND marked = Request(LOT_Play_QueryRecord, 31);
    // The marker is written after Request has set the code and key. Without it this would be an
    // ordinary record query answer, which must not go to the tag search.
    records::TagVideoQuery{.queryId = 31, .marker = records::kTagVideoMarker}.Write(marked);
    window_->OnLogicAnswer(marked, Answer(marked, 0));
    EXPECT_EQ(calls_.all, std::vector<std::string>{"tag records 31"});

    struct Case {
        const char* name;
        int32_t current;
        int32_t result;
        size_t tags;
        std::vector<std::string> calls;
        std::vector<std::string> boxes;
    };
    // Every case stores and answers sequence 21, and only the page's current sequence differs. No
    // tags still fills the page with an empty list and adds a box; a failure skips the fill but
    // ends the wait.
    const Case cases[] = {
        {"tags", 21, 0, 2, {"tag list 2", "tag wait ended"}, {}},
        {"none", 21, 0, 0, {"tag list 0", "tag wait ended"}, {"No tag record found"}},
        {"failed", 21, 3, 2, {"tag wait ended"}, {"Failed to search tag.[center refused]"}},
        // An older search's answer: its result goes and the pending search (22) goes on waiting.
        {"another query", 22, 0, 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls_.all.clear();
        boxes_.clear();
        tagSearch_.current = c.current;
        VIDEO_TAG_RESULT result;
        result.total = result.added = static_cast<int32_t>(c.tags);
        result.entries = std::make_shared<const std::vector<VIDEO_TAG_ENTRY>>(c.tags);
        // The result is stored afresh for each case, because the window may have released the one
        // from the case before.
        store_.SetVideoTagResult(21, result);
        const LOGIC_COMMAND request = Request(LOT_Play_QueryTags, 21);
        window_->OnLogicAnswer(request, Answer(request, c.result));
        EXPECT_EQ(calls_.all, c.calls);
        EXPECT_EQ(boxes_, c.boxes);
        // The older search's result must be gone, which the getter shows by a nonzero return.
        if (c.current != 21)
            EXPECT_NE(store_.GetVideoTagResult(21, &result), 0);
    }
}

// Each switch first hides the three other pages, then prepares its own page and shows it, and sets
// the list mode last. The exact comparison fixes that order.
TEST_F(PlaybackPagesTest, PageSwitchesHandTheFilterOnAndSetTheListMode)
{
    // The calls are not cleared after this line, so the next comparison also proves that setting
    // the filter alone calls no page.
    window_->SetSearchFilter("Search By Channel", 0);
    window_->ShowAlarmSearch();
    EXPECT_EQ(calls_.all, (std::vector<std::string>{"record hidden", "local hidden", "tag hidden",
                                                    "alarm filter Search By Channel 0", "alarm date", "alarm shown",
                                                    "list mode 2"}));
    EXPECT_EQ(window_->SearchMode(), 2);
    EXPECT_TRUE(window_->SliderShown());

    calls_.all.clear();
    window_->SetSearchFilter("Search By Device", 1);
    window_->ShowLocalRecordSearch();
    EXPECT_EQ(calls_.all, (std::vector<std::string>{"record hidden", "alarm hidden", "tag hidden",
                                                    "local filter Search By Device 1", "local date", "local shown",
                                                    "list mode 3"}));
    EXPECT_EQ(window_->SearchMode(), 3);

    calls_.all.clear();
    // No new filter was set since the local search, yet the record page receives "Search By
    // Device" 1: the filter belongs to the window and not to a page. No date call is expected
    // here.
    window_->ShowRecordSearch();
    EXPECT_EQ(calls_.all,
              (std::vector<std::string>{"alarm hidden", "local hidden", "tag hidden",
                                        "record filter Search By Device 1", "record shown", "list mode 1"}));
    EXPECT_EQ(window_->SearchMode(), 1);
    EXPECT_FALSE(window_->SliderShown());

    calls_.all.clear();
    // The tag page receives neither filter nor date, and the list stays in mode 1 as for the
    // record search.
    window_->ShowTagSearch();
    EXPECT_EQ(calls_.all,
              (std::vector<std::string>{"record hidden", "alarm hidden", "local hidden", "tag shown", "list mode 1"}));
    EXPECT_EQ(window_->SearchMode(), 1);

    calls_.all.clear();
    // Showing the list hides no page and leaves the mode alone.
    window_->ShowRecordList();
    EXPECT_EQ(calls_.all, std::vector<std::string>{"list shown"});
}

// Root: NVR "Gate recorder" (channels "Gate cam" and "Yard cam", alarm output "Gate siren") and
// IPC "Door IPC" (a single camera, listed without its channel), in one department.
struct Organization : FixtureOrganization {
    // Builds the tree by hand. Children are linked from their parent, and channels and the alarm
    // output also point back to their device, so both directions must be set when a node is added.
    Organization()
    {
        FixtureNode* root = Make(IOrganizationView::kRoot, "Root", "0");
        FixtureNode* site = Make(IOrganizationView::kDepartment, "Site", "d1");
        root->departments = {site};
        FixtureNode* nvr = Make(IOrganizationView::kDevice, "Gate recorder", "nvr-1");
        nvr->typeText = "NVR";
        for (int i = 0; i < 2; ++i) {
            FixtureNode* c =
                Make(IOrganizationView::kChannel, i == 0 ? "Gate cam" : "Yard cam", "ch-" + std::to_string(i));
            c->number = i;
            c->device = nvr;
            nvr->channels.push_back(c);
        }
        FixtureNode* siren = Make(IOrganizationView::kAlarmOut, "Gate siren", "ao-0");
        siren->device = nvr;
        nvr->alarmOuts = {siren};
        // The live view right is given for 0 and 1, the numbers of the two channels above.
        nvr->rights = {{RIGHT_LIVE_VIEW, 0}, {RIGHT_LIVE_VIEW, 1}, {RIGHT_9010, 0}};
        FixtureNode* ipc = Make(IOrganizationView::kDevice, "Door IPC", "ipc-1");
        ipc->typeText = "IPC";
        FixtureNode* door = Make(IOrganizationView::kChannel, "Door", "ipc-1-0");
        door->device = ipc;
        ipc->channels = {door};
        ipc->rights = {{RIGHT_LIVE_VIEW, 0}};
        // The recorder comes before the camera, which gives the source tree its device order.
        site->devices = {nvr, ipc};
        view.root = root;
    }
};

// Flattens a tree depth first into lines, two spaces deeper per level, so one vector comparison
// checks texts, order and nesting. A null parent starts at the root items.
std::vector<std::string> Texts(CMyTreeCtrl& tree, HTREEITEM parent, const std::string& indent = "")
{
    std::vector<std::string> out;
    for (HTREEITEM i = parent ? tree.GetChildItem(parent) : tree.GetRootItem(); i; i = tree.GetNextSiblingItem(i)) {
        out.push_back(indent + tree.GetItemText(i));
        for (const std::string& s : Texts(tree, i, indent + "  "))
            out.push_back(s);
    }
    return out;
}

// Without the device flag the text is matched against channels and alarm outputs; with it, against
// devices, which are copied with their channels. A single camera can be found either way.
TEST(PlaybackDeviceTreeFilter, CopiesMatchingItemsByKindAndTheDeviceOnlyFlag)
{
    Organization org;
    CWnd host;
    ASSERT_TRUE(host.Create("QelTest", "", WS_POPUP, RECT{0, 0, 300, 400}, nullptr, 0));
    CMyTreeCtrl source(&org.view);
    ASSERT_TRUE(source.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &host, 40));
    // Departments, devices, channels and alarm outputs are all loaded, so an item absent from a
    // target was left out by the filter and not by the source.
    source.LoadTree(kTreeDepartments | kTreeDevices | kTreeChannels | kTreeAlarmOutputs, false, false);
    struct Case {
        const char* text;
        bool deviceOnly;
        std::vector<std::string> copied;
    };
    // "Gate" without the flag finds a channel and the siren but not "Gate recorder", though that
    // name matches too. "recorder" with the flag brings both cameras but not the siren.
    const Case cases[] = {
        {"cam", false, {"Gate cam", "Yard cam"}},
        {"cam", true, {}},
        {"gate", false, {}},  // exact case
        {"Gate", false, {"Gate cam", "Gate siren"}},
        {"recorder", true, {"Gate recorder", "  Gate cam", "  Yard cam"}},
        {"recorder", false, {}},
        {"Door", false, {"Door IPC"}},  // a single camera is copied as its device
        {"Door", true, {"Door IPC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.deviceOnly ? " devices" : ""));
        // A new target for each case means no rows from an earlier filter can be counted.
        CMyTreeCtrl target(&org.view);
        ASSERT_TRUE(target.Create(WS_CHILD | WS_VISIBLE, RECT{0, 200, 300, 400}, &host, 41));
        searchpage::FilterDeviceTree(c.text, source, target, c.deviceOnly, org.view);
        EXPECT_EQ(Texts(target, nullptr), c.copied);
        target.DestroyWindow();
    }
    // The child tree is destroyed before its host window.
    source.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
