// The logic module's message codes, named once, with the server statuses its answers carry.
// Code that sends, routes or answers a message names it from here (no bare 1602).
#pragma once

#include <cstdint>

#include "protocol/rud/rudstatus.h"  // the server statuses that answers carry

// Message codes. Requests and notifications between the UI and the modules, and between modules.
enum LogicCode : int32_t {
    // Notifications to the UI (destination module 6).
    LOT_Ui_ConnectionState = 2,  // the CMS connection lost or back (records::ConnectionState)
    LOT_Ui_ReloginResult = 3,    // a relogin ended (records::ReloginResult); also the relogin thread to the session
    LOT_Ui_LiveState = 4,        // one window's live-view state (records::LiveState)
    LOT_Ui_DeviceStatus = 5,
    LOT_Ui_TransportSwitch = 6,  // the streams go over TCP or back to UDP (records::TransportSwitch)
    LOT_Ui_LiveEnded = 7,        // a live stream ended (records::LiveEnded)
    LOT_Ui_GroupChanged = 8,
    LOT_Ui_MapChanged = 9,
    LOT_Ui_TalkEnded = 10,  // a talk or the whole broadcast ended (records::TalkEvent)
    LOT_Ui_LiveNotice = 11,
    LOT_Ui_PlaybackNotice = 12,
    LOT_Ui_PlaybackEvent = 15,  // a playback session's event (records::PlaybackEventNote)
    LOT_Ui_LocalRecordStopped = 16,
    LOT_Ui_TalkMemberFailed = 17,     // one broadcast member failed (records::TalkEvent), result its code
    LOT_Ui_DownloadPartDone = 18,     // a download's folder and the finished file (part)
    LOT_Ui_DownloadPartStarted = 19,  // a download's folder and the new part
    LOT_Ui_SystemAlarm = 31,

    LOT_Ui_RightsChanged = 951,

    // Live view, playback, talk.
    LOT_Live_CloseWindow = 1002,
    LOT_Live_CloseCamera = 1003,
    LOT_Live_PauseWindow = 1004,
    LOT_Live_ExchangeWindows = 1005,
    LOT_Live_StartRecord = 1006,
    LOT_Live_StopRecord = 1007,
    LOT_Live_EnableIvsDraw = 1008,
    LOT_Live_Open = 1009,
    LOT_Live_SetModel = 1010,
    LOT_Live_Snapshot = 1011,
    LOT_Live_OpenSound = 1012,
    LOT_Live_ShowOsdImage = 1013,
    LOT_Live_HideOsdImage = 1014,
    LOT_Live_SetColour = 1015,
    LOT_Live_ServerNotice = 1016,
    LOT_Live_CmsStopped = 1017,  // the CMS stopped a stream (function message 171)
    LOT_Live_RightsChanged = 1018,
    LOT_Live_StreamEvent = 1019,
    LOT_Play_QueryRecord = 1202,  // through the CMS or from the device (records::PlayQueryRecord)
    LOT_Play_Start = 1203,
    LOT_Play_Stop = 1204,
    LOT_Play_Seek = 1205,
    LOT_Play_FlowControl = 1206,  // the processor's own pause and resume of a source; never from the UI
    LOT_Play_QueryRecordAlias = 1207,
    LOT_Play_StartAlias = 1208,
    LOT_Play_StopAlias = 1209,
    LOT_Play_SeekAlias = 1210,
    LOT_Play_SaveTag = 1211,
    LOT_Play_QueryTags = 1212,
    LOT_Play_Snapshot = 1213,
    LOT_Play_RightsChanged = 1214,
    LOT_Play_ServerNotice = 1215,
    LOT_Play_ServerEvent = 1216,    // function message 172
    LOT_Play_EnableIvsDraw = 1217,  // analytics drawing of a stream whose rules live view did not enable (after 1415)
    LOT_Talk_Start = 2102,          // talk with a device (or one of its channels)
    LOT_Talk_Stop = 2103,
    LOT_Talk_StartBroadcast = 2104,  // to the broadcast group the UI put into the data store
    LOT_Talk_StopBroadcast = 2105,
    LOT_Talk_Pause = 2109,
    LOT_Talk_Resume = 2110,
    LOT_Talk_RightsChanged = 2106,
    LOT_Talk_ServerNotice = 2107,
    LOT_Talk_ServerEvent = 2108,  // function message 173

    // PTZ requests: the UI to the PTZ processor, which sends them on to the CMS session (1402,
    // 1403, 1405) or to the DMS session of the device (the others).
    LOT_Ptz_QueryPoint = 1402,
    LOT_Ptz_LoadCruise = 1403,
    LOT_Ptz_SaveCruise = 1405,
    LOT_Ptz_Preset = 1404,      // cuPrePoint of the record's operation (records::PtzPreset)
    LOT_Ptz_Lock = 1406,        // cuPtzArrange
    LOT_Ptz_Move = 1407,        // cuPtz
    LOT_Ptz_Camera = 1408,      // cuCameraOperation (lens)
    LOT_Ptz_Sit = 1409,         // cuSit (positioning on a drawn rectangle)
    LOT_Ptz_PresetGoto = 1410,  // cuPrePoint type 1
    LOT_Ptz_Light = 1411,       // cuPtz direct 19
    LOT_Ptz_Wiper = 1412,       // cuPtz direct 20
    LOT_Ui_PtzNotice = 1413,    // to the UI: the PTZ lock changed hands
    LOT_Ptz_Prepared = 1414,    // a RUD request the sender prepared (records::PtzPrepared)
    LOT_Ptz_IvsRule = 1415,     // the analytics rules of a channel (1803 to the DMS)

    // CMS session.
    LOT_Cms_Login = 1602,
    LOT_Cms_GetUserGroups = 1603,
    LOT_Cms_GetOrganization = 1604,
    LOT_Cms_GetMonitorScheme = 1605,
    LOT_Cms_UploadMonitorScheme = 1606,
    LOT_Cms_LoadData = 1607,
    LOT_Cms_SaveData = 1608,
    LOT_Cms_DeviceStatus = 1609,
    LOT_Cms_GrantPass = 1610,
    LOT_Cms_RequestVideo = 1611,
    LOT_Cms_QueryRecord = 1612,
    LOT_Cms_StartPlayback = 1613,
    LOT_Cms_ChangePassword = 1614,
    LOT_Cms_StartMatrix = 1615,
    LOT_Cms_ControlMatrix = 1616,
    LOT_Cms_CloseMatrix = 1617,
    LOT_Cms_StartTalk = 1618,
    LOT_Cms_GetMapDocument = 1619,  // server file 3
    LOT_Cms_GetServerFile5 = 1620,  // server file 5, by name (records::CmsDataFile)
    LOT_Cms_GetServerFile6 = 1621,
    LOT_Cms_GetServerFile7 = 1622,
    LOT_Cms_DoorStatus = 1623,  // device status of a door controller
    LOT_Cms_AlarmHostStatus = 1624,
    LOT_Cms_PeDeviceStatus = 1625,
    LOT_Cms_AlarmUpdate = 1626,
    LOT_Cms_FunMessage = 1627,
    LOT_Cms_StartGrants = 1628,
    LOT_Cms_StopVideo = 1629,
    LOT_Cms_StopPlayback = 1630,
    LOT_Cms_StopTalk = 1631,
    LOT_Cms_QueryFile = 1632,
    LOT_Cms_Logout = 1633,
    LOT_Cms_DoorGrant = 1634,
    LOT_Cms_AlarmHostGrant = 1635,
    LOT_Cms_PeDeviceGrant = 1636,
    LOT_Cms_QueryAlarm = 1637,
    LOT_Cms_QueryRecordByAlarm = 1638,
    LOT_Cms_SaveTag = 1639,
    LOT_Cms_QueryTag = 1640,
    LOT_Cms_GetTvWallOrganization = 1642,
    LOT_Cms_QueryAlarmCount = 1643,
    LOT_Cms_LastCode = 1799,

    // RTSP connection modules (posted straight to the module, never through the router).
    LOT_Rtsp_Setup = 1904,
    LOT_Rtsp_Play = 1905,
    LOT_Rtsp_Pause = 1906,
    LOT_Rtsp_Teardown = 1907,

    // Stream proxy.
    LOT_Proxy_TakeStream = 2402,
    LOT_Proxy_ReleaseStream = 2403,
    LOT_Proxy_Operate = 2404,
    LOT_Proxy_OperateLens = 2405,
    LOT_Proxy_ChannelRemoved = 2406,

    // DMS sessions (the PTZ codes above go on to them too).
    LOT_Dms_Connect = 1802,
    LOT_Dms_GetIvsRule = 1803,    // cuGetIVSRule
    LOT_Dms_ControlOut = 1804,    // cuControlOut (alarm outputs)
    LOT_Dms_IvsPicture = 1805,    // cuGetIVSAlarmPic
    LOT_Ui_DeviceMessage = 1806,  // to the UI: a device message (alarm type 8)
    LOT_Dms_ConnectionGone = 1807,
    LOT_Ui_DeviceAlarm = 2002,  // to the UI: a device or analytics alarm

    // Alarm search: alarm-record queries to the CMS session, alarm outputs to the device's DMS.
    LOT_Alarm_Query = 2302,          // 1637 to the CMS session
    LOT_Alarm_RecordByAlarm = 2303,  // 1638 to the CMS session
    LOT_Alarm_ControlOut = 2304,     // 1804 to the DMS session of the device (records::AlarmControlOut)
    LOT_Alarm_QueryAgain = 2305,     // as 2302

    // Analytics: alarm pictures from the device's DMS, the alarm count from the CMS session.
    LOT_Ivs_AlarmPicture = 2702,  // 1805 to the DMS session of the device (records::DmsIvsPicture)
    LOT_Ivs_AlarmCount = 2703,    // 1643 to the CMS session; never answered
    LOT_Ivs_Ignored1 = 2704,      // accepted and dropped
    LOT_Ivs_Ignored2 = 2705,
};
