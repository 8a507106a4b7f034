// The codes of the CMS's function messages (cuFunMessage): the one list the CMS session, the UI's
// handlers and the event texts share. The CMS session passes most of them to the UI as
// notification 8 (records::CmsFunctionNote).
#pragma once

#include <cstdint>

enum CmsFunctionCode : int32_t {
    FUN_USER_MODIFIED = 1,  // the user's information changed: the whole organisation again
    FUN_USER_DELETED = 2,
    FUN_GROUP_MODIFIED = 3,  // param1: the group
    FUN_GROUP_DELETED = 4,   // param1: the group
    FUN_DEVICE_DELETED = 7,  // msg1: the device
    FUN_ORGANIZATION_MODIFIED_8 = 8,
    FUN_ORGANIZATION_MODIFIED_9 = 9,
    FUN_ORGANIZATION_MODIFIED_10 = 10,
    FUN_USER_LOCKED = 17,
    FUN_MAP_CHANGED_23 = 23,  // param1: the department whose map changed
    FUN_MAP_CHANGED_24 = 24,
    FUN_MAP_CHANGED_25 = 25,
    // The organisation changed so that every DMS connection is dropped besides the grants.
    FUN_ORGANIZATION_MODIFIED_29 = 29,
    FUN_DMS_MOVED = 71,             // msg1: "...|" and the DMS's address list
    FUN_MEDIA_SERVER_GONE = 72,     // msg1, msg2: the media server
    FUN_STORAGE_SERVER_GONE = 73,   // msg1, msg2: the storage server
    FUN_DEVICE_GRANT_CHANGED = 74,  // msg1: the device
    FUN_DECODER_MODIFIED_75 = 75,   // msg1: the decoder
    FUN_DECODER_STATUS = 76,        // msg1: the decoder, param2: its status
    FUN_DECODER_MODIFIED_77 = 77,   // msg1: the decoder
    FUN_LIVE_STOPPED = 171,         // param1: the CMS media session
    FUN_PLAYBACK_STOPPED = 172,     // param1: the CMS media session
    FUN_TALK_STOPPED = 173,         // msg1: the talk
    FUN_CLIENT_MESSAGE = 191,       // what the client itself sends (free text in msg1, msg2)
    FUN_TV_WALL_CHANGED_205 = 205,  // param1: the group
    FUN_TV_WALL_CHANGED_206 = 206,
    FUN_TV_WALL_CHANGED_207 = 207,
};
