// The analytics overlay of live view: the process-wide analytics registry the live streams feed,
// the player's analytics data callback and the draw hook that paints a channel into a window.
#pragma once

#include <cstdint>
#include <string>

#include "logic/ivs/ivslogic.h"
#include "player/ovelaplayer.h"

class CDataCenter;

// Live streams feed and draw from the process's one analytics registry (GetIvsLogic), the one the
// DMS sessions' analytics alarms reach.

// One window whose overlay drawing a stream registered: the draw hook's user value.
struct LIVE_IVS_WINDOW {
    int32_t window = 0;
    std::string channelKey;
};

// The analytics channel of a camera of the live view: "%s%03d" of its device and channel (channel 0
// for a camera id that names a device); empty for a camera the store does not know.
std::string LiveIvsChannelKey(CDataCenter& store, const char* cameraId, bool deviceFlag);

// The player's analytics data callback: the data reaches the registry unchanged.
void LiveOnIvsData(char* data, long kind, long elementSize, long length, long fifth, long user);
// The player's draw hook (user: a LIVE_IVS_WINDOW*): draws the window's channel as live video.
void LiveOnDrawPlayer(OvelaHdc dc, long user);
