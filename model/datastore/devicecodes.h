// Codes the data store derives from the organisation's texts when it indexes a device or a
// channel. The logic module and the UI use the same codes (logic/text includes this header).
#pragma once

#include <cstdint>

// "1" or "telvo" 1, "2" or "hik" 2 (letter case ignored), else 0 (also "3" and none).
int32_t GetManufacturerCode(const char* text);
// The device type codes of GetDeviceTypeCode.
enum DeviceTypeCode : int32_t {
    DEVICE_TYPE_UNKNOWN = 0,
    DEVICE_TYPE_IPC = 1,
    DEVICE_TYPE_NVS = 2,
    DEVICE_TYPE_MCD = 3,
    DEVICE_TYPE_SVR = 4,
    DEVICE_TYPE_7 = 7,
    DEVICE_TYPE_IVS_PC = 8,
    DEVICE_TYPE_IVS_V = 9,
    DEVICE_TYPE_ISD = 10,
    DEVICE_TYPE_IVS_B = 11,
};

// "IPC" 1, "NVS" 2, "MCD" 3, "SVR" 4, "7" 7, "IVS-PC" 8, "IVS-V" 9, "ISD" 10, "IVS-B" 11, else 0
// (letter case ignored).
int32_t GetDeviceTypeCode(const char* type);
// The "camera" attribute: exactly "2" 1, exactly "3" 2, else 0.
int32_t GetCameraKind(const char* text);
