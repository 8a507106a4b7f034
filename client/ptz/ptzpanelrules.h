// PtzPanelRules: the PTZ panel's decisions without its widgets: what a refresh of the panel for a
// video window applies to (nothing, the panel reset, or the window's camera) and whether the
// camera's window is refreshed for what asked, the state buttons and texts a camera's window
// shows, and the panel's height for the camera's rights. Plain functions over a window's record,
// any thread.
#pragma once

#include "client/video/wndvideoinfo.h"

class PtzPanelRules {
public:
    // A window below 0 or one of a group (busy, kind 4) resets the panel; a window without a
    // record leaves it; any other window's camera is looked at.
    enum class Target { kNothing, kReset, kCamera };
    static Target TargetOf(int window, const WND_VIDEO_INFO* record);
    // A camera's window is refreshed when it plays live video: for a video just started only a
    // plain live window (kind 1), for a project's window only a project window (kind 3).
    static bool Refreshes(const WND_VIDEO_INFO& record, bool videoStarted, bool projectOnly);

    // The state buttons of a controllable camera's window, pressed or not, and the cruise
    // button's text.
    struct Buttons {
        bool simulate = false;
        bool sit = false;
        bool wiper = false;
        bool light = false;
        bool cruise = false;
        bool lock = false;
        const char* cruiseText = "Start";
    };
    static Buttons ButtonsOf(const WND_VIDEO_INFO& record, bool cruiseRuns, bool locked);
    // The auto-flip button's text.
    static const char* AutoFlipText(const WND_VIDEO_INFO& record)
    {
        return record.autoFlipOn != 0 ? "Stop" : "Auto-Flip";
    }

    // The panel is tall for a camera with the advanced PTZ right and short again for one with
    // only the PTZ right; otherwise it keeps its height.
    enum class Height { kKeep, kTall, kShort };
    static Height HeightFor(bool advancedRight, bool ptzRight, bool tallNow);
};
