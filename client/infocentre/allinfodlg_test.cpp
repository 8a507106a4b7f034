// The information centre offscreen: its timer and the pages' confirmation timer are driven
// directly, records come from a real pool, and the handling windows are recording hooks.
#include "client/infocentre/allinfodlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "client/shell/inforecords.h"
#include "model/datastore/mediarecordstore.h"
#include "platform/ui/cmenu.h"
#include "platform/ui/cwnd.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/testlayout.h"

namespace {

struct DealCall {
    int serial;
    INFO_RECORD* record;
    std::string description;
};

class InfoCentreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CMyList::SetLevelColors(RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255));
        InfoCentreServices s;
        s.alarmInputGrade = [this](const std::string& device, int input) {
            auto it = grades_.find(device + "#" + std::to_string(input));
            return it != grades_.end() ? it->second : 3;
        };
        s.deleteIvsFiles = [this](int32_t id) {
            deletedIvs_.push_back(id);
            media_.DeleteIvsPictureFiles(static_cast<uint32_t>(id));
        };
        s.ivsFiles = [](int32_t id, std::string* picture, std::string* record) {
            *picture = "/pictures/" + std::to_string(id) + ".jpg";
            *record = "/pictures/" + std::to_string(id) + ".ivs";
            return true;
        };
        s.alarmStay = [this] { return stay_; };
        s.primaryDomain = [this] { return primary_; };
        s.releaseRecord = [this](int32_t id) { pool_.Release(id); };
        s.trackMenu = [this](CMenu&, POINT, CWnd*) {
            ++menus_;
            return menuAnswer_;
        };
        s.mainWindowSize = [] { return SIZE{1024, 739}; };
        s.screenSize = [] { return SIZE{1280, 1024}; };
        s.hooks.openDeal = [this](CAllInfoDlg* centre, int serial, INFO_RECORD* record, const std::string& text) {
            EXPECT_EQ(centre, centre_.get());
            deals_.push_back({serial, record, text});
            if (markHandled_)
                record->handled = 2;  // what an accepted handling does
            return IDOK;
        };
        s.hooks.openMultiConfirm = [this](CAllInfoDlg*, CSubInfoPage*, const std::map<int, INFO_RECORD>& records,
                                          const std::string& serials) {
            multi_.push_back(records);
            multiSerials_.push_back(serials);
        };
        s.hooks.openIvsPicture = [this](const std::string& picture, const std::string& record,
                                        const std::string& text) {
            pictures_.push_back({picture, record, text});
        };
        centre_ = std::make_unique<CAllInfoDlg>(std::move(s), nullptr, dir_.filePath("Qel_Config.ini").toStdString());
        ASSERT_TRUE(centre_->Create(nullptr));
        centre_->ShowWindow(SW_SHOW);
    }
    void TearDown() override { centre_.reset(); }

    INFO_RECORD* Alarm(int type, const std::string& text = "alarm", int grade = 0)
    {
        INFO_RECORD* record = pool_.New();
        record->type = type;
        record->kind = type == 100 ? 2 : 1;
        record->time = 1700000000;
        record->grade = static_cast<uint8_t>(grade);
        std::snprintf(record->deviceId, sizeof(record->deviceId), "%s", "dev1_1");
        centre_->AddInfoRecord(record, text);
        return record;
    }
    void Tick() { centre_->OnTimer(kInfoQueueTimer); }
    // Selects exactly these rows (the first is the selection mark) and tells the page.
    static void Select(CSubInfoPage* page, const std::vector<int>& rows)
    {
        CMyList& list = page->List();
        for (int row = 0; row < list.GetItemCount(); ++row)
            list.SetItemSelected(row, FALSE);
        for (int row : rows)
            list.SetItemSelected(row, TRUE);
        list.SetSelectionMark(rows.empty() ? -1 : rows.front());
        page->OnSelectionChanged();
    }
    std::string Caption(int tab) { return centre_->Tabs().TabText(tab); }

    QTemporaryDir dir_;
    CInfoRecords pool_;
    CMediaRecordStore media_;
    std::map<std::string, int> grades_;
    std::vector<int32_t> deletedIvs_;
    int stay_ = 0;
    bool markHandled_ = false;
    bool primary_ = true;
    int menus_ = 0;
    UINT menuAnswer_ = 0;
    std::vector<DealCall> deals_;
    std::vector<std::map<int, INFO_RECORD>> multi_;
    std::vector<std::string> multiSerials_;
    std::vector<std::vector<std::string>> pictures_;
    std::unique_ptr<CAllInfoDlg> centre_;
};

TEST_F(InfoCentreTest, AlarmsWaitForTheTickAndATabNeverHoldsMoreThanAHundredRows)
{
    std::set<int> firstIds;
    for (int i = 0; i < 250; ++i)
        firstIds.insert(Alarm(3, "motion " + std::to_string(i))->id);
    EXPECT_EQ(centre_->Page(1)->GetRecordCount(), 0);  // nothing before the tick
    EXPECT_EQ(Caption(1), "Dynamic Detect");
    Tick();
    CSubInfoPage* motion = centre_->Page(1);
    CSubInfoPage* all = centre_->Page(0);
    EXPECT_LE(motion->GetRecordCount(), 100);
    EXPECT_GE(motion->GetRecordCount(), 91);
    // The first tab lists exactly what the category tab still lists, newest on top.
    ASSERT_EQ(all->GetRecordCount(), motion->GetRecordCount());
    for (int row = 0; row < all->GetRecordCount(); ++row) {
        EXPECT_EQ(all->RecordAt(row), motion->RecordAt(row));
        EXPECT_EQ(all->RecordAt(row)->detached, 0);
    }
    EXPECT_EQ(motion->List().GetItemText(0, 2), "motion 249");
    EXPECT_EQ(motion->GetUnconfirmedCount(), motion->GetRecordCount());
    EXPECT_EQ(all->GetUnconfirmedCount(), all->GetRecordCount());
    const std::string counts =
        "(" + std::to_string(motion->GetRecordCount()) + "/" + std::to_string(motion->GetRecordCount()) + ")";
    EXPECT_EQ(Caption(1), "Dynamic Detect" + counts);
    EXPECT_EQ(Caption(0), "AllInfo" + counts);
    // The dropped records went back to the pool: the next alarms reuse their ids.
    const int dropped = 250 - motion->GetRecordCount();
    for (int i = 0; i < dropped; ++i)
        EXPECT_EQ(firstIds.count(Alarm(3)->id), 1u);
    Tick();
    EXPECT_LE(motion->GetRecordCount(), 100);
    EXPECT_EQ(centre_->QueuedCount(), 0u);
}

TEST_F(InfoCentreTest, EachTypeGoesToItsTabAndToTheFirst)
{
    const std::pair<int, int> cases[] = {{0, 5}, {1, 3}, {2, 2}, {3, 1}, {7, 5}, {100, 6}, {101, 4}, {200, 5}};
    for (const auto& [type, tab] : cases) {
        EXPECT_EQ(InfoTabOfType(type), tab) << type;
        INFO_RECORD* record = Alarm(type, "type " + std::to_string(type));
        Tick();
        if (tab == kOutAlarmTab)
            EXPECT_EQ(centre_->ExternPage()->Lists(0)->RecordAt(0), record);
        else
            EXPECT_EQ(centre_->Page(tab)->RecordAt(0), record) << type;
        EXPECT_EQ(centre_->Page(0)->RecordAt(0), record) << type;
    }
    for (int tab = 1; tab < kInfoPages; ++tab) {
        const int rows = tab == 5 ? 3 : 1;
        EXPECT_EQ(centre_->GetPageTitle(tab).substr(centre_->GetPageTitle(tab).find('(')),
                  "(" + std::to_string(rows) + "/" + std::to_string(rows) + ")")
            << tab;
    }
    EXPECT_EQ(Caption(0), "AllInfo(8/8)");
}

TEST_F(InfoCentreTest, ADroppedIvsAlarmTakesItsPictureAndRecordFilesWithIt)
{
    std::vector<std::string> files;
    for (int i = 1; i <= 101; ++i) {
        IVS_PICTURE_FILES paths{};
        const std::string picture = dir_.filePath(QString("ivs%1.jpg").arg(i)).toStdString();
        const std::string data = dir_.filePath(QString("ivs%1.ivs").arg(i)).toStdString();
        std::ofstream(picture) << "jpeg";
        std::ofstream(data) << "ivs";
        std::snprintf(paths.picturePath, sizeof(paths.picturePath), "%s", picture.c_str());
        std::snprintf(paths.ivsDataPath, sizeof(paths.ivsDataPath), "%s", data.c_str());
        ASSERT_EQ(media_.AddIvsPictureFiles(&paths, static_cast<uint32_t>(i)), 0);
        files.push_back(picture);
        files.push_back(data);
        Alarm(101, "ivs alarm")->ivsAlarmId = i;
        if (i == 100)
            Tick();  // a full page: the next alarm drops ten
    }
    Tick();
    EXPECT_EQ(deletedIvs_, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(QFile::exists(QString::fromStdString(files[i])), i >= 20) << files[i];
    EXPECT_EQ(centre_->Page(4)->GetRecordCount(), 91);
}

TEST_F(InfoCentreTest, ExternalAlarmsTakeTheirInputsGradeAndAreListedByGrade)
{
    grades_["dev1_1#1"] = 2;
    INFO_RECORD* known = pool_.New();
    known->type = 2;
    known->channel = 1;
    std::snprintf(known->deviceId, sizeof(known->deviceId), "%s", "dev1_1");
    centre_->AddAlarmInfo(known, "input 2");
    INFO_RECORD* unknown = Alarm(2, "unknown input");  // channel 0: not in the store
    INFO_RECORD* five = Alarm(2, "grade five", 5);
    Tick();
    EXPECT_EQ(known->grade, 2);
    EXPECT_EQ(unknown->grade, 3);
    CExternAlarmInfoPage* page = centre_->ExternPage();
    EXPECT_EQ(page->Lists(2)->RecordAt(0), known);
    EXPECT_EQ(page->Lists(3)->RecordAt(0), unknown);
    EXPECT_EQ(page->Lists(1)->RecordAt(0), five);  // a grade out of range is grade 1
    EXPECT_EQ(page->Lists(0)->GetRecordCount(), 3);
    EXPECT_EQ(Caption(2), "OutAlarm(3/3)");
    // The rows take their grade's colour; grade 5 the first grade's.
    EXPECT_EQ(page->Lists(2)->List().RowColor(0), RGB(0, 255, 0));
    EXPECT_EQ(page->Lists(1)->List().RowColor(0), RGB(255, 0, 0));
    // The colour bar's level box shows one list at a time.
    centre_->Tabs().ActivatePage(kOutAlarmTab);
    page->ShowLevelList(2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page->Lists(i)->IsWindowVisible() != FALSE, i == 2) << i;
    page->ShowLevelList(7);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(page->Lists(i)->IsWindowVisible() != FALSE, i == 0) << i;
}

TEST_F(InfoCentreTest, EmptyTextsAreDroppedAndLongOnesCut)
{
    INFO_RECORD* empty = pool_.New();
    empty->type = 100;
    centre_->AddInfoText(empty, "");
    centre_->AddInfoText(nullptr, "no record");
    EXPECT_EQ(centre_->QueuedCount(), 0u);
    EXPECT_EQ(empty->detached, 1);
    const std::string text(300, 'x');
    Alarm(100, text);
    Tick();
    EXPECT_EQ(centre_->Page(6)->List().GetItemText(0, 2), std::string(255, 'x'));
    // A window not made yet takes nothing.
    CAllInfoDlg unmade{InfoCentreServices{}};
    unmade.AddInfoText(pool_.New(), "text");
    EXPECT_EQ(unmade.QueuedCount(), 0u);
}

TEST_F(InfoCentreTest, SelectionConfirmsAtOnceWithoutAlarmStayAndCaptionsCount)
{
    for (int i = 0; i < 12; ++i)
        Alarm(3, "motion " + std::to_string(i));
    Tick();
    CSubInfoPage* motion = centre_->Page(1);
    for (int row = 0; row < 9; ++row)
        Select(motion, {row});
    EXPECT_EQ(Caption(1), "Dynamic Detect(3/12)");
    EXPECT_EQ(Caption(0), "AllInfo(3/12)");
    EXPECT_EQ(motion->RecordAt(0)->handled, 1);
    EXPECT_EQ(motion->RecordAt(11)->handled, 0);
    // A confirmed row takes the list's text colour, an unconfirmed alarm the alarm colour.
    EXPECT_EQ(motion->List().RowColor(0), motion->List().m_textColor);
    EXPECT_NE(motion->List().RowColor(11), motion->List().m_textColor);
    // Confirming again changes nothing; a confirmation on the first tab lowers the other tab.
    Select(motion, {0});
    Select(centre_->Page(0), {11});
    EXPECT_EQ(Caption(1), "Dynamic Detect(2/12)");
    EXPECT_EQ(Caption(0), "AllInfo(2/12)");
}

TEST_F(InfoCentreTest, WithAlarmStayOnlyARowSelectedLongEnoughIsConfirmed)
{
    stay_ = 3;
    for (int i = 0; i < 3; ++i)
        Alarm(1, "video loss " + std::to_string(i));
    Tick();
    CSubInfoPage* loss = centre_->Page(3);
    Select(loss, {0});
    EXPECT_EQ(loss->ConfirmTimer(), kConfirmTimer);
    Select(loss, {1});  // moved on before the timer: the first stays unconfirmed
    EXPECT_EQ(loss->ConfirmTimer(), kConfirmTimer);
    EXPECT_EQ(loss->RecordAt(0)->handled, 0);
    EXPECT_EQ(loss->RecordAt(1)->handled, 0);
    loss->OnTimer(kConfirmTimer);
    EXPECT_EQ(loss->ConfirmTimer(), 0u);
    EXPECT_EQ(loss->RecordAt(0)->handled, 0);
    EXPECT_EQ(loss->RecordAt(1)->handled, 1);
    EXPECT_EQ(Caption(3), "VideoLose(2/3)");
    EXPECT_EQ(Caption(0), "AllInfo(2/3)");
}

TEST_F(InfoCentreTest, TrimmingTenRowsWithFourUnconfirmedLowersBothCountsByFour)
{
    for (int type : {3, 2}) {
        SCOPED_TRACE(type);
        centre_.reset();
        SetUp();
        for (int i = 0; i < 100; ++i)
            Alarm(type, "alarm " + std::to_string(i), 1);
        Tick();
        CSubInfoPage* list = type == 3 ? centre_->Page(1) : centre_->ExternPage()->Lists(1);
        const int tab = type == 3 ? 1 : 2;
        // Everything confirmed but four of the ten oldest (rows 90..99, the bottom).
        for (int row = 0; row < 100; ++row)
            if (row != 91 && row != 93 && row != 95 && row != 97)
                Select(list, {row});
        const std::string title = type == 3 ? "Dynamic Detect" : "OutAlarm";
        EXPECT_EQ(Caption(tab), title + "(4/100)");
        EXPECT_EQ(Caption(0), "AllInfo(4/100)");
        Alarm(type, "one more", 1);
        Tick();
        EXPECT_EQ(Caption(tab), title + "(1/91)");
        EXPECT_EQ(Caption(0), "AllInfo(1/91)");
        EXPECT_EQ(list->List().GetItemText(0, 0), "91");
        EXPECT_EQ(list->List().GetItemText(90, 0), "1");
    }
}

TEST_F(InfoCentreTest, TheMenuOpensForAlarmsOnlyAndConfirmOpensTheRightDialog)
{
    Alarm(3, "motion A");
    Alarm(100, "system 1");
    Alarm(100, "system 2");
    Alarm(3, "motion B");
    Tick();
    CSubInfoPage* all = centre_->Page(0);  // rows: motion B, system 2, system 1, motion A
    stay_ = 5;                             // selections here confirm nothing

    Select(all, {1, 2});
    all->OnRightClick();
    EXPECT_EQ(menus_, 0);  // system entries only
    Select(all, {1});
    all->OnRightClick();
    EXPECT_EQ(menus_, 0);

    menuAnswer_ = ID_ALARM_CONFIRM;
    Select(all, {1, 3});  // one system entry, one alarm: the single dialog for the alarm
    all->OnRightClick();
    EXPECT_EQ(menus_, 1);
    ASSERT_EQ(deals_.size(), 1u);
    EXPECT_EQ(deals_[0].record, all->RecordAt(3));
    EXPECT_EQ(deals_[0].serial, 1);
    EXPECT_EQ(deals_[0].description, "motion A");

    Select(all, {0, 1, 3});  // two alarms: the multiple dialog with copies and serials
    all->OnAlarmConfirm();
    ASSERT_EQ(multi_.size(), 1u);
    EXPECT_EQ(multi_[0].size(), 2u);
    EXPECT_EQ(multi_[0].at(0).id, all->RecordAt(0)->id);
    EXPECT_EQ(multi_[0].at(3).id, all->RecordAt(3)->id);
    EXPECT_EQ(multiSerials_[0], "4,1,");

    EXPECT_EQ(all->HandleRecord(1), -1);  // a system entry is never handled
    EXPECT_EQ(all->HandleRecord(-1), -1);

    // Not the primary domain: neither menu nor double click.
    primary_ = false;
    all->OnRightClick();
    Select(all, {0});
    all->OnDoubleClick();
    EXPECT_EQ(menus_, 1);
    EXPECT_EQ(deals_.size(), 1u);
}

TEST_F(InfoCentreTest, DoubleClickOpensTheIvsPictureOrTheHandlingDialog)
{
    Alarm(101, "rule crossed cam1 IVS!")->ivsAlarmId = 42;
    Alarm(3, "motion");
    Tick();
    CSubInfoPage* ivs = centre_->Page(4);
    stay_ = 5;
    Select(ivs, {0});
    ivs->OnDoubleClick();
    ASSERT_EQ(pictures_.size(), 1u);
    EXPECT_EQ(pictures_[0], (std::vector<std::string>{"/pictures/42.jpg", "/pictures/42.ivs", "rule crossed cam1 "}));
    Select(centre_->Page(1), {0});
    centre_->Page(1)->OnDoubleClick();
    ASSERT_EQ(deals_.size(), 1u);
    EXPECT_EQ(deals_[0].description, "motion");
}

TEST_F(InfoCentreTest, AnAlarmOpenedForHandlingIsConfirmedOnceOnBothTabs)
{
    Alarm(3, "motion A");
    Alarm(2, "outer B", 1);
    Tick();
    stay_ = 5;  // selections alone confirm nothing
    markHandled_ = true;
    CSubInfoPage* motion = centre_->Page(1);
    Select(motion, {0});
    EXPECT_EQ(motion->ConfirmTimer(), kConfirmTimer);
    motion->OnDoubleClick();
    EXPECT_EQ(motion->ConfirmTimer(), 0u);
    EXPECT_EQ(motion->RecordAt(0)->handled, 2);
    EXPECT_EQ(Caption(1), "Dynamic Detect(0/1)");
    EXPECT_EQ(Caption(0), "AllInfo(1/2)");
    motion->OnDoubleClick();  // handled again: counted once
    EXPECT_EQ(Caption(1), "Dynamic Detect(0/1)");
    EXPECT_EQ(Caption(0), "AllInfo(1/2)");

    // The external alarm through the first tab's menu; a cancelled dialog leaves it confirmed.
    markHandled_ = false;
    menuAnswer_ = ID_ALARM_CONFIRM;
    CSubInfoPage* all = centre_->Page(0);  // rows: outer B, motion A
    Select(all, {0});
    all->OnRightClick();
    ASSERT_EQ(deals_.size(), 3u);
    EXPECT_EQ(all->RecordAt(0)->handled, 1);
    EXPECT_EQ(Caption(0), "AllInfo(0/2)");
    EXPECT_EQ(Caption(2), "OutAlarm(0/1)");
}

TEST_F(InfoCentreTest, TheHandlingAnswerComesFromAnotherThread)
{
    centre_->DealReply().Reset();
    std::thread logic([this] { EXPECT_EQ(centre_->SignalDealReply(500, "refused"), 0); });
    InfoDealAnswer answer;
    EXPECT_TRUE(centre_->DealReply().Wait(30000, answer));
    logic.join();
    EXPECT_EQ(answer.result, 500);
    EXPECT_EQ(answer.text, "refused");
    // An answer nobody waits for is cleared by the next sending's reset.
    centre_->SignalDealReply(0, "");
    centre_->DealReply().Reset();
    EXPECT_FALSE(centre_->DealReply().Wait(1, answer));
}

}  // namespace

namespace {

// Review pictures: the first tab with alarms of several kinds (some confirmed) and a system
// message; the external-alarm tab with the three grades over the colour bar.
// The skin: the tabs take its font, each list its header pictures and, once sized, the skinned
// scroll bars around it.
TEST_F(InfoCentreTest, TheTabsAndListsTakeTheSkin)
{
    InfoCentreServices s;
    s.mainWindowSize = [] { return SIZE{1024, 739}; };
    s.screenSize = [] { return SIZE{1280, 1024}; };
    s.fontFace = "Arial";
    s.fontSize = 100;
    const char* const names[] = {"head-start.png", "head-span.png", "head-end.png"};
    for (size_t i = 0; i < s.headerImages.size(); ++i) {
        QImage image(4, 24, QImage::Format_RGB32);
        image.fill(qRgb(40, 60, 90 + static_cast<int>(i) * 40));
        s.headerImages[i] = dir_.filePath(names[i]).toStdString();
        ASSERT_TRUE(image.save(QString::fromStdString(s.headerImages[i])));
    }
    CAllInfoDlg skinned(std::move(s), nullptr, dir_.filePath("skinned.ini").toStdString());
    ASSERT_TRUE(skinned.Create(nullptr));
    skinned.ShowWindow(SW_SHOW);
    LOGFONT font{};
    ASSERT_TRUE(skinned.Tabs().GetTextFont().GetLogFont(&font));
    EXPECT_STREQ(font.lfFaceName, "Arial");
    for (int i : {0, 1, 3, 6}) {
        SCOPED_TRACE(i);
        skinned.Tabs().ActivatePage(i);  // a page is sized when it is first shown
        CSubInfoPage* page = skinned.Page(i);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->HeaderSkinned());
        ASSERT_NE(page->ScrollFrame().GetSafeHwnd(), HWND{});
        EXPECT_EQ(page->ScrollFrame().GetChild(), &page->List());
    }
    // Without the pictures the header stays plain.
    EXPECT_FALSE(centre_->Page(0)->HeaderSkinned());
    skinned.DestroyWindow();
}

// A date is shown whole: its column is as wide as the date in the font the rows are painted in
// (CListCtrlEx: "MS Shell Dlg", 14 pixels), whatever the window's width.
TEST_F(InfoCentreTest, TheDateColumnHoldsAWholeDate)
{
    INFO_RECORD* record = Alarm(3, "dev1_1 channel 1: Motion detection alarm");
    record->time = 1700000000;
    Tick();
    QFont font(QStringLiteral("MS Shell Dlg"));
    font.setPixelSize(14);
    for (int width : {500, 760, 1200}) {
        SCOPED_TRACE(width);
        centre_->MoveWindow(0, 0, width, 420);
        qel::ui::ProcessPendingMessages(50);
        CMyList& list = centre_->Page(0)->List();
        ASSERT_GT(list.GetItemCount(), 0);
        const std::string date = list.GetItemText(0, 1);
        ASSERT_EQ(date.size(), 19u) << date;
        EXPECT_GE(list.GetColumnWidth(1), QFontMetrics(font).horizontalAdvance(QString::fromStdString(date)) + 8);
    }
}

// The serial number's head is shown whole: its column is at least as wide as the head in the
// header's font, whatever the window's width.
TEST_F(InfoCentreTest, TheSerialNumberHeadIsShownWhole)
{
    for (int width : {500, 760, 1200}) {
        SCOPED_TRACE(width);
        centre_->MoveWindow(0, 0, width, 420);
        qel::ui::ProcessPendingMessages(50);
        CMyList& list = centre_->Page(0)->List();
        auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
        ASSERT_NE(tree, nullptr);
        const QString head = tree->headerItem()->text(0);
        ASSERT_FALSE(head.isEmpty());
        EXPECT_GE(list.GetColumnWidth(0), tree->header()->fontMetrics().horizontalAdvance(head) + 8)
            << head.toStdString();
    }
}

// A description longer than the list is wide is not cut at the list's edge: its column is as wide
// as the text needs, so the list scrolls to its end.
TEST_F(InfoCentreTest, ALongDescriptionIsShownWhole)
{
    const std::string text =
        "DeviceEncoder 1-1 channelCamera 1-1-3 alarm input 1: External alarm began, grade 3, linked to "
        "the north gate's recorder";
    Alarm(2, text, 1);
    Tick();
    for (int width : {500, 760, 1200}) {
        SCOPED_TRACE(width);
        centre_->MoveWindow(0, 0, width, 420);
        qel::ui::ProcessPendingMessages(50);
        for (CSubInfoPage* page : {centre_->Page(0), centre_->ExternPage()->Lists(0)}) {
            CMyList& list = page->List();
            ASSERT_GT(list.GetItemCount(), 0);
            EXPECT_EQ(qel::toolkit::testing::CutCells(list), std::vector<std::string>{});
        }
    }
    centre_->MoveWindow(0, 0, 760, 420);
    qel::ui::ProcessPendingMessages(100);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(
        qel::ui::SaveWindowImage(centre_.get(), std::string(QEL_SCREENSHOT_DIR) + "/info-centre-long-description.png"));
}

// The centre's lower right corner sits 70 pixels left of and 80 pixels above the main window's,
// wherever the main window stands: at the screen's corner as where it is centred.
TEST_F(InfoCentreTest, TheCentreOpensOverTheMainWindowWhereverItStands)
{
    for (const RECT frame : {RECT{0, 0, 1024, 739}, RECT{128, 142, 1152, 881}}) {
        InfoCentreServices s;
        s.mainWindowSize = [] { return SIZE{1024, 739}; };
        s.screenSize = [] { return SIZE{1280, 1024}; };
        s.mainWindowRect = [frame] { return frame; };
        CAllInfoDlg centre(std::move(s), nullptr, dir_.filePath("placed.ini").toStdString());
        ASSERT_TRUE(centre.Create(nullptr));
        RECT window{}, client{};
        centre.GetWindowRect(&window);
        centre.GetClientRect(&client);
        EXPECT_EQ(window.left + client.right, frame.right - 70) << frame.left;
        EXPECT_EQ(window.top + client.bottom, frame.bottom - 80) << frame.left;
        EXPECT_GE(window.left, frame.left) << frame.left;
        centre.DestroyWindow();
    }
}

// Where the list shows a description cut (its column reaches past the list's visible edge), resting
// the mouse on it shows the whole text in a tip; a description shown whole gets none.
TEST_F(InfoCentreTest, ADescriptionCutAtTheListsEdgeIsReadWholeInATip)
{
    const std::string text =
        "DeviceEncoder 1-1 channelCamera 1-1-3 alarm input 1: External alarm began, grade 3, linked to "
        "the north gate's recorder";
    const std::string brief = "dev1_1 channel 1: Motion";
    Alarm(2, text, 1);
    Alarm(3, brief);
    Tick();
    centre_->MoveWindow(0, 0, 500, 420);
    centre_->Tabs().ActivatePage(0);
    centre_->ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    CMyList& list = centre_->Page(0)->List();
    auto* tree = qobject_cast<QTreeWidget*>(list.GetWidget());
    ASSERT_NE(tree, nullptr);
    QWidget* viewport = tree->viewport();
    // Rests the mouse on the shown part of the description of the row holding description.
    auto restOn = [&](const std::string& description) {
        for (int row = 0; row < tree->topLevelItemCount(); ++row) {
            if (tree->topLevelItem(row)->text(2).toStdString() != description)
                continue;
            const QRect shown = tree->visualRect(tree->model()->index(row, 2)) & viewport->rect();
            EXPECT_FALSE(shown.isEmpty()) << description;
            const QPoint at = shown.center();
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &help);
            return;
        }
        ADD_FAILURE() << "no row holds " << description;
    };
    restOn(brief);
    EXPECT_FALSE(QToolTip::isVisible());
    restOn(text);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text().toStdString(), text);

    // The centre with the tip over it, as the operator sees them.
    QPixmap picture = centre_->GetWidget()->grab();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && QString::fromLatin1(top->metaObject()->className()) == QLatin1String("QTipLabel")) {
            QPainter painter(&picture);
            painter.drawPixmap(top->pos() - centre_->GetWidget()->mapToGlobal(QPoint(0, 0)), top->grab());
        }
    }
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(picture.save(QStringLiteral(QEL_SCREENSHOT_DIR "/info-centre-description-tip.png")));
    QToolTip::hideText();
}

TEST_F(InfoCentreTest, Screenshots)
{
    CMyList::SetLevelColors(RGB(0xE0, 0x4F, 0x4F), RGB(0xF0, 0xB0, 0x40), RGB(0x4F, 0xA0, 0xE0));
    const std::pair<int, const char*> alarms[] = {
        {3, "dev1_1 channel 1: Motion detection alarm"}, {1, "dev1_2 channel 2: Video loss alarm"},
        {2, "dev1_1 alarm input 1: External alarm"},     {101, "dev1_3 channel 1: Cross line IVS alarm"},
        {100, "Connected to the CMS 127.0.0.1"},         {2, "dev1_2 alarm input 2: External alarm"},
        {3, "dev1_3 channel 4: Motion detection alarm"}, {7, "dev1_1 channel 1: Disk full alarm"},
        {2, "dev1_4 alarm input 3: External alarm"},     {3, "dev1_2 channel 3: Motion detection alarm"},
    };
    int grade = 0;
    for (const auto& [type, text] : alarms) {
        INFO_RECORD* record = Alarm(type, text, type == 2 ? ++grade : 0);
        record->time = 1700000000 + record->id * 7;
    }
    Tick();
    Select(centre_->Page(0), {9});  // the oldest confirmed
    Select(centre_->Page(0), {7});
    centre_->MoveWindow(0, 0, 760, 420);
    centre_->Tabs().ActivatePage(0);
    qel::ui::ProcessPendingMessages(100);
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    EXPECT_TRUE(qel::ui::SaveWindowImage(centre_.get(), std::string(QEL_SCREENSHOT_DIR) + "/info-centre-all.png"));
    centre_->Tabs().ActivatePage(kOutAlarmTab);
    qel::ui::ProcessPendingMessages(100);
    EXPECT_TRUE(qel::ui::SaveWindowImage(centre_.get(), std::string(QEL_SCREENSHOT_DIR) + "/info-centre-outalarm.png"));
}

}  // namespace
