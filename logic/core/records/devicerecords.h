// The records of what the device sessions tell the client about devices.
#pragma once

#include <string>

#include "logic/core/records/recordslots.h"

namespace records {

// A device's status changed (LOT_Ui_DeviceStatus); fromDevice is 1 when the device's own session
// reports it, 2 for a decoder's status the CMS reports.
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

// The data store's device status tables (records::CmsDeviceStatus table).
enum DeviceStatusTable : int32_t {
    kStatusOfDevice = 1,
    kStatusOfDecoder = 2,
    kStatusTable3 = 3,
    kStatusTable4 = 4,
    kStatusTable5 = 5,
};

// Ask the CMS for the status of a device or decoder (LOT_Cms_DeviceStatus): table 1 a device, 2 a
// decoder; the answer's first slot is the status (AnswerStatus).
#define QEL_CMS_DEVICE_STATUS_FIELDS(F) \
    F(int32_t, table, Slot<0>)          \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(CmsDeviceStatus, LOT_Cms_DeviceStatus, QEL_CMS_DEVICE_STATUS_FIELDS)

// The CMS connection was lost (state 0, a relogin starting) or is back (1) (LOT_Ui_ConnectionState).
#define QEL_CONNECTION_STATE_FIELDS(F) F(int32_t, state, Slot<0>)
QEL_LOGIC_RECORD(ConnectionState, LOT_Ui_ConnectionState, QEL_CONNECTION_STATE_FIELDS)

// A relogin ended (LOT_Ui_ReloginResult): failed 0 done, 1 failed; a failed one says the server's
// status, the step it failed in and whether the answer timed out (1).
#define QEL_RELOGIN_RESULT_FIELDS(F) \
    F(int32_t, failed, Slot<0>)      \
    F(int32_t, status, Slot<1>)      \
    F(int64_t, step, Slot64<4>)      \
    F(int64_t, timedOut, Slot64<6>)
QEL_LOGIC_RECORD(ReloginResult, LOT_Ui_ReloginResult, QEL_RELOGIN_RESULT_FIELDS)

// The analytics rules of a channel, for drawing them in a window (LOT_Ptz_IvsRule): live 1 for a
// live-view window, 0 for playback; detail the live state's detail, carried along and read by
// nobody; the answer carries the request's fields back.
#define QEL_PTZ_IVS_RULE_FIELDS(F) \
    F(int32_t, live, Slot<0>)      \
    F(int32_t, detail, Slot<1>)    \
    F(int32_t, window, Slot<2>)    \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(PtzIvsRule, LOT_Ptz_IvsRule, QEL_PTZ_IVS_RULE_FIELDS)

// Fetch an analytics alarm's picture from the device's DMS (LOT_Dms_IvsPicture, passed on from
// LOT_Ivs_AlarmPicture): the device and the picture's address on the DMS.
#define QEL_DMS_IVS_PICTURE_FIELDS(F) \
    F(std::string, deviceId, Text1)   \
    F(std::string, url, Text2)
QEL_LOGIC_RECORD(DmsIvsPicture, LOT_Dms_IvsPicture, QEL_DMS_IVS_PICTURE_FIELDS)

}  // namespace records
