/*
 * Each function answers from its arguments alone and keeps nothing between calls, so a caller has
 * to pass the current state and lists each time.
 */
#include "client/bars/monitormenurules.h"

namespace monitormenurules {

std::string PauseText(int state)
{
    return state == kPaused ? "Resume" : "Pause";
}

bool PauseGreyed(int state)
{
    return state == kStopped;
}

Checked CheckedOf(const Running& running, const std::vector<std::string>& projects,
                  const std::vector<std::string>& tasks)
{
    // The name of a stopped item may still be in the lists, so the state is tested before the
    // search.
    if (running.state == kStopped)
        return {};
    const std::vector<std::string>& names = running.project ? projects : tasks;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == running.name)
            return {running.project, static_cast<int>(i)};
    return {};
}

RunDecision DecideRun(bool editorOpen, bool project, bool itemChecked)
{
    // Tested before itemChecked, so with the editor open even the running item cannot be stopped
    // from the menu.
    if (editorOpen)
        return {RunAction::Refuse, project ? "Task edit dialog be opend now. the project Can't be run!"
                                           : "Task edit dialog be opend now. the task Can't be run!"};
    return {itemChecked ? RunAction::Stop : RunAction::Start, ""};
}

PauseAction DecidePause(int state)
{
    if (state == kRunning)
        return PauseAction::Pause;
    if (state == kPaused)
        return PauseAction::Resume;
    // Stopped, or a value outside the named states: there is nothing to pause or resume.
    return PauseAction::None;
}

}  // namespace monitormenurules
