/*
 * Decides what the linkage dialogs may do, using only the values passed in and keeping no state
 * between calls. Edit texts pass through CheckStay and CheckPreset, which CheckVideoSettings and
 * the two link decisions build on. The first check that fails supplies the message and ends the
 * decision, so the order of the checks settles which message the user sees. A decision's window,
 * stay and preset are meant for use only when its message is empty.
 */
#include "client/alarmcfg/alarmlinkrules.h"

#include <algorithm>
#include <cstdlib>

namespace alarmlinkrules {

namespace {

// The number of a digits-only text; a long number is out of range, not wrapped.
long long NumberOf(const std::string& text)
{
    // Ten or more characters give 0, which is below both minimums, so the callers' range checks
    // refuse it. Nine digits reach at most 999999999, which also fits the int the callers cast to.
    return text.size() > 9 ? 0 : std::atoll(text.c_str());
}

bool Used(const std::vector<int>& windows, int window)
{
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace

std::string CheckStay(const std::string& text, int* stay)
{
    if (text.empty())
        return "Stay time can't be empty!";
    const long long value = NumberOf(text);
    // Both limits are allowed: 10 and 43200 pass, 9 and 43201 don't. *stay is written only after
    // this test, so on a refusal the caller keeps its own value.
    if (value < kMinStay || value > kMaxStay)
        return "The stay time should be between 10 seconds and 12 hours!";
    *stay = static_cast<int>(value);
    return {};
}

std::string CheckPreset(const std::string& text, int* preset)
{
    *preset = kNoPreset;
    if (text.empty())
        return {};
    const long long value = NumberOf(text);
    if (value < kMinPreset || value > kMaxPreset)
        return "Preset pos value must between 1 and 128!";
    *preset = static_cast<int>(value);
    return {};
}

VideoValues CheckVideoSettings(const VideoSettings& settings)
{
    VideoValues values;
    values.message = CheckStay(settings.stay, &values.stay);
    if (values.message.empty())
        values.message = CheckPreset(settings.preset, &values.preset);
    if (!values.message.empty())
        return values;
    // Index 0 is "auto" and skips the used check, because no window is chosen yet. Index 3 means
    // window 2, so it is refused when the used windows are {0, 2}.
    if (settings.windowIndex < 0)
        values.message = "Please select the window number!";
    else if (settings.windowIndex > 0 && Used(settings.usedWindows, settings.windowIndex - 1))
        values.message = "Current window exists!";
    return values;
}

int AutoWindow(const std::vector<int>& usedWindows, int maxWindows)
{
    int window = 0;
    // Ends at the first gap, whatever the order or duplicates in the list: {3, 1, 0} gives 2. With
    // 0 to 8 used and nine windows it stops at 9, which is refused.
    while (Used(usedWindows, window))
        ++window;
    return window >= maxWindows || window > kLastWindow ? -1 : window;
}

VideoLinkDecision DecideVideoLink(const VideoLink& link)
{
    VideoLinkDecision decision;
    switch (link.target) {
        case Target::Nothing:
            decision.message = "Please select a camera!";
            return decision;
        case Target::Unknown:
            decision.message = "Please select an alarm channel!";
            return decision;
        case Target::IpcDevice:
        case Target::Channel:
            break;
        case Target::AlarmOutput:
        case Target::Other:
            decision.message = "Please select a camera!";
            return decision;
    }
    if (!link.liveRight) {
        decision.message = "No right to monitor";
        return decision;
    }
    const VideoValues values = CheckVideoSettings(link.settings);
    // Copied before the message is looked at, so a refused link still reports the values that did
    // pass.
    decision.stay = values.stay;
    decision.preset = values.preset;
    if (!values.message.empty()) {
        decision.message = values.message;
        return decision;
    }
    if (link.linked) {
        decision.message = "This policy is exist!";
        return decision;
    }
    decision.window = link.settings.windowIndex - 1;
    // CheckVideoSettings has already refused a selection of -1, so a negative window here can only
    // come from "auto", as 0 - 1.
    if (decision.window < 0) {
        decision.window = AutoWindow(link.settings.usedWindows, link.maxWindows);
        if (decision.window < 0)
            decision.message = "All windows are exist!";
    }
    return decision;
}

OutputLinkDecision DecideOutputLink(Target target, const std::string& stayText, bool linked)
{
    OutputLinkDecision decision;
    if (target != Target::AlarmOutput) {
        decision.message = "Please select an alarm out channel!";
        return decision;
    }
    // The stay is judged before the duplicate, so a bad stay is reported even for an output that
    // is already linked.
    decision.message = CheckStay(stayText, &decision.stay);
    if (decision.message.empty() && linked)
        decision.message = "This action is exist!";
    return decision;
}

std::string CheckUnlink(bool onLink, bool video)
{
    if (onLink)
        return {};
    return video ? "Please select an link channel!" : "Please select an link alarmout!";
}

}  // namespace alarmlinkrules
