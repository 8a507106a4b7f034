// The records CClientConfig keeps for the windows: information-centre records, alarm-video
// records and the decoder windows alarms are using.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "logic/core/logicmessage.h"
#include "model/documents/xmlalarmlinkparser.h"

// One line of the information centre: an alarm or a system message.
struct INFO_RECORD {
    int32_t id = 0;
    int64_t time = 0;  // seconds since the epoch
    int32_t type = 0;  // the alarm type; 100 with kind 2 is a system text line
    std::string text;
    uint8_t kind = 1;        // 1 an alarm occurred (at creation), 2 a normal record
    uint8_t handled = 0;     // 1 when the operator has dealt with the record
    uint8_t category = 0;    // 2 an alarm record
    uint8_t alarmLevel = 0;  // 1 to 3: AlarmColorLevel1 to 3
    uint8_t dropped = 0;     // the information centre dropped the record
    int32_t pictureRef = 0;  // for analytics alarms: the alarm picture's reference
};

// An alarm's linked live video, waiting for the alarm video window: the payload of the alarm
// video event. The link entry is the window's own copy of the scheme's linkage; it passes with the
// record to whoever takes it from the store.
struct ALARM_VIDEO_INFO {
    int32_t key = 0;         // given when stored
    char deviceId[32] = {};  // as the notification gave it
    int32_t channel = 0;     // channel or alarm-input number
    int32_t alarmType = 0;
    std::unique_ptr<AlarmLinkTypeEntry> link;
};

// A decoder window an alarm put a camera on, given back by the main window once its stay has run
// out since its start.
struct DECODER_WINDOW_USE {
    std::string decoderId;
    int32_t tvIdx = 0;
    int32_t subTvIdx = 0;
    int64_t start = 0;  // seconds since the epoch
    int32_t stay = 0;   // seconds
};
