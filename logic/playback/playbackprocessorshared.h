// What the playback processor's coordinator, its request handlers and its answer handlers share:
// the range kinds of an RTSP play, new messages, the kinds of playback mode, the media server
// addresses of a route, and the resume estimate of a direct download by file.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/ov_api/ov_string.h"
#include "logic/core/logicmdlimp.h"
#include "logic/playback/playbackprocessor.h"
#include "logic/text/logictext.h"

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

inline bool IsFileMode(int32_t mode)
{
    return mode == PBM_PLAY_FILE || mode == PBM_DOWNLOAD_FILE || mode == PBM_PLAY_FILE2;
}

inline bool IsDownload(int32_t mode)
{
    return mode == PBM_DOWNLOAD_FILE || mode == PBM_DOWNLOAD_TIME;
}

// The media server addresses of a playback URL: up to four items separated by "|", each a
// "host:port" or a whole "rtsp://host:port/..." URL.
struct AddressSet {
    char address[4][20] = {};
    int32_t port[4] = {};
    const char* addr[4] = {address[0], address[1], address[2], address[3]};
};

inline void ParseAddressSet(const char* text, AddressSet* out)
{
    char items[4][512] = {};
    SplitAddressList(text, items[0], items[1], items[2], items[3], sizeof(items[0]));
    for (int32_t i = 0; i < 4; ++i) {
        if (items[i][0] == '\0') {
            continue;
        }
        char host[64] = {};
        int32_t port = 0;
        const int32_t parsed = std::strstr(items[i], "//") != nullptr ? ParseUrlHostPort(host, items[i], &port)
                                                                      : ParseAddressPort(host, items[i], &port);
        if (parsed == 0 && std::strlen(host) < sizeof(out->address[i])) {
            OV_CopyString(out->address[i], host);
            out->port[i] = port;
        }
    }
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
    return kb < CPlaybackProcessor::kResumeBackKb ? 0 : static_cast<int32_t>(kb - CPlaybackProcessor::kResumeBackKb);
}

}  // namespace playbackproc
