// The six periods of the alarm scheme table as minutes of the day: which of their scheme boxes
// can be used, and the checks of a save (a period out of range, two periods with schemes that
// share a minute). Pure functions.
#pragma once

#include <array>

struct PeriodTimes {
    int beginHour = 0;
    int beginMinute = 0;
    int endHour = 23;
    int endMinute = 59;

    bool InRange() const;
    // In range and not ending before it begins.
    bool Valid() const;
    int Begin() const { return beginHour * 60 + beginMinute; }
    int End() const { return endHour * 60 + endMinute; }
    bool Holds(int minute) const { return Begin() <= minute && minute <= End(); }
};

inline constexpr int kPeriodCount = 6;
using PeriodTable = std::array<PeriodTimes, kPeriodCount>;

// The boxes that can be used: a valid period of exactly 00:00-23:59 leaves only its own box; else
// the boxes up to the first valid period after which no minute of the day is left uncovered
// (00:00-00:00 covers nothing), all six when minutes stay uncovered.
std::array<bool, kPeriodCount> UsablePeriodBoxes(const PeriodTable& periods);

// The outcome of the checks of a save (periods numbered from 1; 0 none).
struct PeriodCheck {
    int invalid = 0;       // the first period out of range or ending before it begins
    int conflict = 0;      // a period with a scheme that shares a minute with ...
    int conflictWith = 0;  // ... this earlier one
    bool Ok() const { return invalid == 0 && conflict == 0; }
};

// Every period must be valid; periods with a scheme must not share a minute with an earlier one.
PeriodCheck CheckPeriods(const PeriodTable& periods, const std::array<bool, kPeriodCount>& withScheme);
