// CPlaybackDownloads: the playback window's downloads: the files of a record list or an alarm's
// records as one task each, and a queried time span as one task, added to the download list,
// which is then shown. The rows are the download list's; this class reaches the list, the data
// store and the window through IPlaybackWindowHost. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/playback/playbackwindowhost.h"
#include "model/datastore/datastorerecords.h"

class CPlaybackDownloads {
public:
    explicit CPlaybackDownloads(IPlaybackWindowHost& host) : host_(host) {}
    bool AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source);
    bool AddTimeSpanDownload(int32_t sequence);

private:
    IPlaybackWindowHost& host_;
};
