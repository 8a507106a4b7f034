// What the face windows take out of the data store's face records: the picture paths (texts of at
// most 260 bytes that need not end in a terminator), the candidate count (clamped to 0..5
// whatever the record says), the texts of a match entry and the device and channel names.
#pragma once

#include <QImage>
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "model/datastore/datastorerecords.h"

class CDataCenter;

inline constexpr int kMaxFaceCandidates = 5;

// One recognition result as the match lists keep it.
struct FaceMatchEntry {
    QImage face;                                                 // the face from the video, or the placeholder
    std::array<QImage, 3> candidates;                            // candidates 1 to 3, or the placeholder
    std::string facePath;                                        // file of the face picture
    std::array<std::string, kMaxFaceCandidates> candidatePaths;  // candidates 1 to 5
    std::string idCode;                                          // of candidate 1
    std::string sex;                                             // "男" for a sex value of 0, else "女"
    std::string name;                                            // of candidate 1
    std::string deviceName;
    std::string channelName;
    std::string detectedTime;  // "%d-%d-%d %d:%d:%d", local time
    std::array<uint8_t, kMaxFaceCandidates> similarities{};
    int count = 0;  // valid candidates (0 to 5)
    int sequence = 0;
};

// A text field of a record: up to its first terminator or its whole size.
std::string FaceRecordText(const char* text, size_t size);
std::string FacePicturePath(const FACE_DETECT_RECORD& record);
int FaceCandidateCount(const FACE_RECOGNITION_RECORD& record);
// "year-month-day hour:minute:second" of seconds since 1970 in local time; a time that cannot be
// converted gives "0-0-0 -1:-1:-1".
std::string FaceDetectedTime(int64_t seconds);
// The entry's texts, similarities and paths from the record (no pictures, no device names).
void FillFaceMatchEntry(const FACE_RECOGNITION_RECORD& record, FaceMatchEntry* entry);
// The device's title and, unless it is an IP camera, its channel's title; both empty when the
// device is not known.
void FillFaceMatchDevice(CDataCenter* store, const FACE_RECOGNITION_RECORD& record, FaceMatchEntry* entry);
// A record taken out of the store (the store lets the id go whether it had it or not); false
// without a store or when it had no record of that id.
bool TakeFaceRecord(CDataCenter* store, int id, FACE_DETECT_RECORD* record);
bool TakeFaceRecord(CDataCenter* store, int id, FACE_RECOGNITION_RECORD* record);
// The record of the id taken off a face window's queue taken out of the store; while more than
// maxQueued ids still wait, that record is dropped (drop: the record and whether the store had
// it) and the next id's taken instead. True when the store had the record taken last.
template <class Record, class Drop>
bool TakeQueuedRecord(CDataCenter* store, std::deque<int>& queue, size_t maxQueued, Drop drop, int* id, Record* record)
{
    bool found = TakeFaceRecord(store, *id, record);
    while (queue.size() > maxQueued) {
        drop(*record, found);
        *id = queue.front();
        queue.pop_front();
        *record = Record{};
        found = TakeFaceRecord(store, *id, record);
    }
    return found;
}
