// The decisions of the project editors (the monitor project's and the TV-wall project's) without
// their windows: the entry buttons, the checks before an entry is added, updated or deleted and
// before the project is saved, each with the message it gives (untranslated; the windows translate
// them), and the TV-wall editor's periods. Plain data, any thread.
#pragma once

#include <string>
#include <vector>

namespace projectentryrules {

inline constexpr int kMaxNameBytes = 64;  // names are kept below 64 bytes

// Add and Update: a double click on a row loads it for an update; any other change of the
// selection, or clearing the entry, makes the entry a new one.
struct EntryButtons {
    bool add = true;
    bool update = false;
};
EntryButtons AfterDoubleClick(bool rowSelected, EntryButtons now);
EntryButtons ForNewEntry();

// The entry's task and start time against the rows' start times; row -1 for an added entry,
// else the row updated (its own start does not count, and it must be selected).
std::string CheckEntry(int row, bool updating, bool taskChosen, const std::string& start,
                       const std::vector<std::string>& starts);

// A refusal, or a question whose yes goes on.
struct Step {
    std::string message;
    bool question = false;
};
Step CheckDelete(int row);

// The project's name: not empty, not only spaces (where the editor refuses those), below 64 bytes.
std::string CheckName(const std::string& typed, bool blankRefused);
// A new project's name against the scheme's.
std::string CheckNewProject(bool nameTaken);

// A TV-wall period (minutes of the day) against the rows' periods, except one row.
struct Period {
    int start = 0;
    int end = 0;
};
struct PeriodCheck {
    std::string message;  // "The time is conflict with Period %d!" takes the period number
    int period = 0;       // from 1
};
PeriodCheck CheckPeriod(Period period, const std::vector<Period>& rows, int except);
// Whether two periods share a minute (bounds count).
bool PeriodsOverlap(Period a, Period b);
// A time of the day "HH:mm" as minutes: the number in its first two characters times 60 plus the
// number in its last two; 0 for a shorter text.
int Minutes(const std::string& text);

}  // namespace projectentryrules
