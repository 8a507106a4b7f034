// CPlaybackStarter: the playback window's starting and stopping of playbacks. It starts a file
// list or a time span in a grid window (over the platform's files or by time), up to four in
// step, a local file, the tag search's video; it stops them one by one or all of a camera, and
// sends the start, stop and seek requests. The window's state stays with the window; this class
// holds only the code. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"

class CPlaybackStarter {
public:
    explicit CPlaybackStarter(CPlaybackDlg& owner) : owner_(owner) {}
    // Closes the window's playback before a start; false when it still waits for its start answer.
    bool ClosePlaybackFirst(int window);
    void BindChannel(int window);
    void SendPlay(int32_t code, int32_t playbackId, int32_t mode, int64_t slots56, int window, bool withWindow);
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

private:
    // The record of the window about to stop the playback, its local recording ended; null when
    // the window is gone or plays another playback.
    WND_VIDEO_INFO* RecordToStop(int window, int32_t playbackId);
    CPlaybackDlg& owner_;
};
