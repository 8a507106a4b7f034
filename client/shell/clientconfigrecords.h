// The records CClientConfig keeps for the windows: information-centre records, alarm-video
// records and the alarm TV-wall links in progress.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "logic/core/logicmessage.h"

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

// An alarm's linked live video, waiting for the alarm video window.
struct ALARM_VIDEO_RECORD {
    int32_t id = 0;  // given when stored
    LOGIC_COMMAND alarm{};
    std::shared_ptr<void> link;  // the alarm-link entry the record carries
};

// An alarm's TV-wall link in progress: "decoder&value&value", its start and its duration.
struct TVWALL_LINK_ENTRY {
    std::string text;
    int64_t start = 0;  // seconds since the epoch
    int32_t durationSeconds = 0;
};
