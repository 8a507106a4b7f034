// DevicTreeRules: the device tree panel's decisions without its widgets: which items refuse to
// open (an offline device, unless a project is being edited), and what opening a camera from a
// tree comes to: the check before it and the message each refusal gives, in a box or in the video
// window (untranslated; the panel translates them). Plain functions, any thread.
#pragma once

#include <string>

class DevicTreeRules {
public:
    // The trees of the panel.
    enum class Tree { kOrganization, kResult, kAlarmOut };
    // Whether an item refuses to expand: on the alarm-output tree an offline device; anywhere an
    // offline decoder; on the result tree an offline device, and on the organisation tree an
    // offline device or matrix, unless a project is being edited.
    static bool RefusesExpand(Tree tree, int type, bool online, bool projectEditing);

    // What opening a camera in the selected video window (-1: none) needs, in order: a window, no
    // monitor project running, the camera online and the right to see it.
    struct Open {
        int window = -1;
        bool projectRunning = false;
        bool online = true;
        bool right = false;
    };
    enum class Shown { kOpened, kBox, kWindowText, kNothing };
    struct OpenStep {
        Shown shown = Shown::kOpened;
        std::string message;  // for a box or the window's text
    };
    static OpenStep CheckOpen(const Open& open);
};
