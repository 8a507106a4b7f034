// The records of playback: the playback window's requests to the playback processor and what the
// processor reports back.
#pragma once

#include <string>

#include "logic/core/records/recordslots.h"

namespace records {

// Start or stop a playback (LOT_Play_Start, LOT_Play_Stop and their aliases): mode a
// PlaybackMode; value says, for a start by file, whether a seek follows and, for a stop by file,
// whether the request ends (a start sends it on to the CMS); option, for a start, resumes an
// existing file (its low word) and, for a stop, 1 deletes the file; a download's folder and file
// name; window the window it plays in (origin).
#define QEL_PLAY_REQUEST_FIELDS(F)  \
    F(int32_t, playbackId, Slot<0>) \
    F(int32_t, mode, Slot<1>)       \
    F(int64_t, value, Slot64<4>)    \
    F(int64_t, option, Slot64<6>)   \
    F(std::string, folder, Text1)   \
    F(std::string, fileName, Text2) \
    F(int32_t, window, OrigId)
QEL_LOGIC_RECORD(PlayRequest, LOT_Play_Start, QEL_PLAY_REQUEST_FIELDS)

// Ask the CMS to start a playback (LOT_Cms_StartPlayback): window the playback's window, value the
// start request's value; origin the stored start request's key.
#define QEL_CMS_START_PLAYBACK_FIELDS(F) \
    F(int32_t, playbackId, Slot<0>)      \
    F(int32_t, mode, Slot<1>)            \
    F(int64_t, window, Slot64<4>)        \
    F(int64_t, value, Slot64<6>)         \
    F(int32_t, origin, OrigId)
QEL_LOGIC_RECORD(CmsStartPlayback, LOT_Cms_StartPlayback, QEL_CMS_START_PLAYBACK_FIELDS)

// Query the records of a stored query (LOT_Play_QueryRecord): fromDevice 0 through the CMS, else
// from the device itself.
#define QEL_PLAY_QUERY_RECORD_FIELDS(F) \
    F(int32_t, queryId, Slot<0>)        \
    F(int32_t, fromDevice, Slot<1>)
QEL_LOGIC_RECORD(PlayQueryRecord, LOT_Play_QueryRecord, QEL_PLAY_QUERY_RECORD_FIELDS)

// A request about one stored request, sent on to the CMS (LOT_Play_SaveTag, LOT_Play_QueryTags to
// LOT_Cms_SaveTag, LOT_Cms_QueryTag; LOT_Play_QueryRecord to LOT_Cms_QueryRecord): key the stored
// request's number; origin, on the CMS request, the key of the stored original.
#define QEL_KEYED_REQUEST_FIELDS(F) \
    F(int32_t, key, Slot<0>)        \
    F(int32_t, origin, OrigId)
QEL_LOGIC_RECORD(KeyedRequest, LOT_Cms_QueryRecord, QEL_KEYED_REQUEST_FIELDS)

// Move a playback (LOT_Play_Seek): target the new position, end where it stops.
#define QEL_PLAY_SEEK_FIELDS(F)     \
    F(int32_t, playbackId, Slot<0>) \
    F(int32_t, mode, Slot<1>)       \
    F(int64_t, target, Slot64<4>)   \
    F(int64_t, end, Slot64<8>)      \
    F(int32_t, window, OrigId)
QEL_LOGIC_RECORD(PlaySeek, LOT_Play_Seek, QEL_PLAY_SEEK_FIELDS)

// A playback session's event (LOT_Ui_PlaybackEvent; LOT_Ui_DownloadPartDone and
// LOT_Ui_DownloadPartStarted carry the same fields): event a PlaybackEvent; value the bytes so far
// (progress) or the start of a finished part or span, end its end; a download's folder and file.
#define QEL_PLAYBACK_EVENT_FIELDS(F) \
    F(int32_t, event, Slot<0>)       \
    F(int32_t, mode, Slot<1>)        \
    F(int32_t, fileIndex, Slot<4>)   \
    F(int32_t, playbackId, Slot<5>)  \
    F(int64_t, value, Slot64<6>)     \
    F(int64_t, end, Slot64<8>)       \
    F(std::string, folder, Text1)    \
    F(std::string, file, Text2)
QEL_LOGIC_RECORD(PlaybackEventNote, LOT_Ui_PlaybackEvent, QEL_PLAYBACK_EVENT_FIELDS)

// A snapshot of the picture a playback shows in one of its windows (LOT_Play_Snapshot): window the
// stream's window, path the picture's file.
#define QEL_PLAY_SNAPSHOT_FIELDS(F) \
    F(int32_t, playbackId, Slot<0>) \
    F(int32_t, window, Slot<1>)     \
    F(std::string, path, Text2)
QEL_LOGIC_RECORD(PlaySnapshot, LOT_Play_Snapshot, QEL_PLAY_SNAPSHOT_FIELDS)

}  // namespace records
