// What the PTZ panel, its parts and its skin share: the panel's controls, the box of Sit mode,
// the cruise timer ids, the text and number of a preset or cruise entry, and whether a window plays
// live video.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "client/video/wndvideoinfo.h"
#include "platform/ui/wintypes.h"

// The panel's template and controls.
enum PtzPanelControl : UINT {
    IDD_PTZ_CONTROL = 135,
    IDC_PTZ_UP = 1163,
    IDC_PTZ_LEFTUP = 1164,
    IDC_PTZ_LEFT = 1165,
    IDC_PTZ_RIGHT = 1166,
    IDC_PTZ_LEFTDOWN = 1167,
    IDC_PTZ_DOWN = 1168,
    IDC_PTZ_RIGHTDOWN = 1169,
    IDC_PTZ_SIMULATE = 1170,
    IDC_PTZ_SIT = 1171,
    IDC_PTZ_ZOOM_IN = 1172,
    IDC_PTZ_FOCUS_FAR = 1173,
    IDC_PTZ_RIGHTUP = 1175,
    IDC_PTZ_ZOOM_OUT = 1176,
    IDC_PTZ_FOCUS_NEAR = 1177,
    IDC_PTZ_IRIS_OPEN = 1178,
    IDC_PTZ_IRIS_CLOSE = 1179,
    IDC_PTZ_ADVANCED = 1180,
    IDC_PTZ_STEP = 1181,
    IDC_PTZ_MOVE_TO = 1182,
    IDC_PTZ_SET_PRESET = 1183,
    IDC_PTZ_START_CRUISE = 1184,
    IDC_PTZ_SET_CRUISE = 1185,
    IDC_PTZ_LOCK = 1186,
    IDC_PTZ_LIGHT = 1187,
    IDC_PTZ_WIPER = 1188,
    IDC_PTZ_MENU = 1189,
    IDC_PTZ_AUTO_FLIP = 1190,
    IDC_PTZ_AUX1 = 1191,
    IDC_PTZ_AUX2 = 1192,
    IDC_PTZ_SWITCH = 1193,
    IDC_PTZ_CRUISE_LIST = 1020,
    IDC_PTZ_PRESET_LIST = 1304,
};

// The box of Sit mode turned into request 1409: the box centre in 1/8192 of half the window from
// its centre, and the zoom (the window's area over the box's, negative with the flag).
struct PtzBoxPosition {
    int32_t x = 0;
    int32_t y = 0;
    int32_t zoom = 0;
};
// False (nothing to send) for a client rectangle of no width or height.
bool ComputeBoxPosition(const RECT& client, int x1, int y1, int x2, int y2, int flag, PtzBoxPosition* out);
// The next cruise timer id of a counter: 1 to kLastCruiseTimerId, wrapping, never 0.
inline constexpr int kLastCruiseTimerId = 1000000;
int NextCruiseTimerIdOf(int* counter);
// The panel's lock time-out pass: its timer id and period.
inline constexpr UINT_PTR kPtzLockTimer = 100001;
inline constexpr UINT kPtzLockTimerMs = 1000;
// Cruise stays below this many seconds (0 in some server documents) step after it.
inline constexpr int kShortestCruiseStay = 1;
// The timer period of a cruise point's stay (at least kShortestCruiseStay seconds).
inline int CruiseStayMs(int staySeconds)
{
    return (staySeconds < kShortestCruiseStay ? kShortestCruiseStay : staySeconds) * 1000;
}
// The number of a "%d  %s" list entry: the integer value of its first three characters.
int EntryNumber(const std::string& entry);

namespace ptzpanel {

inline std::string EntryText(int number, const std::string& name)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d  %s", number, name.c_str());
    return text;
}

inline bool LiveKind(const WND_VIDEO_INFO* record)
{
    return record != nullptr && record->busy == 1 && (record->kind == 1 || record->kind == 3);
}

}  // namespace ptzpanel
