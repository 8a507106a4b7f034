/*
 * Turns a queued alarm picture into saved files, data store entries and a notice for the UI.
 * AddJob() puts the picture into the pool and a job with the alarm's copy into the queue; run()
 * takes the oldest job, fetches the picture into the work buffer and gives it to
 * RunIvsPictureJob(), whose notice it posts. That function saves by alarm type: a picture with its
 * record, the faces of a face alarm, or nothing. Pool and work buffer are made by start() and
 * freed by stop(), so AddJob() refuses pictures outside that time.
 */
#include "logic/ivs/ivsalarmpicthread.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdlimp.h"
#include "logic/core/records/alarmrecords.h"
#include "logic/ivs/ivselements.h"
#include "model/datastore/datacenter.h"
#include "protocol/clientops/ivsops.h"

namespace {

constexpr int32_t kIvsAlarmType = 101;
constexpr int32_t kFaceDetectedType = 104;    // a face, no candidate
constexpr int32_t kFaceCandidatesType = 105;  // candidates found
constexpr int32_t kFaceRecognitionType = 279;
constexpr size_t kDeviceIdInText = 31;

// Alarm types whose picture is kept (19: a device value the rule kinds do not name).
constexpr int32_t kSavedPictureTypes[] = {
    IVS_RULE_CROSS_LINE, IVS_RULE_CROSS_REGION, IVS_RULE_LEFT,    IVS_RULE_STAY,
    IVS_RULE_WANDER,     IVS_RULE_PRESERVATION, IVS_RULE_MOVE,    19,
    IVS_RULE_RETROGRADE, IVS_RULE_TAKEN_AWAY,   IVS_RULE_PARKING, IVS_RULE_PRISON_RISE,
    IVS_RULE_CROSS_FENCE};

void FillFaceRecord(const FaceDetectSummary& summary, bool hasCandidates, FACE_DETECT_RECORD* record)
{
    // Zeroing first clears the bytes behind short strings, and the limit of one less than each
    // field leaves room for the terminator.
    std::memset(record, 0, sizeof *record);
    OV_CopyStringN(record->deviceId, sizeof record->deviceId, summary.deviceId.c_str(), sizeof record->deviceId - 1);
    record->channel = summary.channel;
    OV_CopyStringN(record->text, sizeof record->text, summary.name.c_str(), sizeof record->text - 1);
    record->eventId = summary.type;
    record->eventTime = summary.alarmTime;
    OV_CopyStringN(record->picturePath, sizeof record->picturePath, summary.path.c_str(),
                   sizeof record->picturePath - 1);
    record->hasCandidates = hasCandidates ? 1 : 0;
}

// Saves the faces of a face alarm: the result of the recognition save (count, 0 or -1).
int SaveFaces(const std::string& root, const IVS_ALARM_RECORD& alarm, const uint8_t* picture, size_t length,
              CDataCenter* store)
{
    const std::vector<uint8_t> record = BuildIvsPictureRecord(alarm);
    FaceDetectSummary detect;
    FaceRecognitionSummary recognition;
    const int result = SaveFaceRecognitionPictures(root, record, picture, length, &detect, &recognition);
    // The detected face is stored whenever its picture has a path, even if the result is negative;
    // hasCandidates is set only for a count above 0.
    if (!detect.path.empty()) {
        FACE_DETECT_RECORD face;
        FillFaceRecord(detect, result > 0, &face);
        store->AddFaceDetectRecord(static_cast<int32_t>(alarm.alarmSeq), face);
    }
    if (result > 0) {
        FACE_RECOGNITION_RECORD faces;
        std::memset(&faces, 0, sizeof faces);
        FillFaceRecord(recognition.face, true, &faces.face);
        // Candidates beyond the room in the record are left out, and candidateCount holds the
        // reduced number. The function still returns the result as the save gave it.
        const size_t count = std::min(recognition.candidates.size(), std::size(faces.candidates));
        faces.candidateCount = static_cast<int32_t>(count);
        for (size_t i = 0; i < count; ++i) {
            const FaceCandidateSummary& from = recognition.candidates[i];
            FACE_CANDIDATE& to = faces.candidates[i];
            OV_CopyStringN(to.personId, sizeof to.personId, from.name.c_str(), sizeof to.personId - 1);
            OV_CopyStringN(to.personName, sizeof to.personName, from.text.c_str(), sizeof to.personName - 1);
            OV_CopyStringN(to.picturePath, sizeof to.picturePath, from.path.c_str(), sizeof to.picturePath - 1);
            to.similarity = from.similarity;
            to.sex = from.sex;
        }
        store->AddFaceRecognitionRecord(static_cast<int32_t>(alarm.alarmSeq), faces);
    }
    return result;
}

}  // namespace

bool IsSavedIvsPictureType(int32_t type)
{
    return std::find(std::begin(kSavedPictureTypes), std::end(kSavedPictureTypes), type) !=
           std::end(kSavedPictureTypes);
}

LOGIC_MESSAGE IvsAlarmNotice(const IVS_ALARM_RECORD& alarm, int64_t sessionKey)
{
    LOGIC_MESSAGE note;
    std::memset(&note, 0, sizeof note);
    note.id = LOT_Ui_DeviceAlarm;
    note.kind = LK_NOTIFY;
    note.src.module = LM_DMS;
    note.src.key = sessionKey;
    note.dst.module = LM_UI;
    // The clamp comes before the cast, as a negative length would otherwise become a huge size_t;
    // -1 gives 0.
    const size_t dataLength =
        static_cast<size_t>(std::clamp<int32_t>(alarm.dataLength, 0, IVS_ALARM_RECORD::kDataSize));
    records::DeviceAlarm notice;
    notice.channel = alarm.channel;
    notice.type = kIvsAlarmType;
    notice.status = alarm.status;
    notice.time = alarm.alarmTime;
    notice.level = alarm.alarmLevel;
    notice.deviceId = records::Bounded(alarm.deviceId, kDeviceIdInText);
    notice.ruleName = IvsEventRuleName(alarm.data, dataLength).c_str();  // up to a NUL inside
    notice.alarmNumber = static_cast<int32_t>(alarm.alarmSeq);
    notice.Write(note);
    return note;
}

// The notice is built as soon as the picture is known to belong to the alarm, so a missing store
// or a failed save does not stop it. On false, note is left untouched and must not be posted.
bool RunIvsPictureJob(const IVS_ALARM_RECORD& alarm, const uint8_t* buffer, size_t length, CDataCenter* store,
                      int64_t sessionKey, LOGIC_MESSAGE* note)
{
    if (buffer == nullptr || length < 1 || note == nullptr)
        return false;
    const char* picture = nullptr;
    int pictureLength = 0;
    if (RUDIvsAlarmPicRequest::CheckPicture(reinterpret_cast<const char*>(buffer), static_cast<int>(length),
                                            alarm.alarmSeq, &picture, &pictureLength) != 0)
        return false;
    *note = IvsAlarmNotice(alarm, sessionKey);
    if (store == nullptr)
        return true;
    const std::string root = store->GetPicturePath();
    const auto* bytes = reinterpret_cast<const uint8_t*>(picture);
    const size_t size = static_cast<size_t>(std::max(pictureLength, 0));
    if (IsSavedIvsPictureType(alarm.type)) {
        std::string picturePath;
        std::string recordPath;
        if (SaveIvsAlarmPicture(root, alarm, bytes, size, &picturePath, &recordPath) == 0) {
            IVS_PICTURE_FILES files;
            std::memset(&files, 0, sizeof files);
            OV_CopyString(files.picturePath, picturePath.c_str());
            OV_CopyString(files.ivsDataPath, recordPath.c_str());
            store->AddIvsPictureFiles(&files, alarm.alarmSeq);
        } else {
            QEL_LOG(LOG_WARNING, "analytics picture %u of %s not saved", alarm.alarmSeq,
                    records::DeviceAlarm::Read(*note).deviceId.c_str());
        }
    } else if (alarm.type == kFaceRecognitionType) {
        // A result of 0 gives type 104, more gives 105, and a negative one leaves 101. Reading the
        // notice back and writing it again keeps its other fields.
        const int faces = SaveFaces(root, alarm, bytes, size, store);
        if (faces >= 0) {
            records::DeviceAlarm retyped = records::DeviceAlarm::Read(*note);
            retyped.type = faces == 0 ? kFaceDetectedType : kFaceCandidatesType;
            retyped.Write(*note);
        }
    }
    return true;
}

CIVSAlarmPicThread::CIVSAlarmPicThread(CLogicMdlImp* logic, int64_t sessionKey)
    : CProcessorBase(logic, "ivs-pictures"), logic_(logic), sessionKey_(sessionKey)
{
}

// stop() has to run here: by the time the base destructor runs, the queue, pool and work buffer
// that run() uses are already destroyed.
CIVSAlarmPicThread::~CIVSAlarmPicThread()
{
    stop();
    DropJobs();
}

// run() uses pool_ and work_ without checking them, so both must exist before the thread starts.
bool CIVSAlarmPicThread::start()
{
    if (pool_ == nullptr)
        pool_ = std::make_unique<CPicBufferPool>();
    if (work_ == nullptr)
        work_ = std::make_unique<uint8_t[]>(kWorkBufferSize);
    return CProcessorBase::start();
}

// The thread is stopped first because run() may still be using the buffers. Dropping a job does
// not take its block out of the pool; the blocks go when the pool itself is destroyed.
bool CIVSAlarmPicThread::stop()
{
    const bool stopped = CProcessorBase::stop();
    DropJobs();
    work_.reset();
    pool_.reset();
    return stopped;
}

void CIVSAlarmPicThread::DropJobs()
{
    std::lock_guard guard(queueLock_);
    jobs_.clear();
}

// A job being worked on is not counted, since run() removes it from the queue first.
size_t CIVSAlarmPicThread::QueuedJobs()
{
    std::lock_guard guard(queueLock_);
    return jobs_.size();
}

// The picture goes into the pool before its job is queued, so run() never finds a job without a
// buffer id. A length of exactly kWorkBufferSize is accepted. The lock covers only the queue, and
// the event is set once it is released.
int32_t CIVSAlarmPicThread::AddJob(const IVS_ALARM_RECORD& alarm, const uint8_t* picture, int32_t length)
{
    // A picture the work buffer cannot hold is refused before it takes any block.
    if (pool_ == nullptr || picture == nullptr || length <= 0 || static_cast<size_t>(length) > kWorkBufferSize)
        return -1;
    auto job = std::make_unique<IVS_PIC_JOB>();
    job->alarm = alarm;
    job->bufferId = pool_->Store(length, picture);
    if (job->bufferId < 0) {
        QEL_LOG(LOG_WARNING, "analytics picture of alarm %u dropped: the picture pool is full", alarm.alarmSeq);
        return -1;
    }
    QEL_LOG(LOG_FINE, "Pic Buffer ID: %d", job->bufferId);
    {
        std::lock_guard guard(queueLock_);
        jobs_.push_back(std::move(job));
    }
    jobQueued_.Set();
    return 0;
}

// The lock is held just to take the job, so AddJob() does not wait while pictures are written. If
// the pool gives nothing back, the job ends without a notice.
int CIVSAlarmPicThread::run()
{
    std::unique_ptr<IVS_PIC_JOB> job;
    {
        std::lock_guard guard(queueLock_);
        if (!jobs_.empty()) {
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
    }
    if (job == nullptr) {
        jobQueued_.Wait(kIdleMs);
        return 0;
    }
    const int32_t length = pool_->Take(job->bufferId, work_.get(), kWorkBufferSize);
    if (length <= 0)
        return 0;
    LOGIC_MESSAGE note;
    CDataCenter* store = logic_ != nullptr ? logic_->GetDataCenter() : nullptr;
    // Without logic_ the store is null too, so the picture is checked but nothing is saved or
    // posted. note is filled only when RunIvsPictureJob() returns true.
    if (RunIvsPictureJob(job->alarm, work_.get(), static_cast<size_t>(length), store, sessionKey_, &note) &&
        logic_ != nullptr)
        logic_->PutMessage(note);
    return 0;
}
