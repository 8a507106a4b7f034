// CPlaybackLayout: where the playback window's controls sit and what it shows: the type filter
// buttons with their legend squares and the close and "Change" buttons at the skin's places, the
// window's background and title, and the switch between the search pages. It keeps the search
// page shown, the search box's caption and filter mode handed from page to page and the legend
// squares; it is handed the search pages and the record list it switches between and reaches the
// window through IPlaybackWindowHost. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackwindowhost.h"
#include "platform/ui/wintypes.h"

// The panels the layout shows and hides with the search pages; each is set (the window's harmless
// default where none was handed).
struct PlaybackLayoutLinks {
    IPlaybackRecordSearch* recordSearch = nullptr;
    IPlaybackAlarmSearch* alarmSearch = nullptr;
    IPlaybackSearchPage* localSearch = nullptr;
    IPlaybackTagSearch* tagSearch = nullptr;
    IPlaybackRecordList* recordList = nullptr;
};

class CPlaybackLayout {
public:
    CPlaybackLayout(IPlaybackWindowHost& host, PlaybackLayoutLinks links) : host_(host), links_(links) {}
    // The type filter of a type button (0 All .. 5 Video Cover); -1 for another control.
    static int FilterOfButton(UINT id);
    void Layout();
    void Paint();
    // The "Change" button and the six type buttons shown or hidden with the pages.
    void ShowTypeButtons(bool change, bool types);
    void ShowRecordSearch();
    void ShowAlarmSearch();
    void ShowLocalRecordSearch();
    void ShowTagSearch();
    void ShowSearchPage(UINT command);

    // The page the operator leaves stores its filter button's caption and mode (1 by device, 0 by
    // channel) here; the page shown next takes them.
    void SetSearchFilter(const std::string& caption, int mode)
    {
        searchCaption_ = caption;
        filterMode_ = mode;
    }
    const std::string& SearchCaption() const { return searchCaption_; }
    int FilterMode() const { return filterMode_; }
    int SearchMode() const { return searchMode_; }
    // The window shown again: the local record page, when it is in front, lists its shown day again.
    void ShownAgain();

private:
    IPlaybackWindowHost& host_;
    PlaybackLayoutLinks links_;
    int searchMode_ = 1;  // 1 record search, 2 alarm search, 3 local record search
    std::string searchCaption_;
    int filterMode_ = 1;
    RECT legends_[5] = {};
};
