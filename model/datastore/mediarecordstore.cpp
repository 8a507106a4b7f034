/*
 * Keeps picture, face and video-tag records in keyed tables, next to a picture path, an
 * alarm-count query and the overlay forwards. Each table has its own lock, so work on one does not
 * hold up another, and values pass in and out as copies. Picture and face records keep the first
 * value stored under an id, whereas the tag tables take the latest.
 */
#include "model/datastore/mediarecordstore.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "base/ov_api/ov_string.h"

namespace {

using Guard = OV_Guard<OV_Mutex>;

}  // namespace

// The index is zero-based and printed one higher, padded to three digits: "cam" with index 4 gives
// "cam005". Index 256 is the last one accepted and prints 257.
bool FormatIndexedName(char* buffer, size_t size, int32_t index, const char* text)
{
    if (buffer == nullptr || size == 0 || index > 256)
        return false;
    OV_FormatString(buffer, static_cast<int>(size), "%s%03d", text != nullptr ? text : "", index + 1);
    return true;
}

// ---- IVS pictures, face records and the picture path -----------------------------------------

int CMediaRecordStore::AddIvsPictureFiles(const IVS_PICTURE_FILES* paths, uint32_t id)
{
    if (paths == nullptr)
        return -1;
    // Insert leaves an existing entry alone, and 0 is returned for a duplicate id too.
    m_mapIvsPictureFiles.Insert(id, *paths);
    return 0;
}

int CMediaRecordStore::GetIvsPictureFiles(uint32_t id, IVS_PICTURE_FILES* out)
{
    // The null test belongs here because the table's Get writes through out without checking it.
    return out == nullptr ? -1 : m_mapIvsPictureFiles.Get(id, out);
}

// Takes the entry out of the table first and deletes its two files afterwards. When two threads
// delete the same id, only one finds the entry and goes on to the files.
int CMediaRecordStore::DeleteIvsPictureFiles(uint32_t id)
{
    IVS_PICTURE_FILES paths{};
    // Look-up, copy and erase share one lock hold, and the disk work waits until it is released,
    // so slow deletion does not block the table.
    const int found = m_mapIvsPictureFiles.With([&](auto& map) {
        auto it = map.find(id);
        if (it == map.end())
            return -1;
        paths = it->second;
        map.erase(it);
        return 0;
    });
    if (found != 0)
        return -1;
    // The arrays were stored as the caller passed them, and std::remove reads up to a NUL, so both
    // get a terminator in their last byte.
    paths.picturePath[kPathSize - 1] = '\0';
    paths.ivsDataPath[kPathSize - 1] = '\0';
    // The results are ignored: a file that is already gone still counts as deleted.
    std::remove(paths.picturePath);
    std::remove(paths.ivsDataPath);
    return 0;
}

void CMediaRecordStore::ClearIvsPictureFiles()
{
    // Forgets the entries only; the files they name stay on disk.
    m_mapIvsPictureFiles.Clear();
}

int CMediaRecordStore::AddFaceDetectRecord(int32_t id, const FACE_DETECT_RECORD& record)
{
    // A second record under the same id is dropped and the first one stays.
    m_mapFaceDetect.Insert(id, record);
    return 0;
}

int CMediaRecordStore::GetFaceDetectRecord(int32_t id, FACE_DETECT_RECORD* out)
{
    return out == nullptr ? -1 : m_mapFaceDetect.Get(id, out);
}

int CMediaRecordStore::RemoveFaceDetectRecord(int32_t id)
{
    return m_mapFaceDetect.Remove(id);
}

int CMediaRecordStore::AddFaceRecognitionRecord(int32_t id, const FACE_RECOGNITION_RECORD& record)
{
    m_mapFaceRecognition.Insert(id, record);
    return 0;
}

int CMediaRecordStore::GetFaceRecognitionRecord(int32_t id, FACE_RECOGNITION_RECORD* out)
{
    return out == nullptr ? -1 : m_mapFaceRecognition.Get(id, out);
}

int CMediaRecordStore::RemoveFaceRecognitionRecord(int32_t id)
{
    return m_mapFaceRecognition.Remove(id);
}

int CMediaRecordStore::SetPicturePath(const char* path)
{
    if (path == nullptr)
        return -1;
    Guard guard(m_lockPicturePath);
    // Wipes the whole buffer so that nothing of a longer earlier path remains behind the new one.
    std::memset(m_picturePath, 0, sizeof(m_picturePath));
    OV_CopyString(m_picturePath, path);
    return 0;
}

std::string CMediaRecordStore::GetPicturePath()
{
    Guard guard(m_lockPicturePath);
    // The returned string is built before the guard releases the lock, so the caller owns a
    // consistent copy.
    return m_picturePath;
}

// ---- Video tags ------------------------------------------------------------------------------

int CMediaRecordStore::AddSaveVideoTag(int32_t key, const VIDEO_TAG_SAVE_REQUEST& request)
{
    // Set overwrites, so reusing a key replaces the request parked under it.
    m_mapSaveVideoTag.Set(key, request);
    return 0;
}

int CMediaRecordStore::GetSaveVideoTag(int32_t key, VIDEO_TAG_SAVE_REQUEST* out)
{
    return out == nullptr ? -1 : m_mapSaveVideoTag.Get(key, out);
}

int CMediaRecordStore::RemoveSaveVideoTag(int32_t key)
{
    return m_mapSaveVideoTag.Remove(key);
}

int CMediaRecordStore::AddQueryVideoTags(int32_t key, const VIDEO_TAG_QUERY& query)
{
    m_mapQueryVideoTag.Set(key, query);
    return 0;
}

int CMediaRecordStore::GetQueryVideoTags(int32_t key, VIDEO_TAG_QUERY* out)
{
    return out == nullptr ? -1 : m_mapQueryVideoTag.Get(key, out);
}

int CMediaRecordStore::RemoveQueryVideoTags(int32_t key)
{
    return m_mapQueryVideoTag.Remove(key);
}

int CMediaRecordStore::SetVideoTagResult(int32_t key, const VIDEO_TAG_RESULT& result)
{
    // Copying a result shares its entry list through the shared_ptr, so the time under the lock
    // does not grow with the number of tags.
    m_mapVideoTagResult.Set(key, result);
    return 0;
}

int CMediaRecordStore::GetVideoTagResult(int32_t key, VIDEO_TAG_RESULT* out)
{
    return out == nullptr ? -1 : m_mapVideoTagResult.Get(key, out);
}

int CMediaRecordStore::RemoveVideoTagResult(int32_t key)
{
    return m_mapVideoTagResult.Remove(key);
}

void CMediaRecordStore::SetVideoTagType(int32_t typeId, const std::string& name)
{
    m_mapVideoTagType.Set(typeId, name);
}

CMediaRecordStore::TagTypeMap CMediaRecordStore::GetVideoTagTypes()
{
    // The lock is held only for the snapshot; building the returned map from it runs without the
    // lock.
    auto all = m_mapVideoTagType.Snapshot();
    return TagTypeMap(all.begin(), all.end());
}

void CMediaRecordStore::ClearVideoTagTypes()
{
    m_mapVideoTagType.Clear();
}

// ---- The alarm-count query --------------------------------------------------------------------

void CMediaRecordStore::SetAlarmCountQuery(const ALARM_COUNT_QUERY& query)
{
    Guard guard(m_lockAlarmCountQuery);
    m_alarmCountQuery = query;
    // Ends the stored id within its array whatever the caller passed, leaving room for 31
    // characters.
    m_alarmCountQuery.deviceId[sizeof(m_alarmCountQuery.deviceId) - 1] = '\0';
}

ALARM_COUNT_QUERY CMediaRecordStore::GetAlarmCountQuery()
{
    Guard guard(m_lockAlarmCountQuery);
    return m_alarmCountQuery;
}

// ---- IVS overlay forwards --------------------------------------------------------------------

void CMediaRecordStore::SetIvsOverlay(std::unique_ptr<IIvsOverlay> overlay)
{
    // Takes ownership and destroys the overlay held before. No lock covers the pointer, so set it
    // while no other thread is using the forwards.
    m_ivsOverlay = std::move(overlay);
}

int32_t CMediaRecordStore::RemoveIvsChannel(const char* channelKey, int32_t window)
{
    return m_ivsOverlay ? m_ivsOverlay->RemoveChannel(channelKey, window) : -1;
}

bool CMediaRecordStore::SetIvsDisplayFlags(const char* channelKey, bool value, int32_t kind)
{
    return m_ivsOverlay ? m_ivsOverlay->SetDisplayFlag(channelKey, value, kind) : false;
}

bool CMediaRecordStore::GetIvsDisplayFlag(const char* channelKey, bool* value, int32_t kind)
{
    // Without an overlay the result is false and value stays untouched.
    return m_ivsOverlay ? m_ivsOverlay->GetDisplayFlag(channelKey, value, kind) : false;
}
