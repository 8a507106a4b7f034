// CPlaybackLayout: where the playback window's controls sit and what it shows: the type filter
// buttons with their legend squares and the close and "Change" buttons at the skin's places, the
// window's background and title, and the switch between the search pages. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"

class CPlaybackLayout {
public:
    explicit CPlaybackLayout(CPlaybackDlg& owner) : owner_(owner) {}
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

private:
    CPlaybackDlg& owner_;
};
