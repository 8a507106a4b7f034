// Ids of the records the main window dispatches that the logic module's code table does not name:
// notifications the UI side's own threads post (alarm records, alarm video) and the answer ranges
// of the playback and talk processors.
#pragma once

#include <cstdint>

enum UiEventCode : int32_t {
    UEV_TalkNotice = 10,         // a talk event: information line, then the talk handler
    UEV_AlarmRecord = 13,        // posted by the alarm processor: an information-centre record
    UEV_AlarmVideo = 14,         // posted by the alarm processor: an alarm-video record to show
    UEV_PlaybackNotice = 15,     // to the playback window
    UEV_TalkWindowNotice = 17,   // information line, then the talk window
    UEV_PlaybackNotice2 = 18,    // to the playback window
    UEV_StreamTypeError = 30,    // param[0]: the window that cannot show the stream type
    UEV_PlayAnswerFirst = 1202,  // playback answers 1202-1205, 1211, 1212
    UEV_PlayAnswerLast = 1205,
    UEV_PlayAnswer1211 = 1211,
    UEV_PlayAnswer1212 = 1212,
    UEV_LiveAnswer1217 = 1217,   // a live-view answer of the playback range
    UEV_TalkAnswerFirst = 2102,  // talk answers 2102-2105
    UEV_TalkAnswerLast = 2105,
};
