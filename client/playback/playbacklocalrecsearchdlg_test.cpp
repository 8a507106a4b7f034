// The local record search page and the time-span dialog offscreen: the page over an organisation
// held in memory and a real local database file in a temporary program folder with real record
// files, its results listed by a real record list in mode 3 and opened through the list's host;
// the time-span dialog's checks as a table and run modally.
#include "client/playback/playbacklocalrecsearchdlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/playback/playbacktimedownloaddlg.h"
#include "client/playback/searchpagesuite.h"
#include "client/services/bartestsupport.h"
#include "platform/ui/localmoment.h"
#include "ui/toolkit/skinpalette.h"
#include "ui/toolkit/testorganization.h"

using qel::bars::testing::ProgramFolder;
using qel::toolkit::testing::CampusOrganization;
using qel::toolkit::testing::FixtureNode;
using namespace localsearch;

namespace {

TEST(LocalSearchRules, TheQueriesOfEachNodeWithAndWithoutLimitEquipment)
{
    CampusOrganization org;
    struct Case {
        const char* name;
        const FixtureNode* node;
        bool limit;
        std::vector<QueryStep> steps;
    } cases[] = {
        {"department: sub-departments first, then itself", org.campus, false, {{0, "d2"}, {0, "d1"}}},
        {"department, limited: devices, an NVR by its channels, the IPC by its id",
         org.campus,
         true,
         {{2, "nvr-2-0"}, {2, "nvr-2-1"}, {2, "nvr-1-0"}, {2, "nvr-1-1"}, {1, "ipc-1"}}},
        {"NVR", org.nvr1, false, {{1, "nvr-1"}}},
        {"NVR, limited", org.nvr1, true, {{2, "nvr-1-0"}, {2, "nvr-1-1"}}},
        {"IPC, limited: still by its device id", org.ipc1, true, {{1, "ipc-1"}}},
        {"channel", org.nvr2->channels[1], true, {{2, "nvr-2-1"}}},
        {"none", nullptr, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuerySteps(org.view, c.node, c.limit), c.steps) << c.name;
}

TEST(LocalSearchRules, TheDaySpanTakesEqualTimesAndRefusesABeginAfterTheEnd)
{
    struct Case {
        SYSTEMTIME begin, end;
        int day;
        bool valid;
        int64_t from, to;
    } cases[] = {
        {MakeSystemTime(2000, 1, 1, 8), MakeSystemTime(2000, 1, 1, 8), 5, true, LocalMoment(2012, 3, 5, 8, 0, 0),
         LocalMoment(2012, 3, 5, 8, 0, 0)},
        {MakeSystemTime(2000, 1, 1, 0), MakeSystemTime(2000, 1, 1, 23, 59, 59), 5, true,
         LocalMoment(2012, 3, 5, 0, 0, 0), LocalMoment(2012, 3, 5, 23, 59, 59)},
        {MakeSystemTime(2000, 1, 1, 9), MakeSystemTime(2000, 1, 1, 8), 5, false, 0, 0},
        {MakeSystemTime(2000, 1, 1, 8), MakeSystemTime(2000, 1, 1, 9), 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        int64_t from = 0, to = 0;
        EXPECT_EQ(DaySpan(2012, 3, c.day, c.begin, c.end, &from, &to), c.valid) << c.begin.wHour << "-" << c.end.wHour;
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
    }
}

TEST(TimeDownloadRules, TheRefusalsOfASpan)
{
    using timedownload::SpanCheck;
    struct Case {
        const char* name;
        SYSTEMTIME startDate, startTime, endDate, endTime;
        SpanCheck check;
    } cases[] = {
        {"the same moment", MakeSystemTime(2012, 3, 5), MakeSystemTime(2012, 3, 5), MakeSystemTime(2012, 3, 5),
         MakeSystemTime(2012, 3, 5), SpanCheck::kStartNotBeforeEnd},
        {"end before start", MakeSystemTime(2012, 3, 5), MakeSystemTime(2012, 3, 5, 10), MakeSystemTime(2012, 3, 5),
         MakeSystemTime(2012, 3, 5, 9), SpanCheck::kStartNotBeforeEnd},
        {"one second short of a day", MakeSystemTime(2012, 3, 5), MakeSystemTime(2012, 3, 5, 10),
         MakeSystemTime(2012, 3, 6), MakeSystemTime(2012, 3, 6, 9, 59, 59), SpanCheck::kValid},
        {"a whole day", MakeSystemTime(2012, 3, 5), MakeSystemTime(2012, 3, 5, 10), MakeSystemTime(2012, 3, 6),
         MakeSystemTime(2012, 3, 6, 10), SpanCheck::kDayOrLonger},
        {"across the years", MakeSystemTime(2012, 12, 31), MakeSystemTime(2012, 12, 31, 23), MakeSystemTime(2013, 1, 1),
         MakeSystemTime(2013, 1, 1, 1), SpanCheck::kAcrossYears},
        {"across midnight", MakeSystemTime(2012, 3, 1), MakeSystemTime(2012, 3, 1, 23, 30), MakeSystemTime(2012, 3, 2),
         MakeSystemTime(2012, 3, 2, 0, 30), SpanCheck::kValid},
    };
    for (const Case& c : cases) {
        int64_t start = -1, end = -1;
        EXPECT_EQ(timedownload::CheckSpan(c.startDate, c.startTime, c.endDate, c.endTime, &start, &end), c.check)
            << c.name;
        if (c.check == SpanCheck::kValid) {
            EXPECT_EQ(start, LocalMoment(c.startDate, c.startTime)) << c.name;
            EXPECT_EQ(end, LocalMoment(c.endDate, c.endTime)) << c.name;
        } else {
            EXPECT_EQ(start, -1) << c.name;
        }
    }
    EXPECT_STREQ(timedownload::SpanCheckText(SpanCheck::kStartNotBeforeEnd), "Time start time be less than end time!");
    EXPECT_STREQ(timedownload::SpanCheckText(SpanCheck::kDayOrLonger), "Time interval must be less than 24 hours!");
    EXPECT_STREQ(timedownload::SpanCheckText(SpanCheck::kAcrossYears), "Time download can not across the years!");
}

// The time-span dialog's owner window in a program folder of its own.
class TimeDownloadDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent_.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    }
    void TearDown() override { parent_.DestroyWindow(); }
    // A dialog for "Lobby 1" with 5 March 2012 preset in its date pickers.
    static void PresetLobby(CPlaybackTimeDownloadDlg& dialog)
    {
        dialog.SetPresetDate(2012, 3, 5);
        dialog.SetCameraName("Lobby 1");
    }
    ProgramFolder folder_;
    CWnd parent_;
};

// The dialog run modally: a preset day in both date pickers and 00:00:00 in both time pickers; OK
// at once refused with its text in "System Prompt", the dialog staying open; a span then taken.
TEST_F(TimeDownloadDialog, APresetDayRefusedAsItIsThenASpanTaken)
{
    CPlaybackTimeDownloadDlg dialog(&parent_, &folder_.Context());
    PresetLobby(dialog);
    std::vector<std::string> boxes;
    dialog.SetMessageBox([&boxes](const std::string& text, const std::string& caption, UINT style) {
        boxes.push_back(caption + ": " + text + (style == MB_ICONEXCLAMATION ? " (warning)" : ""));
        return IDOK;
    });
    SYSTEMTIME shown[4] = {};
    bool stillOpen = false;
    QTimer::singleShot(0, [&] {
        dialog.StartDate().GetTime(&shown[0]);
        dialog.StartTimeOfDay().GetTime(&shown[1]);
        dialog.EndDate().GetTime(&shown[2]);
        dialog.EndTimeOfDay().GetTime(&shown[3]);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        stillOpen = dialog.IsWindowVisible() != FALSE;
        const SYSTEMTIME start = MakeSystemTime(2012, 3, 5, 10), end = MakeSystemTime(2012, 3, 5, 10, 30);
        dialog.StartTimeOfDay().SetTime(&start);
        dialog.EndTimeOfDay().SetTime(&end);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    for (int i : {0, 2}) {
        EXPECT_EQ(shown[i].wYear, 2012);
        EXPECT_EQ(shown[i].wMonth, 3);
        EXPECT_EQ(shown[i].wDay, 5);
    }
    for (int i : {1, 3})
        EXPECT_EQ(shown[i].wHour * 3600 + shown[i].wMinute * 60 + shown[i].wSecond, 0) << i;
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "System Prompt: The start time must be earlier than the end time. (warning)");
    EXPECT_EQ(dialog.StartTime(), LocalMoment(2012, 3, 5, 10, 0, 0));
    EXPECT_EQ(dialog.EndTime(), LocalMoment(2012, 3, 5, 10, 30, 0));
    EXPECT_EQ(dialog.TitleLabel().GetText(), "Lobby 1");
}

// A camera's whole name is the dialog's title: the title reaches to the close button, and a name
// too long even for that ends in an ellipsis inside its label instead of being cut mid-letter.
TEST_F(TimeDownloadDialog, TheTitleShowsTheCamerasWholeName)
{
    const std::string whole = "Encoder 1-1-Camera 1-1-3";
    const std::string tooLong = "Encoder 1-1 of the north gate's recorder-Camera 1-1-3 over the gate";
    for (const std::string& name : {whole, tooLong}) {
        SCOPED_TRACE(name);
        CPlaybackTimeDownloadDlg dialog(&parent_, &folder_.Context());
        dialog.SetCameraName(name);
        ASSERT_TRUE(dialog.Create(&parent_));
        dialog.ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(20);
        QWidget* label = dialog.TitleLabel().GetWidget();
        QWidget* close = dialog.CloseButton().GetWidget();
        ASSERT_NE(label, nullptr);
        ASSERT_NE(close, nullptr);
        const std::string shown = dialog.TitleLabel().GetText();
        if (name == whole)
            EXPECT_EQ(shown, whole);
        else
            EXPECT_EQ(QString::fromStdString(shown).back(), QChar(0x2026)) << shown;
        const QFont& font = dialog.TitleLabel().TextFont().Font();
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(QString::fromStdString(shown)), label->width()) << shown;
        EXPECT_LE(label->geometry().right(), close->geometry().left());
        dialog.DestroyWindow();
    }
}

// The time of day is typed as well as stepped: a click in a field of a time picker and the digits
// typed there set that field, as the operator does it; the labels read as words.
TEST_F(TimeDownloadDialog, TypedDigitsSetTheTimesAndTheLabelsReadAsWords)
{
    CPlaybackTimeDownloadDlg dialog(&parent_, &folder_.Context());
    PresetLobby(dialog);
    ASSERT_TRUE(dialog.Create(&parent_));
    dialog.ShowWindow(SW_SHOW);
    dialog.GetWidget()->activateWindow();
    qel::ui::ProcessPendingMessages(20);
    for (auto [id, words] :
         {std::pair{IDC_TIMEDL_START_LABEL, "Start Time"}, std::pair{IDC_TIMEDL_END_LABEL, "End Time"}}) {
        auto* label = dynamic_cast<CStaticEx*>(dialog.GetDlgItem(static_cast<int>(id)));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText(), words);
    }
    struct Case {
        CDateTimeCtrl* picker;
        int field;  // 0 hours, 1 minutes, 2 seconds
        const char* typed;
        int seconds;  // the time of day after typing
    };
    const Case cases[] = {{&dialog.StartTimeOfDay(), 0, "10", 10 * 3600},
                          {&dialog.StartTimeOfDay(), 1, "25", 10 * 3600 + 25 * 60},
                          {&dialog.EndTimeOfDay(), 0, "7", 7 * 3600},
                          {&dialog.EndTimeOfDay(), 2, "59", 7 * 3600 + 59}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto* edit = qobject_cast<QDateTimeEdit*>(c.picker->GetWidget());
        ASSERT_NE(edit, nullptr);
        // The click lands in the picker's text between the field's two digits ("HH:mm:ss": three
        // fields of two digits each).
        auto* text = edit->findChild<QLineEdit*>();
        ASSERT_NE(text, nullptr);
        int left = 0;
        while (left < text->width() && text->cursorPositionAt(QPoint(left, text->height() / 2)) < c.field * 3 + 1)
            ++left;
        ASSERT_LT(left, text->width());
        QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(left, text->height() / 2));
        qel::ui::ProcessPendingMessages(20);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        qel::ui::ProcessPendingMessages(20);
        SYSTEMTIME shown;
        c.picker->GetTime(&shown);
        EXPECT_EQ(shown.wHour * 3600 + shown.wMinute * 60 + shown.wSecond, c.seconds) << edit->text().toStdString();
    }
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(&dialog, std::string(QEL_SCREENSHOT_DIR) + "/time-download-typed.png"));
    dialog.DestroyWindow();
}

class LocalSearchTest : public playbacktesting::SearchPageSuite {
protected:
    void SetUp() override
    {
        records_ = program_.Root() + "Record/";
        std::filesystem::create_directories(records_);
        ASSERT_EQ(database_.OpenTable(program_.Root(), kLocalFileTable), 0);
        // A download of an NVR channel in the sub-department and a recording of the IP camera
        // on 5 March, another recording on 6 March, and a picture of that day.
        File("d2", "nvr-2", "nvr-2-0", "2012-03-0508:00:00", "2012-03-0508:10:00", "download_1.kvr");
        File("d1", "ipc-1", "ipc-1-0", "2012-03-0510:00:00", "2012-03-0510:05:00", "record_1.kvr");
        File("d1", "ipc-1", "ipc-1-0", "2012-03-0611:00:00", "2012-03-0611:05:00", "record_2.kvr");
        LOCAL_FILE_INFO picture = Row("d1", "ipc-1", "ipc-1-0", "2012-03-0510:01:00", "2012-03-0510:01:00", "");
        picture.nType = 1;
        picture.strFilePath = records_ + "snap.jpg";
        ASSERT_EQ(database_.InsertLocalFile(picture), 0);
        ASSERT_TRUE(parent_.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 700}, nullptr, 0));
    }
    void TearDown() override
    {
        page_.reset();
        list_.reset();
        parent_.DestroyWindow();
        std::filesystem::remove_all(records_);
        database_.DeleteLocalFile(records_, "", false);
        database_.DeleteLocalFile(records_ + "snap.jpg", "", false);
    }

    LOCAL_FILE_INFO Row(const std::string& department, const std::string& device, const std::string& channel,
                        const std::string& start, const std::string& end, const std::string& name)
    {
        LOCAL_FILE_INFO row;
        row.strDepartMentID = department;
        row.strDevID = device;
        row.strChnID = channel;
        row.strEquipmentName = device;
        row.strChannelName = channel;
        row.strStartTime = start;
        row.strEndTime = end;
        row.strFinishTime = end;
        row.strLength = "2048";
        row.strFilePath = records_;
        row.strFileName = name;
        return row;
    }
    void File(const std::string& department, const std::string& device, const std::string& channel,
              const std::string& start, const std::string& end, const std::string& name)
    {
        std::ofstream(records_ + name) << "frames";
        ASSERT_EQ(database_.InsertLocalFile(Row(department, device, channel, start, end, name)), 0);
    }

    // The page with a real record list beside it, both as the playback window holds them.
    void Make(bool setTimes = true)
    {
        RecordListHost listHost;
        listHost.database = &database_;
        listHost.selectedWindow = [] { return 2; };
        listHost.openLocalFile = [this](int window, const LOCAL_RECORD_ITEM& record, const std::string& path) {
            opened_.push_back(std::to_string(window) + " " + record.szChnID + " " + path);
            return 0;
        };
        listHost.fileInUse = [](const std::string&) { return false; };
        listHost.diskSpace = [](const std::string&, uint64_t* total, uint64_t* free) {
            *total = 100;
            *free = 50;
            return true;
        };
        list_ = std::make_unique<CPlaybackRecListDlg>(listHost);
        ASSERT_TRUE(list_->Create(&parent_));
        list_->ShowListMode(3);

        LocalRecordSearchHost h;
        h.context = &program_.Context();
        h.view = &org_.view;
        h.database = &database_;
        h.messageBox = [this](const std::string& text, const std::string& caption, UINT) {
            boxes_.push_back(caption + ": " + text);
            return IDOK;
        };
        // The panels' clearing: the rows go, then the records.
        h.clearResults = [this] {
            ++cleared_;
            list_->ClearLocalRows();
            page_->FreeResults();
        };
        h.listRecords = [this](LocalRecordMap& records) {
            list_->FillLocalFiles(records);
            list_->ShowWindow(SW_SHOW);
        };
        h.emptyStatus = [this] { ++emptied_; };
        h.showPage = [this](UINT page) { pages_.push_back(page); };
        h.searchFilter = [this](const std::string& caption, int mode) {
            filters_.push_back(caption + "/" + std::to_string(mode));
        };
        h.filterTree = [this](CMyTreeCtrl& from, CMyTreeCtrl& to, const std::string& text, int mode) {
            filtered_.push_back(text);
            searchpage::FilterDeviceTree(text, from, to, mode == 1, org_.view);
        };
        page_ = std::make_unique<CPlaybackLocalRecSearchDlg>(std::move(h));
        ASSERT_TRUE(page_->Create(&parent_));
        page_->ShowWindow(SW_SHOW);
        page_->Calendar().SetTickSource([this] { return tick_ += 1000; });
        page_->Calendar().SetMonth(2012, 3);
        if (setTimes)
            SetTimes(MakeSystemTime(2012, 1, 1, 0), MakeSystemTime(2012, 1, 1, 23, 59, 59));
    }
    void SetTimes(const SYSTEMTIME& begin, const SYSTEMTIME& end)
    {
        page_->BeginTime().SetTime(&begin);
        page_->EndTime().SetTime(&end);
    }
    void Select(const std::string& id)
    {
        HTREEITEM item = page_->Tree().FindDeviceItem(id);
        if (item == nullptr)
            item = page_->Tree().FindChannelItem(id);
        ASSERT_NE(item, nullptr) << id;
        page_->Tree().SelectItem(item);
    }
    void SelectDepartment(const FixtureNode* department)
    {
        HTREEITEM root = page_->Tree().GetRootItem();
        for (HTREEITEM item = root; item != nullptr;) {
            if (page_->Tree().GetItemData(item) == reinterpret_cast<uintptr_t>(department)) {
                page_->Tree().SelectItem(item);
                return;
            }
            HTREEITEM child = page_->Tree().GetChildItem(item);
            item = child != nullptr ? child : page_->Tree().GetNextSiblingItem(item);
        }
        FAIL() << department->title;
    }
    void ClickDay(int day)
    {
        CPlaybackMyMonthDlg& calendar = page_->Calendar();
        calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + calendar.Grid().firstIndex() + day - 1);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& [key, record] : page_->Results())
            names.push_back(record->szFileName);
        return names;
    }

    ProgramFolder& program_ = *folder_;
    std::string records_;
    CLocalDataBase database_{[this] { return CLocalDataBase::LoginPlace{program_.Root(), "127.0.0.1", 3}; }};
    CampusOrganization org_;
    CWnd parent_;
    std::unique_ptr<CPlaybackRecListDlg> list_;
    std::unique_ptr<CPlaybackLocalRecSearchDlg> page_;
    std::vector<std::string> boxes_, opened_, filters_, filtered_;
    std::vector<UINT> pages_;
    int cleared_ = 0;
    int emptied_ = 0;
    uint32_t tick_ = 1000;
};

// A department finds the files of its sub-department's camera and of its own; the record list
// lists them in mode 3 and plays the selected one in the selected window. The calendar of this
// page takes days even when locked.
TEST_F(LocalSearchTest, ADepartmentsDayIsFoundListedAndPlayed)
{
    Make();
    SelectDepartment(org_.campus);
    page_->Calendar().SetLocked(true);
    ClickDay(5);
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    EXPECT_EQ(cleared_, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"download_1.kvr", "record_1.kvr"}));
    int year = 0, month = 0, day = 0;
    page_->LastDay(&year, &month, &day);
    EXPECT_EQ(year * 10000 + month * 100 + day, 20120305);

    CListCtrlEx& rows = list_->Local();
    ASSERT_EQ(rows.GetItemCount(), 2);
    EXPECT_EQ(rows.GetItemText(0, 1), "download_1.kvr");
    EXPECT_EQ(rows.GetItemText(1, 1), "record_1.kvr");
    EXPECT_EQ(rows.GetItemText(1, 4), "ipc-1-0");
    EXPECT_TRUE(list_->IsWindowVisible());
    rows.SetItemSelected(1, TRUE);
    list_->OnPlay();
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], "2 ipc-1-0 " + records_ + "record_1.kvr");
}

// The pickers start at the whole day: a file recorded after the page was made (the page lives as
// long as the playback window) is listed with the day's others.
TEST_F(LocalSearchTest, ThePickersAsMadeTakeTheWholeDay)
{
    Make(false);
    SYSTEMTIME begin, end;
    page_->BeginTime().GetTime(&begin);
    page_->EndTime().GetTime(&end);
    EXPECT_EQ(begin.wHour * 10000 + begin.wMinute * 100 + begin.wSecond, 0);
    EXPECT_EQ(end.wHour * 10000 + end.wMinute * 100 + end.wSecond, 235959);
    File("d1", "ipc-1", "ipc-1-0", "2012-03-0523:59:00", "2012-03-0523:59:50", "record_late.kvr");
    SelectDepartment(org_.campus);
    ClickDay(5);
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    EXPECT_EQ(Names(), (std::vector<std::string>{"download_1.kvr", "record_1.kvr", "record_late.kvr"}));
}

// Equal begin and end search that one second; a begin after the end is refused; a node is needed;
// a day without files says "No Record" and empties the list's status.
TEST_F(LocalSearchTest, TheTimesOfTheDayAndTheRefusals)
{
    Make();
    Select("nvr-2");
    SetTimes(MakeSystemTime(2012, 1, 1, 8), MakeSystemTime(2012, 1, 1, 8));
    ClickDay(5);
    EXPECT_EQ(Names(), std::vector<std::string>{"download_1.kvr"});
    EXPECT_TRUE(boxes_.empty());

    SetTimes(MakeSystemTime(2012, 1, 1, 9), MakeSystemTime(2012, 1, 1, 8));
    ClickDay(5);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "System Prompt: Time start time be less than end time!");
    EXPECT_TRUE(page_->Results().empty());
    EXPECT_EQ(list_->Local().GetItemCount(), 0);

    SetTimes(MakeSystemTime(2012, 1, 1, 0), MakeSystemTime(2012, 1, 1, 23, 59, 59));
    ClickDay(7);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1], "System Prompt: No Record");
    EXPECT_EQ(emptied_, 1);

    page_->Tree().SelectItem(nullptr);
    ClickDay(5);
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[2], "System Prompt: Please select a node!");
}

// An IP camera is asked by its device id even with "Limit equipment" on (its rows carry the
// device id); an NVR with it on is asked channel by channel.
TEST_F(LocalSearchTest, TheIpCameraIsAskedByItsDeviceIdWithLimitEquipment)
{
    Make();
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LOCALSEARCH_LIMIT, BN_CLICKED), 0);
    ASSERT_TRUE(page_->LimitEquipment());
    Select("ipc-1");
    ClickDay(6);
    EXPECT_EQ(Names(), std::vector<std::string>{"record_2.kvr"});
    Select("nvr-2");
    ClickDay(5);
    EXPECT_EQ(Names(), std::vector<std::string>{"download_1.kvr"});
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_LOCALSEARCH_LIMIT, BN_CLICKED), 0);
    EXPECT_FALSE(page_->LimitEquipment());
}

// A second search first lets the list go of the first day's rows, then frees the first map; the
// map then holds the second day's records only.
TEST_F(LocalSearchTest, ASecondSearchFreesTheFirstMap)
{
    Make();
    Select("ipc-1");
    ClickDay(5);
    ASSERT_EQ(Names(), std::vector<std::string>{"record_1.kvr"});
    ASSERT_EQ(list_->Local().GetItemCount(), 1);
    ClickDay(6);
    EXPECT_EQ(cleared_, 2);
    EXPECT_EQ(Names(), std::vector<std::string>{"record_2.kvr"});
    ASSERT_EQ(page_->Results().size(), 1u);
    EXPECT_EQ(page_->Results().begin()->first, 0);
    ASSERT_EQ(list_->Local().GetItemCount(), 1);
    EXPECT_EQ(list_->Local().GetItemText(0, 1), "record_2.kvr");
}

// Typing in the filter box shows the result tree (and "X") with the matching channels, whose
// selection is then searched as the device tree holds it; "X" brings the device tree back. The mode menu changes the
// caption; a page button hands the caption and mode on and hides the page.
TEST_F(LocalSearchTest, TheFilterSwitchesTreesAndThePageButtonsHandItOn)
{
    Make();
    EXPECT_TRUE(page_->Tree().IsWindowVisible());
    EXPECT_FALSE(page_->ResultTree().IsWindowVisible());
    EXPECT_FALSE(page_->ItemVisible(searchpage::kClearText));
    page_->SetSearchText("nvr-2");
    EXPECT_FALSE(page_->Tree().IsWindowVisible());
    EXPECT_TRUE(page_->ResultTree().IsWindowVisible());
    EXPECT_TRUE(page_->ItemVisible(searchpage::kClearText));
    EXPECT_EQ(filtered_, std::vector<std::string>{"nvr-2"});
    HTREEITEM found = page_->ResultTree().GetRootItem();
    ASSERT_NE(found, nullptr);
    page_->ResultTree().SelectItem(found);
    SelectDepartment(org_.campus);  // the device tree's selection is not asked while filtering
    ClickDay(5);
    EXPECT_EQ(Names(), std::vector<std::string>{"download_1.kvr"});

    page_->SendMessage(WM_COMMAND, MAKEWPARAM(searchpage::kClearText, BN_CLICKED), 0);
    EXPECT_EQ(page_->ItemText(searchpage::kSearchText), "");
    EXPECT_TRUE(page_->Tree().IsWindowVisible());
    EXPECT_FALSE(page_->ResultTree().IsWindowVisible());
    EXPECT_FALSE(page_->ItemVisible(searchpage::kClearText));
    ClickDay(5);
    EXPECT_EQ(Names(), (std::vector<std::string>{"download_1.kvr", "record_1.kvr"}));

    page_->SendMessage(WM_COMMAND, searchpage::kByDevice, 0);
    EXPECT_EQ(page_->SearchMode(), 1);
    EXPECT_EQ(page_->ItemText(searchpage::kSearchMode), "Search By Device");
    filters_.clear();
    page_->SendMessage(WM_COMMAND, MAKEWPARAM(searchpage::kPageAlarm, BN_CLICKED), 0);
    EXPECT_EQ(filters_, std::vector<std::string>{"Search By Device/1"});
    EXPECT_EQ(pages_, std::vector<UINT>{searchpage::kPageAlarm});
    EXPECT_FALSE(page_->IsWindowVisible());
}

// "Limit equipment" shows its box on the dark page, ticked or not: the box's lines stand out from
// the ground around it.
TEST_F(LocalSearchTest, TheLimitEquipmentBoxStandsOutFromTheDarkPage)
{
    Make();
    QWidget* page = page_->GetWidget();
    auto* box = qobject_cast<QCheckBox*>(page_->GetDlgItem(IDC_LOCALSEARCH_LIMIT)->GetWidget());
    ASSERT_NE(box, nullptr);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "ticked" : "not ticked");
        page_->SetLimitEquipment(on);
        qel::ui::ProcessPendingMessages(20);
        const QImage picture = page->grab().toImage();
        const QPoint origin = box->mapTo(page, QPoint(0, 0));
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(origin);
        ASSERT_FALSE(indicator.isEmpty());
        // The ground: the page just left of the box.
        const QColor ground = picture.pixelColor(std::max(0, origin.x() - 2), indicator.center().y());
        double best = 1.0;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                best = std::max(best, qel::toolkit::ContrastRatio(picture.pixelColor(x, y), ground));
        EXPECT_GE(best, 3.0) << "ground " << ground.name().toStdString();
        QDir().mkpath(QEL_SCREENSHOT_DIR);
        picture.save(QString(QEL_SCREENSHOT_DIR) + (on ? "/local-search-limit-on.png" : "/local-search-limit-off.png"));
    }
}

}  // namespace
