/*
 * Turns what the operator typed or selected into a message, a value or both. The checks stop at
 * the first rule broken and return its text; an empty message lets the action go on, except in
 * CheckDeleteLink, which has a text either way and tells a question from a refusal by its flag. Of
 * these checks only CheckSave depends on the state, so Opened must have run before it.
 */
#include "client/tvwall/alarmlinkeditorstate.h"

#include "client/monitor/monitorpageservices.h"

void AlarmLinkEditorState::Opened(bool isNew)
{
    modified_ = false;
    isNew_ = isNew;
    saved_ = false;
}

std::string AlarmLinkEditorState::CheckMapping(bool sourcesChosen, const std::string& presetText, uint8_t* preset)
{
    if (!sourcesChosen)
        return "The alarm source and video source can't be empty!";
    *preset = 255;
    if (presetText.empty())
        return {};
    const int value = monitorpages::ReadNumber(presetText);
    if (value < 1 || value > 128)
        return "Preset pos value must between 1 and 128!";
    *preset = static_cast<uint8_t>(value);
    return {};
}

std::string AlarmLinkEditorState::CheckStay(const std::string& text)
{
    if (text.empty())
        return "Stay time can't be empty!";
    const int value = monitorpages::ReadNumber(text);
    if (value < monitorpages::kMinStay || value > monitorpages::kMaxStay)
        return "The stay time should be between 10 seconds and 12 hours!";
    return {};
}

AlarmLinkEditorState::Step AlarmLinkEditorState::CheckDeleteLink(int row)
{
    if (row < 0)
        return {"Please select a subItem first!", false};
    return {"Are you sure to delete this item?", true};
}

AlarmLinkEditorState::NameCheck AlarmLinkEditorState::CheckSave(
    bool missionThere, const std::string& typed,
    const std::function<bool(const std::string& name)>& takenByAnother) const
{
    if (!missionThere)
        return {"Please set videos!", false, false, ""};
    if (typed.empty())
        return {"Task name can't be empty!", false, false, ""};
    const std::string name = monitorpages::Trimmed(typed);
    if (name.empty())
        return {"The empty name is not allowed!", true, false, ""};
    // Counts bytes after trimming, so blanks around a name cost nothing.
    if (name.size() >= static_cast<size_t>(monitorpages::kMaxNameBytes))
        return {"The name should be less than 64!", true, false, ""};
    if (isNew_ && takenByAnother && takenByAnother(name))
        return {"This task has exited!", true, true, ""};
    return {"", false, false, name};
}

AlarmLinkEditorState::Window AlarmLinkEditorState::WindowOf(const std::string& text)
{
    // "3-12" gives screen 2 and window 11. Without a dash substr takes the whole text, so "2"
    // gives screen 1 and window -1.
    const size_t dash = text.find('-');
    return {monitorpages::ReadNumber(text.substr(0, dash)) - 1,
            dash == std::string::npos ? -1 : monitorpages::ReadNumber(text.substr(dash + 1)) - 1};
}
