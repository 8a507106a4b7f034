// The alarm colour bar on a host page with two lists standing in for the information centre's:
// a confirmed colour goes into "Qel_Config.ini", the grade colour table and the lists' rows at
// once and is read back at the next start; the colour dialog opens on the last colour chosen,
// whichever grade it was for; the filter hands its index to the page.
#include "client/alarmwnd/outalarmdlg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <memory>
#include <vector>

#include "client/services/bartestsupport.h"
#include "client/shell/clientconfig.h"
#include "platform/ui/hosts.h"
#include "platform/win/profile.h"
#include "ui/toolkit/listctrlex.h"

namespace {

using qel::bars::testing::ProgramFolder;

// The colour dialog scripted: it answers in order and keeps the colour each opening started on.
class ColourHost : public qel::ui::ScriptedFileDialogHost {
public:
    bool ChooseColor(HWND owner, COLORREF* color) override
    {
        opened.push_back(color != nullptr ? *color : 0);
        return ScriptedFileDialogHost::ChooseColor(owner, color);
    }
    std::vector<COLORREF> opened;
};

// The page that hosts the bar: two lists of unconfirmed external alarms of grades 1, 2 and 3.
class Page : public CWnd, public COutAlarmDlg::IHost {
public:
    void ShowLevelList(int level) override { levels.push_back(level); }
    std::vector<CMyList*> ColouredLists() override { return {&outAlarm, &allInfo}; }
    std::vector<int> levels;
    CMyList outAlarm, allInfo;
};

constexpr COLORREF kBlue = 0xFF0000;  // red 0, green 0, blue 255

class AlarmColourBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        files_ = std::make_shared<ColourHost>();
        qel::ui::Hosts::Set(std::static_pointer_cast<qel::ui::IFileDialogHost>(files_));
        CMyList::SetLevelColors(255, 255, 255);
        ASSERT_TRUE(page_.Create(nullptr, "page", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 200}, nullptr, 0));
        int id = 2001;
        for (CMyList* list : page_.ColouredLists()) {
            ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 400, 120}, &page_, id++));
            list->InsertColumn(0, "Alarm", LVCFMT_LEFT, 200);
            for (int grade = 1; grade <= 3; ++grade) {
                const int row = list->InsertItem(grade - 1, "grade " + std::to_string(grade));
                list->SetItemData(row, static_cast<uintptr_t>(grade));
            }
            list->SetRecordReader([](uintptr_t data, ListRecordState* state) {
                state->kind = 1;
                state->alarm = true;
                state->level = static_cast<int>(data);
                return true;
            });
            list->UpdateRowColors();
        }
        bar_ = std::make_unique<COutAlarmDlg>(&page_, &page_, folder_.Settings(), &folder_.Context());
        ASSERT_TRUE(bar_->Create(&page_));
        bar_->MoveWindow(0, 140, 880, 40);
        bar_->ShowWindow(SW_SHOW);
        qel::ui::ProcessPendingMessages(20);
    }
    void TearDown() override
    {
        bar_.reset();
        page_.DestroyWindow();
        qel::ui::Hosts::Set(std::shared_ptr<qel::ui::IFileDialogHost>());
        CMyList::SetLevelColors(255, 255, 255);
    }

    ProgramFolder folder_;
    std::shared_ptr<ColourHost> files_;
    Page page_;
    std::unique_ptr<COutAlarmDlg> bar_;
};

TEST_F(AlarmColourBar, PureBlueForGradeTwoIsStoredShownInTheListsAndReadBackAtTheNextStart)
{
    files_->colors = {kBlue};
    EXPECT_EQ(bar_->ChooseAlarmColor(1), 1);
    EXPECT_EQ(GetPrivateProfileInt("LocalSet", "AlarmColorLevel2", 0, folder_.Settings().c_str()), 16711680);
    EXPECT_EQ(CMyList::LevelColor(2), kBlue);
    EXPECT_EQ(CMyList::LevelColor(1), 255u);
    for (CMyList* list : page_.ColouredLists()) {
        EXPECT_EQ(list->RowColor(1), kBlue);  // the grade-2 row
        EXPECT_EQ(list->RowColor(0), 255u);
    }
    QDir().mkpath(QEL_SCREENSHOT_DIR);
    qel::ui::ProcessPendingMessages(100);
    EXPECT_TRUE(qel::ui::SaveWindowImage(bar_.get(), std::string(QEL_SCREENSHOT_DIR) + "/alarm-colour-bar.png"));

    // The next start reads the file: the table has the colour again.
    CMyList::SetLevelColors(255, 255, 255);
    CClientConfig next;
    next.LoadSettings(folder_.Settings());
    EXPECT_EQ(next.AlarmColorLevels()[1], kBlue);
    EXPECT_EQ(CMyList::LevelColor(2), kBlue);
}

TEST_F(AlarmColourBar, TheDialogOpensOnTheLastColourAndACancelStillRefreshesTheLists)
{
    files_->colors = {RGB(0, 200, 0)};
    EXPECT_EQ(bar_->ChooseAlarmColor(0), 1);
    // The grade-3 choice starts on the grade-1 colour chosen before; cancelled, it changes nothing
    // but the lists take the table's colours again.
    page_.outAlarm.SetRowColor(2, RGB(1, 2, 3));
    EXPECT_EQ(bar_->ChooseAlarmColor(2), 0);
    ASSERT_EQ(files_->opened.size(), 2u);
    EXPECT_EQ(files_->opened[1], RGB(0, 200, 0));
    EXPECT_EQ(COutAlarmDlg::LastChosenColor(), RGB(0, 200, 0));
    EXPECT_EQ(CMyList::LevelColor(3), 255u);
    EXPECT_EQ(page_.outAlarm.RowColor(2), 255u);
    EXPECT_EQ(GetPrivateProfileInt("LocalSet", "AlarmColorLevel3", -1, folder_.Settings().c_str()), -1);
    // Levels outside 0..2 write nothing.
    bar_->SaveAlarmColor(3, kBlue);
    EXPECT_EQ(GetPrivateProfileInt("LocalSet", "AlarmColorLevel4", -1, folder_.Settings().c_str()), -1);
}

// Made without a file, the bar writes into the settings of the program folder the client was
// started with, the file the configuration reads at the next start.
TEST_F(AlarmColourBar, WithoutAFileTheColourGoesIntoTheProgramFoldersSettings)
{
    bar_.reset();
    bar_ = std::make_unique<COutAlarmDlg>(&page_, &page_, std::string(), &folder_.Context(), &folder_.Context());
    ASSERT_TRUE(bar_->Create(&page_));
    files_->colors = {kBlue};
    EXPECT_EQ(bar_->ChooseAlarmColor(2), 1);
    EXPECT_EQ(GetPrivateProfileInt("LocalSet", "AlarmColorLevel3", 0, folder_.Settings().c_str()), 16711680);
}

TEST_F(AlarmColourBar, TheFilterOffersAllAndTheThreeGradesAndPassesItsIndex)
{
    CSkinCbx& box = bar_->LevelBox();
    ASSERT_EQ(box.GetCount(), 4);
    std::vector<std::string> texts(4);
    for (int i = 0; i < 4; ++i)
        box.GetLBText(i, texts[static_cast<size_t>(i)]);
    EXPECT_EQ(texts, (std::vector<std::string>{"All", "Level 1", "Level 2", "Level 3"}));
    EXPECT_EQ(box.GetCurSel(), 0);
    for (int index : {3, 0, 1, 2}) {
        box.SetCurSel(index);
        bar_->OnSelChangeLevel();
        EXPECT_EQ(bar_->Selection(), index);
    }
    EXPECT_EQ(page_.levels, (std::vector<int>{3, 0, 1, 2}));
}

}  // namespace
