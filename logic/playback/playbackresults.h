// The playback processor's own answer results and the limits its parts share (the processor's
// request handler, answer reader and download set-up need them without the processor itself).
#pragma once

#include <cstdint>

// Results of the processor's answers beside the shared ones.
enum PlaybackResult : int32_t {
    PBR_CMS_REFUSED = 6,
    PBR_UNKNOWN_ID = 8,
    PBR_PLAY_REFUSED = 11,
    PBR_NO_SERVER_PORT = 12,
    PBR_CONNECT_FAILED = 13,
    PBR_CHANNEL_BUSY = 16,
    PBR_FILE_FAILED = 17,
    PBR_NO_RIGHT = 19,
    PBR_NO_REQUEST = 26,
    PBR_BAD_FILE_INDEX = 27,
    PBR_ID_IN_USE = 28,
    PBR_LOGIN_FAILED = 29,
    PBR_QUERY_TIMED_OUT = 30,
    PBR_QUERY_FAILED = 31,
    PBR_NOT_LOGGED_IN = 32,
    PBR_NO_SECOND_RIGHT = 33,
};

namespace playbacklimits {
constexpr int32_t kRecordCapacity = 2000;        // record entries of a device's query
constexpr int32_t kQueryTimeLimitMs = 5000;      // a device's record query
constexpr int32_t kResumeBackKb = 1000;          // a download resumed by bytes starts this many KB back
constexpr int64_t kResumeBackSeconds = 40;       // a resumed platform download starts this far back
constexpr int64_t kDirectResumeBackSeconds = 6;  // a resumed direct download starts this far back
}  // namespace playbacklimits
