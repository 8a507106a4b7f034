// CPlaybackDownloads: the playback window's downloads: the files of a record list or an alarm's
// records as one task each, and a queried time span as one task, added to the download list,
// which is then shown. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackdlg.h"

class CPlaybackDownloads {
public:
    explicit CPlaybackDownloads(CPlaybackDlg& owner) : owner_(owner) {}
    bool AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source);
    bool AddTimeSpanDownload(int32_t sequence);

private:
    CPlaybackDlg& owner_;
};
