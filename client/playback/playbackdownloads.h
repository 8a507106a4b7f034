// CPlaybackDownloads: the playback window's downloads: the files of a record list or an alarm's
// records as one task each, and a queried time span as one task, added to the download list,
// which is then shown. The rows are the download list's; this class is handed the list, the record
// search, the data store's entries it reads and the device look-ups, and reaches the window
// through IPlaybackWindowHost. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "client/playback/playbackwindowhost.h"
#include "model/datastore/datastorerecords.h"

class CQueryStore;

// What the downloads are handed besides the window; the panels are set (the window's default
// where none was handed), the store entries none without a data store.
struct PlaybackDownloadLinks {
    CQueryStore* queries = nullptr;  // the record and alarm queries and their results
    // A device's record: false when the device is not known.
    std::function<bool(const std::string& deviceId, DEVICE_INFO* out)> deviceInfo;
    // The title of a device or a channel (empty when unknown).
    std::function<std::string(const char* id, bool isDevice)> title;
    std::function<int32_t()> alarmSequence;  // the alarm search's current query (0 none)
    IPlaybackRecordSearch* recordSearch = nullptr;
    IPlaybackDownloadList* downloadList = nullptr;
};

class CPlaybackDownloads {
public:
    CPlaybackDownloads(IPlaybackWindowHost& host, PlaybackDownloadLinks links) : host_(host), links_(std::move(links))
    {
    }
    bool AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source);
    bool AddTimeSpanDownload(int32_t sequence);

private:
    IPlaybackWindowHost& host_;
    PlaybackDownloadLinks links_;
};
