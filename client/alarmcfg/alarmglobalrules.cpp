/*
 * Decides whether a scheme's name and global values may be saved and whether the "Sel All" boxes
 * are ticked. The functions keep no state and work only on their arguments, and a refusal comes
 * back as a message text for the caller to show.
 */
#include "client/alarmcfg/alarmglobalrules.h"

#include <algorithm>
#include <cstdlib>

namespace alarmglobalrules {

std::string CheckNewName(const std::string& name, const std::vector<std::string>& names)
{
    // An exact comparison, so "day" is still free when "Day" is taken.
    if (std::find(names.begin(), names.end(), name) != names.end())
        return "In global config, this alarm scheme name has exist!";
    return {};
}

GlobalCheck CheckGlobal(const GlobalValues& values)
{
    GlobalCheck check;
    // Leaves check.stay at 0, so a refused value never reaches the caller.
    const auto refuse = [&check](const char* text, bool warning) {
        check.message = text;
        check.warning = warning;
        return check;
    };
    if (values.stay.empty())
        return refuse("In global config, alarm cursor stay time can't be empty!", true);
    // A long number is above the bound in any case.
    const int stay = values.stay.size() > 4 ? kMaxCursorStay + 1 : std::atoi(values.stay.c_str());
    if (stay > kMaxCursorStay)
        return refuse("In global config, alarm cursor stay time should be less than 10 minutes!", false);
    if (values.name.empty())
        return refuse("In global config, alarm scheme name can't be empty!", true);
    // Only a name made up of spaces is refused; " Eve " passes with its spaces kept.
    if (values.name.find_first_not_of(' ') == std::string::npos)
        return refuse("In global config, alarm scheme name can't be blank!", true);
    if (values.soundMissing)
        return refuse("The sound file can not be found!", false);
    check.stay = stay;
    return check;
}

SelectAll SelectAllOf(const std::vector<Notice>& notices)
{
    // Starts from true so that one switch that is off clears its box; an empty list starts from
    // false.
    SelectAll all{!notices.empty(), !notices.empty()};
    for (const Notice& n : notices) {
        all.sounds = all.sounds && n.sound;
        all.views = all.views && n.view;
    }
    return all;
}

}  // namespace alarmglobalrules
