// The records of the client's own events that are not alarms (their codes are the client's: see
// client/services/uieventcodes.h).
#pragma once

#include <string>

#include "logic/core/records/recordslots.h"

namespace records {

// A window cannot show the stream type it was asked for (the client's UEV_StreamTypeError): the
// window's place in the grid.
#define QEL_STREAM_TYPE_ERROR_FIELDS(F) F(int32_t, window, Slot<0>)
QEL_SLOT_RECORD(StreamTypeError, QEL_STREAM_TYPE_ERROR_FIELDS)

// A device's grant ended, as the information line tells it (its event text 1): result 0 granted,
// 3 the DMS could not be reached, 6 the server refused with status.
#define QEL_GRANT_RESULT_FIELDS(F) \
    F(int32_t, result, Slot<0>)    \
    F(int32_t, status, Slot<1>)    \
    F(std::string, deviceId, Text1)
QEL_SLOT_RECORD(GrantResult, QEL_GRANT_RESULT_FIELDS)

// A media or storage server unregistered, as the information line tells it (the event texts of
// LOT_Live_ServerNotice and LOT_Play_ServerNotice): the server's address and port.
#define QEL_SERVER_GONE_FIELDS(F) \
    F(int32_t, port, Slot<0>)     \
    F(std::string, address, Text1)
QEL_SLOT_RECORD(ServerGone, QEL_SERVER_GONE_FIELDS)

}  // namespace records
