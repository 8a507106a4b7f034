// CPlaybackSeeker: the playback window's seeks by time of day (at once or after the seek timer),
// the played time read back from the decode channel, and the speed restored after a file switch.
// It keeps the seek timer's state, the time it will seek to, the tick of the last seek and the last
// played time; it starts again through the starter and reaches the window through
// IPlaybackWindowHost. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackwindowhost.h"

class CPlaybackStarter;

class CPlaybackSeeker {
public:
    CPlaybackSeeker(IPlaybackWindowHost& host, CPlaybackStarter& starter) : host_(host), starter_(starter) {}
    // The seek timer fired: the time last asked for is sought.
    void OnSeekTimer();
    void SeekPlayByTime(int hour, int minute, int second, bool useTimer);
    bool GetPlayedTime(int* hour, int* minute, int* second);
    void RestoreSpeed(int window);
    // A seek waiting for the timer is dropped (its timer killed through the services' hook).
    void CancelPendingSeek();
    bool TimerRunning() const { return seekTimer_; }
    int64_t LastPlayedTime() const { return lastPlayedTime_; }

private:
    IPlaybackWindowHost& host_;
    CPlaybackStarter& starter_;
    bool seekTimer_ = false;
    int pendingHour_ = 0;
    int pendingMinute_ = 0;
    int pendingSecond_ = 0;
    uint32_t lastSeekTick_ = 0;  // of the last seek; 0 once the quiet time after it is over
    int64_t lastPlayedTime_ = 0;
};
