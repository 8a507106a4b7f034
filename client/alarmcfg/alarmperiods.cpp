/*
 * Turns the six periods into minutes of the day, both ends included, and answers two questions
 * from them: which scheme boxes stay usable, and whether a save may go ahead. Nothing is kept
 * between calls; the dialog passes in the times it last read from its edits, which may be out of
 * range.
 */
#include "client/alarmcfg/alarmperiods.h"

#include <bitset>

bool PeriodTimes::InRange() const
{
    return beginHour >= 0 && beginHour <= 23 && beginMinute >= 0 && beginMinute <= 59 && endHour >= 0 &&
           endHour <= 23 && endMinute >= 0 && endMinute <= 59;
}

bool PeriodTimes::Valid() const
{
    return InRange() && Begin() <= End();
}

std::array<bool, kPeriodCount> UsablePeriodBoxes(const PeriodTable& periods)
{
    std::array<bool, kPeriodCount> usable{};
    // One bit for each minute, 0 to 1439; Valid() keeps the indexes set below inside it.
    std::bitset<24 * 60> covered;
    int last = kPeriodCount - 1;
    for (int p = 0; p < kPeriodCount; ++p) {
        const PeriodTimes& period = periods[static_cast<size_t>(p)];
        if (!period.Valid())
            continue;
        if (period.Begin() == 0 && period.End() == 24 * 60 - 1) {
            usable.fill(false);
            usable[static_cast<size_t>(p)] = true;
            return usable;
        }
        if (period.Begin() == 0 && period.End() == 0)
            continue;
        for (int m = period.Begin(); m <= period.End(); ++m)
            covered.set(static_cast<size_t>(m));
        // With 00:00-11:59 and 12:00-23:59 as the first two periods, last becomes 1 and boxes 3 to
        // 6 stay unusable. An invalid period adds no minutes, but its own box stays usable if it
        // lies before that point.
        if (covered.all()) {
            last = p;
            break;
        }
    }
    for (int p = 0; p <= last; ++p)
        usable[static_cast<size_t>(p)] = true;
    return usable;
}

PeriodCheck CheckPeriods(const PeriodTable& periods, const std::array<bool, kPeriodCount>& withScheme)
{
    PeriodCheck check;
    // All six are checked before any overlap, with or without a scheme, so a result never carries
    // both an invalid period and a conflict.
    for (int p = 0; p < kPeriodCount; ++p) {
        if (!periods[static_cast<size_t>(p)].Valid()) {
            check.invalid = p + 1;
            return check;
        }
    }
    for (int p = 0; p < kPeriodCount; ++p) {
        if (!withScheme[static_cast<size_t>(p)])
            continue;
        const PeriodTimes& period = periods[static_cast<size_t>(p)];
        for (int a = 0; a < p; ++a) {
            const PeriodTimes& accepted = periods[static_cast<size_t>(a)];
            // Two periods share a minute unless one ends before the other begins.
            if (withScheme[static_cast<size_t>(a)] && period.Begin() <= accepted.End() &&
                accepted.Begin() <= period.End()) {
                check.conflict = p + 1;
                check.conflictWith = a + 1;
                return check;
            }
        }
    }
    return check;
}
