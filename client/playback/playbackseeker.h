// CPlaybackSeeker: the playback window's seeks by time of day (at once or after the seek timer),
// the played time read back from the decode channel, and the speed restored after a file switch.
// It keeps the seek timer's state, the time it will seek to, the tick of the last seek and the last
// played time; it is handed the playback requests, the time line (whose record segments a seek
// lands on) and the control bar, starts again through the starter and reaches the window through
// IPlaybackWindowHost. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackwindowhost.h"

class CPlaybackStarter;
class CQueryStore;

// What the seeker is handed besides its window and the starter; the panels are set (the window's
// default where none was handed), the store entries none without a data store.
struct PlaybackSeekerLinks {
    CQueryStore* queries = nullptr;  // the playback requests
    IPlaybackTimeLine* timeLine = nullptr;
    IPlaybackControlBar* controlBar = nullptr;
};

class CPlaybackSeeker {
public:
    CPlaybackSeeker(IPlaybackWindowHost& host, CPlaybackStarter& starter, PlaybackSeekerLinks links)
        : host_(host), starter_(starter), links_(links)
    {
    }
    // The seek timer fired: the time last asked for is sought.
    void OnSeekTimer();
    void SeekPlayByTime(int hour, int minute, int second, bool useTimer);
    bool GetPlayedTime(int* hour, int* minute, int* second);
    void RestoreSpeed(int window);
    // A seek waiting for the timer is dropped (its timer killed through the services' hook).
    void CancelPendingSeek();
    bool TimerRunning() const { return seekTimer_; }

private:
    IPlaybackWindowHost& host_;
    CPlaybackStarter& starter_;
    PlaybackSeekerLinks links_;
    bool seekTimer_ = false;
    int pendingHour_ = 0;
    int pendingMinute_ = 0;
    int pendingSecond_ = 0;
    uint32_t lastSeekTick_ = 0;  // of the last seek; 0 once the quiet time after it is over
    int64_t lastPlayedTime_ = 0;
};
