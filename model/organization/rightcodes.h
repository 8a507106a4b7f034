// The right codes of the organisation's "rights" texts and the results of the data store's rights
// checks: one name per code for every layer that reads them.
#pragma once

#include <cstdint>

enum RightCode : uint32_t {
    RIGHT_LIVE_VIEW = 9001,
    RIGHT_PLAYBACK = 9002,
    RIGHT_9003 = 9003,
    RIGHT_PTZ = 9004,
    RIGHT_9005 = 9005,
    RIGHT_CONFIG = 9006,  // sent as the configuration right of a device grant
    RIGHT_ALARM = 9007,
    RIGHT_9008 = 9008,
    RIGHT_SECOND = 9009,  // the second right live view and playback may require (direct access)
    RIGHT_9010 = 9010,
    RIGHT_DOWNLOAD = 9021,
    RIGHT_9022 = 9022,
    RIGHT_9023 = 9023,
    RIGHT_TV_WALL = 9025,  // a TV wall's value in its "rights" text
    RIGHT_9101 = 9101,
};

// What CDataCenter::CheckMonitorRight, CheckPlaybackRight and CheckRight give.
enum RightCheckResult : int32_t {
    RIGHT_CHECK_GRANTED = 0,
    RIGHT_CHECK_DENIED = 1,
    RIGHT_CHECK_UNKNOWN_ID = 2,
    RIGHT_CHECK_OFFLINE = 3,    // the device is not online (live view only)
    RIGHT_CHECK_NO_SECOND = 4,  // the second right is missing (asked only when required)
};
