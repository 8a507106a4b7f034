// CPlaybackSeeker: the playback window's seeks by time of day (at once or after the seek timer),
// the played time read back from the decode channel, and the speed restored after a file switch.
// The window's state stays with the window. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"

class CPlaybackSeeker {
public:
    explicit CPlaybackSeeker(CPlaybackDlg& owner) : owner_(owner) {}
    // The seek timer fired: the time last asked for is sought.
    void OnSeekTimer();
    void SeekPlayByTime(int hour, int minute, int second, bool useTimer);
    bool GetPlayedTime(int* hour, int* minute, int* second);
    void RestoreSpeed(int window);

private:
    CPlaybackDlg& owner_;
};
