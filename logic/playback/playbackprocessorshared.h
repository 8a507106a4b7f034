// What the playback processor's coordinator, its request handlers and its answer handlers share:
// the range kinds of an RTSP play, new messages, the kinds of playback mode, and the resume estimate of a direct
// download by file.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/playback/playbackresults.h"
#include "logic/text/logictext.h"
#include "model/organization/rightcodes.h"

namespace playbackproc {

inline constexpr int32_t kRangeByte = 0;
inline constexpr int32_t kRangeClock = 1;
inline constexpr int32_t kRangeNone = 2;
inline constexpr int32_t kSnapshotFormat = 1;

inline LOGIC_MESSAGE NewMessage(int32_t id, int32_t kind, int32_t dstModule)
{
    LOGIC_MESSAGE m;
    std::memset(&m, 0, sizeof(m));
    m.id = id;
    m.kind = kind;
    m.src.module = LM_PLAYBACK;
    m.dst.module = dstModule;
    return m;
}

// The right check's answer as a start result.
inline int32_t RightResult(int32_t check)
{
    switch (check) {
        case RIGHT_CHECK_GRANTED:
            return LR_OK;
        case RIGHT_CHECK_DENIED:
            return PBR_NO_RIGHT;
        case RIGHT_CHECK_UNKNOWN_ID:
            return PBR_UNKNOWN_ID;
        case RIGHT_CHECK_NO_SECOND:
            return PBR_NO_SECOND_RIGHT;
        default:
            return PBR_NO_RIGHT;
    }
}

inline int32_t KbBack(uint64_t received)
{
    const int64_t kb = static_cast<int64_t>(received / 1024);
    return kb < playbacklimits::kResumeBackKb ? 0 : static_cast<int32_t>(kb - playbacklimits::kResumeBackKb);
}

}  // namespace playbackproc
