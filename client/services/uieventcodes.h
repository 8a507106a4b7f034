// Ids of the records the UI side makes itself, which the logic module's code table does not name:
// notifications the UI side's own threads post (alarm records, alarm video, a stream type the
// window cannot show) and the alarm configuration's note to alarm processing. Every other code is
// the logic module's (logic/core/logiccodes.h).
#pragma once

#include <cstdint>

enum UiEventCode : int32_t {
    UEV_AlarmRecord = 13,      // posted by the alarm processor: an information-centre record
    UEV_AlarmVideo = 14,       // posted by the alarm processor: an alarm-video record to show
    UEV_StreamTypeError = 30,  // the window that cannot show the stream type (records::StreamTypeError)
    // To the alarm handler from the alarm configuration dialog: the scheme in force changed, the
    // pending alarms are looked at again (the id and kind only).
    UEV_AlarmSchemeChanged = 2003,
};
