// The alarm processor: a thread of its own that takes device alarms (2002) and scheme changes
// (2003) from a first-in first-out queue, decides against the documents in force whether an alarm
// is armed, and tells the UI thread what to show by storing an alarm record event (13) and, for a
// beginning alarm with linkage, an alarm video event (14) in the configuration's stores and posting
// their keys to the main window. Alarms that arrive while not armed are kept, newest state per
// device, type and channel, until a scheme change arms them. An armed alarm also runs the TV-wall
// alarm link of the mission in force: split, a temporary task on the decoder window, the decoder
// window's use recorded for the main window's expiry, and the preset move posted to the UI thread.
//
// Threads: PushMessage from any thread (the queue lock is held for one append or one take); it
// wakes the processor's thread, which idles on an event while the queue is empty. The logic thread
// pushes device alarms straight in, so an alarm never waits for the UI thread. The queue is
// bounded: a push into a full queue waits (on an event, no polling) while the thread takes records,
// and only a record that finds no room for a whole full wait, or no thread taking records, is
// refused with a log line and a count. A scheme change needs no room: it is queued unless the
// record at the back is already one (that one reads the documents as they are when it runs).
// Everything else runs on the processor's thread: the pending map and the parsed mission are its
// own. It holds the data store's documents lock from the arming check to the end of the
// processing (and for the whole re-check), and takes the configuration's store locks inside it:
// documents lock first, store locks second. It touches no window.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/ov_api/ov_mutex.h"
#include "base/utils/ov_event.h"
#include "base/utils/threadbase.h"
#include "client/services/uieventcodes.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datacenter.h"

class CAlarmVideoRecords;
class CGlobalAlarmSwitch;
class CLogicCopies;
class CTvWallLinks;
class XMLAlarmLinkTvWallParser;
class AlarmLinkCfgPolicy;
class AlarmLinkCfgWindow;
struct AlarmLinkWindowExtern;

// What the processor reaches outside itself; set before the thread starts.
struct AlarmProcessorServices {
    // The global alarm switch; none: alarms of the scheme path are dropped.
    std::function<CGlobalAlarmSwitch*()> globalAlarm;
    // Where an alarm's linked live video waits for the alarm video window; none: no video is kept.
    std::function<CAlarmVideoRecords*()> alarmVideos;
    // Where the events it posts wait for the main window; none: no event is posted.
    std::function<CLogicCopies*()> events;
    // The decoder windows alarms use and the TV-wall mission in force; none: no TV-wall link.
    std::function<CTvWallLinks*()> decoderWindows;
    std::function<CDataCenter*()> store;  // the data store of the documents in force
    // The event's key to the main window (WM_LOGIC_MESSAGE, the key first, 0 second).
    std::function<void(int key)> postEvent;
    // The main window's command path for TV-wall tasks (decoder, operation, text, length, two numbers).
    std::function<void(const std::string& id, int32_t operation, const char* body, int32_t length, int32_t first,
                       int32_t second)>
        sendMatrixTask;
    // Runs work on the UI thread later; the preset move goes through it.
    std::function<void(std::function<void()> work)> postToUi;
    // UI thread: the PTZ panel moves the camera (isDevice: the id is a device's) to the preset.
    std::function<void(const std::string& cameraId, bool isDevice, int preset)> gotoPreset;
    std::function<int64_t()> now;  // seconds since the epoch; the system clock when empty
    // Tests and benchmarks only: called with the documents lock held, for measuring its hold.
    std::function<void(bool taken)> documentsLockWatch;
};

class CAlarmProcessor : public ThreadBase {
public:
    // The queue takes LOT_Ui_DeviceAlarm and UEV_AlarmSchemeChanged and drops any other id; it posts
    // UEV_AlarmRecord and UEV_AlarmVideo.
    // Display flags of the record event.
    static constexpr int32_t kShowFlag = 1;
    static constexpr int32_t kSoundFlag = 0x10000;
    // The IVS text of a record event: at most this many characters, so its NUL lies before the
    // sound path.
    static constexpr size_t kIvsTextLength = 191;

    struct PendingAlarm {
        int32_t state = 0;
        int64_t alarmTime = 0;
        int32_t alarmLevel = 0;
    };
    // Per device id, by (type, channel): every channel number has its own key.
    using PendingKey = std::pair<int32_t, int32_t>;
    using PendingMap = std::map<std::string, std::map<PendingKey, PendingAlarm>>;

    // The most device alarms the queue holds (576 bytes each: about 2.4 MB); an alarm storm of
    // this many is far more than the windows could show.
    static constexpr size_t kQueueCapacity = 4096;
    // How long a push into a full queue waits at most while no record is taken.
    static constexpr uint32_t kFullWaitMs = 1000;

    explicit CAlarmProcessor(AlarmProcessorServices services = {}, size_t capacity = kQueueCapacity);
    ~CAlarmProcessor() override;

    // Before start only (the thread reads them without a lock).
    void SetServices(AlarmProcessorServices services) { services_ = std::move(services); }

    // A copy at the back of the queue: 0. A device alarm that finds the queue full waits while the
    // thread takes records, each taken record giving it a new full wait; -1 when it is refused
    // (the queue stayed full for a whole wait, or the thread is not running): logged and counted.
    int PushMessage(const LOGIC_COMMAND& record);
    // The front record out of the queue: 0, or -1 when it is empty.
    int PopMessage(LOGIC_COMMAND& out);
    size_t QueueLength();
    // The longest the queue has been since the processor was made.
    size_t QueuePeak();
    // The records refused because the queue was full, since the processor was made.
    uint64_t Refused() const { return refused_.load(); }
    // Tests: how long a push into a full queue waits, and how many pushes wait for room now.
    void SetFullWaitMs(uint32_t ms) { fullWaitMs_.store(ms); }
    size_t WaitingForRoom();

    // How long an idle pass waits for a record at most; a push or a stop ends the wait at once.
    static constexpr uint32_t kIdleWaitMs = 1000;

    // One pass: one record handled; while the queue is empty the pass waits for one to be pushed
    // (at most the idle wait) and handles it; 0.
    int run() override;
    // Tests: the idle wait, and whether a pass is waiting now.
    void SetIdleWaitMs(uint32_t ms) { idleWaitMs_.store(ms); }
    bool Waiting() const { return waiting_.load(); }
    // Handles the queued records on the calling thread until the queue is empty (tests and tools
    // that drive the processor without its thread); the number handled.
    int Drain();

    // A 2002: 0, -1 (empty device id or no configuration) or -2 (kept: the global switch is off).
    int OnDeviceAlarm(const LOGIC_COMMAND& record);
    // A 2003: the kept alarms the documents in force now arm are processed; 0.
    int RecheckPendingAlarms();
    // The arming flag (0 or 1) of the arming document. REQUIRES the documents lock.
    static int IsAlarmArmed(XMLAlarmEnableParser& enable, const std::string& deviceId, int32_t channel, int32_t type);

    const PendingMap& Pending() const { return pending_; }

protected:
    void wakeForStop() override;

private:
    struct Alarm {
        std::string deviceId;
        int32_t channel = 0;
        int32_t type = 0;
        int32_t state = 0;
        int64_t alarmTime = 0;
        int32_t alarmLevel = 0;
        int32_t ivsId = 0;
        std::string ivsText;
    };

    // REQUIRES the documents lock.
    void ProcessAlarm(CDataCenter& store, const CDataCenter::AlarmDocuments& documents, const Alarm& alarm);
    void KeepPendingAlarm(const Alarm& alarm);
    // REQUIRES the documents lock.
    void LinkTvWall(CDataCenter& store, const std::string& sourceId, const Alarm& alarm);
    // One linked window: the decoder window noted as used, split, given the temporary task and the
    // camera's preset called; false when the task's buffer could not be had.
    bool LinkTvWallWindow(CDataCenter& store, CTvWallLinks& uses, const AlarmLinkWindowExtern& decoder,
                          const AlarmLinkCfgWindow& window, const AlarmLinkCfgPolicy& policy, const Alarm& alarm);
    void PostRecord(const LOGIC_COMMAND& event);
    // Appends when there is room (a scheme change always finds it): true when the record is in.
    bool TryAppend(const LOGIC_COMMAND& record);
    // Waits for room while the thread runs and takes records; true when the record went in.
    bool AppendWhenRoom(const LOGIC_COMMAND& record);
    void Refuse(const LOGIC_COMMAND& record);
    int64_t Now() const;
    static bool TypeEnabled(const XMLAlarmEnableParser& enable, int32_t type);
    // The parsed document of the mission in force (re-read when a new one was published).
    XMLAlarmLinkTvWallParser* CurrentMission(int32_t* missionId);

    AlarmProcessorServices services_;
    OV_Mutex queueLock_;
    OV_Event arrived_;  // set by each push (and by a stop)
    std::atomic<uint32_t> idleWaitMs_{kIdleWaitMs};
    std::atomic<bool> waiting_{false};
    const size_t capacity_;
    std::list<LOGIC_COMMAND> queue_;  // guarded by queueLock_
    size_t queuedAlarms_ = 0;         // records of queue_ that need room; guarded by queueLock_
    size_t queuePeak_ = 0;            // guarded by queueLock_
    // A push waiting for room sleeps on room_; a take from a full queue and a stop wake it.
    // roomLock_ is taken before queueLock_, never inside it.
    std::mutex roomLock_;
    std::condition_variable room_;
    uint64_t roomMade_ = 0;      // counts the wake-ups of room_; guarded by roomLock_
    size_t waitingForRoom_ = 0;  // guarded by roomLock_
    std::atomic<uint32_t> fullWaitMs_{kFullWaitMs};
    std::atomic<uint64_t> refused_{0};
    PendingMap pending_;  // the processor's thread only
    uint64_t missionVersion_ = 0;
    std::unique_ptr<XMLAlarmLinkTvWallParser> mission_;
};
