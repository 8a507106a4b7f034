// The checks of the alarm configuration before a scheme is saved, without their windows: a new
// scheme's name against the working list, then the global page's values (cursor stay, name, the
// sound files), each with the message it gives and the box it shows in; and the state of the two
// "Sel All" boxes. Messages are untranslated; the windows translate them. Plain data, any thread.
#pragma once

#include <string>
#include <vector>

namespace alarmglobalrules {

inline constexpr int kMaxCursorStay = 600;  // seconds

// A new scheme's name: empty when no scheme of the working list has it.
std::string CheckNewName(const std::string& name, const std::vector<std::string>& names);

struct GlobalValues {
    std::string stay;           // the cursor stay edit (digits only)
    std::string name;           // the scheme name edit
    bool soundMissing = false;  // a sound that is on, of a checked type, names no file
};
struct GlobalCheck {
    std::string message;   // empty: the values pass
    bool warning = false;  // the box has the warning icon; else a plain OK box
    int stay = 0;          // the cursor stay when the values pass
};
// The stay, then the name, then the sound files.
GlobalCheck CheckGlobal(const GlobalValues& values);

// One notice type's sound and view switches.
struct Notice {
    bool sound = false;
    bool view = false;
};
struct SelectAll {
    bool sounds = false;
    bool views = false;
};
// Each "Sel All" box is ticked when every type it stands for has its switch on (none: false).
SelectAll SelectAllOf(const std::vector<Notice>& notices);

}  // namespace alarmglobalrules
