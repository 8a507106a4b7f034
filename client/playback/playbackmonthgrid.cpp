/*
 * Does the date arithmetic of a month laid out in Monday-first cells, without touching a window.
 * The chosen day and today are kept as cell indexes, not dates, so they hold only for the month
 * shown and are worked out again from first_ whenever it changes. SetMonth is the one place that
 * replaces the month, and it changes nothing when the date is refused.
 */
#include "client/playback/playbackmonthgrid.h"

#include <ctime>

int PlaybackMonthGrid::DaysInMonth(int year, int month)
{
    switch (month) {
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 2:
            // Century years are leap only when 400 divides them: 2000 has 29 days, 1900 has 28.
            return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
        default:
            return 31;
    }
}

int PlaybackMonthGrid::FirstColumn(int year, int month)
{
    if (year < 1900 || month < 1 || month > 12)
        return -1;
    struct tm first {};
    first.tm_year = year - 1900;
    first.tm_mon = month - 1;
    first.tm_mday = 1;
    // A negative value lets mktime work out itself whether daylight saving time applies.
    first.tm_isdst = -1;
    first.tm_wday = -1;  // set by a conversion that succeeds
    mktime(&first);
    if (first.tm_wday < 0 || first.tm_wday > 6)
        return -1;
    // tm_wday counts from Sunday as 0, the columns from Monday as 0: Sunday becomes 6 and Monday
    // (1 + 6) % 7 = 0.
    return (first.tm_wday + 6) % 7;
}

bool PlaybackMonthGrid::SetMonth(int year, int month)
{
    const int first = FirstColumn(year, month);
    if (first < 0)
        return false;
    year_ = year;
    month_ = month;
    first_ = first;
    days_ = DaysInMonth(year, month);
    return true;
}

void PlaybackMonthGrid::Start(int year, int month, int day)
{
    todayYear_ = year;
    todayMonth_ = month;
    todayDay_ = day;
    // Cleared first, so a refused date leaves no day marked.
    chosen_ = today_ = -1;
    if (!SetMonth(year, month))
        return;
    MarkTodayIfShown();
    chosen_ = today_;
}

void PlaybackMonthGrid::MarkTodayIfShown()
{
    today_ = (year_ == todayYear_ && month_ == todayMonth_) ? first_ + todayDay_ - 1 : -1;
}

void PlaybackMonthGrid::MoveMonth(Arrow arrow)
{
    // Taken before SetMonth replaces first_, since the index alone would mean another day in the
    // new month.
    const int offset = chosen_ >= 0 ? chosen_ - first_ : -1;
    int year = year_, month = month_;
    switch (arrow) {
        case kYearBack:
            --year;
            break;
        case kYearOn:
            ++year;
            break;
        case kMonthBack:
            if (--month < 1) {
                month = 12;
                --year;
            }
            break;
        case kMonthOn:
            if (++month > 12) {
                month = 1;
                ++year;
            }
            break;
    }
    if (!SetMonth(year, month))
        return;  // the time conversion refuses it: the month stays
    chosen_ = today_ = -1;
    MarkTodayIfShown();
    // From January 31 the offset is 30; February 2001 has 28 days, so it becomes 27, the 28th. The
    // shortened offset stays: going back to January gives the 28th, not the 31st.
    if (offset >= 0)
        chosen_ = first_ + (offset < days_ ? offset : days_ - 1);
}

bool PlaybackMonthGrid::ClickDay(int index, uint32_t tick)
{
    if (DayAt(index) == 0)
        return false;
    if (ownerKind != kLocalRecordSearch && locked)
        return false;
    // Only the same cell is held back. A refused repeat does not renew lastClick_, so steady
    // clicking gets through again once kRepeatMs has passed since the last accepted click.
    if (index == lastClickIndex_ && tick - lastClick_ < kRepeatMs)
        return false;
    lastClick_ = tick;
    lastClickIndex_ = index;
    chosen_ = index;
    return true;
}

void PlaybackMonthGrid::GetSelectedDate(int* year, int* month, int* day) const
{
    *year = year_;
    *month = month_;
    *day = chosen_ >= 0 ? chosen_ - first_ + 1 : 0;
}

PlaybackMonthGrid::State PlaybackMonthGrid::StateOf(int index) const
{
    // Tested before today, so the chosen mark covers today's, which returns when another day is
    // chosen.
    if (index == chosen_)
        return kChosen;
    if (index == today_)
        return kToday;
    return kNormal;
}

int PlaybackMonthGrid::DayAt(int index) const
{
    if (index < first_ || index >= first_ + days_ || index >= kButtons)
        return 0;
    return index - first_ + 1;
}
