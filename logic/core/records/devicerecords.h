// The records of what the device sessions tell the client about devices.
#pragma once

#include <string>

#include "logic/core/records/recordslots.h"

namespace records {

// A device's status changed (LOT_Ui_DeviceStatus); fromDevice is 1 when the device's own session
// reports it.
#define QEL_DEVICE_STATUS_FIELDS(F) \
    F(int32_t, status, Slot<0>)     \
    F(int32_t, fromDevice, Slot<1>) \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(DeviceStatus, LOT_Ui_DeviceStatus, QEL_DEVICE_STATUS_FIELDS)

// The PTZ lock of a channel changed hands (LOT_Ui_PtzNotice): level the holder's PTZ level,
// client the holder's name.
#define QEL_PTZ_NOTICE_FIELDS(F)    \
    F(int32_t, level, Slot<0>)      \
    F(int32_t, channel, Slot<1>)    \
    F(std::string, deviceId, Text1) \
    F(std::string, client, Text2)
QEL_LOGIC_RECORD(PtzNotice, LOT_Ui_PtzNotice, QEL_PTZ_NOTICE_FIELDS)

}  // namespace records
