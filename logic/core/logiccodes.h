// The logic module's message codes, named once, with the server statuses its answers carry.
// Code that sends, routes or answers a message names it from here (no bare 1602).
#pragma once

#include <cstdint>

#include "protocol/rud/rudstatus.h"  // the server statuses that answers carry

// Message codes. Requests and notifications between the UI and the modules, and between modules.
enum LogicCode : int32_t {
    // Notifications to the UI (destination module 6).
    LOT_Ui_ConnectionState = 2,  // param[0]: 0 lost (relogin starting), 1 back
    LOT_Ui_ReloginResult = 3,    // param[0]: 0 done, 1 failed; also the relogin thread to the session
    LOT_Ui_LiveState = 4,        // one window's live-view state: param[0] LiveReport, param[2] window
    LOT_Ui_DeviceStatus = 5,
    LOT_Ui_TransportSwitch = 6,  // param[0]: 1 streams over TCP, 0 back to UDP
    LOT_Ui_LiveEnded = 7,        // a live stream ended: text1 camera, param[0] LiveEndReason
    LOT_Ui_GroupChanged = 8,
    LOT_Ui_MapChanged = 9,
    LOT_Ui_LiveNotice = 11,
    LOT_Ui_PlaybackNotice = 12,
    LOT_Ui_LocalRecordStopped = 16,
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
    LOT_Live_CmsStopped = 1017,
    LOT_Live_RightsChanged = 1018,
    LOT_Live_StreamEvent = 1019,
    LOT_Play_RightsChanged = 1214,
    LOT_Play_ServerNotice = 1215,
    LOT_Talk_RightsChanged = 2106,
    LOT_Talk_ServerNotice = 2107,

    // PTZ requests the PTZ processor sends to the CMS session.
    LOT_Ptz_QueryPoint = 1402,
    LOT_Ptz_LoadCruise = 1403,
    LOT_Ptz_SaveCruise = 1405,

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
    LOT_Cms_GetServerFile5 = 1620,  // server file 5, named by text1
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

    // DMS sessions.
    LOT_Dms_Connect = 1802,
    LOT_Dms_ConnectionGone = 1807,
};
