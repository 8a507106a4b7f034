// The records through which IVS and face events and video tags travel between the logic module
// and the UI: IVS alarm picture files, face detections and recognitions, the picture folder,
// parked tag save and query requests with the accumulated answers, the tag types, the alarm-count
// query the UI fills for the CMS session, and the forwards to the logic module's IVS overlay
// state. Part of CDataCenter.
//
// Threads: any. Each table has its own lock, held for one operation; records go in and out as
// copies, tag answers carry their entries as shared immutable arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/ov_api/ov_mutex.h"
#include "model/datastore/datastorerecords.h"
#include "model/datastore/ivsalarmstore.h"
#include "model/datastore/ivsoverlay.h"
#include "model/datastore/lockedmap.h"

// Prints "%s%03d" with text and index + 1 into buffer (size bytes, cut to fit). False, buffer
// untouched, for no buffer or an index above 256.
bool FormatIndexedName(char* buffer, size_t size, int32_t index, const char* text);

class CMediaRecordStore {
public:
    using TagTypeMap = std::map<int32_t, std::string>;

    CMediaRecordStore() = default;
    CMediaRecordStore(const CMediaRecordStore&) = delete;
    CMediaRecordStore& operator=(const CMediaRecordStore&) = delete;

    // ---- IVS pictures, face records, picture path: found-or-not gives 0 or -1 ----
    int AddIvsPictureFiles(const IVS_PICTURE_FILES* paths, uint32_t id);  // keeps an existing entry
    int GetIvsPictureFiles(uint32_t id, IVS_PICTURE_FILES* out);
    // Deletes both files from disk (results unchecked) and forgets the entry; -1 when unknown.
    int DeleteIvsPictureFiles(uint32_t id);
    void ClearIvsPictureFiles();                                            // the files stay on disk
    int AddFaceDetectRecord(int32_t id, const FACE_DETECT_RECORD& record);  // keeps an existing entry
    int GetFaceDetectRecord(int32_t id, FACE_DETECT_RECORD* out);
    int RemoveFaceDetectRecord(int32_t id);
    int AddFaceRecognitionRecord(int32_t id, const FACE_RECOGNITION_RECORD& record);
    int GetFaceRecognitionRecord(int32_t id, FACE_RECOGNITION_RECORD* out);
    int RemoveFaceRecognitionRecord(int32_t id);
    int SetPicturePath(const char* path);  // -1 for none; cut to 259 characters
    std::string GetPicturePath();          // a copy

    // ---- Video tags ----
    int AddSaveVideoTag(int32_t key, const VIDEO_TAG_SAVE_REQUEST& request);  // inserts or overwrites
    int GetSaveVideoTag(int32_t key, VIDEO_TAG_SAVE_REQUEST* out);
    int RemoveSaveVideoTag(int32_t key);
    int AddQueryVideoTags(int32_t key, const VIDEO_TAG_QUERY& query);
    int GetQueryVideoTags(int32_t key, VIDEO_TAG_QUERY* out);
    int RemoveQueryVideoTags(int32_t key);
    int SetVideoTagResult(int32_t key, const VIDEO_TAG_RESULT& result);
    int GetVideoTagResult(int32_t key, VIDEO_TAG_RESULT* out);
    int RemoveVideoTagResult(int32_t key);
    void SetVideoTagType(int32_t typeId, const std::string& name);
    TagTypeMap GetVideoTagTypes();  // a copy
    void ClearVideoTagTypes();

    // ---- The alarm-count query (a copy in and out) ----
    void SetAlarmCountQuery(const ALARM_COUNT_QUERY& query);
    ALARM_COUNT_QUERY GetAlarmCountQuery();

    // ---- IVS overlay forwards: without an overlay, every channel is unknown ----
    // REQUIRES: called by the logic module before other threads use the store.
    void SetIvsOverlay(std::unique_ptr<IIvsOverlay> overlay);
    int32_t RemoveIvsChannel(const char* channelKey, int32_t window);
    bool SetIvsDisplayFlags(const char* channelKey, bool value, int32_t kind);
    bool GetIvsDisplayFlag(const char* channelKey, bool* value, int32_t kind);

    // The analytics alarms the DMS sessions received.
    CIvsAlarmStore& IvsAlarms() { return m_ivsAlarmStore; }

private:
    CLockedMap<uint32_t, IVS_PICTURE_FILES> m_mapIvsPictureFiles;
    char m_picturePath[kPathSize] = {};
    OV_Mutex m_lockPicturePath;
    CLockedMap<int32_t, FACE_DETECT_RECORD> m_mapFaceDetect;
    CLockedMap<int32_t, FACE_RECOGNITION_RECORD> m_mapFaceRecognition;
    CLockedMap<int32_t, VIDEO_TAG_SAVE_REQUEST> m_mapSaveVideoTag;
    CLockedMap<int32_t, VIDEO_TAG_QUERY> m_mapQueryVideoTag;
    CLockedMap<int32_t, VIDEO_TAG_RESULT> m_mapVideoTagResult;
    CLockedMap<int32_t, std::string> m_mapVideoTagType;
    ALARM_COUNT_QUERY m_alarmCountQuery = {};
    OV_Mutex m_lockAlarmCountQuery;
    std::unique_ptr<IIvsOverlay> m_ivsOverlay;
    CIvsAlarmStore m_ivsAlarmStore;
};
