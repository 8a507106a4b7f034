// What the playback window calls of the panels it hosts (the control bar, the position slider, the
// day time line, the record search, the record list and the download list), each as a small
// interface with harmless defaults, and the grid of four video windows it plays in. The window
// owns the panels it is handed through PlaybackParts; a panel that is not handed keeps the
// default, which does nothing, so that the window runs (and is tested) alone. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/playback/playbackanswers.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "platform/ui/wintypes.h"

struct WND_VIDEO_INFO;

// The four video windows of control 1000.
class IPlaybackGrid {
public:
    virtual ~IPlaybackGrid() = default;
    // The selected window, -1 when none.
    virtual int SelectedWindow() { return -1; }
    virtual void Select(int window) { (void)window; }
    virtual HWND RenderHandle(int window)
    {
        (void)window;
        return 0;
    }
    // True: the window shows its background; false: it shows video.
    virtual void ShowBackground(int window, bool background)
    {
        (void)window;
        (void)background;
    }
    virtual void Repaint(int window) { (void)window; }
    virtual void SetText(int window, const std::string& text)
    {
        (void)window;
        (void)text;
    }
    virtual void Enlarge(bool enlarge) { (void)enlarge; }
    virtual void Show(bool show) { (void)show; }
};

// The control bar (play, pause, speeds, snapshots, local recording, the view button).
class IPlaybackControlBar {
public:
    virtual ~IPlaybackControlBar() = default;
    virtual void UpdateForWindow(int window, const WND_VIDEO_INFO* record)
    {
        (void)window;
        (void)record;
    }
    // Ends the window's local recording.
    virtual void StopLocalRecord(int window) { (void)window; }
    virtual void SetViewButtonText(const std::string& text) { (void)text; }
    virtual void ShowSpeed(int speed) { (void)speed; }
};

// The position slider of file playback.
class IPlaybackSlider {
public:
    virtual ~IPlaybackSlider() = default;
    virtual void UpdateForWindow(int window, const WND_VIDEO_INFO* record)
    {
        (void)window;
        (void)record;
    }
    virtual void Show(bool show) { (void)show; }
};

// The day time line.
class IPlaybackTimeLine {
public:
    virtual ~IPlaybackTimeLine() = default;
    // The records of a query under a type filter.
    virtual void SetData(int32_t sequence, int filter, const RECORD_QUERY_RESULT& result)
    {
        (void)sequence;
        (void)filter;
        (void)result;
    }
    virtual void Clear() {}
    // The query whose records were last handed over (0 none): the type buttons show it anew.
    virtual int32_t Sequence() { return 0; }
    // The chosen start and end as seconds of the day; false when none is chosen.
    virtual bool ChosenTimes(int* startSecond, int* endSecond)
    {
        (void)startSecond;
        (void)endSecond;
        return false;
    }
    virtual void ShowStart(int secondOfDay) { (void)secondOfDay; }
    virtual void StopClock() {}
    virtual void Show(bool show) { (void)show; }
    // The record segments the time line shows, in record order: a time played or sought lands on
    // them.
    virtual const playbackrules::SegmentMap& Segments()
    {
        static const playbackrules::SegmentMap none;
        return none;
    }
};

// The record search panel: its queries (at most four for playback in step) and their wait.
class IPlaybackRecordSearch {
public:
    virtual ~IPlaybackRecordSearch() = default;
    // The query the time line shows (the first of the multi-play list, or the single one); 0 none.
    virtual int32_t CurrentSequence() { return 0; }
    // The query whose answer is awaited; 0 none.
    virtual int32_t PendingSequence() { return 0; }
    // The number of queries to play (0..4) and the sequence of a row.
    virtual int QueryCount() { return 0; }
    virtual int32_t QuerySequence(int row)
    {
        (void)row;
        return 0;
    }
    // The where-to-search choice: 0 all, 1 device, 2 platform.
    virtual int SourceChoice() { return 0; }
    virtual void EndWait() {}
    virtual void QueryNext() {}
    // Sends the query again under its sequence.
    virtual void SendRecordQuery(int32_t sequence, int32_t visitor, int32_t mode)
    {
        (void)sequence;
        (void)visitor;
        (void)mode;
    }
    virtual void Reset() {}
    virtual void ClearTrees() {}
    virtual void ReloadTree() {}
    // Selects a device or channel id in the search tree (the "-cam" start option).
    virtual void SelectCamera(const std::string& id) { (void)id; }
    virtual void UpdateDeviceImage(const std::string& id, int32_t a, int32_t b)
    {
        (void)id;
        (void)a;
        (void)b;
    }
    virtual void Show(bool show) { (void)show; }
    // The search box's filter button: its caption and its mode (1 by device, 0 by channel), handed
    // from search page to search page.
    virtual void SetFilter(const std::string& caption, int mode)
    {
        (void)caption;
        (void)mode;
    }
};

// A search page of the alarm or local record search: what the window's page switches, trees and
// clearing ask of it.
class IPlaybackSearchPage {
public:
    virtual ~IPlaybackSearchPage() = default;
    virtual void Show(bool show) { (void)show; }
    virtual void SetFilter(const std::string& caption, int mode)
    {
        (void)caption;
        (void)mode;
    }
    // Its date control set to the current time.
    virtual void SetDateNow() {}
    // The window opened the page (shown, with the record list in the page's mode).
    virtual void Opened() {}
    virtual void ClearTree() {}
    virtual void ReloadTree() {}
    virtual void UpdateDeviceImage(const std::string& id, int32_t a, int32_t b)
    {
        (void)id;
        (void)a;
        (void)b;
    }
};

// The alarm search page: the answers of its alarm queries (2302).
class IPlaybackAlarmSearch : public IPlaybackSearchPage {
public:
    // Its current query was answered: the query's time-out ends.
    virtual void StopTimeout() {}
    // Alarms its current query found: added to its results and shown.
    virtual void AddResult(int32_t sequence, const ALARM_QUERY& query, const ALARM_QUERY_RESULT& result)
    {
        (void)sequence;
        (void)query;
        (void)result;
    }
    // Its query-pending flag clears (after every alarm query answer).
    virtual void EndWait() {}
    // Removes its queries and results from the data store and empties its list.
    virtual void ClearResults() {}
};

// The tag search page: the answers of its tag queries (1212).
class IPlaybackTagSearch {
public:
    virtual ~IPlaybackTagSearch() = default;
    virtual void Show(bool show) { (void)show; }
    // The query whose answer it waits for; 0 none.
    virtual int32_t CurrentSequence() { return 0; }
    virtual void EndWait() {}
    // Its list filled with the tags found (emptied by an empty result).
    virtual void Fill(const VIDEO_TAG_RESULT& result) { (void)result; }
};

// The record list.
class IPlaybackRecordList {
public:
    virtual ~IPlaybackRecordList() = default;
    virtual void Fill(const RECORD_QUERY_RESULT& result, int filter)
    {
        (void)result;
        (void)filter;
    }
    virtual int RowCount() { return 0; }
    virtual void Clear() {}
    // The list plays its current row (the file-end chain): 0 started, -2/-3 that row was skipped
    // (try the next), other values stop.
    virtual int PlayCurrentRow() { return -1; }
    virtual void SetMode(int mode) { (void)mode; }
    virtual void Show(bool show) { (void)show; }
    // A shown list stays over the grid when a window is chosen there (the click raises the
    // playback window, which the list belongs to).
    virtual void KeepOnTop() {}
    // Mode 2: the records-by-alarm query the list waits for (0 none), the end of that wait, the
    // records linked to the alarm and the list's status line.
    virtual int32_t PendingAlarmSequence() { return 0; }
    virtual void EndAlarmWait() {}
    virtual void FillAlarmRecords(const RECORD_QUERY_RESULT& result) { (void)result; }
    virtual void SetAlarmStatus(const std::string& text) { (void)text; }
};

// What a new download task is made of (the download list makes its task record from it).
struct PlaybackDownloadTask {
    std::string cameraId;     // at most 31 characters
    std::string cameraTitle;  // at most 255 characters
    int32_t isDevice = 0;
    int32_t visitor = 0;
    int32_t byTime = 0;
    int32_t source = 0;
    int64_t startTime = 0;
    int64_t endTime = 0;
    int32_t channel = 0;
    int64_t totalSizeKb = 0;
    std::vector<RECORD_FILE_ENTRY> files;
    int32_t fileIndex = 0;
};

// The download list: it owns the download tasks.
class IPlaybackDownloadList {
public:
    virtual ~IPlaybackDownloadList() = default;
    // Takes the task (true) or refuses it.
    virtual bool AddTask(const PlaybackDownloadTask& task)
    {
        (void)task;
        return false;
    }
    // The state of a download: 1 stopped, 2 running, 3 finished, 4 failed, 5 to restart.
    virtual void SetState(int32_t downloadId, int state, const std::string& text)
    {
        (void)downloadId;
        (void)state;
        (void)text;
    }
    virtual void SetProgress(int32_t downloadId, int32_t percent)
    {
        (void)downloadId;
        (void)percent;
    }
    virtual void EndDownload(int32_t downloadId) { (void)downloadId; }
    // The folder and file name the list keeps for a download, both empty when it has none.
    virtual bool DownloadFile(int32_t downloadId, std::string* folder, std::string* fileName)
    {
        (void)downloadId;
        (void)folder;
        (void)fileName;
        return false;
    }
    // Notifications 18 (a part finished) and 19 (the next part's file), whole.
    virtual void OnPartClosed(const LOGIC_COMMAND& record) { (void)record; }
    virtual void OnTempFileChanged(const LOGIC_COMMAND& record) { (void)record; }
    virtual void StopAllUnfinished() {}
    // Logged in again: what StopAllUnfinished stopped goes on.
    virtual void GoOnAfterRelogin() {}
    virtual void Show(bool show) { (void)show; }
};

// The panels the window is handed (none: the defaults).
struct PlaybackParts {
    // The alarm search's current query (0 none) and the tag search's record answers (marker 11027).
    std::function<int32_t()> alarmSequence;
    std::function<void(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)> tagSearchAnswer;
    // The tag search after answer 1211: its list refreshed (an update saved), its busy state left
    // (a delete answered) and the deleted tag's row removed.
    std::function<void()> tagListRefresh;
    std::function<void()> tagSearchIdle;
    std::function<void(int32_t tagId)> tagRowRemoved;
    IPlaybackControlBar* controlBar = nullptr;
    IPlaybackSlider* slider = nullptr;
    IPlaybackTimeLine* timeLine = nullptr;
    IPlaybackRecordSearch* recordSearch = nullptr;
    IPlaybackRecordList* recordList = nullptr;
    IPlaybackDownloadList* downloadList = nullptr;
    IPlaybackAlarmSearch* alarmSearch = nullptr;
    IPlaybackSearchPage* localSearch = nullptr;
    IPlaybackTagSearch* tagSearch = nullptr;
};
