// The maker's device SDK, one `QKNet_` function a call, over the simulated devices' protocol.
// Handles are nonzero (0 reports a failure); QKNet_GetLastError tells why. Data and
// position call-backs and the disconnect call-back run on the SDK's own threads; once a stop call
// (or logout) has returned, no call-back for that handle runs any more.
#pragma once

#include <cstdint>

// Device information filled by the login (53 bytes).
struct QK_DEVICE_INFO {
    char serial[48];
    uint8_t alarmInputs;
    uint8_t alarmOutputs;
    uint8_t disks;
    uint8_t deviceType;
    uint8_t channels;
};
static_assert(sizeof(QK_DEVICE_INFO) == 53);

// Date and time in local time.
struct QK_TIME {
    uint32_t year;
    uint32_t month;
    uint32_t day;
    uint32_t hour;
    uint32_t minute;
    uint32_t second;
};

// A record file as the record query returns it (196 bytes).
struct QK_RECORD {
    uint32_t channel;
    char fileName[128];
    uint32_t fileSize;  // KB
    QK_TIME start;
    QK_TIME end;
    uint32_t drive;
    uint32_t cluster;
    uint8_t type;  // QkRecordType
    uint8_t reserved[3];
};
static_assert(sizeof(QK_RECORD) == 196);

// Kinds of a record file (QK_RECORD type).
enum QkRecordType : uint8_t {
    QK_RECORD_REGULAR = 0,
    QK_RECORD_ALARM = 1,
    QK_RECORD_MOTION = 2,
    QK_RECORD_CARD = 3,
    QK_RECORD_MANUAL = 4,
};

// Record types a query asks for.
enum QkQueryType {
    QK_QUERY_ALL = 0,
    QK_QUERY_ALARM = 1,
    QK_QUERY_MOTION = 2,
    QK_QUERY_CARD = 4,
};

// Last errors.
enum QkError : uint32_t {
    QK_NOERROR = 0,
    QK_ERR_PASSWORD = 1,
    QK_ERR_USER = 2,
    QK_ERR_TIMEOUT = 3,
    QK_ERR_LOCKED = 4,
    QK_ERR_USERS = 5,
    QK_ERR_RIGHT = 6,
    QK_ERR_VERSION = 7,
    QK_ERR_CONNECT = 8,
    QK_ERR_BUSY = 9,  // the device is busy: try again
    QK_ERR_CHANNEL = 10,
    QK_ERR_PARAMETER = 11,
    QK_ERR_QUERY_TIMEOUT = 0x80000002,
};

// Stream data types.
enum QkDataType : uint32_t {
    QK_DATA_HEAD = 1,
    QK_DATA_STREAM = 2,
};

using QK_DISCONNECT_CALLBACK = void (*)(int32_t login, const char* address, int32_t port, void* user);
// Returns nonzero to ask for more (the SDK ignores it).
using QK_DATA_CALLBACK = int32_t (*)(int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length,
                                     void* user);
// Sizes in KB; received -1 when the playback has finished.
using QK_POS_CALLBACK = void (*)(int32_t handle, int32_t totalKb, int32_t receivedKb, void* user);

// 1
int32_t QKNet_Init(QK_DISCONNECT_CALLBACK disconnect, void* user);
// 2
int32_t QKNet_Cleanup();
// 74: a login handle, 0 on failure (*error set).
int32_t QKNet_Login(const char* address, int32_t port, const char* user, const char* password, int32_t capability,
                    void* capabilityParameter, QK_DEVICE_INFO* info, int32_t* error);
// 6
int32_t QKNet_Logout(int32_t login);
// 22: nonzero on success; at most bufferSize / 196 records.
int32_t QKNet_QueryRecord(int32_t login, int32_t channel, int32_t type, const QK_TIME* start, const QK_TIME* end,
                          const char* card, QK_RECORD* buffer, int32_t bufferSize, int32_t* count, int32_t timeLimitMs,
                          int32_t reserved);
// 90
uint32_t QKNet_GetLastError();
// 91: a playback handle, 0 on failure.
int32_t QKNet_PlayBackByRecordFile(int32_t login, const QK_RECORD* record, int32_t reserved, QK_POS_CALLBACK pos,
                                   void* posUser, QK_DATA_CALLBACK data, void* dataUser);
// 92
int32_t QKNet_PlayBackByTime(int32_t login, int32_t channel, const QK_TIME* start, const QK_TIME* end, int32_t reserved,
                             QK_POS_CALLBACK pos, void* posUser, QK_DATA_CALLBACK data, void* dataUser);
// 26, 24, 25: nonzero on success.
int32_t QKNet_StopPlayBack(int32_t handle);
int32_t QKNet_PausePlayBack(int32_t handle, int32_t pause);
int32_t QKNet_SeekPlayBack(int32_t handle, int32_t timeOffset, int32_t kbOffset);
// 88: a live handle, 0 on failure.
int32_t QKNet_RealPlay(int32_t login, int32_t channel, int32_t reserved1, int32_t reserved2);
// 20
int32_t QKNet_SetRealDataCallBack(int32_t handle, QK_DATA_CALLBACK data, void* user);
// 89
int32_t QKNet_StopRealPlay(int32_t handle);
