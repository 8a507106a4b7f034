// The one record that moves inside the logic module and between it and the UI: the UI fills a
// LOGIC_COMMAND; inside, it travels as a LOGIC_MESSAGE (the command plus source and destination)
// and is always copied by value, so no message is shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "logic/core/logiccodes.h"

// Module numbers: who a message is addressed to.
enum LogicModuleNo : int32_t {
    LM_LOGIC = 0,
    LM_LIVE_VIEW = 1,
    LM_PLAYBACK = 2,
    LM_PTZ = 3,
    LM_CMS = 4,
    LM_DMS = 5,
    LM_UI = 6,
    LM_TALK = 7,
    LM_ALARM_SEARCH = 8,
    LM_PROXY = 9,
    LM_NONE = 10,
    LM_RTSP = 11,
    LM_IVS = 12,
};

// Message kinds.
enum LogicKind : int32_t {
    LK_REQUEST = 0,
    LK_RESPONSE = 1,
    LK_NOTIFY = 2,
};

// Result codes every module shares; processors add their own above these.
enum LogicResult : int32_t {
    LR_OK = 0,
    LR_BAD_PARAM = 1,
    LR_NOT_HANDLED = 2,
    LR_NO_CONNECTION = 3,
    LR_ENCODE_FAILED = 4,
    // The request's connection is down: the request could not be queued on it, or the connection
    // went before its answer came (said by either name).
    LR_QUEUE_FAILED = 5,
    LR_CONNECTION_LOST = 5,
    LR_HTTP_STATUS = 6,  // param[0] = the server's status
    LR_BAD_ANSWER = 7,
    LR_PTZ_UNRESOLVED = 8,
    LR_PROXY_UNKNOWN = 8,  // no stream proxy is known at that address
    LR_RTSP_NOT_CONNECTED = 10,
    LR_RTSP_STATUS = 11,
    LR_PROXY_UNREACHABLE = 34,
    LR_PROXY_REFUSED = 35,
    LR_NO_DMS_ROUTE = 36,
    // No answer came within the deadline (the session's answer time-out or the sender's pending
    // one). A number of its own: the media layer's 9 (RTP listen failed) and every other code the
    // windows' failure tables read stay what they are.
    LR_TIMED_OUT = 37,
};

// An address inside the logic module: the module and, for modules with many instances (DMS
// sessions, RTSP connections), the instance key; 0 for modules that exist once.
struct LOGIC_MODULE {
    int32_t module;
    int64_t key;
};

struct LOGIC_COMMAND {
    int32_t id;         // message code
    int32_t kind;       // LogicKind
    int32_t seq;        // the request's number from its sender; an answer carries the request's
    int32_t result;     // LogicResult of a response
    int32_t param[10];  // a 64-bit value takes two slots, low word first
    char text1[256];    // NUL-terminated 8-bit text
    char text2[256];
    int32_t origId;  // in a stored request made on behalf of another message: that message's key
};

// src lands on offset 576: the 64-bit key aligns the module address to 8 bytes.
struct LOGIC_MESSAGE : LOGIC_COMMAND {
    LOGIC_MODULE src;  // the sender; an answer goes back here
    LOGIC_MODULE dst;  // where the router delivers it
};

static_assert(sizeof(LOGIC_MODULE) == 16);
static_assert(offsetof(LOGIC_COMMAND, param) == 16);
static_assert(offsetof(LOGIC_COMMAND, text1) == 56);
static_assert(offsetof(LOGIC_COMMAND, text2) == 312);
static_assert(offsetof(LOGIC_COMMAND, origId) == 568);
static_assert(sizeof(LOGIC_COMMAND) == 572);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // a plain derived record without virtuals
static_assert(offsetof(LOGIC_MESSAGE, src) == 576);
static_assert(offsetof(LOGIC_MESSAGE, dst) == 592);
#pragma GCC diagnostic pop
static_assert(sizeof(LOGIC_MESSAGE) == 608);

// A 64-bit value in two parameter slots, low word first.
inline void SetParam64(LOGIC_COMMAND& cmd, int first, int64_t value)
{
    cmd.param[first] = static_cast<int32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
    cmd.param[first + 1] = static_cast<int32_t>(static_cast<uint64_t>(value) >> 32);
}
inline int64_t GetParam64(const LOGIC_COMMAND& cmd, int first)
{
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<uint32_t>(cmd.param[first])) |
                                (static_cast<uint64_t>(static_cast<uint32_t>(cmd.param[first + 1])) << 32));
}

// Slots addressed inside a text: the layout stays byte for byte; callers use these names.
//
// The CMS login (LOT_Cms_Login): text1 the server address, text2 the user name in its first 128
// bytes and the password from byte 128 (at most 63 characters and the terminating NUL).
inline constexpr size_t kLoginPasswordOffset = 128;
inline constexpr size_t kLoginPasswordSize = 64;
inline const char* LoginPassword(const LOGIC_COMMAND& cmd)
{
    return cmd.text2 + kLoginPasswordOffset;
}
// Copies at most 63 characters and terminates them.
inline void SetLoginPassword(LOGIC_COMMAND& cmd, const char* password)
{
    char* slot = cmd.text2 + kLoginPasswordOffset;
    size_t n = 0;
    for (; password != nullptr && password[n] != '\0' && n + 1 < kLoginPasswordSize; ++n)
        slot[n] = password[n];
    slot[n] = '\0';
}
// An analytics alarm notification (type 101): text1 the device id at its start and the rule's name
// from byte 64.
inline constexpr size_t kAlarmRuleNameOffset = 64;
inline const char* AlarmRuleName(const LOGIC_COMMAND& cmd)
{
    return cmd.text1 + kAlarmRuleNameOffset;
}
inline constexpr size_t kAlarmRuleNameSize = sizeof(LOGIC_COMMAND::text1) - kAlarmRuleNameOffset;
// Copies at most kAlarmRuleNameSize - 1 characters and terminates them.
inline void SetAlarmRuleName(LOGIC_COMMAND& cmd, const char* name)
{
    char* slot = cmd.text1 + kAlarmRuleNameOffset;
    size_t n = 0;
    for (; name != nullptr && name[n] != '\0' && n + 1 < kAlarmRuleNameSize; ++n)
        slot[n] = name[n];
    slot[n] = '\0';
}

// The module a UI command is addressed to, by its code's range.
int32_t RouteUiCode(int32_t id);

// What a requester hears of a failed request the CMS was asked on its behalf (a media route):
// one that never came, as its request timed out (LR_TIMED_OUT) or its connection went
// (LR_CONNECTION_LOST), as it was; any other failure as refused, the caller's code for the CMS's
// refusal.
int32_t RouteFailureResult(int32_t result, int32_t refused);

// The message the router takes from a UI command: every field zero, the command copied in,
// source the UI (key 0), destination by RouteUiCode (key 0).
LOGIC_MESSAGE MakeUiMessage(const LOGIC_COMMAND& command);
