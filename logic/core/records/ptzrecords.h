// The records of pan-tilt-zoom control: the UI's commands to the PTZ processor, what the processor
// adds before it sends them on to the CMS session, a DMS session or the stream proxy, and the
// answers it gives the UI.
#pragma once

#include <string>

#include "logic/core/records/recordslots.h"

// The operation codes of a PTZ command (records::PtzMove code): the directions of LOT_Ptz_Move,
// the lens operations of LOT_Ptz_Camera, and the serial keyboard's and the operation log's own.
enum PtzOperation : int32_t {
    kPtzUp = 1,
    kPtzDown = 2,
    kPtzLeft = 3,
    kPtzRight = 4,
    kPtzLeftUp = 5,
    kPtzLeftDown = 6,
    kPtzRightUp = 7,
    kPtzRightDown = 8,
    kPtzZoomIn = 15,
    kPtzFocusFar = 16,
    kPtzIrisOpen = 17,
    kPtzZoomOut = 18,
    kPtzFocusNear = 19,
    kPtzIrisClose = 20,
    kPtzKeyboardGotoPreset = 22,  // serial keyboard only
    kPtzKeyboardSetPreset = 23,   // serial keyboard only
    kPtzLight = 27,               // operation log words of the light switch
    kPtzRainBrush = 28,           // and of the rain brush
    kPtzAutoFlipOn = 39,
    kPtzAutoFlipOff = 40,
};

namespace records {

// A channel's preset list, its cruise document, or saving that document (LOT_Ptz_QueryPoint,
// LOT_Ptz_LoadCruise, LOT_Ptz_SaveCruise): isDevice 1 when the camera is a device; the processor
// adds the channel's number and its device for the CMS session.
#define QEL_PTZ_QUERY_FIELDS(F)     \
    F(int32_t, isDevice, Slot<0>)   \
    F(int32_t, channel, Slot<1>)    \
    F(std::string, cameraId, Text1) \
    F(std::string, deviceId, Text2)
QEL_LOGIC_RECORD(PtzQuery, LOT_Ptz_QueryPoint, QEL_PTZ_QUERY_FIELDS)

// The camera a live PTZ command is for (LOT_Ptz_Move, LOT_Ptz_Camera, LOT_Ptz_Light,
// LOT_Ptz_Wiper, LOT_Ptz_PresetGoto, LOT_Ptz_Lock, LOT_Ptz_Sit): isDevice nonzero when the camera
// is a device, whose channel 0 is meant.
#define QEL_PTZ_TARGET_FIELDS(F)    \
    F(int64_t, isDevice, Slot64<4>) \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(PtzTarget, LOT_Ptz_Move, QEL_PTZ_TARGET_FIELDS)

// Move a camera, work its lens or switch its light or wiper (LOT_Ptz_Move, LOT_Ptz_Camera,
// LOT_Ptz_Light, LOT_Ptz_Wiper): code the direction, the lens operation or, for a switch, 1 on;
// value the step or the lens's speed; phase where a held button is; stop 1 ends the movement;
// stepPosition the lens step the panel shows.
#define QEL_PTZ_MOVE_FIELDS(F)        \
    F(int32_t, code, Slot<0>)         \
    F(int32_t, value, Slot<1>)        \
    F(int64_t, isDevice, Slot64<4>)   \
    F(int64_t, phase, Slot64<6>)      \
    F(int32_t, stop, Slot<8>)         \
    F(int32_t, stepPosition, Slot<9>) \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(PtzMove, LOT_Ptz_Move, QEL_PTZ_MOVE_FIELDS)

// Go to a preset (LOT_Ptz_PresetGoto): notify 1 tells the operator of a refusal; kind 1 the
// operator's own request, 2 a running cruise's step.
#define QEL_PTZ_GOTO_PRESET_FIELDS(F) \
    F(int32_t, preset, Slot<0>)       \
    F(int32_t, notify, Slot<1>)       \
    F(int64_t, isDevice, Slot64<4>)   \
    F(int64_t, kind, Slot64<6>)       \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(PtzGotoPreset, LOT_Ptz_PresetGoto, QEL_PTZ_GOTO_PRESET_FIELDS)

// Lock or unlock a camera's PTZ (LOT_Ptz_Lock): command 1 lock, 2 unlock.
#define QEL_PTZ_LOCK_FIELDS(F)      \
    F(int32_t, command, Slot<1>)    \
    F(int64_t, isDevice, Slot64<4>) \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(PtzLock, LOT_Ptz_Lock, QEL_PTZ_LOCK_FIELDS)

// Point the camera at a rectangle drawn on its picture (LOT_Ptz_Sit).
#define QEL_PTZ_SIT_FIELDS(F)       \
    F(int32_t, x, Slot<0>)          \
    F(int32_t, y, Slot<1>)          \
    F(int64_t, isDevice, Slot64<4>) \
    F(int64_t, zoom, Slot64<6>)     \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(PtzSit, LOT_Ptz_Sit, QEL_PTZ_SIT_FIELDS)

// Set, rename or delete a preset (LOT_Ptz_Preset): operation 2 set, 3 delete; change 1 a new
// preset; name the preset's name; the camera in the second text.
#define QEL_PTZ_PRESET_FIELDS(F)    \
    F(int32_t, preset, Slot<0>)     \
    F(int32_t, operation, Slot<1>)  \
    F(int64_t, isDevice, Slot64<4>) \
    F(int64_t, change, Slot64<6>)   \
    F(std::string, name, Text1)     \
    F(std::string, cameraId, Text2)
QEL_LOGIC_RECORD(PtzPreset, LOT_Ptz_Preset, QEL_PTZ_PRESET_FIELDS)

// What the processor adds to a command it sends to a DMS session (LOT_Ptz_Move, LOT_Ptz_Camera,
// LOT_Ptz_Light, LOT_Ptz_Wiper, LOT_Ptz_PresetGoto, LOT_Ptz_Lock): the camera's device and its
// channel number (0 for a device).
#define QEL_PTZ_DEVICE_ROUTE_FIELDS(F) \
    F(int64_t, channel, Slot64<6>)     \
    F(std::string, deviceId, Text2)
QEL_LOGIC_RECORD(PtzDeviceRoute, LOT_Ptz_Move, QEL_PTZ_DEVICE_ROUTE_FIELDS)

// The same for the commands whose later slots carry a position (LOT_Ptz_Sit, LOT_Ptz_Preset).
#define QEL_PTZ_POINT_ROUTE_FIELDS(F) \
    F(int64_t, channel, Slot64<4>)    \
    F(std::string, deviceId, Text2)
QEL_LOGIC_RECORD(PtzPointRoute, LOT_Ptz_Sit, QEL_PTZ_POINT_ROUTE_FIELDS)

// A movement or lens operation for the stream proxy (LOT_Proxy_Operate, LOT_Proxy_OperateLens):
// the device's address and port, the channel's number (0 for a device) and the command's code and
// value.
#define QEL_PROXY_OPERATE_FIELDS(F) \
    F(int32_t, port, Slot<0>)       \
    F(int32_t, channel, Slot<1>)    \
    F(int64_t, code, Slot64<4>)     \
    F(int64_t, value, Slot64<6>)    \
    F(std::string, address, Text1)
QEL_LOGIC_RECORD(ProxyOperate, LOT_Proxy_Operate, QEL_PROXY_OPERATE_FIELDS)

// A channel's analytics rules asked of its DMS session (LOT_Dms_GetIvsRule): the channel's number,
// the PTZ request's live flag, the device, and the rule's name.
#define QEL_DMS_IVS_RULE_FIELDS(F)  \
    F(int32_t, channel, Slot<0>)    \
    F(int32_t, live, Slot<1>)       \
    F(std::string, deviceId, Text1) \
    F(std::string, ruleName, Text2)
QEL_LOGIC_RECORD(DmsIvsRule, LOT_Dms_GetIvsRule, QEL_DMS_IVS_RULE_FIELDS)

// The answer to a PTZ command: status the server's status; when another operator holds the camera
// (CPTZProcessor::kPtzLockedStatus, or kLockTakenStatus for a lock) level and holder name that
// operator, and for a preset the holder's channel.
#define QEL_PTZ_ANSWER_FIELDS(F)     \
    F(int32_t, status, Slot<0>)      \
    F(int32_t, level, Slot<1>)       \
    F(std::string, channelId, Text1) \
    F(std::string, holder, Text2)
QEL_LOGIC_RECORD(PtzAnswer, LOT_Ptz_Move, QEL_PTZ_ANSWER_FIELDS)

// A request the sender prepared, for a device's DMS session (LOT_Ptz_Prepared), and its answer:
// the server's status (answer), the prepared request or the response object (a handle whose
// reference passes on with the message), the device.
#define QEL_PTZ_PREPARED_FIELDS(F) \
    F(int32_t, status, Slot<0>)    \
    F(int32_t, object, Slot<2>)    \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(PtzPrepared, LOT_Ptz_Prepared, QEL_PTZ_PREPARED_FIELDS)

// A PTZ operation for the CMS's operation log (LOT_Cms_FunMessage): the channel and the text.
#define QEL_PTZ_OPERATION_LOG_FIELDS(F) \
    F(std::string, channelId, Text1)    \
    F(std::string, text, Text2)
QEL_LOGIC_RECORD(PtzOperationLog, LOT_Cms_FunMessage, QEL_PTZ_OPERATION_LOG_FIELDS)

// The key of the kept UI command that a PTZ message sent on carries, and its answer brings back.
#define QEL_PTZ_KEPT_FIELDS(F) F(int32_t, origin, OrigId)
QEL_SLOT_RECORD(PtzKept, QEL_PTZ_KEPT_FIELDS)

}  // namespace records
