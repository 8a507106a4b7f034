// The playback modes (the mode of a playback start request), named once for the playback
// processor, the CMS session that opens the server's side and the UI that asks.
#pragma once

#include <cstdint>

enum PlaybackMode : int32_t {
    PBM_PLAY_FILE = 0,
    PBM_PLAY_TIME = 1,
    PBM_DOWNLOAD_FILE = 2,
    PBM_DOWNLOAD_TIME = 3,
    PBM_PLAY_FILE2 = 4,
};

// A mode that goes by a record file (the others go by time).
inline bool IsFileMode(int32_t mode)
{
    return mode == PBM_PLAY_FILE || mode == PBM_DOWNLOAD_FILE || mode == PBM_PLAY_FILE2;
}

inline bool IsDownload(int32_t mode)
{
    return mode == PBM_DOWNLOAD_FILE || mode == PBM_DOWNLOAD_TIME;
}
