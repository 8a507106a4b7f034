// The monitor task editor's checks without its windows: the item fields in the order the editor
// checks them, the task's name, and the refusal of a window's fifty-first row, each with the message
// it gives (untranslated; the editor translates it). Plain data, any thread.
#pragma once

#include <string>

namespace monitortaskrules {

// The whole text is a decimal integer of one to nine digits (spaces around, an optional sign).
bool IsInteger(const std::string& text);

struct ItemFields {
    std::string stay;
    std::string preset;
    bool windowChosen = false;
    std::string cameraId;
    bool streamChosen = false;
};
// Empty when the item may be added or updated.
std::string CheckItemFields(const ItemFields& fields);

struct TaskName {
    std::string message;  // empty: the name passes
    std::string name;     // the typed name without the spaces around it
};
TaskName CheckTaskName(const std::string& typed);

// A window's list is full: on the tab of all windows the message names the window ("%d").
std::string RowLimitText(bool onAllWindowsTab);

}  // namespace monitortaskrules
