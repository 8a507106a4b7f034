// The records of live view: the UI's requests to the live-view processor, what it reports back,
// and what it asks of the CMS session, the RTSP connections and the stream proxy.
#pragma once

#include <cstdint>
#include <string>

#include "logic/core/records/recordslots.h"

// Codes of notification 4 (beside those passed on from the CMS, the RTSP module and the proxy).
enum LiveReport : int32_t {
    LIVE_PLAYING = 0,
    LIVE_NOT_STARTED = 1,
    LIVE_UNKNOWN_CAMERA = 8,
    LIVE_NO_LOCAL_PORT = 9,
    LIVE_NO_SERVER_PORT = 12,
    LIVE_CONNECT_FAILED = 13,
    LIVE_NO_PLAYER_SLOT = 14,
    LIVE_NO_RIGHT = 19,
    LIVE_DEVICE_OFFLINE = 24,
    LIVE_DEVICE_LOGIN_FAILED = 29,
    LIVE_NO_SECOND_RIGHT = 33,
};

// Reasons of notification 7.
enum LiveEndReason : int32_t {
    LIVE_END_SERVER_GONE = 0,
    LIVE_END_NO_RIGHT = 1,
    LIVE_END_UNKNOWN_CAMERA = 2,
    LIVE_END_PLAYER_FAILED = 3,
    LIVE_END_STOPPED = 4,
    LIVE_END_DEVICE_DISCONNECTED = 5,
    LIVE_END_NO_SECOND_RIGHT = 6,
    LIVE_END_PROXY_DROPPED = 7,
};

namespace records {

// Open a camera in a window (LOT_Live_Open): window the render handle, transport 1 for TCP.
#define QEL_LIVE_OPEN_FIELDS(F)      \
    F(int32_t, isDevice, Slot<0>)    \
    F(int32_t, streamType, Slot<1>)  \
    F(int32_t, window, Slot<2>)      \
    F(int64_t, transport, Slot64<4>) \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(LiveOpen, LOT_Live_Open, QEL_LIVE_OPEN_FIELDS)

// Close or pause one window's stream (LOT_Live_CloseWindow, LOT_Live_PauseWindow): remove 1 takes
// the window off the stream, 0 only marks it inactive; windowIndex the window's place in the grid;
// deviceFlag not 0 when the camera is a device's own.
#define QEL_LIVE_WINDOW_FIELDS(F)     \
    F(int32_t, remove, Slot<0>)       \
    F(int32_t, streamType, Slot<1>)   \
    F(int32_t, window, Slot<2>)       \
    F(int64_t, deviceFlag, Slot64<4>) \
    F(std::string, cameraId, Text1)   \
    F(int32_t, windowIndex, OrigId)
QEL_LOGIC_RECORD(LiveWindow, LOT_Live_CloseWindow, QEL_LIVE_WINDOW_FIELDS)

// Close a camera in every window (LOT_Live_CloseCamera).
#define QEL_LIVE_CLOSE_CAMERA_FIELDS(F) \
    F(int32_t, value, Slot<0>)          \
    F(int64_t, mask, Slot64<4>)         \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(LiveCloseCamera, LOT_Live_CloseCamera, QEL_LIVE_CLOSE_CAMERA_FIELDS)

// Swap two windows' streams (LOT_Live_ExchangeWindows).
#define QEL_LIVE_EXCHANGE_FIELDS(F)    \
    F(int32_t, indexA, Slot<0>)        \
    F(int32_t, indexB, Slot<1>)        \
    F(int32_t, windowA, Slot<2>)       \
    F(int32_t, windowB, Slot<3>)       \
    F(int64_t, streamTypeA, Slot64<4>) \
    F(int64_t, streamTypeB, Slot64<6>) \
    F(std::string, cameraA, Text1)     \
    F(std::string, cameraB, Text2)
QEL_LOGIC_RECORD(LiveExchange, LOT_Live_ExchangeWindows, QEL_LIVE_EXCHANGE_FIELDS)

// One stream's player (LOT_Live_StartRecord, LOT_Live_StopRecord, LOT_Live_SetModel,
// LOT_Live_Snapshot, LOT_Live_OpenSound): value the record's file size, the model or the picture
// format; path the file to write; a record's start also names its window (the render handle and
// the window's place in the grid).
#define QEL_LIVE_PLAYER_FIELDS(F)   \
    F(int32_t, value, Slot<0>)      \
    F(int32_t, streamType, Slot<1>) \
    F(int32_t, window, Slot<2>)     \
    F(std::string, cameraId, Text1) \
    F(std::string, path, Text2)     \
    F(int32_t, windowIndex, OrigId)
QEL_LOGIC_RECORD(LivePlayer, LOT_Live_StartRecord, QEL_LIVE_PLAYER_FIELDS)

// Analytics drawing in one window (LOT_Live_EnableIvsDraw).
#define QEL_LIVE_IVS_DRAW_FIELDS(F) \
    F(int32_t, streamType, Slot<1>) \
    F(int32_t, window, Slot<2>)     \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(LiveIvsDraw, LOT_Live_EnableIvsDraw, QEL_LIVE_IVS_DRAW_FIELDS)

// Show or hide the OSD image in a window (LOT_Live_ShowOsdImage, LOT_Live_HideOsdImage): position
// x in the low 16 bits, y in the high 16.
#define QEL_LIVE_OSD_FIELDS(F)      \
    F(int32_t, position, Slot<1>)   \
    F(int32_t, window, Slot<2>)     \
    F(int32_t, flag, Slot<4>)       \
    F(int32_t, streamType, Slot<6>) \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(LiveOsd, LOT_Live_ShowOsdImage, QEL_LIVE_OSD_FIELDS)

// A stream's picture colours (LOT_Live_SetColour).
#define QEL_LIVE_COLOUR_FIELDS(F)   \
    F(int32_t, brightness, Slot<0>) \
    F(int32_t, contrast, Slot<1>)   \
    F(int32_t, saturation, Slot<4>) \
    F(int32_t, hue, Slot<6>)        \
    F(int32_t, streamType, Slot<8>) \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(LiveColour, LOT_Live_SetColour, QEL_LIVE_COLOUR_FIELDS)

// One window's live-view state (LOT_Ui_LiveState): code a LiveReport, detail the server's status.
#define QEL_LIVE_STATE_FIELDS(F)      \
    F(int32_t, code, Slot<0>)         \
    F(int32_t, detail, Slot<1>)       \
    F(int32_t, window, Slot<2>)       \
    F(int64_t, deviceFlag, Slot64<4>) \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(LiveState, LOT_Ui_LiveState, QEL_LIVE_STATE_FIELDS)

// A window's live-view state as the client's event texts read it: the state with the camera's
// title, whether the text shows in the window, and the window's place in the grid.
#define QEL_LIVE_STATE_TEXT_FIELDS(F)   \
    F(int32_t, code, Slot<0>)           \
    F(int32_t, detail, Slot<1>)         \
    F(int32_t, window, Slot<2>)         \
    F(int64_t, showInWindow, Slot64<4>) \
    F(int64_t, windowIndex, Slot64<6>)  \
    F(std::string, cameraId, Text1)     \
    F(std::string, title, Text2)
QEL_SLOT_RECORD(LiveStateText, QEL_LIVE_STATE_TEXT_FIELDS)

// A camera's live stream ended (LOT_Ui_LiveEnded): reason a LiveEndReason.
#define QEL_LIVE_ENDED_FIELDS(F) \
    F(int32_t, reason, Slot<0>)  \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(LiveEnded, LOT_Ui_LiveEnded, QEL_LIVE_ENDED_FIELDS)

// A camera's local recording stopped (LOT_Ui_LocalRecordStopped): reason 0 the video was paused.
#define QEL_LOCAL_RECORD_STOPPED_FIELDS(F) \
    F(int32_t, reason, Slot<0>)            \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(LocalRecordStopped, LOT_Ui_LocalRecordStopped, QEL_LOCAL_RECORD_STOPPED_FIELDS)

// A stream's own event, posted by its session to the processor (LOT_Live_StreamEvent).
#define QEL_LIVE_STREAM_EVENT_FIELDS(F) \
    F(int32_t, reason, Slot<0>)         \
    F(int32_t, streamType, Slot<1>)     \
    F(std::string, cameraId, Text1)
QEL_LOGIC_RECORD(LiveStreamEvent, LOT_Live_StreamEvent, QEL_LIVE_STREAM_EVENT_FIELDS)

// The CMS stopped a media session (LOT_Live_CmsStopped, LOT_Cms_StopVideo and the playback and
// talk counterparts): the CMS's media session.
#define QEL_CMS_MEDIA_SESSION_FIELDS(F) F(int32_t, cmsSession, Slot<0>)
QEL_LOGIC_RECORD(CmsMediaSession, LOT_Cms_StopVideo, QEL_CMS_MEDIA_SESSION_FIELDS)

// A server notice with the media servers' RTSP addresses (LOT_Live_ServerNotice).
#define QEL_SERVER_NOTICE_FIELDS(F) F(std::string, addresses, Text1)
QEL_LOGIC_RECORD(ServerNotice, LOT_Live_ServerNotice, QEL_SERVER_NOTICE_FIELDS)

// Ask the CMS for a camera's live stream (LOT_Cms_RequestVideo); route the stream proxy's
// "device$channel" when the stream comes through it. The answer's first slot is the server's
// status (LiveVideoAnswer).
#define QEL_CMS_REQUEST_VIDEO_FIELDS(F) \
    F(int32_t, isDevice, Slot<0>)       \
    F(int32_t, streamType, Slot<1>)     \
    F(int64_t, transport, Slot64<4>)    \
    F(std::string, cameraId, Text1)     \
    F(std::string, proxyRoute, Text2)
QEL_LOGIC_RECORD(CmsRequestVideo, LOT_Cms_RequestVideo, QEL_CMS_REQUEST_VIDEO_FIELDS)

// An answer's server status in its first slot (the CMS's, the RTSP server's or the proxy's
// channel).
#define QEL_ANSWER_STATUS_FIELDS(F) F(int32_t, status, Slot<0>)
QEL_SLOT_RECORD(AnswerStatus, QEL_ANSWER_STATUS_FIELDS)

// What every request to an RTSP connection carries (LOT_Rtsp_Setup, LOT_Rtsp_Play, LOT_Rtsp_Pause,
// LOT_Rtsp_Teardown), whoever sends it: token and url the CMS's, session the RTSP session (after the
// setup), origin the sender's key for the answer (a live session's, a kept request's; 0 none). The
// live, talk and playback requests are these fields and their own.
#define QEL_RTSP_SESSION_FIELDS(F) \
    F(int32_t, token, Slot<1>)     \
    F(std::string, url, Text1)     \
    F(std::string, session, Text2) \
    F(int32_t, origin, OrigId)

// A live stream's request to its RTSP connection: localPort the client's RTP port (setup).
#define QEL_RTSP_REQUEST_FIELDS(F) \
    F(int32_t, localPort, Slot<0>) \
    QEL_RTSP_SESSION_FIELDS(F)
QEL_LOGIC_RECORD(RtspRequest, LOT_Rtsp_Setup, QEL_RTSP_REQUEST_FIELDS)

// The range of an RTSP play (LOT_Rtsp_Play): mode 1 a clock range from start to end (none unless
// both are set), 2 no range, else a byte range from start.
#define QEL_RTSP_PLAY_RANGE_FIELDS(F) \
    F(int32_t, mode, Slot<0>)         \
    F(int64_t, start, Slot64<6>)      \
    F(int64_t, end, Slot64<8>)
QEL_LOGIC_RECORD(RtspPlayRange, LOT_Rtsp_Play, QEL_RTSP_PLAY_RANGE_FIELDS)

// Every answer of an RTSP connection names the connection; a failed one (LR_RTSP_STATUS) carries
// the server's status (AnswerStatus, 0 when the server never answered).
#define QEL_RTSP_ANSWER_FROM_FIELDS(F) F(int64_t, connection, Slot64<4>)
QEL_SLOT_RECORD(RtspAnswerFrom, QEL_RTSP_ANSWER_FROM_FIELDS)

// What an RTSP connection writes over a setup's request when the server accepted it: the session
// and the server's "Transport" (read back as RtspSetupAnswer).
#define QEL_RTSP_SETUP_RESULT_FIELDS(F) \
    F(std::string, session, Text1)      \
    F(std::string, transport, Text2)
QEL_SLOT_RECORD(RtspSetupResult, QEL_RTSP_SETUP_RESULT_FIELDS)

// What an RTSP connection writes over a play's request when the server accepted it: the
// "RTP-Info", where the range's packets begin.
#define QEL_RTSP_PLAY_RESULT_FIELDS(F) F(std::string, rtpInfo, Text1)
QEL_SLOT_RECORD(RtspPlayResult, QEL_RTSP_PLAY_RESULT_FIELDS)

// An RTSP connection's answer to a setup: the session and the server's "Transport" ports.
#define QEL_RTSP_SETUP_ANSWER_FIELDS(F) \
    F(int32_t, status, Slot<0>)         \
    F(std::string, session, Text1)      \
    F(std::string, serverPorts, Text2)
QEL_SLOT_RECORD(RtspSetupAnswer, QEL_RTSP_SETUP_ANSWER_FIELDS)

// Take or release a channel's stream at the stream proxy (LOT_Proxy_TakeStream,
// LOT_Proxy_ReleaseStream): the device's address and the channel's number; origin the stored
// request's key. The answer's first slot is the proxy's channel.
#define QEL_PROXY_STREAM_FIELDS(F)    \
    F(int32_t, port, Slot<0>)         \
    F(int32_t, channel, Slot<1>)      \
    F(int64_t, rightLevel, Slot64<4>) \
    F(std::string, address, Text1)    \
    F(int32_t, origin, OrigId)
QEL_LOGIC_RECORD(ProxyStream, LOT_Proxy_TakeStream, QEL_PROXY_STREAM_FIELDS)

// The stream proxy dropped a channel (LOT_Proxy_ChannelRemoved): the device's address and the
// channel's number.
#define QEL_PROXY_CHANNEL_REMOVED_FIELDS(F) \
    F(int32_t, port, Slot<0>)               \
    F(int32_t, channel, Slot<1>)            \
    F(std::string, address, Text1)
QEL_LOGIC_RECORD(ProxyChannelRemoved, LOT_Proxy_ChannelRemoved, QEL_PROXY_CHANNEL_REMOVED_FIELDS)

}  // namespace records
