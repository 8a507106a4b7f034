// The records of device alarms on their way from the device sessions to the client's alarm
// processor, and of what the alarm processor posts on to the client's windows.
#pragma once

#include <string>

#include "logic/core/records/recordslots.h"

namespace records {

// The device id sits at the start of text1; an analytics alarm's rule name from byte 64.
using AlarmDeviceText = TextRegion<&LOGIC_COMMAND::text1, 0, kAlarmRuleNameOffset>;
using AlarmRuleText = TextRegion<&LOGIC_COMMAND::text1, kAlarmRuleNameOffset, kAlarmRuleNameSize>;

// A device or analytics alarm (LOT_Ui_DeviceAlarm): an analytics alarm carries its rule's name and
// its alarm number (origId, which names its pictures).
#define QEL_DEVICE_ALARM_FIELDS(F)            \
    F(int32_t, channel, Slot<0>)              \
    F(int32_t, type, Slot<1>)                 \
    F(int64_t, status, Slot64<4>)             \
    F(int64_t, time, Slot64<6>)               \
    F(int64_t, level, Slot64<8>)              \
    F(std::string, deviceId, AlarmDeviceText) \
    F(std::string, ruleName, AlarmRuleText)   \
    F(int32_t, alarmNumber, OrigId)
QEL_LOGIC_RECORD(DeviceAlarm, LOT_Ui_DeviceAlarm, QEL_DEVICE_ALARM_FIELDS)

// A device's message (LOT_Ui_DeviceMessage, alarm type 8).
#define QEL_DEVICE_MESSAGE_FIELDS(F) \
    F(int32_t, time, Slot<6>)        \
    F(std::string, deviceId, Text1)  \
    F(std::string, message, Text2)
QEL_LOGIC_RECORD(DeviceMessage, LOT_Ui_DeviceMessage, QEL_DEVICE_MESSAGE_FIELDS)

// The alarm processor's record for the information window (the client's UEV_AlarmRecord): flags
// says whether to show it and whether to play soundPath.
#define QEL_ALARM_EVENT_FIELDS(F)             \
    F(int32_t, channel, Slot<0>)              \
    F(int32_t, type, Slot<1>)                 \
    F(int32_t, state, Slot<4>)                \
    F(int32_t, flags, Slot<5>)                \
    F(int64_t, time, Slot64<6>)               \
    F(int64_t, level, Slot64<8>)              \
    F(std::string, deviceId, AlarmDeviceText) \
    F(std::string, ruleName, AlarmRuleText)   \
    F(std::string, soundPath, Text2)          \
    F(int32_t, alarmNumber, OrigId)
QEL_SLOT_RECORD(AlarmEvent, QEL_ALARM_EVENT_FIELDS)

// Open (command 1) or close (2) a device's alarm output (LOT_Alarm_ControlOut; passed on to the
// device's DMS session as LOT_Dms_ControlOut).
#define QEL_ALARM_CONTROL_OUT_FIELDS(F) \
    F(int32_t, channel, Slot<0>)        \
    F(int32_t, command, Slot<1>)        \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(AlarmControlOut, LOT_Alarm_ControlOut, QEL_ALARM_CONTROL_OUT_FIELDS)

// A stored alarm-video link the window fetches by its key (the client's UEV_AlarmVideo).
#define QEL_ALARM_VIDEO_EVENT_FIELDS(F) F(int32_t, videoKey, Slot<0>)
QEL_SLOT_RECORD(AlarmVideoEvent, QEL_ALARM_VIDEO_EVENT_FIELDS)

}  // namespace records
