// The media server addresses of a media route: the "|"-separated list of up to four items the CMS
// names (each a whole "rtsp://host:port/..." URL or a "host:port"), as an RTSP connection takes
// them. Live view, playback and talk read every route through it, and a media-server-lost notice
// is matched to its connection through it.
#pragma once

#include <cstdint>

struct RtspAddressList {
    static constexpr int32_t kCount = 4;
    static constexpr int32_t kAddressSize = 20;

    RtspAddressList() = default;
    RtspAddressList(const RtspAddressList&) = delete;
    RtspAddressList& operator=(const RtspAddressList&) = delete;

    // Empty address and port 0 for an item that is missing or whose host does not fit.
    char address[kCount][kAddressSize] = {};
    int32_t port[kCount] = {};
    const char* addr[kCount] = {address[0], address[1], address[2], address[3]};
};

// Fills out from text; a fifth and later item is ignored.
void ParseRtspAddressList(const char* text, RtspAddressList* out);
