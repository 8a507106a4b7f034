// Ids of the records the main window dispatches that the logic module's code table does not name:
// notifications the UI side's own threads post (alarm records, alarm video, a stream type the
// window cannot show). Every other code is the logic module's (logic/core/logiccodes.h).
#pragma once

#include <cstdint>

enum UiEventCode : int32_t {
    UEV_AlarmRecord = 13,      // posted by the alarm processor: an information-centre record
    UEV_AlarmVideo = 14,       // posted by the alarm processor: an alarm-video record to show
    UEV_StreamTypeError = 30,  // param[0]: the window that cannot show the stream type
};
