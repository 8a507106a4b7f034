/*
 * Turns an analytics alarm and its picture buffer into files under a picture root. A plain alarm
 * gives a ".jpg" with the whole buffer and a ".ivs" record beside it; a face alarm is read back
 * from such a record, whose offsets say which parts of the buffer become files of their own. Both
 * ways reduce their input to an AlarmHead, from which the folder and file name are built. The
 * record layout is a fixed set of byte offsets, so what BuildIvsPictureRecord writes and what
 * HeadOf reads must change together.
 */
#include "logic/ivs/ivsalarmpicture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/ov_api/ov_file.h"

namespace {

// Makes one path component of a device id. strnlen stops at size, so an id that fills its whole
// array without an ending zero is still read within bounds. "../../etc" becomes ".._.._etc", a
// single folder name.
std::string SafeDeviceId(const char* id, size_t size)
{
    std::string text(id, strnlen(id, size));
    for (char& c : text)
        if (c == '/' || c == '\\')
            c = '_';
    // Without separators only "." and ".." can still lead elsewhere, so their characters are
    // replaced: ".." becomes "__". An empty id becomes "_", which keeps the device level in the
    // path.
    if (text == "." || text == ".." || text.empty())
        text.assign(text.size() == 0 ? 1 : text.size(), '_');
    return text;
}

// The file (in a folder made for it) holds the bytes whole.
bool WriteFile(const std::string& path, const uint8_t* data, size_t length)
{
    if (OV_MakeFolderOf(path) != 0)
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
    // Closing flushes the buffered bytes, so the state is checked only afterwards; a failed open,
    // write or flush all end up as false.
    out.close();
    return out.good();
}

}  // namespace

std::vector<uint8_t> BuildIvsPictureRecord(const IVS_ALARM_RECORD& alarm)
{
    // The zero fill matters for bytes 52 to 55, which no copy below touches: the type ends at 52
    // and the event data starts at 56. 56 + 91,080 gives the 91,136 bytes of the record.
    std::vector<uint8_t> record(kIvsPictureRecordSize, 0);
    std::memcpy(record.data(), alarm.deviceId, sizeof alarm.deviceId);
    std::memcpy(record.data() + 32, &alarm.alarmSeq, 4);
    std::memcpy(record.data() + 36, &alarm.channel, 4);
    std::memcpy(record.data() + 40, &alarm.alarmTime, 8);
    std::memcpy(record.data() + 48, &alarm.type, 4);
    // Copies the fixed carried size whatever dataLength says; the rest of the alarm's data array
    // is dropped.
    std::memcpy(record.data() + 56, alarm.data, IVS_ALARM_RECORD::kCarriedData);
    return record;
}

namespace {

// The alarm's head as the picture names use it.
struct AlarmHead {
    std::string deviceId;
    uint32_t alarmSeq = 0;
    int32_t channel = 0;
    int64_t alarmTime = 0;
    int32_t type = 0;
};

AlarmHead HeadOf(const IVS_ALARM_RECORD& alarm)
{
    // The values are matched to the fields of AlarmHead by position, so their order must follow
    // the struct.
    return {SafeDeviceId(alarm.deviceId, sizeof alarm.deviceId), alarm.alarmSeq, alarm.channel, alarm.alarmTime,
            alarm.type};
}

// Reads the offsets BuildIvsPictureRecord wrote. It checks no size itself: the callers first
// refuse a record shorter than kIvsPictureRecordSize.
AlarmHead HeadOf(const std::vector<uint8_t>& record)
{
    AlarmHead head;
    head.deviceId = SafeDeviceId(reinterpret_cast<const char*>(record.data()), 32);
    std::memcpy(&head.alarmSeq, record.data() + 32, 4);
    std::memcpy(&head.channel, record.data() + 36, 4);
    std::memcpy(&head.alarmTime, record.data() + 40, 8);
    std::memcpy(&head.type, record.data() + 48, 4);
    return head;
}

// The channel is widened to 64 bits before the 1 is added, so even the largest 32-bit channel does
// not overflow. Channel 0 gives folder "1".
std::string Folder(const std::string& root, const char* kind, const AlarmHead& head)
{
    // No picture folder set: the current folder, never the file system's root.
    return (root.empty() ? std::string(".") : root) + "/" + kind + "/" + head.deviceId + "/" +
           std::to_string(static_cast<int64_t>(head.channel) + 1) + "/";
}

// "[date]_[time]_[type]_[seq]" and the ending, joined to the folder by one more separator.
std::string PicturePath(const std::string& folder, const AlarmHead& head, char dateSeparator, const std::string& tail)
{
    // The name depends on the time zone of the process: 1394006950 gives "08_09_10" in UTC and
    // another hour elsewhere.
    const auto when = static_cast<time_t>(head.alarmTime);
    struct tm local {};
    localtime_r(&when, &local);
    char name[128];
    // The name starts with a slash although the folder already ends with one, hence the "//" in
    // the finished paths. struct tm counts years from 1900 and months from 0, so both are
    // adjusted.
    std::snprintf(name, sizeof name, "/[%04d%c%02d%c%02d]_[%02d_%02d_%02d]_[%d]_[%u]", local.tm_year + 1900,
                  dateSeparator, local.tm_mon + 1, dateSeparator, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, head.type, head.alarmSeq);
    return folder + name + tail;
}

// Offsets from the start of the record, its 56-byte head included. The kCandidate values from
// kCandidateText to kCandidateLength count from the start of one candidate entry. Entry i starts
// at 908 + i * 1784, so the fifth ends at 9,828, well inside the record.
constexpr size_t kFaceName = 60;
constexpr size_t kFaceOffset = 652;
constexpr size_t kFaceLength = 656;
constexpr size_t kCandidateCount = 904;
constexpr size_t kCandidates = 908;
constexpr size_t kCandidateSize = 1784;
constexpr size_t kCandidateText = 20;
constexpr size_t kCandidateSimilarity = 40;
constexpr size_t kCandidateSex = 44;
constexpr size_t kCandidateOffset = 56;
constexpr size_t kCandidateLength = 60;
constexpr size_t kNameSize = 20;
constexpr int32_t kMaxCandidates = 5;

// An offset too near the end reads as 0, which as a picture length makes Inside refuse the part.
int32_t RecordInt(const std::vector<uint8_t>& record, size_t offset)
{
    int32_t v = 0;
    if (offset + 4 <= record.size())
        std::memcpy(&v, record.data() + offset, 4);
    return v;
}

// The text ends at the first zero byte, at size or at the end of the record, whichever comes
// first.
std::string RecordText(const std::vector<uint8_t>& record, size_t offset, size_t size)
{
    if (offset >= record.size())
        return {};
    const auto* text = reinterpret_cast<const char*>(record.data() + offset);
    return std::string(text, strnlen(text, std::min(size, record.size() - offset)));
}

// A picture inside the picture buffer at a device-given offset and length: false when it is empty or
// does not lie whole inside the buffer.
bool Inside(int32_t offset, int32_t length, size_t bufferLength)
{
    // The order of the tests matters: negatives are ruled out before the casts to size_t, and
    // offset <= bufferLength before the subtraction, which could otherwise wrap. With a buffer of
    // 1000, offset 900 and length 300, only 100 bytes remain and the result is false.
    return offset >= 0 && length > 0 && static_cast<size_t>(offset) <= bufferLength &&
           bufferLength - static_cast<size_t>(offset) >= static_cast<size_t>(length);
}

bool WritePicturePart(const std::string& path, const uint8_t* picture, size_t length, int32_t offset, int32_t size)
{
    if (!Inside(offset, size, length))
        return false;
    return WriteFile(path, picture + offset, static_cast<size_t>(size));
}

FaceDetectSummary SummaryOf(const AlarmHead& head, const std::vector<uint8_t>& record, const std::string& path)
{
    FaceDetectSummary s;
    s.deviceId = head.deviceId;
    s.alarmSeq = head.alarmSeq;
    s.channel = head.channel;
    s.alarmTime = head.alarmTime;
    s.type = head.type;
    // The name may take up to 592 bytes, the space from offset 60 to the face offset field at 652.
    s.name = RecordText(record, kFaceName, kFaceOffset - kFaceName);
    s.path = path;
    return s;
}

}  // namespace

std::string IvsAlarmPictureFolder(const std::string& root, const IVS_ALARM_RECORD& alarm)
{
    return Folder(root, "IVS", HeadOf(alarm));
}

std::string IvsAlarmPicturePath(const std::string& root, const IVS_ALARM_RECORD& alarm)
{
    const AlarmHead head = HeadOf(alarm);
    return PicturePath(Folder(root, "IVS", head), head, '-', ".jpg");
}

int SaveFaceDetectPicture(const std::string& root, const std::vector<uint8_t>& record, const uint8_t* picture,
                          size_t length, FaceDetectSummary* summary)
{
    if (picture == nullptr || length == 0 || record.size() < kIvsPictureRecordSize)
        return -1;
    const AlarmHead head = HeadOf(record);
    const std::string path = PicturePath(Folder(root, "FaceDetect", head), head, '_', ".jpg");
    if (!WritePicturePart(path, picture, length, RecordInt(record, kFaceOffset), RecordInt(record, kFaceLength)))
        return -1;
    // Filled only once the file is written; after -1 the caller's summary is unchanged.
    if (summary != nullptr)
        *summary = SummaryOf(head, record, path);
    return 0;
}

int SaveFaceRecognitionPictures(const std::string& root, const std::vector<uint8_t>& record, const uint8_t* picture,
                                size_t length, FaceDetectSummary* detect, FaceRecognitionSummary* summary)
{
    if (picture == nullptr || length == 0 || record.size() < kIvsPictureRecordSize)
        return -1;
    // The result is not used: the recognition files are tried even when this one fails, and detect
    // then keeps its former content.
    SaveFaceDetectPicture(root, record, picture, length, detect);
    const int32_t count = RecordInt(record, kCandidateCount);
    // Without candidates no recognition folder is made and summary stays as it was.
    if (count <= 0)
        return 0;
    const AlarmHead head = HeadOf(record);
    const std::string folder = Folder(root, "FaceRecognition", head);
    const std::string detectPath = PicturePath(folder, head, '_', "_Detect.jpg");
    if (!WritePicturePart(detectPath, picture, length, RecordInt(record, kFaceOffset), RecordInt(record, kFaceLength)))
        return -1;
    FaceRecognitionSummary result;
    result.face = SummaryOf(head, record, detectPath);
    // The count comes from the record, so it is capped before it drives the loop: 7 becomes 5.
    const int32_t taken = std::min(count, kMaxCandidates);
    for (int32_t i = 0; i < taken; ++i) {
        const size_t at = kCandidates + static_cast<size_t>(i) * kCandidateSize;
        FaceCandidateSummary candidate;
        candidate.name = RecordText(record, at, kNameSize);
        candidate.text = RecordText(record, at + kCandidateText, kNameSize);
        candidate.similarity = RecordInt(record, at + kCandidateSimilarity);
        candidate.sex = RecordInt(record, at + kCandidateSex);
        const std::string path = PicturePath(folder, head, '_', "_Candidate_" + std::to_string(i) + ".jpg");
        // A candidate whose picture cannot be written keeps its entry with an empty path, so
        // positions in the list still match the numbers in the file names, which start at 0.
        if (WritePicturePart(path, picture, length, RecordInt(record, at + kCandidateOffset),
                             RecordInt(record, at + kCandidateLength)))
            candidate.path = path;
        result.candidates.push_back(candidate);
    }
    if (summary != nullptr)
        *summary = std::move(result);
    return taken;
}

int SaveIvsAlarmPicture(const std::string& root, const IVS_ALARM_RECORD& alarm, const uint8_t* picture, size_t length,
                        std::string* picturePath, std::string* recordPath)
{
    if (picture == nullptr || length == 0)
        return -1;
    const std::string path = IvsAlarmPicturePath(root, alarm);
    const std::string ivsPath = path + ".ivs";
    const std::vector<uint8_t> record = BuildIvsPictureRecord(alarm);
    // Both writes are tried before either result is looked at, so one file may remain on disk when
    // -1 is returned. The output paths are set only when both succeed.
    const bool pictureWritten = WriteFile(path, picture, length);
    const bool recordWritten = WriteFile(ivsPath, record.data(), record.size());
    if (!pictureWritten || !recordWritten)
        return -1;
    if (picturePath != nullptr)
        *picturePath = path;
    if (recordPath != nullptr)
        *recordPath = ivsPath;
    return 0;
}
