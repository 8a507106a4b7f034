/*
 * Turns stored face records into the plain texts and entries the face windows show.
 * TakeStoredRecord copies a record out of the store and lets its id go; the fill functions then
 * work on that copy and need the store again just for the device and channel names. Text fields
 * pass through FaceRecordText and the candidate count through FaceCandidateCount, so a missing
 * terminator or a count out of range stops there. Nothing is kept between calls.
 */
#include "client/face/facerecords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"

// strnlen stops at size, so a field filled to its last byte gives its whole size, e.g. 260
// characters, instead of reading into the next field.
std::string FaceRecordText(const char* text, size_t size)
{
    return std::string(text, strnlen(text, size));
}

std::string FacePicturePath(const FACE_DETECT_RECORD& record)
{
    return FaceRecordText(record.picturePath, sizeof record.picturePath);
}

// This count bounds the loops over the fixed candidate arrays: a record saying 255 gives 5, one
// saying -3 gives 0.
int FaceCandidateCount(const FACE_RECOGNITION_RECORD& record)
{
    return std::clamp<int32_t>(record.candidateCount, 0, kMaxFaceCandidates);
}

std::string FaceDetectedTime(int64_t seconds)
{
    // These start values are what gets printed when the seconds are negative or localtime_r fails.
    int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    const auto when = static_cast<time_t>(seconds);
    struct tm local {};
    if (seconds >= 0 && localtime_r(&when, &local) != nullptr) {
        year = local.tm_year + 1900;
        month = local.tm_mon + 1;
        day = local.tm_mday;
        hour = local.tm_hour;
        minute = local.tm_min;
        second = local.tm_sec;
    }
    char text[96];
    // Plain %d pads nothing, so five past nine prints as 9:5:0.
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", year, month, day, hour, minute, second);
    return text;
}

// Overwrites what comes from the record alone; the pictures, the sequence and the device and
// channel names keep what the entry held.
void FillFaceMatchEntry(const FACE_RECOGNITION_RECORD& record, FaceMatchEntry* entry)
{
    entry->count = FaceCandidateCount(record);
    entry->detectedTime = FaceDetectedTime(record.face.eventTime);
    entry->facePath = FacePicturePath(record.face);
    // All five slots are reset first, so an entry filled again with fewer candidates keeps nothing
    // of the earlier ones.
    entry->similarities.fill(0);
    for (auto& path : entry->candidatePaths)
        path.clear();
    for (int i = 0; i < entry->count; ++i) {
        const FACE_CANDIDATE& c = record.candidates[i];
        // Clamped before narrowing: 300 becomes 255, where a bare cast would wrap to 44.
        entry->similarities[i] = static_cast<uint8_t>(std::clamp<int32_t>(c.similarity, 0, 255));
        entry->candidatePaths[i] = FaceRecordText(c.picturePath, sizeof c.picturePath);
    }
    entry->idCode.clear();
    entry->name.clear();
    entry->sex.clear();
    if (entry->count > 0) {
        const FACE_CANDIDATE& first = record.candidates[0];
        entry->idCode = FaceRecordText(first.personId, sizeof first.personId);
        entry->name = FaceRecordText(first.personName, sizeof first.personName);
        entry->sex = first.sex == 0 ? "\xE7\x94\xB7" : "\xE5\xA5\xB3";
    }
}

// Both names are cleared first, so each early return leaves empty texts, not those of an earlier
// record.
void FillFaceMatchDevice(CDataCenter* store, const FACE_RECOGNITION_RECORD& record, FaceMatchEntry* entry)
{
    entry->deviceName.clear();
    entry->channelName.clear();
    if (store == nullptr)
        return;
    const std::string id = FaceRecordText(record.face.deviceId, sizeof record.face.deviceId);
    // The names are read under the index lock: a rebuild frees the tree the node belongs to.
    store->WithDevice(id.c_str(), [&](const DEVICE_INFO& info) {
        if (info.node == nullptr)
            return;
        entry->deviceName = info.node->title.c_str();
        if (info.deviceType == DEVICE_TYPE_IPC)
            return;
        // An unknown channel number leaves the channel name empty while the device name stays set.
        if (const RUDChannel* channel = info.node->GetChannel(record.face.channel))
            entry->channelName = channel->title.c_str();
    });
}

namespace {

template <class Record>
bool TakeStoredRecord(CDataCenter* store, int id, Record* record, int (CMediaRecordStore::*get)(int32_t, Record*),
                      int (CMediaRecordStore::*remove)(int32_t))
{
    if (store == nullptr)
        return false;
    // The get returns 0 when it found the record. It must run before the removal, which follows
    // even after a failed get.
    const bool found = (store->*get)(id, record) == 0;
    (store->*remove)(id);
    return found;
}

}  // namespace

bool TakeFaceRecord(CDataCenter* store, int id, FACE_DETECT_RECORD* record)
{
    return TakeStoredRecord(store, id, record, &CMediaRecordStore::GetFaceDetectRecord,
                            &CMediaRecordStore::RemoveFaceDetectRecord);
}

bool TakeFaceRecord(CDataCenter* store, int id, FACE_RECOGNITION_RECORD* record)
{
    return TakeStoredRecord(store, id, record, &CMediaRecordStore::GetFaceRecognitionRecord,
                            &CMediaRecordStore::RemoveFaceRecognitionRecord);
}
