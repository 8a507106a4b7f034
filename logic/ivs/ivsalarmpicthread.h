// The analytics alarm-picture worker of a DMS session: takes each alarm picture the DMS sends with a
// copy of the alarm it belongs to, keeps the picture in the pooled blocks until its turn, matches it
// to its alarm, saves the picture and the alarm's analytics data under the picture folder, registers
// the files with the data store and tells the UI (2002).
//
// Threads: AddJob runs on the DMS session's thread and only copies; the jobs run on the worker's own
// thread. The job queue has its own lock, the pool its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "base/utils/ov_event.h"
#include "logic/core/logicmessage.h"
#include "logic/core/processorbase.h"
#include "logic/ivs/ivsalarmpicture.h"
#include "logic/ivs/picbufferpool.h"

class CDataCenter;
class CLogicMdlImp;

struct IVS_PIC_JOB {
    int32_t bufferId = -1;
    IVS_ALARM_RECORD alarm;
};

// What the UI is told of an analytics alarm (2002, records::DeviceAlarm): channel, alarm type 101,
// status, time, level, the device id with the alarm's rule name, and the sequence number.
LOGIC_MESSAGE IvsAlarmNotice(const IVS_ALARM_RECORD& alarm, int64_t sessionKey);

// The alarm types whose picture is saved with its ".ivs" record.
bool IsSavedIvsPictureType(int32_t type);

// One picture job: buffer is the picture message (the 128-byte "IVSPIC" header, then the picture).
// False when the buffer is empty or does not belong to the alarm (nothing is saved, the UI is not
// told); otherwise the pictures of the alarm's type are saved and registered with store and note is
// the notice to post (alarm type 104 or 105 for a face alarm whose faces were saved).
bool RunIvsPictureJob(const IVS_ALARM_RECORD& alarm, const uint8_t* buffer, size_t length, CDataCenter* store,
                      int64_t sessionKey, LOGIC_MESSAGE* note);

class CIVSAlarmPicThread : public CProcessorBase {
public:
    static constexpr size_t kWorkBufferSize = 1048576;
    static constexpr uint32_t kIdleMs = 5;

    // logic: whose data store and router are used (not owned); sessionKey: the DMS session's key, the
    // sender of the notices.
    CIVSAlarmPicThread(CLogicMdlImp* logic, int64_t sessionKey);
    ~CIVSAlarmPicThread() override;
    CIVSAlarmPicThread(const CIVSAlarmPicThread&) = delete;
    CIVSAlarmPicThread& operator=(const CIVSAlarmPicThread&) = delete;

    // Queues a picture message with a copy of its alarm: 0, or -1 when the pool cannot take it, the
    // picture is larger than the work buffer, or there is no picture (the job is dropped).
    int32_t AddJob(const IVS_ALARM_RECORD& alarm, const uint8_t* picture, int32_t length);
    // Makes the pool and the work buffer when missing, then starts the thread.
    bool start() override;
    // Stops the thread, then frees the work buffer and the pool (queued jobs are dropped).
    bool stop() override;
    // One job; with none queued, waits up to 5 ms for one. Always 0.
    int run() override;

    size_t QueuedJobs();

private:
    void DropJobs();

    CLogicMdlImp* logic_;
    int64_t sessionKey_;
    std::unique_ptr<CPicBufferPool> pool_;
    std::unique_ptr<uint8_t[]> work_;
    std::mutex queueLock_;
    std::deque<std::unique_ptr<IVS_PIC_JOB>> jobs_;  // oldest first; guarded by queueLock_
    OV_Event jobQueued_;
};
