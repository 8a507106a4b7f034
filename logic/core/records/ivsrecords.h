// The records of the analytics processor's requests.
#pragma once

#include <string>

#include "logic/core/records/recordslots.h"

namespace records {

// Fetch an analytics alarm's picture from the device (LOT_Ivs_AlarmPicture, passed on to the
// device's DMS session as LOT_Dms_IvsPicture): the device and the picture's address on it.
#define QEL_IVS_ALARM_PICTURE_FIELDS(F) \
    F(std::string, deviceId, Text1)     \
    F(std::string, url, Text2)
QEL_LOGIC_RECORD(IvsAlarmPicture, LOT_Ivs_AlarmPicture, QEL_IVS_ALARM_PICTURE_FIELDS)

}  // namespace records
