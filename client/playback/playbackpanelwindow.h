// What the panels the playback window hosts ask of it, each panel its own few calls: one object the
// window owns implements these, each call the window's own, and the window hands them out through
// PlaybackPanelWindows (CPlaybackDlg::PanelWindows), with itself as the parent of the panels'
// controls. A panel is handed only the
// ones it uses and never the window itself. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "client/playback/playbackparts.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "platform/ui/wintypes.h"

class CWnd;
struct WND_VIDEO_INFO;

// The time line: seeks (through the seek timer when useTimer), the play of every query in step
// and the time played.
class IPlaybackTimeLineWindow {
public:
    virtual void SeekPlayByTime(int hour, int minute, int second, bool useTimer) = 0;
    virtual bool StartMultiPlay() = 0;
    virtual bool GetPlayedTime(int* hour, int* minute, int* second) = 0;

protected:
    ~IPlaybackTimeLineWindow() = default;
};

// The slider: the selected window's record, its commands and whether the slider is shown.
class IPlaybackSliderWindow {
public:
    virtual IPlaybackGrid& Grid() = 0;
    virtual WND_VIDEO_INFO* Record(int window) = 0;
    virtual int SendCommand(LOGIC_COMMAND& command) = 0;
    virtual bool SliderShown() const = 0;

protected:
    ~IPlaybackSliderWindow() = default;
};

// The control bar, and the record list's opening of a local file in a window: the windows'
// records, the stops, the local files, the download list's switch and the file switch.
class IPlaybackControlWindow {
public:
    virtual IPlaybackGrid& Grid() = 0;
    virtual WND_VIDEO_INFO* Record(int window) = 0;
    virtual bool StopPlayback(int32_t playbackId, bool final, int next) = 0;
    virtual bool StopTimePlayback(int32_t playbackId, bool refresh) = 0;
    virtual bool StopSynchronousPlaybacks() = 0;
    // 0 when the file was not opened.
    virtual int OpenLocalFile(int window, const std::string& path) = 0;
    virtual bool CloseLocalFile(int window, bool stopOnly) = 0;
    virtual void ToggleDownloadList() = 0;
    virtual bool DownloadListShown() const = 0;
    // A switch to the next record file waits for its start answer.
    virtual bool FileSwitchPending() const = 0;

protected:
    ~IPlaybackControlWindow() = default;
};

// The record list and the download list: their panes shown, the list's files played or
// downloaded in the selected window.
class IPlaybackListsWindow {
public:
    virtual IPlaybackGrid& Grid() = 0;
    virtual void ShowRecordList() = 0;
    virtual void ShowDownloadList() = 0;
    virtual void ToggleDownloadList() = 0;
    virtual bool DownloadListShown() const = 0;
    virtual bool StartFilePlayback(const PLAYBACK_FILE_REQUEST& request, int source, int offset) = 0;
    virtual bool AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source) = 0;

protected:
    ~IPlaybackListsWindow() = default;
};

// Every search page (record, alarm, local record): the page switch and which pages there are,
// the filter caption and mode the page shown next takes, and the record list shown.
class IPlaybackSearchWindow {
public:
    virtual void ShowSearchPage(UINT command) = 0;
    virtual bool HasSearchPage(UINT command) const = 0;
    virtual void SetSearchFilter(const std::string& caption, int mode) = 0;
    virtual void ShowRecordList() = 0;

protected:
    ~IPlaybackSearchWindow() = default;
};

// The record search besides: the windows it must not query into, the time line and record list
// of a query, and the playbacks of a camera dropped from its list.
class IPlaybackRecordSearchWindow {
public:
    virtual IPlaybackGrid& Grid() = 0;
    virtual WND_VIDEO_INFO* Record(int window) = 0;
    virtual void RefreshTypeView(int32_t sequence) = 0;
    virtual void StopPlaybacksOfId(const std::string& id, bool isDevice, bool showText) = 0;

protected:
    ~IPlaybackRecordSearchWindow() = default;
};

// The tag search and its tagging dialog: their requests, the page switch, the tag's video played
// in the selected window and the tagging dialog's save state.
class IPlaybackTagWindow {
public:
    virtual IPlaybackGrid& Grid() = 0;
    virtual int SendCommand(LOGIC_COMMAND& command) = 0;
    virtual void ShowSearchPage(UINT command) = 0;
    virtual void RefreshTypeView(int32_t sequence) = 0;
    virtual bool StartTagVideo(int window, int32_t sequence, int64_t start, int source) = 0;
    virtual int GetTagSaveState() = 0;
    virtual void SetTagSaveState(int state) = 0;

protected:
    ~IPlaybackTagWindow() = default;
};

// The window as each panel sees it.
struct PlaybackPanelWindows {
    CWnd& parent;  // the parent of the panels' controls and dialogs
    IPlaybackTimeLineWindow& timeLine;
    IPlaybackSliderWindow& slider;
    IPlaybackControlWindow& control;
    IPlaybackListsWindow& lists;
    IPlaybackSearchWindow& search;
    IPlaybackRecordSearchWindow& recordSearch;
    IPlaybackTagWindow& tag;
};
