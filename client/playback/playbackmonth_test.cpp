// The month calendar: the grid of a month (Monday first), leap years, the arrows that keep the
// chosen day clamped without telling the owner, the repeat guard with an injected clock, the lock
// of the record and alarm searches, and the window with its day buttons.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "client/playback/playbackmonthdlg.h"
#include "client/playback/searchpage.h"
#include "client/services/bartestsupport.h"

namespace {

using qel::bars::testing::ProgramFolder;

TEST(PlaybackMonthGrid, MonthsLayOutMondayFirstWithTheirLengths)
{
    const struct Case {
        int year, month;
        int firstColumn, days;
    } cases[] = {
        {2026, 11, 6, 30},  // a Sunday 1st: the seventh column
        {2026, 2, 6, 28},  {2000, 2, 1, 29}, {1900, 2, 3, 28}, {2024, 2, 3, 29}, {2026, 12, 1, 31},
    };
    for (const Case& c : cases) {
        PlaybackMonthGrid grid;
        ASSERT_TRUE(grid.SetMonth(c.year, c.month)) << c.year << "-" << c.month;
        EXPECT_EQ(grid.firstIndex(), c.firstColumn) << c.year << "-" << c.month;
        EXPECT_EQ(grid.days(), c.days) << c.year << "-" << c.month;
        EXPECT_EQ(grid.DayAt(c.firstColumn), 1);
        EXPECT_EQ(grid.DayAt(c.firstColumn - 1), 0);
        EXPECT_EQ(grid.DayAt(c.firstColumn + c.days - 1), c.days);
        EXPECT_EQ(grid.DayAt(c.firstColumn + c.days), 0);
    }
    PlaybackMonthGrid grid;
    ASSERT_TRUE(grid.SetMonth(2000, 2));
    EXPECT_FALSE(grid.SetMonth(1899, 12));
    EXPECT_FALSE(grid.SetMonth(2000, 13));
    EXPECT_FALSE(grid.SetMonth(2000, 0));
    EXPECT_EQ(grid.year(), 2000);
    EXPECT_EQ(grid.month(), 2);
}

TEST(PlaybackMonthGrid, ArrowsKeepTheChosenDayClampedToTheMonth)
{
    const struct Case {
        int year;
        PlaybackMonthGrid::Arrow arrow;
        int shownYear, shownMonth, chosenDay;
    } cases[] = {
        {2000, PlaybackMonthGrid::kMonthOn, 2000, 2, 29},
        {2001, PlaybackMonthGrid::kMonthOn, 2001, 2, 28},
        {2001, PlaybackMonthGrid::kMonthBack, 2000, 12, 31},
        {2001, PlaybackMonthGrid::kYearOn, 2002, 1, 31},
    };
    for (const Case& c : cases) {
        PlaybackMonthGrid grid;
        grid.Start(c.year, 1, 31);
        EXPECT_EQ(grid.StateOf(grid.todayIndex()), PlaybackMonthGrid::kChosen);
        grid.MoveMonth(c.arrow);
        int y = 0, m = 0, d = 0;
        grid.GetSelectedDate(&y, &m, &d);
        EXPECT_EQ(y, c.shownYear);
        EXPECT_EQ(m, c.shownMonth);
        EXPECT_EQ(d, c.chosenDay);
        EXPECT_EQ(grid.todayIndex(), -1);
    }
    // Back in today's month today is marked again; the chosen day is not today.
    PlaybackMonthGrid grid;
    grid.Start(2000, 1, 31);
    grid.MoveMonth(PlaybackMonthGrid::kMonthOn);
    grid.MoveMonth(PlaybackMonthGrid::kMonthBack);
    EXPECT_EQ(grid.StateOf(grid.firstIndex() + 30), PlaybackMonthGrid::kToday);
    EXPECT_EQ(grid.StateOf(grid.firstIndex() + 28), PlaybackMonthGrid::kChosen);  // the 29th kept its offset
    EXPECT_EQ(grid.todayIndex(), grid.firstIndex() + 30);
}

TEST(PlaybackMonthGrid, RepeatedClicksWithinTheGuardAndTheLockOfTheSearches)
{
    PlaybackMonthGrid grid;
    grid.Start(2000, 2, 10);
    const int tenth = grid.firstIndex() + 9, eleventh = tenth + 1;
    EXPECT_TRUE(grid.ClickDay(eleventh, 1000));
    EXPECT_FALSE(grid.ClickDay(eleventh, 1499));  // the same day again within 500 ms
    EXPECT_TRUE(grid.ClickDay(tenth, 1499));      // another day at once
    EXPECT_EQ(grid.StateOf(tenth), PlaybackMonthGrid::kChosen);
    EXPECT_EQ(grid.StateOf(eleventh), PlaybackMonthGrid::kNormal);
    EXPECT_TRUE(grid.ClickDay(eleventh, 1600));
    EXPECT_EQ(grid.StateOf(tenth), PlaybackMonthGrid::kToday);  // today gets its mark back
    EXPECT_FALSE(grid.ClickDay(0, 5000));                       // before the 1st
    EXPECT_FALSE(grid.ClickDay(41, 5000));                      // after the last

    const struct Case {
        int kind;
        bool accepted;
    } cases[] = {{PlaybackMonthGrid::kRecordSearch, false},
                 {PlaybackMonthGrid::kAlarmSearch, false},
                 {PlaybackMonthGrid::kLocalRecordSearch, true}};
    for (const Case& c : cases) {
        PlaybackMonthGrid locked;
        locked.Start(2000, 2, 10);
        locked.ownerKind = c.kind;
        locked.locked = true;
        EXPECT_EQ(locked.ClickDay(locked.firstIndex() + 3, 1000), c.accepted) << c.kind;
    }
}

TEST(PlaybackMonthWindow, DayButtonsCarryTheMonthAndAChosenDayTellsTheOwner)
{
    ProgramFolder folder;
    CWnd owner;
    owner.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300}, nullptr, 0);
    SearchPageHost host;
    host.context = &folder.Context();
    CPlaybackMyMonthDlg calendar(&host);
    uint32_t tick = 1000;
    calendar.SetTickSource([&tick] { return tick; });
    std::vector<std::vector<int>> told;
    calendar.SetOwner(PlaybackMonthGrid::kRecordSearch, [&told](int y, int m, int d) { told.push_back({y, m, d}); });
    ASSERT_TRUE(calendar.Create(&owner));
    ASSERT_TRUE(calendar.SetMonth(2000, 2));
    CPlaybackMyMonthDlgBmp& skin = calendar.Skin();
    EXPECT_EQ(skin.m_year.GetText(), "2000");
    EXPECT_EQ(skin.m_month.GetText(), "2");
    EXPECT_EQ(skin.m_weekdays[6].GetText(), "Sun");
    EXPECT_EQ(skin.m_days[0].GetText(), "");
    EXPECT_FALSE(skin.m_days[0].IsWindowEnabled());
    EXPECT_EQ(skin.m_days[1].GetText(), "1");
    EXPECT_EQ(skin.m_days[29].GetText(), "29");
    EXPECT_EQ(skin.m_days[30].GetText(), "");

    calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + 29);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (std::vector<int>{2000, 2, 29}));
    EXPECT_EQ(skin.m_days[29].GetFixedState(), PlaybackMonthGrid::kChosen);
    calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + 29);  // a repeat within 500 ms
    EXPECT_EQ(told.size(), 1u);

    calendar.SetLocked(true);
    tick += 1000;
    calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + 5);
    EXPECT_EQ(told.size(), 1u);
    calendar.SetLocked(false);
    calendar.SendMessage(WM_COMMAND, IDC_MONTH_DAY_FIRST + 5);
    EXPECT_EQ(told.size(), 2u);

    // The arrows move the month and the chosen day without telling the owner.
    calendar.SendMessage(WM_COMMAND, IDC_MONTH_MONTH_R);
    EXPECT_EQ(skin.m_month.GetText(), "3");
    EXPECT_EQ(told.size(), 2u);
    int y = 0, m = 0, d = 0;
    calendar.GetSelectedDate(&y, &m, &d);
    EXPECT_EQ(d, 5);

    // The owner page's tip shows over every day, the empty cells too.
    calendar.SetDayTip("Click the day");
    for (CxSkinButton& day : skin.m_days)
        EXPECT_EQ(day.GetToolTipText(), "Click the day");
    calendar.DestroyWindow();
    owner.DestroyWindow();
}

}  // namespace
