// The records of playback: the playback window's requests to the playback processor and what the
// processor reports back.
#pragma once

#include <string>

#include "logic/core/records/liverecords.h"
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
// start request's value; origin the stored start request's key. What the CMS asks the server for
// comes along from the stored request as the start read it: id the channel (the device when
// isDevice is set), source the records' source; by file (IsFileMode) the chosen record's ssId,
// handle, disk and file name; by time the span's begin and end (seconds since 1970; the four are
// the server's unsigned 32-bit values).
using CmsPlaybackIdText = TextRegion<&LOGIC_COMMAND::text1, 0, 32>;
using CmsPlaybackDiskText = TextRegion<&LOGIC_COMMAND::text1, 32, 33>;
using CmsPlaybackFileText = TextRegion<&LOGIC_COMMAND::text2, 0, 65>;
using CmsPlaybackHandleWord = TextWord<&LOGIC_COMMAND::text2, 68>;
using CmsPlaybackBeginWord = TextWord<&LOGIC_COMMAND::text2, 72>;
using CmsPlaybackEndWord = TextWord<&LOGIC_COMMAND::text2, 76>;
#define QEL_CMS_START_PLAYBACK_FIELDS(F)          \
    F(int32_t, playbackId, Slot<0>)               \
    F(int32_t, mode, Slot<1>)                     \
    F(int32_t, isDevice, Slot<3>)                 \
    F(int64_t, window, Slot64<4>)                 \
    F(int64_t, value, Slot64<6>)                  \
    F(int32_t, source, Slot<8>)                   \
    F(int32_t, ssId, Slot<9>)                     \
    F(int32_t, handle, CmsPlaybackHandleWord)     \
    F(int32_t, begin, CmsPlaybackBeginWord)       \
    F(int32_t, end, CmsPlaybackEndWord)           \
    F(std::string, id, CmsPlaybackIdText)         \
    F(std::string, diskId, CmsPlaybackDiskText)   \
    F(std::string, fileName, CmsPlaybackFileText) \
    F(int32_t, origin, OrigId)
QEL_LOGIC_RECORD(CmsStartPlayback, LOT_Cms_StartPlayback, QEL_CMS_START_PLAYBACK_FIELDS)

// Query the records of a stored query (LOT_Play_QueryRecord): fromDevice 0 through the CMS, else
// from the device itself; mode the asker's own, carried back in the answer (1 when the records are
// for a time-span download).
#define QEL_PLAY_QUERY_RECORD_FIELDS(F) \
    F(int32_t, queryId, Slot<0>)        \
    F(int32_t, fromDevice, Slot<1>)     \
    F(int64_t, mode, Slot64<4>)
QEL_LOGIC_RECORD(PlayQueryRecord, LOT_Play_QueryRecord, QEL_PLAY_QUERY_RECORD_FIELDS)

// Query the records around a video tag (LOT_Play_QueryRecord from the tag search): start where the
// video to play starts; marker kTagVideoMarker, which tells its answer from a record search's.
#define QEL_TAG_VIDEO_QUERY_FIELDS(F) \
    F(int32_t, queryId, Slot<0>)      \
    F(int32_t, fromDevice, Slot<1>)   \
    F(int64_t, start, Slot64<4>)      \
    F(int64_t, marker, Slot64<6>)
QEL_LOGIC_RECORD(TagVideoQuery, LOT_Play_QueryRecord, QEL_TAG_VIDEO_QUERY_FIELDS)
inline constexpr int64_t kTagVideoMarker = 11027;

// A request about one stored request, sent on to the CMS (LOT_Play_SaveTag, LOT_Play_QueryTags to
// LOT_Cms_SaveTag, LOT_Cms_QueryTag; LOT_Play_QueryRecord to LOT_Cms_QueryRecord) or asked of the
// alarm processor (LOT_Alarm_Query, LOT_Alarm_RecordByAlarm): key the stored request's number;
// origin, on the CMS request, the key of the stored original.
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

// What an answer to a playback request says in its first slot (LOT_Play_Start, LOT_Play_Stop,
// LOT_Play_Seek, the record, tag and alarm queries): a started session's number, else the server's
// or the device's status.
#define QEL_PLAYBACK_ANSWER_FIELDS(F) F(int32_t, value, Slot<0>)
QEL_SLOT_RECORD(PlaybackAnswer, QEL_PLAYBACK_ANSWER_FIELDS)

// An answer's first text: what its request carried there, or the words of a failure.
#define QEL_PLAYBACK_ANSWER_TEXT_FIELDS(F) F(std::string, text, Text1)
QEL_SLOT_RECORD(PlaybackAnswerText, QEL_PLAYBACK_ANSWER_TEXT_FIELDS)

// A playback session's setup at its RTSP connection (LOT_Rtsp_Setup): the fields every RTSP request
// carries (origin the kept request the answer is for); sessionId the playback session's number;
// seekFollows not 0 when a seek follows the setup (the start request's value), so no play is sent.
#define QEL_PLAYBACK_RTSP_SETUP_FIELDS(F) \
    QEL_RTSP_SESSION_FIELDS(F)            \
    F(int32_t, sessionId, Slot<4>)        \
    F(int64_t, seekFollows, Slot64<6>)
QEL_LOGIC_RECORD(PlaybackRtspSetup, LOT_Rtsp_Setup, QEL_PLAYBACK_RTSP_SETUP_FIELDS)

// A playback session's request to its RTSP connection (LOT_Rtsp_Play, LOT_Rtsp_Pause,
// LOT_Rtsp_Teardown): the fields every RTSP request carries (origin the kept request the answer is
// for, 0 none), a play's range, and sessionId the playback session's number. The connection
// answers a play with RtspPlayResult.
#define QEL_PLAYBACK_RTSP_REQUEST_FIELDS(F) \
    QEL_RTSP_SESSION_FIELDS(F)              \
    QEL_RTSP_PLAY_RANGE_FIELDS(F)           \
    F(int32_t, sessionId, Slot<4>)
QEL_LOGIC_RECORD(PlaybackRtspRequest, LOT_Rtsp_Play, QEL_PLAYBACK_RTSP_REQUEST_FIELDS)

// The playback processor's own pause (pause 1) or resume (0) of a session's source
// (LOT_Play_FlowControl), kept while its RTSP request is out.
#define QEL_PLAY_FLOW_CONTROL_FIELDS(F) \
    F(int32_t, playbackId, Slot<0>)     \
    F(int32_t, pause, Slot<1>)
QEL_LOGIC_RECORD(PlayFlowControl, LOT_Play_FlowControl, QEL_PLAY_FLOW_CONTROL_FIELDS)

}  // namespace records
