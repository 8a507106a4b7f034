// The records of playback: the playback window's requests to the playback processor and what the
// processor reports back.
#pragma once

#include "logic/core/records/recordslots.h"

namespace records {

// Start or stop a playback (LOT_Play_Start, LOT_Play_Stop): mode a PlaybackMode; value says, for a
// start by file, whether a seek follows and, for a stop by file, whether the request ends; window
// the window it plays in (origin).
#define QEL_PLAY_REQUEST_FIELDS(F)  \
    F(int32_t, playbackId, Slot<0>) \
    F(int32_t, mode, Slot<1>)       \
    F(int64_t, value, Slot64<4>)    \
    F(int32_t, window, OrigId)
QEL_LOGIC_RECORD(PlayRequest, LOT_Play_Start, QEL_PLAY_REQUEST_FIELDS)

// Move a playback (LOT_Play_Seek): target the new position, end where it stops.
#define QEL_PLAY_SEEK_FIELDS(F)     \
    F(int32_t, playbackId, Slot<0>) \
    F(int32_t, mode, Slot<1>)       \
    F(int64_t, target, Slot64<4>)   \
    F(int64_t, end, Slot64<8>)      \
    F(int32_t, window, OrigId)
QEL_LOGIC_RECORD(PlaySeek, LOT_Play_Seek, QEL_PLAY_SEEK_FIELDS)

// A playback session's event (LOT_Ui_PlaybackEvent): event a PlaybackEvent.
#define QEL_PLAYBACK_EVENT_FIELDS(F) \
    F(int32_t, event, Slot<0>)       \
    F(int32_t, playbackId, Slot<5>)
QEL_LOGIC_RECORD(PlaybackEventNote, LOT_Ui_PlaybackEvent, QEL_PLAYBACK_EVENT_FIELDS)

}  // namespace records
