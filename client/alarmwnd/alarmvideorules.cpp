/*
 * Decides from its arguments alone; the only state carried between calls is the caller's rotation,
 * which ChooseWindow resets or advances on the automatic paths that use it.
 */
#include "client/alarmwnd/alarmvideorules.h"

namespace alarmvideorules {

int ChooseWindow(const Windows& windows, int asked, bool autoSelect, bool cover, int* rotation)
{
    const int w = static_cast<int>(windows.busy.size());
    if (w <= 0)
        return -1;
    if (!autoSelect)
        return asked < w ? asked : -1;
    for (int i = 0; i < w; ++i) {
        if (!windows.busy[static_cast<size_t>(i)]) {
            *rotation = 0;
            return i;
        }
    }
    if (cover) {
        // The window of a running talk is skipped; when it is the only one, the video waits
        // behind it.
        for (int tries = 0; tries < w; ++tries) {
            // The turn may come from a time with more windows: with two windows and rotation 5 it
            // restarts at 0, picks window 0 and leaves 1.
            if (*rotation >= w)
                *rotation = 0;
            const int candidate = (*rotation)++;
            if (*rotation >= w)
                *rotation = 0;
            if (candidate != windows.talkWindow)
                return candidate;
        }
        return windows.talkWindow;
    }
    int best = 0;
    // Strictly fewer keeps the earliest window on a tie: waiting 3, 1, 1 gives window 1.
    for (int i = 1; i < w; ++i)
        if (windows.waiting[static_cast<size_t>(i)] < windows.waiting[static_cast<size_t>(best)])
            best = i;
    return best;
}

TalkButton TalkButtonOf(bool running, bool hasTarget, bool talkingWithTarget)
{
    TalkButton button;
    button.text = running ? "StopTalk" : "StartTalk";
    button.enabled = hasTarget && (!running || talkingWithTarget);
    return button;
}

}  // namespace alarmvideorules
