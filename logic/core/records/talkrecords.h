// The records of talk and broadcast: the UI's requests to the talk processor, its answers and
// events, and what it asks of the CMS session and its RTSP connections.
#pragma once

#include <string>

#include "logic/core/records/liverecords.h"
#include "logic/core/records/recordslots.h"

namespace records {

// Start a talk with a device or one of its channels (LOT_Talk_Start): deviceFormat 1 takes the
// device's own audio format from the CMS's answer, else codec, sampleRate and bits say it;
// byChannel 1 with channel the channel's number.
#define QEL_TALK_START_FIELDS(F)      \
    F(int32_t, deviceFormat, Slot<0>) \
    F(int32_t, codec, Slot<1>)        \
    F(int64_t, sampleRate, Slot64<4>) \
    F(int64_t, bits, Slot64<6>)       \
    F(int32_t, channel, Slot<8>)      \
    F(int32_t, byChannel, Slot<9>)    \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(TalkStart, LOT_Talk_Start, QEL_TALK_START_FIELDS)

// Start a broadcast (LOT_Talk_StartBroadcast): group 1 to the whole broadcast group, 0 to its
// first member (named, with its channel, as in a talk); the audio format as in a talk.
#define QEL_TALK_BROADCAST_FIELDS(F)  \
    F(int32_t, group, Slot<0>)        \
    F(int32_t, codec, Slot<1>)        \
    F(int64_t, sampleRate, Slot64<4>) \
    F(int64_t, bits, Slot64<6>)       \
    F(int32_t, channel, Slot<8>)      \
    F(int32_t, byChannel, Slot<9>)    \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(TalkBroadcast, LOT_Talk_StartBroadcast, QEL_TALK_BROADCAST_FIELDS)

// Stop, pause or resume the running talk, or stop the broadcast (LOT_Talk_Stop, LOT_Talk_Pause,
// LOT_Talk_Resume, LOT_Talk_StopBroadcast): the device (empty for a group) and the channel as in
// the start.
#define QEL_TALK_TARGET_FIELDS(F)  \
    F(int32_t, channel, Slot<8>)   \
    F(int32_t, byChannel, Slot<9>) \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(TalkTarget, LOT_Talk_Stop, QEL_TALK_TARGET_FIELDS)

// The talk processor's answer to a request: status the server's status; mismatch a TalkMismatch
// when the device speaks another format.
#define QEL_TALK_ANSWER_FIELDS(F) \
    F(int32_t, status, Slot<0>)   \
    F(int32_t, mismatch, Slot<1>)
QEL_LOGIC_RECORD(TalkAnswer, LOT_Talk_Start, QEL_TALK_ANSWER_FIELDS)

// A talk refused because the device speaks another format: the answer with the device's format.
#define QEL_TALK_REFUSAL_FIELDS(F) \
    F(int32_t, status, Slot<0>)    \
    F(int32_t, mismatch, Slot<1>)  \
    F(int32_t, codec, Slot<2>)     \
    F(int32_t, bits, Slot<3>)      \
    F(int32_t, sampleRate, Slot<4>)
QEL_LOGIC_RECORD(TalkRefusal, LOT_Talk_Start, QEL_TALK_REFUSAL_FIELDS)

// A talk or broadcast member ended, or a broadcast member failed (LOT_Ui_TalkEnded,
// LOT_Ui_TalkMemberFailed): detail a TalkEndReason, or the failure's server status; the device
// (empty when the whole broadcast ended).
#define QEL_TALK_EVENT_FIELDS(F) \
    F(int32_t, detail, Slot<0>)  \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(TalkEvent, LOT_Ui_TalkEnded, QEL_TALK_EVENT_FIELDS)

// Ask the CMS for a talk route to a device (LOT_Cms_StartTalk): the codec, the channel and its
// flag (-1 and -1 for the whole device), origin the stored UI request's key.
#define QEL_CMS_START_TALK_FIELDS(F) \
    F(int32_t, codec, Slot<0>)       \
    F(int32_t, channel, Slot<8>)     \
    F(int32_t, channelFlag, Slot<9>) \
    F(std::string, deviceId, Text1)  \
    F(int32_t, origin, OrigId)
QEL_LOGIC_RECORD(CmsStartTalk, LOT_Cms_StartTalk, QEL_CMS_START_TALK_FIELDS)

// Tell the CMS a talk it started has ended (LOT_Cms_StopTalk): the CMS's talk number, the channel
// (-1 for the whole device) and the device.
#define QEL_CMS_STOP_TALK_FIELDS(F) \
    F(int32_t, talkNumber, Slot<0>) \
    F(int32_t, channel, Slot<1>)    \
    F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(CmsStopTalk, LOT_Cms_StopTalk, QEL_CMS_STOP_TALK_FIELDS)

// The CMS ended a device's talk (LOT_Talk_ServerEvent).
#define QEL_TALK_SERVER_EVENT_FIELDS(F) F(std::string, deviceId, Text1)
QEL_LOGIC_RECORD(TalkServerEvent, LOT_Talk_ServerEvent, QEL_TALK_SERVER_EVENT_FIELDS)

// A talk target's request to its RTSP connection (LOT_Rtsp_Setup, LOT_Rtsp_Play,
// LOT_Rtsp_Teardown): the fields every RTSP request carries, origin the stored UI request's key
// (none for a teardown).
#define QEL_TALK_RTSP_REQUEST_FIELDS(F) QEL_RTSP_SESSION_FIELDS(F)
QEL_LOGIC_RECORD(TalkRtspRequest, LOT_Rtsp_Setup, QEL_TALK_RTSP_REQUEST_FIELDS)

}  // namespace records
