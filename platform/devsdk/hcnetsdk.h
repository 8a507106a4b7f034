// The second vendor's device SDK (NET_DVR_*) over the simulated devices' protocol. User ids and
// handles are 0 or more; -1 reports a failure and NET_DVR_GetLastError tells why. Streams begin
// with the vendor's 40-byte stream head (data type NET_DVR_SYSHEAD). Call-backs run on the SDK's
// threads; once a stop call (or logout) has returned, none runs any more for that handle. A lost
// connection is told to the exception call-back.
#pragma once

#include <cstdint>

// Device information filled by the login (54 bytes; the start channel is byte 53).
struct NET_DVR_DEVICEINFO {
    uint8_t sSerialNumber[48];
    uint8_t byAlarmInPortNum;
    uint8_t byAlarmOutPortNum;
    uint8_t byDiskNum;
    uint8_t byDVRType;
    uint8_t byChanNum;
    uint8_t byStartChan;
};
static_assert(sizeof(NET_DVR_DEVICEINFO) == 54);

// Local date and time.
struct NET_DVR_TIME {
    uint32_t dwYear;
    uint32_t dwMonth;
    uint32_t dwDay;
    uint32_t dwHour;
    uint32_t dwMinute;
    uint32_t dwSecond;
};

struct NET_DVR_FIND_DATA {
    char sFileName[100];
    NET_DVR_TIME struStartTime;
    NET_DVR_TIME struStopTime;
    uint32_t dwFileSize;  // bytes
};

struct NET_DVR_CLIENTINFO {
    int32_t lChannel;
    int32_t lLinkMode;
    void* hPlayWnd;
    char* sMultiCastIP;
};

// Last errors.
enum : uint32_t {
    NET_DVR_NOERROR = 0,
    NET_DVR_PASSWORD_ERROR = 1,
    NET_DVR_NOENOUGHPRI = 2,
    NET_DVR_NOINIT = 3,
    NET_DVR_CHANNEL_ERROR = 4,
    NET_DVR_OVER_MAXLINK = 5,
    NET_DVR_VERSIONNOMATCH = 6,
    NET_DVR_NETWORK_FAIL_CONNECT = 7,
    NET_DVR_NETWORK_RECV_TIMEOUT = 10,
    NET_DVR_PARAMETER_ERROR = 17,
    NET_DVR_USER_NOT_EXIST = 18,
    NET_DVR_USER_LOCKED = 19,
    NET_DVR_DEVICE_BUSY = 20,
    NET_DVR_NOT_LOGIN = 21,
};

// Results of NET_DVR_FindNextFile.
enum : int32_t {
    NET_DVR_FILE_SUCCESS = 1000,
    NET_DVR_FILE_NOFIND = 1001,
    NET_DVR_ISFINDING = 1002,
    NET_DVR_NOMOREFILE = 1003,
    NET_DVR_FILE_EXCEPTION = 1004,
};

// File types of a search.
enum : uint32_t {
    NET_DVR_FILE_TIMED = 0,
    NET_DVR_FILE_MOTION = 1,
    NET_DVR_FILE_ALARM = 2,
    NET_DVR_FILE_MANUAL = 6,
    NET_DVR_FILE_ALL = 0xFF,
    NET_DVR_FILE_CARD = 0xFFFFFFFF,
};

// Playback control commands.
enum : uint32_t {
    NET_DVR_PLAYSTART = 1,
    NET_DVR_PLAYPAUSE = 3,
    NET_DVR_PLAYRESTART = 4,
    NET_DVR_PLAYFAST = 5,
    NET_DVR_PLAYSLOW = 6,
    NET_DVR_PLAYNORMAL = 7,
    NET_DVR_PLAYSETPOS = 12,
    NET_DVR_PLAYGETPOS = 13,
};

// Stream data types.
enum : uint32_t {
    NET_DVR_SYSHEAD = 1,
    NET_DVR_STREAMDATA = 2,
};

using NET_DVR_DATA_CALLBACK = void (*)(int32_t handle, uint32_t dataType, const uint8_t* buffer, uint32_t size,
                                       void* user);

// Kinds of the exception call-back.
enum : uint32_t {
    NET_DVR_EXCEPTION_LOST = 1,  // the login's connection is gone (closed, broken, or silent while streaming)
};
using NET_DVR_EXCEPTION_CALLBACK = void (*)(uint32_t kind, int32_t userId, void* user);

int32_t NET_DVR_Init();
int32_t NET_DVR_Cleanup();
uint32_t NET_DVR_GetLastError();
// The call-back told of a login's exceptions, on an SDK thread (null: none); nonzero.
int32_t NET_DVR_SetExceptionCallBack(NET_DVR_EXCEPTION_CALLBACK callback, void* user);

int32_t NET_DVR_Login(const char* address, uint16_t port, const char* user, const char* password,
                      NET_DVR_DEVICEINFO* info);
int32_t NET_DVR_Logout(int32_t userId);

// A search handle, -1 on failure. The search runs on; NET_DVR_FindNextFile collects its files.
int32_t NET_DVR_FindFile(int32_t userId, int32_t channel, uint32_t fileType, const NET_DVR_TIME* start,
                         const NET_DVR_TIME* end);
int32_t NET_DVR_FindFileByCard(int32_t userId, int32_t channel, uint32_t fileType, int32_t needCard,
                               const uint8_t* cardNumber, const NET_DVR_TIME* start, const NET_DVR_TIME* end);
int32_t NET_DVR_FindNextFile(int32_t findHandle, NET_DVR_FIND_DATA* out);
int32_t NET_DVR_FindClose(int32_t findHandle);

int32_t NET_DVR_PlayBackByName(int32_t userId, const char* fileName, void* window);
int32_t NET_DVR_PlayBackByTime(int32_t userId, int32_t channel, const NET_DVR_TIME* start, const NET_DVR_TIME* end,
                               void* window);
int32_t NET_DVR_SetPlayDataCallBack(int32_t handle, NET_DVR_DATA_CALLBACK callback, void* user);
// Nonzero on success; NET_DVR_PLAYGETPOS writes the position in percent to *outValue.
int32_t NET_DVR_PlayBackControl(int32_t handle, uint32_t command, uint32_t inValue, uint32_t* outValue);
int32_t NET_DVR_StopPlayBack(int32_t handle);

int32_t NET_DVR_RealPlay(int32_t userId, const NET_DVR_CLIENTINFO* client);
int32_t NET_DVR_SetRealDataCallBack(int32_t handle, NET_DVR_DATA_CALLBACK callback, void* user);
int32_t NET_DVR_StopRealPlay(int32_t handle);
