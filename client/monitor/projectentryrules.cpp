/*
 * Decides whether entries, names and time periods typed for a project are acceptable, and hands
 * back message text rather than showing it. The functions keep no state, and in the string checks
 * an empty result means accepted. Each check stops at its first failure, so the order of the tests
 * decides which message appears.
 */
#include "client/monitor/projectentryrules.h"

#include <cstdlib>

namespace projectentryrules {

EntryButtons AfterDoubleClick(bool rowSelected, EntryButtons now)
{
    return rowSelected ? EntryButtons{false, true} : now;
}

EntryButtons ForNewEntry()
{
    return {};
}

std::string CheckEntry(int row, bool updating, bool taskChosen, const std::string& start,
                       const std::vector<std::string>& starts)
{
    if (updating && row < 0)
        return "Please select a subItem first!";
    if (!taskChosen)
        return "Please select a task firstly!";
    // The entry at index row is not compared with itself, so an update may keep its start; a
    // negative row exempts none.
    for (size_t other = 0; other < starts.size(); ++other)
        if (static_cast<int>(other) != row && starts[other] == start)
            return "Time is exist!Can't be added!";
    return {};
}

Step CheckDelete(int row)
{
    if (row < 0)
        return {"Please select a subItem first!"};
    return {"Are you sure to delete this item?", true};
}

std::string CheckName(const std::string& typed, bool blankRefused)
{
    if (typed.empty())
        return "Project name can't be empty!";
    if (blankRefused && typed.find_first_not_of(" \t\r\n\v\f") == std::string::npos)
        return "Project name can't be blank!";
    // Counts bytes, not characters, and a length equal to the limit is already refused.
    if (typed.size() >= static_cast<size_t>(kMaxNameBytes))
        return "The name should be less than 64!";
    return {};
}

std::string CheckNewProject(bool nameTaken)
{
    return nameTaken ? "This project has exited!" : "";
}

bool PeriodsOverlap(Period a, Period b)
{
    // Both ends are inclusive: 60-120 and 120-180 overlap because they share minute 120.
    return a.start <= b.end && b.start <= a.end;
}

int Minutes(const std::string& text)
{
    if (text.size() < 2)
        return 0;
    // Hours come from the first two characters and minutes from the last two, so "08:30" gives 8 *
    // 60 + 30 = 510.
    const int hours = std::atoi(text.substr(0, 2).c_str());
    const int minutes = std::atoi(text.substr(text.size() - 2).c_str());
    return hours * 60 + minutes;
}

PeriodCheck CheckPeriod(Period period, const std::vector<Period>& rows, int except)
{
    if (period.end <= period.start)
        return {"The time is invalid!", 0};
    // The first conflicting row is reported, numbered from 1 for the %d in the message.
    for (size_t row = 0; row < rows.size(); ++row)
        if (static_cast<int>(row) != except && PeriodsOverlap(period, rows[row]))
            return {"The time is conflict with Period %d!", static_cast<int>(row) + 1};
    return {};
}

}  // namespace projectentryrules
