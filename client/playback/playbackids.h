// The playback window's template, controls and the search pages' buttons.
#pragma once

#include "platform/ui/wintypes.h"

// The window's template and controls.
enum PlaybackControl : UINT {
    IDD_PLAYBACK = 143,
    IDC_PLAYBACK_VIDEO = 1000,
    IDC_PLAYBACK_CHANGE = 1118,
    IDC_PLAYBACK_ALL = 1476,
    IDC_PLAYBACK_NORMAL = 1108,
    IDC_PLAYBACK_OUTALARM = 1470,
    IDC_PLAYBACK_MOTION = 1471,
    IDC_PLAYBACK_VIDEOLOSE = 1472,
    IDC_PLAYBACK_VIDEOCOVER = 1473,
    IDC_PLAYBACK_CLOSE_CMD = 1196,
    IDC_PLAYBACK_CLOSE = 10020,
    IDC_PLAYBACK_TITLE = 20000,
};

// The search pages' buttons, the same on every page.
enum PlaybackSearchPage : UINT {
    kPageRecordSearch = 10030,
    kPageAlarmSearch = 10031,
    kPageLocalRecordSearch = 10088,
    kPageTagSearch = 10089,
};
