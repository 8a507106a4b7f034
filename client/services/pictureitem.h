// The picture handed to the picture dialog after a snapshot: twelve texts in this order.
#pragma once

#include <string>

struct PICTURE_ITEM {
    std::string strFilePath;      // 1 the picture file's full path
    std::string strReserved2;     // 2 not used here
    std::string strDeviceName;    // 3
    std::string strChannelName;   // 4
    std::string strOperator;      // 5
    std::string strCaptureDate;   // 6 "%Y-%m-%d"
    std::string strCaptureTime;   // 7 "%H:%M:%S"
    std::string strRemark;        // 8
    std::string strReserved9;     // 9 not used here
    std::string strDepartmentId;  // 10
    std::string strDeviceId;      // 11
    std::string strChannelId;     // 12
};
