// The alarm video window's decisions, without the window: the window a linked camera's video goes
// to, and the talk button's text and state. Plain data, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace alarmvideorules {

// What the choice of a window looks at: per usable window whether it is busy and how many videos
// wait behind it; the window the link asks for; the window of a running talk (-1: none).
struct Windows {
    std::vector<bool> busy;
    std::vector<size_t> waiting;
    int talkWindow = -1;
};

// The window a video goes to, -1 when it is refused (no usable window, or a window beyond them
// asked for). Not chosen by the program (autoSelect off): the asked window. Else the first free
// window; with all busy and cover on, the next window in turn (rotation, kept between calls and
// reset by a free window) past the talk's, the talk's own when it is the only one; with cover off,
// the window with the fewest waiting (the first of them).
int ChooseWindow(const Windows& windows, int asked, bool autoSelect, bool cover, int* rotation);

// The talk button: "StartTalk" or "StopTalk" (running: a talk runs), usable while the window's
// camera can be talked to and no talk runs, or the running talk is with that camera.
struct TalkButton {
    std::string text;
    bool enabled = false;
};
TalkButton TalkButtonOf(bool running, bool hasTarget, bool talkingWithTarget);

}  // namespace alarmvideorules
