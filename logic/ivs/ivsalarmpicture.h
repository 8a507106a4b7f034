// Analytics alarm pictures on disk: the alarm record the DMS session hands over, the ".ivs" record
// written beside each picture, the folders and file names, and the saving of a picture with its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct IVS_ALARM_RECORD {
    static constexpr size_t kDataSize = 102400;
    static constexpr size_t kCarriedData = 91080;  // the part of the event data that is kept
    int32_t channel = 0;                           // zero-based
    int32_t type = 0;                              // the alarm's "type" minus 100
    int32_t status = 0;
    int64_t alarmTime = 0;  // seconds since 1970
    int32_t alarmLevel = 0;
    uint8_t data[kDataSize] = {};
    int32_t dataLength = 0;
    char deviceId[32] = {};
    uint32_t alarmSeq = 0;
};

constexpr size_t kIvsPictureRecordSize = 91136;

// The 91,136-byte ".ivs" record of an alarm: device id, sequence number, channel, time, type, 0 and
// the carried event data.
std::vector<uint8_t> BuildIvsPictureRecord(const IVS_ALARM_RECORD& alarm);

// The folder of an alarm's pictures under root ("root/IVS/DEVICE/CHANNEL+1/") and the picture's path
// (the folder and "[yyyy-mm-dd]_[hh_mm_ss]_[type]_[seq].jpg" joined by one more separator), in the
// local time of the alarm. A device id that could lead out of the folder (a separator, "." or "..")
// has those characters replaced by "_".
std::string IvsAlarmPictureFolder(const std::string& root, const IVS_ALARM_RECORD& alarm);
std::string IvsAlarmPicturePath(const std::string& root, const IVS_ALARM_RECORD& alarm);

// Writes the picture and its ".ivs" record (folders made level by level): 0 with both paths set, -1
// without a picture or when a write fails.
int SaveIvsAlarmPicture(const std::string& root, const IVS_ALARM_RECORD& alarm, const uint8_t* picture, size_t length,
                        std::string* picturePath, std::string* recordPath);

// What a saved face picture tells the UI: the alarm's head values, the event's name text and the file.
struct FaceDetectSummary {
    std::string deviceId;
    uint32_t alarmSeq = 0;
    int32_t channel = 0;
    int64_t alarmTime = 0;
    int32_t type = 0;
    std::string name;
    std::string path;
};

struct FaceCandidateSummary {
    std::string name;
    std::string text;
    int32_t similarity = 0;  // percent
    int32_t sex = 0;
    std::string path;  // empty when its picture lay outside the picture buffer
};

struct FaceRecognitionSummary {
    FaceDetectSummary face;  // the "Detect" file of the recognition folder
    std::vector<FaceCandidateSummary> candidates;
};

// The face of a face alarm (type 279), read through the offsets in its ".ivs" record (record) into the
// picture buffer, written under "root/FaceDetect/DEVICE/CHANNEL+1/": 0, or -1 for a missing argument,
// a face that does not lie inside the buffer, or a failed write.
int SaveFaceDetectPicture(const std::string& root, const std::vector<uint8_t>& record, const uint8_t* picture,
                          size_t length, FaceDetectSummary* summary);
// The face again as the "Detect" file of "root/FaceRecognition/DEVICE/CHANNEL+1/" and the pictures of
// the first five candidates: their number, 0 without candidates, -1 for a missing argument or when the
// "Detect" file cannot be written. The face-detection file is written first.
int SaveFaceRecognitionPictures(const std::string& root, const std::vector<uint8_t>& record, const uint8_t* picture,
                                size_t length, FaceDetectSummary* detect, FaceRecognitionSummary* summary);
