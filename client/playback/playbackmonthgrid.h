// The month calendar's state without windows: the shown month laid out on a grid of 42 days
// (six weeks, Monday first), today's mark, the chosen day, the arrows that keep the chosen day
// (clamped to the month) and the day clicks with their lock and repeat guard. UI thread only.
#pragma once

#include <cstdint>

class PlaybackMonthGrid {
public:
    static constexpr int kButtons = 42;
    static constexpr uint32_t kRepeatMs = 500;
    // Owner kinds: the record search, the alarm search, the local record search.
    enum OwnerKind { kRecordSearch = 0, kAlarmSearch = 1, kLocalRecordSearch = 2 };
    // Button states: the day buttons' fixed states.
    enum State { kNormal = 0, kChosen = 1, kToday = 2 };
    enum Arrow { kYearBack, kYearOn, kMonthBack, kMonthOn };

    static int DaysInMonth(int year, int month);
    // The weekday of the 1st as a column (Monday 0 .. Sunday 6); -1 when the local-time
    // conversion refuses the date (a year below 1900, a month outside 1..12).
    static int FirstColumn(int year, int month);

    // Today's date; shows today's month with today chosen and marked.
    void Start(int year, int month, int day);
    // Shows a month; false (nothing changed) when the date is refused.
    bool SetMonth(int year, int month);
    // An arrow: the month changes, the chosen day keeps its number or becomes the month's last.
    void MoveMonth(Arrow arrow);
    // A day button clicked at tick (ms): true when the owner is to be told of the chosen day.
    bool ClickDay(int index, uint32_t tick);

    // (year, month, day) of the chosen day; day 0 when none is chosen.
    void GetSelectedDate(int* year, int* month, int* day) const;
    State StateOf(int index) const;
    // The day number a button carries, 0 for a button outside the month.
    int DayAt(int index) const;

    int year() const { return year_; }
    int month() const { return month_; }
    int days() const { return days_; }
    int firstIndex() const { return first_; }
    int todayIndex() const { return today_; }

    int ownerKind = kRecordSearch;
    bool locked = false;  // set by the record search after a search, cleared by its answer

private:
    void MarkTodayIfShown();

    int year_ = 1970, month_ = 1, days_ = 31, first_ = 3;
    int chosen_ = -1, today_ = -1;
    int todayYear_ = 0, todayMonth_ = 0, todayDay_ = 0;
    uint32_t lastClick_ = 0;
    int lastClickIndex_ = -1;
};
