// The decisions of the bottom tool bar's monitor menu without its windows: the pause item, which
// project or task carries the check, and what choosing an item or pause does to the monitor
// runner. Texts are untranslated; the bar translates them. Plain data, UI thread.
#pragma once

#include <string>
#include <vector>

namespace monitormenurules {

// The running monitor item's states as the configuration keeps them.
inline constexpr int kStopped = 1;
inline constexpr int kPaused = 2;
inline constexpr int kRunning = 3;

struct Running {
    std::string name;
    bool project = false;
    int state = kStopped;
};

// "Pause", or "Resume" while paused; greyed while stopped.
std::string PauseText(int state);
bool PauseGreyed(int state);

// The item carrying the check: the first project (projects come first) or task of the running
// item's kind and name, while it is not stopped. index -1: none.
struct Checked {
    bool project = false;
    int index = -1;
};
Checked CheckedOf(const Running& running, const std::vector<std::string>& projects,
                  const std::vector<std::string>& tasks);

// A project or task chosen: refused while the task editor is open; the checked item stops;
// another starts (stopping the one that runs).
enum class RunAction { Refuse, Stop, Start };
struct RunDecision {
    RunAction action = RunAction::Start;
    std::string message;
};
RunDecision DecideRun(bool editorOpen, bool project, bool itemChecked);

// Pause or resume by the state: a running item pauses, a paused one resumes.
enum class PauseAction { None, Pause, Resume };
PauseAction DecidePause(int state);

}  // namespace monitormenurules
