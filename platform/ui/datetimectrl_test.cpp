// The date and time pickers: made from a template, the starting value, local date and time in and
// out both as fields and as seconds since 1970, the field each shows, and the values refused.
#include "platform/ui/datetimectrl.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDateTimeEdit>

#include "platform/ui/cdialog.h"
#include "platform/ui/localmoment.h"

namespace {

constexpr UINT kTemplate = 316;
constexpr UINT IDC_DATE = 1440, IDC_TIME = 1442;

class PickerDialog : public CDialog {
public:
    // The template is registered in the constructor body, so it is in place before a test calls
    // Create with its id. Each new dialog registers it again.
    PickerDialog() : CDialog(kTemplate)
    {
        DialogTemplate t;
        t.id = kTemplate;
        t.caption = "Pickers";
        t.cx = 200;
        t.cy = 40;
        t.items = {
            {"SysDateTimePick32", "", IDC_DATE, 7, 7, 80, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP},
            {"SysDateTimePick32", "", IDC_TIME, 97, 7, 80, 14,
             WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT | DTS_UPDOWN},
        };
        RegisterDialogTemplate(t);
    }
    // The dialog makes the controls from their window class names, so their C++ type is known only
    // at run time; the cast gives null if the item is missing or of another type.
    CDateTimeCtrl* Date() { return dynamic_cast<CDateTimeCtrl*>(GetDlgItem(IDC_DATE)); }
    CDateTimeCtrl* Time() { return dynamic_cast<CDateTimeCtrl*>(GetDlgItem(IDC_TIME)); }
};

// The expected seconds come from the C library, independently of Qt. std::tm counts years from
// 1900 and months from 0, so March 2012 goes in as 112 and 2; tm_isdst of -1 lets mktime find out
// whether summer time applies.
time_t LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(DateTimeCtrl, TemplatePickersStartNowAndShowTheirField)
{
    // The pickers read the clock as Qt does; std::time may read a coarser clock that lags it by a
    // tick, so across a second's turn it can name the second before the pickers'.
    const time_t before = QDateTime::currentSecsSinceEpoch();
    PickerDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    const time_t after = QDateTime::currentSecsSinceEpoch();
    ASSERT_NE(dialog.Date(), nullptr);
    ASSERT_NE(dialog.Time(), nullptr);
    EXPECT_FALSE(dialog.Date()->ShowsTimeOfDay());
    EXPECT_TRUE(dialog.Time()->ShowsTimeOfDay());
    EXPECT_STREQ(dialog.Date()->GetRuntimeClassName(), "CDateTimeCtrl");
    // The moment each picker was made is not known exactly, so its value is held between the two
    // clock readings. Reading whole seconds drops the milliseconds on both sides alike.
    for (CDateTimeCtrl* picker : {dialog.Date(), dialog.Time()}) {
        time_t value = 0;
        ASSERT_EQ(picker->GetTime(&value), GDT_VALID);
        EXPECT_GE(value, before);
        EXPECT_LE(value, after);
    }
    auto* dateEdit = qobject_cast<QDateTimeEdit*>(dialog.Date()->GetWidget());
    auto* timeEdit = qobject_cast<QDateTimeEdit*>(dialog.Time()->GetWidget());
    ASSERT_NE(dateEdit, nullptr);
    ASSERT_NE(timeEdit, nullptr);
    EXPECT_EQ(dateEdit->displayFormat().toStdString(), "yyyy-MM-dd");
    EXPECT_TRUE(dateEdit->calendarPopup());
    EXPECT_EQ(timeEdit->displayFormat().toStdString(), "HH:mm:ss");
    dialog.DestroyWindow();
}

TEST(DateTimeCtrl, LocalDateAndTimeGoInAndOutWhole)
{
    PickerDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    CDateTimeCtrl& time = *dialog.Time();

    // A time-of-day picker keeps the date it was given, as the system's does.
    SYSTEMTIME in{};
    in.wYear = 2012;
    in.wMonth = 3;
    in.wDay = 5;
    in.wHour = 9;
    in.wMinute = 7;
    in.wSecond = 3;
    ASSERT_TRUE(time.SetTime(&in));
    SYSTEMTIME out{};
    ASSERT_EQ(time.GetTime(&out), GDT_VALID);
    EXPECT_EQ(out.wYear, 2012);
    EXPECT_EQ(out.wMonth, 3);
    EXPECT_EQ(out.wDay, 5);
    EXPECT_EQ(out.wDayOfWeek, 1);  // a Monday
    EXPECT_EQ(out.wHour, 9);
    EXPECT_EQ(out.wMinute, 7);
    EXPECT_EQ(out.wSecond, 3);
    // The same value read as seconds must agree with the fields read above, counted by mktime.
    time_t seconds = 0;
    ASSERT_EQ(time.GetTime(&seconds), GDT_VALID);
    EXPECT_EQ(seconds, LocalSeconds(2012, 3, 5, 9, 7, 3));

    // Seconds since 1970 are read and written as local time.
    ASSERT_TRUE(dialog.Date()->SetTime(LocalSeconds(1975, 12, 31, 23, 59, 59)));
    ASSERT_EQ(dialog.Date()->GetTime(&out), GDT_VALID);
    EXPECT_EQ(out.wYear, 1975);
    EXPECT_EQ(out.wMonth, 12);
    EXPECT_EQ(out.wDay, 31);
    EXPECT_EQ(out.wHour, 23);
    EXPECT_EQ(out.wSecond, 59);
    dialog.DestroyWindow();
}

TEST(DateTimeCtrl, ValuesThatAreNoDateLeaveThePickerAsItWas)
{
    PickerDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    CDateTimeCtrl& date = *dialog.Date();
    // A known value is set first, so that the check at the end can tell whether a refused one
    // changed the picker. The leap day of 2020 is itself valid and must be taken.
    ASSERT_TRUE(date.SetTime(LocalSeconds(2020, 2, 29, 12, 0, 0)));
    struct Case {
        WORD year, month, day, hour, minute, second;
    };
    // The first five cases break one rule apiece and keep the other fields valid, so a failure
    // names the check that let the value through. The fifth is a real calendar date and is refused
    // for its year alone.
    const Case refused[] = {
        {2021, 2, 29, 0, 0, 0},   // no leap day
        {2020, 13, 1, 0, 0, 0},   // month 13
        {2020, 1, 1, 24, 0, 0},   // hour 24
        {2020, 1, 1, 0, 60, 0},   // minute 60
        {1600, 12, 31, 0, 0, 0},  // before the first year
        {0, 0, 0, 0, 0, 0},       // all zero
    };
    for (const Case& c : refused) {
        SYSTEMTIME t{};
        t.wYear = c.year;
        t.wMonth = c.month;
        t.wDay = c.day;
        t.wHour = c.hour;
        t.wMinute = c.minute;
        t.wSecond = c.second;
        EXPECT_FALSE(date.SetTime(&t)) << c.year << "-" << c.month << "-" << c.day;
    }
    EXPECT_FALSE(date.SetTime(nullptr));
    time_t value = 0;
    ASSERT_EQ(date.GetTime(&value), GDT_VALID);
    EXPECT_EQ(value, LocalSeconds(2020, 2, 29, 12, 0, 0));

    // This picker was never created and has no widget, which reading and writing must report
    // instead of reaching for an editor.
    CDateTimeCtrl unmade;
    SYSTEMTIME t{};
    EXPECT_EQ(unmade.GetTime(&t), GDT_ERROR);
    EXPECT_EQ(unmade.GetTime(&value), GDT_ERROR);
    EXPECT_FALSE(unmade.SetTime(value));
    dialog.DestroyWindow();
}

}  // namespace

TEST(DateTimeCtrl, AFormatOfItsOwnShowsHoursAndMinutesAndKeepsTheValue)
{
    PickerDialog dialog;
    ASSERT_TRUE(dialog.Create(kTemplate));
    CDateTimeCtrl& time = *dialog.Time();
    SYSTEMTIME in{};
    in.wYear = 2012;
    in.wMonth = 3;
    in.wDay = 5;
    in.wHour = 9;
    in.wMinute = 7;
    in.wSecond = 3;
    ASSERT_TRUE(time.SetTime(&in));
    // The empty format is tried before the good one and must be refused; the next call then shows
    // that the refusal left the picker usable.
    EXPECT_FALSE(time.SetFormat(""));
    ASSERT_TRUE(time.SetFormat("HH:mm"));
    auto* timeEdit = qobject_cast<QDateTimeEdit*>(time.GetWidget());
    ASSERT_NE(timeEdit, nullptr);
    EXPECT_EQ(timeEdit->displayFormat().toStdString(), "HH:mm");
    EXPECT_EQ(timeEdit->text().toStdString(), "09:07");
    // The format now hides the date and the seconds, yet the day must still be 5: a format that
    // cut the value to its own fields would lose it.
    SYSTEMTIME out{};
    ASSERT_EQ(time.GetTime(&out), GDT_VALID);
    EXPECT_EQ(out.wDay, 5);
    EXPECT_EQ(out.wHour, 9);
    EXPECT_EQ(out.wMinute, 7);
    dialog.DestroyWindow();
}

// The moment is built in three ways, from numbers, from two SYSTEMTIMEs and from a date alone, and
// compared with mktime. The second SYSTEMTIME lends only its time of day, so its date in 1999 must
// not show. Without a time the moment is midnight, 12 * 3600 + 30 * 60 + 15 = 45015 seconds
// earlier on a day whose clock is not changed in those hours.
TEST(LocalMoment, FieldsOfADayAndATimeMakeTheLocalMomentAsTheCLibraryCountsIt)
{
    std::tm noon{};
    noon.tm_year = 2012 - 1900;
    noon.tm_mon = 2;
    noon.tm_mday = 5;
    noon.tm_hour = 12;
    noon.tm_min = 30;
    noon.tm_sec = 15;
    noon.tm_isdst = -1;
    const int64_t expected = static_cast<int64_t>(std::mktime(&noon));
    EXPECT_EQ(LocalMoment(2012, 3, 5, 12, 30, 15), expected);
    EXPECT_EQ(LocalMoment(MakeSystemTime(2012, 3, 5), MakeSystemTime(1999, 1, 1, 12, 30, 15)), expected);
    EXPECT_EQ(LocalMoment(2012, 3, 5), expected - (12 * 3600 + 30 * 60 + 15));
    EXPECT_EQ(LocalMoment(2012, 3, 32), LocalMoment(2012, 4, 1));  // carried over into April

    // The date is a Monday, which would be 1, but MakeSystemTime leaves the weekday at 0, so a
    // reader must not rely on that field.
    const SYSTEMTIME t = MakeSystemTime(2012, 3, 5, 23, 59, 58);
    EXPECT_EQ(t.wYear, 2012);
    EXPECT_EQ(t.wMonth, 3);
    EXPECT_EQ(t.wDay, 5);
    EXPECT_EQ(t.wHour, 23);
    EXPECT_EQ(t.wMinute, 59);
    EXPECT_EQ(t.wSecond, 58);
    EXPECT_EQ(t.wDayOfWeek, 0);
    EXPECT_EQ(t.wMilliseconds, 0);
}

TEST(LocalMoment, TodayIsTheDateTheCLibraryGivesForNow)
{
    const std::time_t now = std::time(nullptr);
    std::tm day{};
    localtime_r(&now, &day);
    const int64_t midnight = LocalMoment(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    // Unless the day turned between the two readings, today's moments are on the day of now.
    const int64_t atNoon = LocalMomentToday(12, 0, 0);
    // On the same day noon is about 12 hours after midnight. If the day turned in between, noon
    // belongs to the next day, about 36 hours after the old midnight, and the comparison is
    // skipped.
    if (atNoon - midnight < 24 * 3600)
        EXPECT_EQ(atNoon, LocalMoment(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, 12, 0, 0));
    // Today's midnight has already passed, so it cannot be later than the present moment.
    EXPECT_LE(LocalMomentToday(0, 0, 0), static_cast<int64_t>(std::time(nullptr)));
}
