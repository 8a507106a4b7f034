// The record list in its three modes, filled as the playback window fills it (record query
// results, pages of alarms, the local record search's map over a real database file and real
// files), with the playback window's calls recorded and scripted boxes, menus and folder choice.
#include "client/playback/playbackreclistdlg.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/ov_api/ov_string.h"
#include "client/services/bartestsupport.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/querystore.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/hosts.h"
#include "ui/toolkit/testlayout.h"

using qel::bars::testing::ProgramFolder;
using qel::bars::testing::ScreenshotPath;

namespace {

// Builds a zeroed entry that lasts ten minutes: the end is begin + 600, so entries begun 600 apart
// follow each other without a gap (1000-1600, 1600-2200). Left alone, source is 3, which the list
// shows as "Center".
RECORD_FILE_ENTRY Entry(int type, uint32_t begin, int32_t kb, int source = 3, const char* device = "dev-1",
                        uint32_t channel = 0)
{
    RECORD_FILE_ENTRY e{};
    e.type = static_cast<uint8_t>(type);
    e.source = static_cast<uint8_t>(source);
    e.beginTime = begin;
    e.endTime = begin + 600;
    e.fileLength = kb;
    OV_CopyString(e.deviceId, device);
    e.channelNo = channel;
    return e;
}

RECORD_QUERY_RESULT Result(std::vector<RECORD_FILE_ENTRY> entries)
{
    RECORD_QUERY_RESULT r;
    // The count is taken before the entries are moved away; read afterwards, the size of the moved
    // vector could not be relied on.
    r.total = static_cast<int32_t>(entries.size());
    // Shared ownership: the tests pass temporary results to a fill and play the rows later, so the
    // list can use these entries only while it holds the pointer or its own copies.
    r.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    return r;
}

ALARM_RECORD_ENTRY Alarm(int type, int state, const char* device, int number, int64_t when, int32_t plan,
                         const char* description = "")
{
    ALARM_RECORD_ENTRY a{};
    a.alarmType = type;
    a.state = state;
    OV_CopyString(a.deviceId, device);
    a.number = number;
    // The plan id travels as raw bytes in the first four bytes of reserved1, and memcpy puts it
    // there whatever the array's alignment. A 7 written here comes back as planId 7 in the stored
    // query; 0 means the alarm has no plan.
    std::memcpy(a.reserved1, &plan, sizeof(plan));
    a.alarmTime = when;
    OV_CopyString(a.description, description);
    return a;
}

class RecordListTest : public ::testing::Test {
protected:
    // The place is a callback that reads program_, so program_ is declared before database_: it is
    // built first and destroyed last.
    RecordListTest() : database_([this] { return CLocalDataBase::LoginPlace{program_.Root(), "127.0.0.1", 7}; })
    {
        EXPECT_EQ(database_.OpenTable(program_.Root(), kLocalFileTable), 0);
        // The fixture keeps this pointer after handing the host over, so a test can change the
        // scripted folder choice between two actions.
        files_ = std::make_shared<qel::ui::ScriptedFileDialogHost>();
        qel::ui::Hosts::Set(files_);
    }
    // Takes the scripted host out again so that it does not stay behind for the next test. The
    // empty pointer is typed to say which kind of host is cleared.
    ~RecordListTest() override { qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>()); }

    // Each recorder writes into the fixture and reports success, so a test runs an action and then
    // reads the members. The lambdas capture this; that holds because a test's dialog is a local
    // of its body and is gone before the fixture.
    RecordListHost Host()
    {
        RecordListHost h;
        h.sendCommand = [this](const LOGIC_COMMAND& c) {
            sent_.push_back(c);
            return 0;
        };
        h.store = &store_;
        h.database = &database_;
        h.startFilePlayback = [this](const PLAYBACK_FILE_REQUEST& r, int mode, int offset) {
            plays_.push_back({r.files, mode, offset});
            return 0;
        };
        h.addFileDownloads = [this](const std::vector<RECORD_FILE_ENTRY>& files, int mode) {
            // One element for each call, not for each file: 100 files handed over together leave
            // downloads_ with size 1.
            downloads_.push_back(files);
            downloadMode_ = mode;
        };
        // Read at the moment of the call, so a test switches the selected window, or sets -1 for
        // none, without making a new dialog.
        h.selectedWindow = [this] { return window_; };
        h.openLocalFile = [this](int window, const LOCAL_RECORD_ITEM&, const std::string& path) {
            opened_.push_back(path);
            openedWindow_ = window;
            return 0;
        };
        h.fileInUse = [this](const std::string& path) { return path == inUse_; };
        h.copyFiles = [this](const std::vector<std::string>& files, const std::string& folder) {
            copied_ = files;
            copyFolder_ = folder;
            return true;
        };
        // The 77 bytes over 500 MB must not show: the list's disk text is in whole megabytes,
        // "500MB" and "120MB".
        h.diskSpace = [](const std::string&, uint64_t* total, uint64_t* free) {
            *total = 500ull * 1024 * 1024 + 77;
            *free = 120ull * 1024 * 1024;
            return true;
        };
        // Two devices are known and other ids fail with -1, which is how the tests get rows whose
        // device has gone. Type 1 (ipc-1) is listed under the device's own title, type 2 (dev-1)
        // under the title of its channel or alarm input.
        h.deviceInfo = [](const char* id, DEVICE_INFO* out) {
            const std::string device = id;
            if (device != "dev-1" && device != "ipc-1")
                return -1;
            std::memset(out, 0, sizeof(*out));
            OV_CopyString(out->deviceId, id);
            out->deviceType = device == "ipc-1" ? 1 : 2;
            OV_CopyString(out->channelIds[0], (device + "-c0").c_str());
            OV_CopyString(out->channelIds[1], (device + "-c1").c_str());
            // Index 2 is filled because the outer alarm in the alarm test carries number 2; its
            // row then reads "T dev-1-in2".
            OV_CopyString(out->alarmInputIds[2], (device + "-in2").c_str());
            return 0;
        };
        // Channel 1 of dev-1 has no title on purpose: the list must then build a name from the
        // device's title and the channel number, "[T dev-1]  01".
        h.title = [](const std::string& id, bool) { return id == "dev-1-c1" ? std::string() : "T " + id; };
        h.primaryDomain = [this] { return primary_; };
        h.confirmAlarms = [this](const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                                 const std::string& description, std::string* text) {
            // The rows handed over must be real, active alarms. A null pointer counts as state 0,
            // so it fails the check instead of crashing the test.
            for (const ALARM_RECORD_ENTRY* alarm : alarms)
                EXPECT_EQ(alarm != nullptr ? alarm->state : 0, 1);
            confirmed_.push_back(numbers + "|" + description);
            *text = "handled";
            return true;
        };
        // Counts up before returning, so with sequence_ starting at 40 the first query is stored
        // under 41.
        h.nextSequence = [this] { return ++sequence_; };
        h.notice = [this](const std::string& text) { notices_.push_back(text); };
        // No real timer runs: the test calls OnRecordByAlarmTimeout when it wants the time-out,
        // and its outcome does not hang on how long the steps take.
        h.recordSearchTimeoutMs = 0;
        // showPlaybackWindows and translate stay unset. Calling an empty std::function throws, so
        // the dialog has to test these two before use, and texts appear untranslated
        // ("timeManual", "Video Lose").
        return h;
    }

    // The dialog comes back created but without ShowWindow; tests that click, measure or grab
    // pixels show it themselves.
    std::unique_ptr<CPlaybackRecListDlg> Make()
    {
        auto dialog = std::make_unique<CPlaybackRecListDlg>(Host());
        EXPECT_TRUE(dialog->Create(nullptr));
        return dialog;
    }

    // The texts of the message boxes so far, oldest first, so a test can compare the whole
    // sequence or look at the last one.
    std::vector<std::string> Questions() const
    {
        std::vector<std::string> texts;
        for (const auto& q : program_.Boxes().questions)
            texts.push_back(q.text);
        return texts;
    }

    // A local file row as the local record search lists it, its file written when there; stored
    // under the record folder as written (the windows that record write "<folder>\").
    void AddLocal(int32_t key, const std::string& name, bool onDisk, std::string storedFolder = "")
    {
        auto item = std::make_unique<LOCAL_RECORD_ITEM>();
        const std::string folder = program_.Root() + "Record/";
        if (storedFolder.empty())
            storedFolder = folder;
        // The list item and the database row both hold the folder as stored, while the file is
        // written to the real folder. With a stored "Record\" the two differ, and the dialog must
        // map one to the other.
        OV_CopyString(item->szFilePath, storedFolder.c_str());
        OV_CopyString(item->szFileName, name.c_str());
        OV_CopyString(item->szChannelName, "Gate");
        OV_CopyString(item->szEquipmentName, "NVR");
        // 1330938423 is 2012-03-05 09:07:03 UTC; the end is 300 seconds later (09:12:03) and the
        // finish 377 seconds later (09:13:20), so a column showing the wrong time is noticed.
        item->nStartTime = 1330938423;
        item->nEndTime = 1330938723;
        item->nFinishTime = 1330938800;
        item->nLength = 10;
        // The map owns the item from here on, which is why the database row below is filled from
        // the parameters and not from item.
        local_[key] = std::move(item);
        LOCAL_FILE_INFO row;
        row.strFilePath = storedFolder;
        row.strFileName = name;
        // One text serves for three times because the tests look database rows up by folder and
        // name alone.
        row.strStartTime = row.strEndTime = row.strFinishTime = "2012-03-0509:07:03";
        EXPECT_EQ(database_.InsertLocalFile(row), 0);
        // With onDisk false, the list item and the database row exist without a file, the state
        // the purge of missing files is tested with.
        if (onDisk) {
            std::filesystem::create_directories(folder);
            std::ofstream(folder + name) << name;
        }
    }

    // One call of startFilePlayback. The size of plays_ therefore tells files played together in
    // one request from files played one by one.
    struct Play {
        std::vector<RECORD_FILE_ENTRY> files;
        int mode;
        int offset;
    };

    // Mutable so that the const Questions() can read its boxes. It also owns the folder in which
    // the database and the record files live.
    mutable ProgramFolder program_;
    CLocalDataBase database_;
    CQueryStore store_;
    std::shared_ptr<qel::ui::ScriptedFileDialogHost> files_;
    std::vector<LOGIC_COMMAND> sent_;
    std::vector<Play> plays_;
    std::vector<std::vector<RECORD_FILE_ENTRY>> downloads_;
    int downloadMode_ = 0;
    int window_ = 2;
    std::vector<std::string> opened_;
    int openedWindow_ = -1;
    std::string inUse_;
    std::vector<std::string> copied_;
    std::string copyFolder_;
    bool primary_ = true;
    std::vector<std::string> confirmed_;
    int32_t sequence_ = 40;
    std::vector<std::string> notices_;
    // FillLocalFiles takes this map by reference and the dialog erases purged rows from it, so it
    // must outlive the dialog and must not be cleared while one still shows it.
    LocalRecordMap local_;
};

// Where the row's tick box is drawn in the list's viewport (empty without the row).
QRect TickBoxRect(QTreeWidget& view, int row)
{
    QTreeWidgetItem* item = view.topLevelItem(row);
    if (item == nullptr)
        return QRect();
    // Asks the style for the box instead of assuming an offset. The feature flag tells the style
    // that the row has a check box, and the view is passed along so that its own styling counts.
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.rect = view.visualItemRect(item);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
}

// A press and release of the mouse on the tick box of the row, as the operator clicks it.
void ClickTickBox(CListCtrlEx& list, int row)
{
    // The ASSERT_ checks return from this helper alone, so after a failure here the calling test
    // still runs on.
    auto* view = qobject_cast<QTreeWidget*>(list.GetWidget());
    ASSERT_NE(view, nullptr);
    const QRect box = TickBoxRect(*view, row);
    ASSERT_FALSE(box.isEmpty());
    // The click goes to the viewport and not to the view, because the box is in viewport
    // coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Each click must change the row exactly once: a click handled by both the view and the list would
// tick and untick in one go and leave the box as it was.
TEST_F(RecordListTest, OneClickOnATickBoxTicksItFromTheFirstClickOn)
{
    auto list = Make();
    list->ShowListMode(1);
    list->ShowWindow(SW_SHOW);
    list->FillRecords(Result({Entry(6, 1000, 10), Entry(6, 2000, 10), Entry(6, 3000, 10)}), 0);
    ASSERT_EQ(list->Records().GetItemCount(), 3);
    // The first click after the list opens, a second one, and a click after the list was unticked.
    ClickTickBox(list->Records(), 0);
    EXPECT_TRUE(list->Records().GetCheck(0));
    EXPECT_TRUE(list->Records().IsItemChecked(0));
    ClickTickBox(list->Records(), 0);
    EXPECT_FALSE(list->Records().GetCheck(0));
    ClickTickBox(list->Records(), 1);
    EXPECT_TRUE(list->Records().GetCheck(1));
    // Unticking from code must leave no stale state behind: the single click that follows has to
    // tick row 1, not merely bring the list back in step.
    list->UncheckAll();
    ClickTickBox(list->Records(), 1);
    EXPECT_TRUE(list->Records().GetCheck(1));
    EXPECT_TRUE(list->Records().IsItemChecked(1));
}

// The rows' tick boxes and "Sel All" show on the list's dark ground, ticked or not: the box's lines
// stand out from the ground around them.
TEST_F(RecordListTest, TheTickBoxesStandOutFromTheDarkGround)
{
    auto list = Make();
    list->ShowListMode(1);
    list->ShowWindow(SW_SHOW);
    list->FillRecords(Result({Entry(6, 1000, 10), Entry(6, 2000, 10)}), 0);
    // Row 0 stays unticked and row 1 is ticked, so the loop below measures both looks of the box
    // in one picture.
    list->Records().SetCheck(1, TRUE);
    qel::ui::ProcessPendingMessages(50);
    auto* view = qobject_cast<QTreeWidget*>(list->Records().GetWidget());
    ASSERT_NE(view, nullptr);
    // Grabbing the viewport gives an image with the same origin as the boxes from TickBoxRect, so
    // no offset is needed.
    const QImage rows = view->viewport()->grab().toImage();
    for (int row : {0, 1}) {
        const QRect box = TickBoxRect(*view, row);
        ASSERT_FALSE(box.isEmpty()) << "row " << row;
        EXPECT_GE(qel::bars::testing::ContrastToGround(rows, box), 128) << "row " << row;
    }
    for (int state : {0, 1}) {
        list->SelAll().SetCheck(state);
        EXPECT_GE(qel::bars::testing::CheckBoxContrast(list->SelAll()), 128) << "Sel All ticked " << state;
    }
    EXPECT_TRUE(qel::ui::SaveWindowImage(list.get(), ScreenshotPath("record-list-ticks")));
}

// One entry of each type 0 to 9 goes through each filter. Types 0, 5 and 9 never appear, not even
// under filter 0, which therefore lists seven rows out of the eleven entries.
TEST_F(RecordListTest, TypeFiltersListTheirTypesAndNeverCardsOrEmptyFiles)
{
    auto list = Make();
    std::vector<RECORD_FILE_ENTRY> entries;
    for (int type = 0; type <= 9; ++type)
        entries.push_back(Entry(type, 1000 + type, 10));
    entries.push_back(Entry(6, 2000, 0));  // no length
    const RECORD_QUERY_RESULT result = Result(entries);
    // The types are given by their untranslated texts, in entry order. Filter 1 takes types 1, 4
    // and 6; filter 6 lies outside the range 0-5 and must list nothing rather than everything.
    const struct {
        int filter;
        std::vector<std::string> types;
    } cases[] = {
        {0, {"All", "Alarm", "Motion", "timeManual", "normal", "Video Lose", "Video Cover"}},
        {1, {"All", "timeManual", "normal"}},
        {2, {"Alarm"}},
        {3, {"Motion"}},
        {4, {"Video Lose"}},
        {5, {"Video Cover"}},
        {6, {}},
    };
    for (const auto& c : cases) {
        // The same list is filled again for each filter, so rows left over from the previous one
        // would show up as extra types or as numbers that do not start from 1.
        list->FillRecords(result, c.filter);
        std::vector<std::string> types;
        for (int row = 0; row < list->Records().GetItemCount(); ++row) {
            types.push_back(list->Records().GetItemText(row, 4));
            EXPECT_EQ(list->Records().GetItemText(row, 0), std::to_string(row + 1));
            EXPECT_FALSE(list->Records().GetCheck(row));
        }
        EXPECT_EQ(types, c.types) << "filter " << c.filter;
    }
    list->FillRecords(result, 2);
    // The one row under filter 2 is type 2, begun at 1000 + 2 = 1002 seconds, which is 16 minutes
    // 42 seconds after the epoch; its end at 1602 reads 00:26:42.
    EXPECT_EQ(list->Records().GetItemText(0, 1), "1970-01-01 00:16:42");
    EXPECT_EQ(list->Records().GetItemText(0, 2), "1970-01-01 00:26:42");
    EXPECT_EQ(list->Records().GetItemText(0, 3), "Center");
    EXPECT_EQ(list->Records().GetItemText(0, 5), "10");
}

// Mode 1 hands the ticked rows over in a single call, for playing as well as for downloading. The
// 101 rows are one more than a download accepts.
TEST_F(RecordListTest, TickedFilesPlayTogetherAndDownloadUpToAHundred)
{
    auto list = Make();
    std::vector<RECORD_FILE_ENTRY> entries;
    for (int i = 0; i < 101; ++i)
        entries.push_back(Entry(6, 1000 + 600 * static_cast<uint32_t>(i), 10));
    list->FillRecords(Result(entries), 0);
    ASSERT_EQ(list->Records().GetItemCount(), 101);

    // With nothing ticked, each button puts up its own box and calls nothing on the host.
    list->OnPlay();
    list->OnDownload();
    EXPECT_EQ(Questions(), (std::vector<std::string>{"you should select a record.", "you should select a record."}));

    // Ticked in the order 3, 1 but expected in row order: row 1 begins at 1000 + 600 = 1600 and
    // row 3 at 1000 + 1800 = 2800.
    list->Records().SetCheck(3, TRUE);
    list->Records().SetCheck(1, TRUE);
    // Shown first, or the check below that playing hides the list would pass without proving
    // anything.
    list->ShowWindow(SW_SHOW);
    list->OnPlay();
    ASSERT_EQ(plays_.size(), 1u);
    ASSERT_EQ(plays_[0].files.size(), 2u);
    EXPECT_EQ(plays_[0].files[0].beginTime, 1600u);  // row order
    EXPECT_EQ(plays_[0].files[1].beginTime, 2800u);
    EXPECT_EQ(plays_[0].mode, 1);
    EXPECT_EQ(plays_[0].offset, -1);
    EXPECT_FALSE(list->IsWindowVisible());

    // Setting the box and ticking the rows are two steps: the test calls the handler itself, as
    // the control would after a click.
    list->SelAll().SetCheck(BST_CHECKED);
    list->OnSelectAll(true);
    list->OnDownload();
    EXPECT_EQ(program_.Boxes().questions.back().text, "The number of selected record is big than 100");
    EXPECT_TRUE(downloads_.empty());
    // The limit includes 100: 101 ticked files are refused as a whole, with no partial download,
    // and after unticking one the 100 left go out in one call.
    list->Records().SetCheck(100, FALSE);
    list->OnDownload();
    ASSERT_EQ(downloads_.size(), 1u);
    EXPECT_EQ(downloads_[0].size(), 100u);
    EXPECT_EQ(downloadMode_, 1);

    // A new fill unticks everything, "Sel All" too.
    list->FillRecords(Result(entries), 0);
    EXPECT_FALSE(list->Records().GetCheck(0));
    EXPECT_EQ(list->SelAll().GetCheck(), BST_UNCHECKED);
}

// Follows one list through mode 2: the layout for both domain settings, the pages of alarms, a
// query with its answer and its time-out, then the confirming. The steps build on each other,
// since sequence numbers, sent_ and the rows carry over.
TEST_F(RecordListTest, AlarmsListTheirActiveRowsAndAskForTheirLinkedRecords)
{
    primary_ = false;
    auto list = Make();
    list->ShowListMode(2);
    EXPECT_TRUE(list->ItemVisible(IDC_RECLIST_ALARMS));
    EXPECT_FALSE(list->ItemVisible(IDC_RECLIST_LINKED));
    EXPECT_FALSE(list->ItemVisible(IDC_RECLIST_PLAY));
    EXPECT_FALSE(list->ItemVisible(IDC_RECLIST_DOWNLOAD));
    // ShowListMode asks for the flag each time, so the same dialog gains the linked list and its
    // buttons when the mode is set again.
    primary_ = true;
    list->ShowListMode(2);
    EXPECT_TRUE(list->ItemVisible(IDC_RECLIST_LINKED));
    EXPECT_TRUE(list->ItemVisible(IDC_RECLIST_PLAY));
    EXPECT_TRUE(list->ItemVisible(IDC_RECLIST_DOWNLOAD));
    EXPECT_FALSE(list->ItemVisible(IDC_RECLIST_RECORDS));

    AlarmResultPages pages;
    // The second alarm has state 0 and gets no row, so the six alarms on two pages give five rows.
    pages.pages.push_back(std::make_shared<const std::vector<ALARM_RECORD_ENTRY>>(std::vector<ALARM_RECORD_ENTRY>{
        Alarm(3, 1, "dev-1", 0, 1330938423, 7, "smoke"), Alarm(3, 0, "dev-1", 0, 1330938424, 7),
        Alarm(2, 1, "dev-1", 2, 1330938425, 0)}));
    pages.pages.push_back(std::make_shared<const std::vector<ALARM_RECORD_ENTRY>>(
        std::vector<ALARM_RECORD_ENTRY>{Alarm(1, 1, "ipc-1", 0, 1330938426, 9), Alarm(4, 1, "dev-1", 1, 1330938427, 9),
                                        Alarm(3, 1, "gone", 0, 1330938428, 9)}));
    // One page is added for each call and nextPage in the caller's struct moves on; rows of the
    // second page continue the numbers of the first.
    list->AppendAlarms(pages);
    list->AppendAlarms(pages);
    list->AppendAlarms(pages);  // no page left
    CListCtrlEx& alarms = list->Alarms();
    ASSERT_EQ(alarms.GetItemCount(), 5);
    // The names cover the ways a row is titled: by channel, by alarm input, by device, by the
    // fallback for an untitled channel, and empty for an unknown device. A missing description is
    // shown as a single blank.
    const struct {
        const char* number;
        const char* name;
        const char* type;
        const char* description;
    } rows[] = {{"1", "T dev-1-c0", "Motion", "smoke"},
                {"2", "T dev-1-in2", "outer alarm", " "},
                {"3", "T ipc-1", "Video Lose", " "},
                {"4", "[T dev-1]  01", "Video Cover", " "},
                {"5", "", "Motion", " "}};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(alarms.GetItemText(row, 0), rows[row].number);
        EXPECT_EQ(alarms.GetItemText(row, 1), rows[row].name) << row;
        EXPECT_EQ(alarms.GetItemText(row, 3), rows[row].type);
        EXPECT_EQ(alarms.GetItemText(row, 4), rows[row].description);
    }
    EXPECT_EQ(alarms.GetItemText(0, 2), "2012-03-05 09:07:03");

    // Choosing an alarm asks for its records; another choice waits for the answer.
    list->OnAlarmSelected(0);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].id, LOT_Alarm_RecordByAlarm);
    // The command carries just the key; the query itself waits in the data store under that key,
    // 41 being the first number handed out.
    EXPECT_EQ(records::KeyedRequest::Read(sent_[0]).key, 41);
    RECORD_BY_ALARM_QUERY query{};
    ASSERT_EQ(store_.GetRecordByAlarmQuery(41, &query), 0);
    EXPECT_EQ(query.alarmTime, 1330938423);
    EXPECT_EQ(query.planId, 7);
    list->OnAlarmSelected(2);
    // The choice made while 41 is pending is dropped, not queued: it is not sent later when the
    // answer arrives.
    EXPECT_EQ(sent_.size(), 1u);

    // The answer fills the linked list; its ticked rows play in the next windows.
    list->EndAlarmRecordWait();
    // The third entry names a device that deviceInfo refuses. Its row is still listed, with
    // "Unkown Device" as its name, so one lost device does not hide a record.
    list->FillAlarmRecords(Result({Entry(3, 5000, 10, 2, "dev-1", 0), Entry(3, 6000, 10, 2, "ipc-1", 0),
                                   Entry(3, 7000, 10, 2, "gone", 0), Entry(3, 8000, 10, 2, "dev-1", 0)}));
    CListCtrlEx& linked = list->Linked();
    ASSERT_EQ(linked.GetItemCount(), 4);
    EXPECT_EQ(linked.GetItemText(0, 1), "T dev-1-c0");
    EXPECT_EQ(linked.GetItemText(1, 1), "T ipc-1");
    EXPECT_EQ(linked.GetItemText(2, 1), "Unkown Device");
    EXPECT_EQ(linked.GetItemText(0, 4), "Device");
    // Row 2 is left out to show that offsets count ticked rows and not row numbers: rows 0, 1 and
    // 3 play at offsets 0, 1 and 2. With window 2 selected, (2 + offset) mod 4 gives windows 2, 3
    // and 0.
    linked.SetCheck(0, TRUE);
    linked.SetCheck(1, TRUE);
    linked.SetCheck(3, TRUE);
    list->OnPlay();
    ASSERT_EQ(plays_.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plays_[size_t(i)].offset, i);
        EXPECT_EQ(plays_[size_t(i)].mode, 2);
        EXPECT_EQ(plays_[size_t(i)].files.size(), 1u);
    }
    EXPECT_EQ(plays_[2].files[0].beginTime, 8000u);
    list->OnDownload();
    // Mode 2 hands over the files in separate calls, hence three elements. It also shows that
    // playing leaves the rows ticked.
    EXPECT_EQ(downloads_.size(), 3u);

    // An alarm without a plan shows "No record"; the previous query leaves the store.
    list->OnAlarmSelected(1);
    // Row 1 has plan 0, so there is nothing to ask for: the status text is set, the linked rows of
    // the former alarm go, and query 41 is removed from the store.
    EXPECT_EQ(list->ItemText(IDC_RECLIST_STATUS), "No record");
    EXPECT_NE(store_.GetRecordByAlarmQuery(41, &query), 0);
    EXPECT_EQ(linked.GetItemCount(), 0);

    // A query left unanswered times out once, and the list takes choices again.
    list->OnAlarmSelected(3);
    ASSERT_EQ(sent_.size(), 2u);
    list->OnRecordByAlarmTimeout();
    EXPECT_EQ(program_.Boxes().questions.back().text, "Query Timeout");
    // The time-out must take its query out of the store as well as end the wait, or unanswered
    // queries would pile up there.
    EXPECT_NE(store_.GetRecordByAlarmQuery(42, &query), 0);
    list->OnAlarmSelected(0);
    EXPECT_EQ(sent_.size(), 3u);

    // Confirming: the numbers joined by ","; OK writes the dialog's text into the rows.
    alarms.SetItemSelected(0, TRUE);
    alarms.SetItemSelected(2, TRUE);
    list->OnAlarmConfirm();
    ASSERT_EQ(confirmed_.size(), 1u);
    // Nothing follows the "|" because a description is passed for a single alarm, not for several.
    // In the second call row 1 is alone, so the text stored by the first OK is passed back.
    EXPECT_EQ(confirmed_[0], "1,3|");
    EXPECT_EQ(alarms.GetItemText(0, 4), "handled");
    EXPECT_EQ(alarms.GetItemText(2, 4), "handled");
    alarms.SetItemSelected(2, FALSE);
    list->OnAlarmConfirm();
    EXPECT_EQ(confirmed_[1], "1|handled");
}

// Checks that the description column takes enough width at a fixed window size: the long second
// text must not be cut, nor may the other columns be squeezed until theirs are.
TEST_F(RecordListTest, AnAlarmsDescriptionShowsWhole)
{
    auto list = Make();
    list->ShowListMode(2);
    list->MoveWindow(0, 0, 760, 440);
    AlarmResultPages pages;
    pages.pages.push_back(std::make_shared<const std::vector<ALARM_RECORD_ENTRY>>(std::vector<ALARM_RECORD_ENTRY>{
        Alarm(3, 1, "dev-1", 0, 1330938423, 7, "smoke"),
        Alarm(3, 1, "dev-1", 0, 1330938424, 7, "motion recorded in dev1_1_ch03_day_1330938424.rec"),
        Alarm(2, 1, "dev-1", 2, 1330938425, 0, "")}));
    list->AppendAlarms(pages);
    list->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(list.get(), ScreenshotPath("record-list-alarms")));
    EXPECT_EQ(qel::toolkit::testing::CutCells(list->Alarms()), std::vector<std::string>{});
    EXPECT_GE(list->Alarms().GetColumnWidth(4), 100);
}

// Runs Play, Delete and Save As one after another on the same four rows, so the row numbers in
// each step depend on the rows the step before took away.
TEST_F(RecordListTest, LocalFilesOpenDeleteAndSaveAsWithMissingFilesPurged)
{
    AddLocal(0, "a.hav", false);  // gone from disk
    AddLocal(1, "b.hav", true);
    AddLocal(2, "c.hav", true);
    AddLocal(3, "d.hav", true);
    auto list = Make();
    list->ShowListMode(3);
    EXPECT_TRUE(list->ItemVisible(IDC_RECLIST_DELETE));
    EXPECT_TRUE(list->ItemVisible(IDC_RECLIST_SAVEAS));
    EXPECT_FALSE(list->ItemVisible(IDC_RECLIST_DOWNLOAD));
    list->FillLocalFiles(local_);
    CListCtrlEx& rows = list->Local();
    // Filling does not look at the disk: a.hav is listed although its file has gone, and is found
    // missing when an action reaches it.
    ASSERT_EQ(rows.GetItemCount(), 4);
    EXPECT_EQ(rows.GetItemText(1, 1), "b.hav");
    EXPECT_EQ(rows.GetItemText(1, 4), "Gate");
    EXPECT_EQ(rows.GetItemText(1, 5), "NVR");
    EXPECT_EQ(rows.GetItemText(1, 7), "2012-03-05 09:13:20");
    EXPECT_EQ(list->ItemText(IDC_RECLIST_DISK), "Disk Size: 500MB Space available: 120MB");

    // Play: the missing first file is purged with the notice and the next selected row opens.
    rows.SetItemSelected(0, TRUE);
    rows.SetItemSelected(2, TRUE);
    list->OnPlay();
    EXPECT_EQ(notices_,
              std::vector<std::string>{"the number about 1 of the Record List is not Exsiting,automatism delete it"});
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], program_.Root() + "Record/c.hav");
    EXPECT_EQ(openedWindow_, 2);
    EXPECT_EQ(rows.GetItemCount(), 3);
    // A purge has to reach the map and the database too; a record left in either would bring the
    // row back with a later search.
    EXPECT_EQ(local_.count(0), 0u);
    EXPECT_EQ(database_.CountLocalFiles(program_.Root() + "Record/", "a.hav"), 0);

    // No window selected.
    window_ = -1;
    list->OnPlay();
    EXPECT_EQ(program_.Boxes().questions.back().text, "Please select a window!");
    window_ = 0;

    // A file this client still writes is not deleted; others are, with their rows.
    for (int row = 0; row < rows.GetItemCount(); ++row)
        rows.SetItemSelected(row, row != 1);
    inUse_ = program_.Root() + "Record/d.hav";
    list->OnDeleteLocal();
    EXPECT_EQ(program_.Boxes().questions.back().text, "One or more file be opend!");
    EXPECT_FALSE(std::filesystem::exists(program_.Root() + "Record/b.hav"));
    EXPECT_TRUE(std::filesystem::exists(program_.Root() + "Record/d.hav"));
    EXPECT_EQ(database_.CountLocalFiles(program_.Root() + "Record/", "b.hav"), 0);
    ASSERT_EQ(rows.GetItemCount(), 2);
    EXPECT_EQ(rows.GetItemText(0, 1), "c.hav");

    // Save As copies the selected files into the chosen folder; a cancelled choice copies nothing.
    for (int row = 0; row < rows.GetItemCount(); ++row)
        rows.SetItemSelected(row, TRUE);
    files_->paths = {""};
    list->OnSaveAs();
    EXPECT_TRUE(copied_.empty());
    files_->paths = {"/media/usb"};
    // d.hav is still marked as in use here and is copied all the same: being written stops a
    // deletion, not a copy.
    list->OnSaveAs();
    EXPECT_EQ(copied_, (std::vector<std::string>{program_.Root() + "Record/c.hav", program_.Root() + "Record/d.hav"}));
    EXPECT_EQ(copyFolder_, "/media/usb");
}

// Whatever takes rows of files that have gone out of the list (Play, Delete, Save As, the next row
// after a file ended), the rows left are numbered from 1 again, as in Picture Query; each notice
// names the number its row showed when the action began.
TEST_F(RecordListTest, TheLocalRowsAreNumberedFromOneAgainAfterMissingFilesGo)
{
    using Run = void (*)(CPlaybackRecListDlg & list);
    const Run play = [](CPlaybackRecListDlg& list) { list.OnPlay(); };
    const Run remove = [](CPlaybackRecListDlg& list) { list.OnDeleteLocal(); };
    // In the first case b and d are purged and the notices say 2 and 4, although d has become the
    // third row by then: numbering again waits until the whole action is over. The last case
    // handles a single row, so d.hav stays listed although its file has gone too.
    const struct {
        const char* action;
        Run run;
        std::vector<int> selected;         // rows 1 and 3 (b, d) are files gone from disk
        std::vector<std::string> notices;  // the numbers named
        std::vector<std::string> left;     // "NO. name" of the rows left
    } cases[] = {
        {"play", play, {1, 3}, {"2", "4"}, {"1 a.hav", "2 c.hav", "3 e.hav"}},
        {"delete", remove, {1, 3}, {"2", "4"}, {"1 a.hav", "2 c.hav", "3 e.hav"}},
        {"delete of a file on disk", remove, {0, 1}, {"2"}, {"1 c.hav", "2 d.hav", "3 e.hav"}},
        {"save as",
         [](CPlaybackRecListDlg& list) { list.OnSaveAs(); },
         {1, 3},
         {"2", "4"},
         {"1 a.hav", "2 c.hav", "3 e.hav"}},
        {"next row after a file ended",
         [](CPlaybackRecListDlg& list) { list.OpenSelectedLocalFile(-1); },
         {1, 3},
         {"2"},
         {"1 a.hav", "2 c.hav", "3 d.hav", "4 e.hav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Clearing is allowed here because the dialog of the previous round, which pointed into
        // this map, ended with the loop body.
        local_.clear();
        notices_.clear();
        const char* const names[] = {"a.hav", "b.hav", "c.hav", "d.hav", "e.hav"};
        // Keys 1 and 3 (b.hav and d.hav) get no file in any round, while a, c and e are written
        // anew, so a file deleted in one round is back for the next.
        for (int32_t key = 0; key < 5; ++key)
            AddLocal(key, names[key], key != 1 && key != 3);
        auto list = Make();
        list->ShowListMode(3);
        list->FillLocalFiles(local_);
        CListCtrlEx& rows = list->Local();
        for (int row : c.selected)
            rows.SetItemSelected(row, TRUE);
        files_->paths = {"/media/usb"};
        c.run(*list);
        std::vector<std::string> named;
        const std::string head = "the number about ";
        // Cuts the number out of the text: the head has 17 characters and " of " starts at 18 in a
        // notice about row 2, which leaves one character, "2".
        for (const std::string& notice : notices_)
            named.push_back(notice.substr(head.size(), notice.find(" of ") - head.size()));
        EXPECT_EQ(named, c.notices);
        std::vector<std::string> left;
        for (int row = 0; row < rows.GetItemCount(); ++row)
            left.push_back(rows.GetItemText(row, 0) + " " + rows.GetItemText(row, 1));
        EXPECT_EQ(left, c.left);
    }
}

// The live and playback windows store a recording's folder as "<record folder>\": its file in
// the record folder is found, played, copied and deleted, and only a file that is really gone
// leaves the list and the database.
TEST_F(RecordListTest, LocalFilesStoredWithABackslashArePlayedCopiedAndDeleted)
{
    // On a system with "/" as separator a backslash is an ordinary character in a name, so joining
    // this folder and the file name unchanged would find nothing, and existing files would be
    // purged as missing.
    const std::string stored = program_.Root() + "Record\\";
    AddLocal(0, "kept.kvr", true, stored);
    AddLocal(1, "gone.kvr", false, stored);
    AddLocal(2, "other.kvr", true, stored);
    auto list = Make();
    list->ShowListMode(3);
    list->FillLocalFiles(local_);
    CListCtrlEx& rows = list->Local();
    ASSERT_EQ(rows.GetItemCount(), 3);

    rows.SetItemSelected(0, TRUE);
    list->OnPlay();
    // notices_[0] is evaluated only when the check fails, so the empty vector is not indexed when
    // it passes.
    EXPECT_TRUE(notices_.empty()) << notices_[0];
    EXPECT_EQ(opened_, std::vector<std::string>{program_.Root() + "Record/kept.kvr"});
    EXPECT_EQ(rows.GetItemCount(), 3);
    // The database is asked with the backslash form: the path is converted for file access alone,
    // and rows keep the folder text they were stored with.
    EXPECT_EQ(database_.CountLocalFiles(stored, "kept.kvr"), 1);

    rows.SetItemSelected(0, FALSE);
    rows.SetItemSelected(1, TRUE);
    list->OnPlay();
    EXPECT_EQ(notices_,
              std::vector<std::string>{"the number about 2 of the Record List is not Exsiting,automatism delete it"});
    // Still one opening, the one from the first Play: the missing file is purged without being
    // handed to the playback window.
    EXPECT_EQ(opened_.size(), 1u);
    EXPECT_EQ(database_.CountLocalFiles(stored, "gone.kvr"), 0);
    ASSERT_EQ(rows.GetItemCount(), 2);

    for (int row = 0; row < rows.GetItemCount(); ++row)
        rows.SetItemSelected(row, TRUE);
    files_->paths = {"/media/usb"};
    list->OnSaveAs();
    EXPECT_EQ(copied_,
              (std::vector<std::string>{program_.Root() + "Record/kept.kvr", program_.Root() + "Record/other.kvr"}));

    // Leaves other.kvr as the one selected row, so the checks below also show that deleting spares
    // the neighbour stored under the same folder text.
    rows.SetItemSelected(0, FALSE);
    list->OnDeleteLocal();
    EXPECT_FALSE(std::filesystem::exists(program_.Root() + "Record/other.kvr"));
    EXPECT_EQ(database_.CountLocalFiles(stored, "other.kvr"), 0);
    EXPECT_TRUE(std::filesystem::exists(program_.Root() + "Record/kept.kvr"));
    EXPECT_EQ(database_.CountLocalFiles(stored, "kept.kvr"), 1);
    ASSERT_EQ(rows.GetItemCount(), 1);
    EXPECT_EQ(rows.GetItemText(0, 1), "kept.kvr");
}

// In the English set the record files read as words: the heads ("Source", "Type"), the sources
// and the record types ("timeManual" as "Scheduled/Manual"), each whole in its column, in the
// record search's list and in the alarm's linked records.
TEST_F(RecordListTest, TheRecordFilesReadAsWordsWholeInTheirColumns)
{
    // Starts from the usual host and adds the translation, which the other tests leave out; this
    // is why the same types read "Normal" here and "normal" in the filter test.
    RecordListHost h = Host();
    const ClientContext* context = &program_.Context();
    h.translate = [context](const std::string& text) { return context->Tr(text); };
    auto list = std::make_unique<CPlaybackRecListDlg>(h);
    ASSERT_TRUE(list->Create(nullptr));
    std::vector<RECORD_FILE_ENTRY> entries;
    // Just the seven types that filter 0 lists, so rows and entries match one to one. The source 1
    // + type % 3 runs through 1, 2 and 3: type 1 gives 2 ("Device"), type 2 gives 3 ("Center"),
    // type 3 gives 1 ("All").
    for (int type : {1, 2, 3, 4, 6, 7, 8})
        entries.push_back(Entry(type, 1330938423u + 600u * static_cast<uint32_t>(type), 2048, 1 + type % 3));
    // Both lists are filled whatever the mode, so the linked records can be checked while mode 1
    // is shown.
    list->FillRecords(Result(entries), 0);
    list->FillAlarmRecords(Result(entries));
    list->ShowListMode(1);
    list->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    const auto column = [](CListCtrlEx& rows, int at) {
        std::vector<std::string> texts;
        for (int row = 0; row < rows.GetItemCount(); ++row)
            texts.push_back(rows.GetItemText(row, at));
        return texts;
    };
    const auto head = [](CListCtrlEx& rows, int at) {
        auto* view = qobject_cast<QTreeWidget*>(rows.GetWidget());
        return view != nullptr ? view->headerItem()->text(at).toStdString() : std::string();
    };
    const std::vector<std::string> types = {"All",    "Alarm",      "Motion",     "Scheduled/Manual",
                                            "Normal", "Video Loss", "Video Cover"};
    const std::vector<std::string> sources = {"Device", "Center", "All", "Device", "All", "Device", "Center"};
    // The linked list has the device name as an extra column, which moves its source from column 3
    // to 4; the type follows directly after it in both.
    for (const auto& [rows, source] : {std::pair{&list->Records(), 3}, std::pair{&list->Linked(), 4}}) {
        SCOPED_TRACE(rows->GetDlgCtrlID());
        EXPECT_EQ(head(*rows, source), "Source");
        EXPECT_EQ(head(*rows, source + 1), "Type");
        EXPECT_EQ(column(*rows, source), sources);
        EXPECT_EQ(column(*rows, source + 1), types);
        EXPECT_EQ(qel::toolkit::testing::CutHeads(*rows), std::vector<std::string>{});
        // The numbers' column has its tick box beside the number.
        std::vector<std::string> cut;
        // Seven rows have one-digit numbers, so leaving out texts of one character skips the
        // number column and nothing else that matters here.
        for (const std::string& text : qel::toolkit::testing::CutCells(*rows))
            if (text.size() > 1)
                cut.push_back(text);
        EXPECT_EQ(cut, std::vector<std::string>{});
    }
    EXPECT_EQ(list->ItemText(IDC_RECLIST_PLAY), "Play");
    EXPECT_EQ(list->ItemText(IDC_RECLIST_DOWNLOAD), "Download");
    EXPECT_EQ(list->SelAll().GetWindowText(), "Select All");
    EXPECT_EQ(qel::toolkit::testing::CutText(list->SelAll()), "");
    EXPECT_TRUE(qel::ui::SaveWindowImage(list.get(), ScreenshotPath("record-list-words")));
    // The downloaded files' list: its last head in words, every head whole.
    list->ShowListMode(3);
    qel::ui::ProcessPendingMessages(20);
    EXPECT_EQ(head(list->Local(), 7), "Finish Time");
    EXPECT_EQ(qel::toolkit::testing::CutHeads(list->Local()), std::vector<std::string>{});
}

TEST_F(RecordListTest, Screenshot)
{
    auto list = Make();
    std::vector<RECORD_FILE_ENTRY> entries;
    const int types[] = {6, 3, 2, 4, 7, 8, 1, 3, 6, 2};
    // Sources alternate between 3 and 2 ("Center", "Device"), and the entries follow each other
    // without a gap, so the picture shows varied rows with full dates.
    for (int i = 0; i < 10; ++i)
        entries.push_back(Entry(types[i], 1330938423u + 600u * static_cast<uint32_t>(i), 2048 + 37 * i, 3 - i % 2));
    list->FillRecords(Result(entries), 0);
    list->Records().SetCheck(1, TRUE);
    list->Records().SetCheck(4, TRUE);
    list->Records().SetCheck(5, TRUE);
    list->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    EXPECT_TRUE(qel::ui::SaveWindowImage(list.get(), ScreenshotPath("record-list")));
    // Its frame says what it is, as the search pages' button that opens it does.
    EXPECT_EQ(list->TitleLabel().GetText(), "FileList");
    // The times show in full in their columns (the checked numbers' column has its box beside).
    std::vector<std::string> cut;
    // A colon picks out the begin and end times; other cut cells are left to the test of the
    // words.
    for (const std::string& text : qel::toolkit::testing::CutCells(list->Records()))
        if (text.find(':') != std::string::npos)
            cut.push_back(text);
    EXPECT_EQ(cut, std::vector<std::string>{});
}

}  // namespace
