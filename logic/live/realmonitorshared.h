// What the live-view processor's files share: the live states it stores for channels, the stream
// type a request means, and the messages it makes.
#pragma once

#include <cstdint>
#include <cstring>

#include "logic/core/logicmessage.h"

namespace realmonitor {

inline constexpr int32_t kLiveStatePlaying = 3;
inline constexpr int32_t kLiveStatePaused = 2;
inline constexpr int32_t kLiveStateClosed = 1;

// A request's stream type: 0 means the main stream (1).
inline int32_t StreamTypeOf(int32_t value)
{
    return value == 0 ? 1 : value;
}

// A message of the live-view processor, every field zero but the code, kind and addresses.
inline LOGIC_MESSAGE NewMessage(int32_t id, int32_t kind, int32_t dstModule)
{
    LOGIC_MESSAGE m;
    std::memset(&m, 0, sizeof(m));
    m.id = id;
    m.kind = kind;
    m.src.module = LM_LIVE_VIEW;
    m.dst.module = dstModule;
    return m;
}

}  // namespace realmonitor
