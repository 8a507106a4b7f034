// CPlaybackStarter: the playback window's starting and stopping of playbacks. It starts a file
// list or a time span in a grid window (over the platform's files or by time), up to four in
// step, a local file, the tag search's video; it stops them one by one or all of a camera, and
// sends the start, stop and seek requests. It keeps what starting changes: the records each grid
// window's time line shows, the switch to the next record file waiting for its start answer and
// the local files each window opened. It is handed the data store's entries and the panels it
// uses (PlaybackStarterLinks) and reaches the window through IPlaybackWindowHost. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/playback/playbackwindowhost.h"
#include "model/datastore/datastorerecords.h"

class CQueryStore;
struct WND_VIDEO_INFO;

// What the starter is handed besides its window. Each panel is set (the window's harmless
// default where none was handed); the store entries are none without a data store.
struct PlaybackStarterLinks {
    CQueryStore* queries = nullptr;  // the record and alarm queries and the playback requests
    // A device's record: false when the device is not known.
    std::function<bool(const std::string& deviceId, DEVICE_INFO* out)> deviceInfo;
    // The playback right of a camera (false without a store).
    std::function<bool(const std::string& id, bool isDevice)> playbackRight;
    std::function<int32_t()> alarmSequence;  // the alarm search's current query (0 none)
    IPlaybackRecordSearch* recordSearch = nullptr;
    IPlaybackTimeLine* timeLine = nullptr;
    IPlaybackRecordList* recordList = nullptr;
    IPlaybackSlider* slider = nullptr;
    IPlaybackControlBar* controlBar = nullptr;
};

// The records a grid window's time line shows and the span of its playback.
struct PlaybackTimeLine {
    std::vector<RECORD_FILE_ENTRY> entries;
    int32_t total = 0;
    int64_t startTime = 0;
    int64_t endTime = 0;
};

class CPlaybackStarter {
public:
    CPlaybackStarter(IPlaybackWindowHost& host, PlaybackStarterLinks links) : host_(host), links_(std::move(links)) {}
    // Closes the window's playback before a start; false when it still waits for its start answer.
    bool ClosePlaybackFirst(int window);
    void BindChannel(int window);
    // seekFollows: the request's value, for a start by file 1 when a seek follows (the stops send
    // 0); withWindow: the window goes along as the request's origin.
    void SendPlay(int32_t code, int32_t playbackId, int32_t mode, int64_t seekFollows, int window, bool withWindow);
    void SendSeek(int32_t playbackId, int64_t target, int64_t end, int window);
    bool HasPlaybackRight(const std::string& id, bool isDevice);
    void RemoveAlarmQueryOf(WND_VIDEO_INFO* record);
    void StopPlaybacksOfId(const std::string& id, bool isDevice, bool showText);
    bool StartFilePlayback(const PLAYBACK_FILE_REQUEST& request, int source, int offset);
    bool StartMultiPlay();
    bool StopPlayback(int32_t playbackId, bool final, int next);
    bool StopTimePlayback(int32_t playbackId, bool refresh);
    bool StopSynchronousPlaybacks();
    void CloseWindowPlayback(int window);
    bool StartTagVideo(int window, int32_t sequence, int64_t start, int source);
    // Starts the window's playback of a queried camera from start to end: over the platform's
    // files (the type filter choosing them), else by time with timeSource; false when no file of
    // the span is there.
    bool StartWindowPlayback(int window, const RECORD_QUERY& query, const std::vector<RECORD_FILE_ENTRY>& entries,
                             int64_t start, int64_t end, bool synchronous, int timeSource);
    int OpenLocalFile(int window, const std::string& path);
    bool CloseLocalFile(int window, bool stopOnly);
    // A local file's end posted by its player (WM_PLAYBACK_FILE_END): closes the file and plays
    // the record list's next row, unless the window has opened another file since.
    void OnFileEnd(int window, uint32_t opening);

    const PlaybackTimeLine& WindowTimeLine(int window) const { return timeLines_[static_cast<size_t>(window & 3)]; }
    // A switch to the next record file waits for its start answer; the answer ends the wait.
    bool FileSwitchPending() const { return fileSwitchPending_ != 0; }
    void EndFileSwitch() { fileSwitchPending_ = 0; }

private:
    static constexpr uint32_t kOpeningMask = 0xFFFFFF;
    // The player's file-end callback (its decoding thread): posts the end to the window.
    static void PostFileEnd(long port, void* user);
    static void* FileEndUser(HWND hwnd, int window, uint32_t opening);
    // The record of the window about to stop the playback, its local recording ended; null when
    // the window is gone or plays another playback.
    WND_VIDEO_INFO* RecordToStop(int window, int32_t playbackId);
    IPlaybackWindowHost& host_;
    PlaybackStarterLinks links_;
    PlaybackTimeLine timeLines_[playbackrules::kGridWindows];
    int fileSwitchPending_ = 0;
    uint32_t localOpenings_[playbackrules::kGridWindows] = {};  // per grid window: local files opened so far
};
