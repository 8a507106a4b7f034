/*
 * Decides where a UI command goes and which result a requester hears when a request made for it
 * fails.
 */
#include "logic/core/logicmessage.h"

#include <cstring>

int32_t RouteUiCode(int32_t id)
{
    struct Range {
        int32_t first;
        int32_t last;
        int32_t module;
    };
    // Both ends of a range belong to it, and codes in the gaps go to the logic module: 1199 is
    // live view, 1200 matches nothing and gives LM_LOGIC.
    static constexpr Range kRanges[] = {
        {1002, 1199, LM_LIVE_VIEW}, {1202, 1399, LM_PLAYBACK}, {1402, 1599, LM_PTZ},          {1602, 1799, LM_CMS},
        {1802, 1899, LM_DMS},       {2102, 2199, LM_TALK},     {2302, 2399, LM_ALARM_SEARCH}, {2502, 2599, LM_NONE},
        {2602, 2699, LM_RTSP},      {2702, 2799, LM_IVS},
    };
    for (const Range& r : kRanges) {
        if (id >= r.first && id <= r.last) {
            return r.module;
        }
    }
    return LM_LOGIC;
}

int32_t RouteFailureResult(int32_t result, int32_t refused)
{
    return result == LR_TIMED_OUT || result == LR_CONNECTION_LOST ? result : refused;
}

LOGIC_MESSAGE MakeUiMessage(const LOGIC_COMMAND& command)
{
    LOGIC_MESSAGE msg;
    std::memset(&msg, 0, sizeof(msg));
    // The cast assigns the command part only; src and dst are filled in below.
    static_cast<LOGIC_COMMAND&>(msg) = command;
    msg.src.module = LM_UI;
    msg.src.key = 0;
    msg.dst.module = RouteUiCode(command.id);
    msg.dst.key = 0;
    return msg;
}
