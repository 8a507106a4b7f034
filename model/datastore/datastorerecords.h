// The records the data store keeps and hands out. Callers always receive copies; the node
// pointers inside the index records point into the store's resident organisation tree and stay
// valid only until the next rebuild or clear of it.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "protocol/clientops2/alarmrecordentry.h"
#include "protocol/clientops2/recordentry.h"
#include "protocol/clientops2/tagentry.h"

class RUDDevice;
class RUDChannel;
class RUDAlarm;
class RUDAlarmout;
class RUDServer;
class RUDDoorController;
class RUDAlarmController;
class CFLPEDevice;

// The slots of the per-device id tables: numbers 0..255.
constexpr int32_t kDeviceTableSlots = 256;

// ---- Id indexes over the resident tree -------------------------------------------------------

struct DEVICE_INFO {
    char deviceId[32];
    int32_t manufacturer;                       // GetManufacturerCode of the device's manufacturer text
    int32_t deviceType;                         // GetDeviceTypeCode of the device's type text
    int32_t channelCount;                       // the device's `channel`
    char channelIds[kDeviceTableSlots][32];     // by zero-based channel number; empty without one
    char alarmInputIds[kDeviceTableSlots][32];  // by zero-based alarm input number
    char alarmOutputIds[kDeviceTableSlots][32];
    RUDDevice* node;  // a RUDDevice or a RUDMatrix of the resident tree
};

struct CHANNEL_INFO {
    char channelId[32];
    int32_t kind;    // GetCameraKind of the channel's camera text
    int32_t number;  // zero-based
    char deviceId[32];
    RUDChannel* node;
};

struct ALARM_INPUT_INFO {
    char alarmInputId[32];
    int32_t alarmType;
    int32_t number;
    int32_t alarmGrade;
    char alarmInputId2[32];
    char title[512];
    RUDAlarm* node;
};

struct ALARM_OUTPUT_INFO {
    char alarmOutputId[32];
    int32_t number;
    char alarmOutputId2[32];
    RUDAlarmout* node;
};

struct DECODER_INFO {
    char decoderId[32];
    RUDServer* node;  // a decoder, or the decoder part of a matrix
};

// Tables that nothing fills yet; their look-ups copy what is there.
struct DOOR_CONTROLLER_INFO {
    char id[32];
    RUDDoorController* node;
};
struct ALARM_HOST_INFO {
    char id[32];
    RUDAlarmController* node;
};
struct PE_DEVICE_INFO {
    char id[32];
    CFLPEDevice* node;
};

// ---- DMS routes and parked queries ---------------------------------------------------------

struct DMS_ROUTE {
    int32_t session;
    int32_t token;
    char addresses[4][20];
    uint16_t ports[4];
    int64_t connectionKey;  // the logic module's key of the DMS connection serving the device
};

// One device of the CMS session's grant bookkeeping; the store sets the five values to 0.
struct DEVICE_DMS_ENTRY {
    char deviceId[32];
    int32_t values[5];
};

struct RECORD_QUERY {
    int32_t sequence;     // the key the query is stored under, written when it is sent
    char id[64];          // channel id, or device id with wholeDevice set
    int32_t wholeDevice;  // nonzero: the camera goes out as "%s$0"
    int32_t channel;      // the channel number (0 for a device)
    int32_t source;       // low byte sent
    int32_t type;         // low byte sent
    char cardInfo[32];
    int32_t reserved2;
    int64_t beginTime;
    int64_t endTime;
    int32_t retries;  // re-sends after time-outs
    int32_t visitor;  // the device-visit flag: records from the device itself
};

// Results are immutable once stored: a reader keeps its share of the entries alive however the
// table changes after it read them.
using RecordEntries = std::shared_ptr<const std::vector<RECORD_FILE_ENTRY>>;
using AlarmRecordEntries = std::shared_ptr<const std::vector<ALARM_RECORD_ENTRY>>;
using VideoTagEntries = std::shared_ptr<const std::vector<VIDEO_TAG_ENTRY>>;

struct RECORD_QUERY_RESULT {
    int32_t total = 0;  // entries held
    int32_t added = 0;  // entries the last answer contributed (0 for a record-by-alarm answer)
    RecordEntries entries;
    int32_t reserved = 0;
    int64_t beginTime = 0;
    int64_t endTime = 0;
};

struct ALARM_QUERY {
    char deviceId[32];
    int32_t channelNo;
    uint32_t reserved0;
    int64_t startTime;
    int64_t endTime;
    int32_t reserved1;
    int32_t alarmType;
    int32_t deviceType;
    int32_t queryKind;  // 8: the records of an alarm played in a window
};

struct ALARM_QUERY_RESULT {
    int32_t count = 0;
    AlarmRecordEntries records;
};

struct RECORD_BY_ALARM_QUERY {
    int64_t alarmTime;
    int32_t planId;
    int32_t reserved;
};

// The unnamed fields belong to the playback window and processor; the store copies them.
struct PLAYBACK_TIME_REQUEST {
    int32_t playbackId = 0;
    int32_t source = 0;  // low byte sent
    int64_t beginTime = 0;
    int64_t endTime = 0;
    int32_t value1[2] = {};
    char id[32] = {};  // channel id, or device id with wholeDevice set
    int32_t channel = 0;
    int32_t wholeDevice = 0;
    int32_t handle = -1;  // the window; -1 when none
    int64_t value3[2] = {};
    std::string text;
    int32_t value4[5] = {};
};

struct PLAYBACK_FILE_REQUEST {
    int32_t playbackId = 0;
    char id[32] = {};
    int32_t wholeDevice = 0;
    int32_t window = -1;
    int32_t visitor = 0;    // the device-visit flag: played from the device itself
    int32_t fileIndex = 0;  // index into files of the file to play
    int64_t value3[2] = {};
    std::vector<RECORD_FILE_ENTRY> files;
    int32_t value4[4] = {};
    std::string text;
    int32_t value5[2] = {};
};

// ---- Channel settings and server files --------------------------------------------------------

struct PTZ_LOCK_ENTRY {
    std::string channelId;
    int64_t lockTime;  // seconds since 1970
};
using PtzLockList = std::list<PTZ_LOCK_ENTRY>;

// A file body of the hand-over area; the bytes are shared and never changed once stored.
struct SERVER_FILE_BODY {
    std::shared_ptr<const char[]> data;  // length bytes and a NUL; none for a length of 0 or less
    int32_t length = 0;
};

// ---- IVS, face and video-tag records ---------------------------------------------------------

constexpr size_t kPathSize = 260;

struct IVS_PICTURE_FILES {
    char picturePath[kPathSize];  // the saved JPEG
    char ivsDataPath[kPathSize];  // the saved ".ivs" file
};

struct FACE_DETECT_RECORD {
    char deviceId[32];
    int32_t channel;  // zero-based
    char text[128];
    int32_t eventId;
    int32_t faceValues[9];
    int32_t reserved0;
    int64_t eventTime;  // seconds since 1970
    int32_t faceValue10;
    char picturePath[kPathSize];
    int32_t hasCandidates;  // 1 when the event lists at least one candidate
    int32_t reserved1;
};

struct FACE_CANDIDATE {
    char personId[32];
    char personName[64];
    int32_t similarity;  // percent
    int32_t sex;         // 0 male, else female
    char picturePath[kPathSize];
};

// A recognised face: the detected face and up to eight candidates with their saved pictures.
struct FACE_RECOGNITION_RECORD {
    FACE_DETECT_RECORD face;
    int32_t candidateCount;
    FACE_CANDIDATE candidates[8];
};

// What a tag save request asks of the server (its first field).
enum VideoTagOperation : int32_t {
    VIDEO_TAG_ADD = 202,
    VIDEO_TAG_UPDATE = 203,
    VIDEO_TAG_DELETE = 204,
};

struct VIDEO_TAG_SAVE_REQUEST {
    int32_t operation;  // VideoTagOperation
    int32_t type;
    int32_t id;
    char department[32];
    char deviceId[32];
    char cameraId[32];
    int32_t source;
    int32_t recordType;
    int32_t videoTime;
    int32_t createTime;
    int32_t userId;
    int32_t modifyTime;
    int32_t modifyUser;
    char subject[128];
    char content[256];
    char comment1[256];
    char comment2[256];
    char comment3[256];
    int32_t tagTypeId;
    uint8_t reserved1[8];
};

struct VIDEO_TAG_QUERY {
    char keywords[128];
    char department[32];
    char deviceId[32];
    char cameraId[32];
    int64_t beginTime;
    int64_t endTime;
    int64_t beginTime2;
    int64_t endTime2;
};

// The alarm-count query the UI fills for the CMS session's alarm-count request; zeroed at start.
struct ALARM_COUNT_QUERY {
    char deviceId[32];
    int32_t deviceType;
};

struct VIDEO_TAG_RESULT {
    int32_t total = 0;
    int32_t added = 0;
    VideoTagEntries entries;
};
