/*
 * Takes device alarms from a bounded queue and turns the armed ones into events for the main
 * window, linked video records and TV-wall commands. Callers push under the queue's lock; a single
 * consumer, the thread's run() or a caller of Drain(), pops and handles the records. An alarm that
 * is not armed is generally kept as pending, and a scheme-change record makes the consumer look at
 * the pending ones again. The pending alarms and the parsed mission have no lock of their own, so
 * run() and Drain() must not work at the same time.
 */
#include "client/alarm/alarmprocessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/log/clogger.h"
#include "client/shell/alarmvideorecords.h"
#include "client/shell/globalalarmswitch.h"
#include "client/shell/logiccopies.h"
#include "client/shell/tvwalldocuments.h"
#include "logic/core/records/alarmrecords.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "model/documents/xmltvwallschemeparser.h"
#include "model/organization/ruddevice.h"

namespace {

constexpr int32_t kIvsAlarmType = 101;
constexpr int32_t kAlarmInputType = 2;
constexpr int32_t kIpcDeviceType = 1;
constexpr size_t kNoticeIvsTextLength = 128;  // read from the notification
constexpr int32_t kTaskWindows = 4;           // windows of the temporary TV-wall task
constexpr int kSchemeBufferSize = 1024 * 1024;
// A policy with this preset value moves no camera.
constexpr uint8_t kNoPreset = 255;

// These types are posted at once, ahead of the global switch, the arming check and the links.
bool AlwaysShown(int32_t type)
{
    return type == 5 || type == 6 || type == 7 || type == 104 || type == 105;
}

// Checked before a type is cut to a byte for a table lookup; otherwise type 260 would be taken for
// type 4.
bool InByteRange(int32_t type)
{
    return type >= 0 && type <= 255;
}

// A fixed-size field may be full and have no terminator, so the length is searched within the
// field.
std::string BoundedText(const char* text, size_t most)
{
    return std::string(text, strnlen(text, most));
}

// Cuts the text and always terminates it: with size 8 and most 7, a text of 10 characters leaves 7
// and the zero. The size must be at least 1, since size - 1 would wrap at 0.
void CopyText(char* out, size_t size, const std::string& text, size_t most)
{
    const size_t n = std::min({text.size(), most, size - 1});
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

// A capacity of 0 is raised to 1, because with 0 every alarm would find the queue full.
CAlarmProcessor::CAlarmProcessor(AlarmProcessorServices services, size_t capacity)
    : ThreadBase(0, "AlarmProcessor"), services_(std::move(services)), capacity_(std::max<size_t>(capacity, 1))
{
}

// The thread uses this class's members and its run(), so it has to end before they are destroyed;
// the base destructor would be too late.
CAlarmProcessor::~CAlarmProcessor()
{
    stop();
}

// Two kinds of sleepers are woken: the idle consumer in run() and the callers waiting for room in
// AppendWhenRoom().
void CAlarmProcessor::wakeForStop()
{
    arrived_.Set();
    // A push waiting for room gives up at once: nobody takes records any more.
    {
        std::lock_guard<std::mutex> guard(roomLock_);
        // The waiters compare this counter with the value they saw. A notify without the change
        // would leave them asleep until their time is up.
        ++roomMade_;
    }
    room_.notify_all();
}

// The first attempt does not wait. If the queue is full, the caller may be blocked until a place
// is free or the wait runs out; -1 means that the record is lost, counted and logged.
int CAlarmProcessor::PushMessage(const LOGIC_COMMAND& record)
{
    if (TryAppend(record) || AppendWhenRoom(record))
        return 0;
    Refuse(record);
    return -1;
}

// One attempt without waiting for room. Scheme changes do not count towards the capacity and are
// not refused.
bool CAlarmProcessor::TryAppend(const LOGIC_COMMAND& record)
{
    {
        OV_Guard guard(queueLock_);
        if (record.id == UEV_AlarmSchemeChanged) {
            // A change still at the back has not been handled and will read the documents as they
            // are by then, so a second one adds nothing. With an alarm between them both are
            // needed: that alarm may become pending after the first recheck.
            if (queue_.empty() || queue_.back().id != UEV_AlarmSchemeChanged)
                queue_.push_back(record);
        } else {
            if (queuedAlarms_ >= capacity_)
                return false;
            queue_.push_back(record);
            ++queuedAlarms_;
        }
        queuePeak_ = std::max(queuePeak_, queue_.size());
    }
    // Set after the queue's lock is released, so the woken thread does not run straight into it.
    arrived_.Set();
    return true;
}

// Waits in rounds, since another caller may take the free place first. The time limit holds for
// one wait and starts anew after each wake-up. The locks nest as roomLock_, then queueLock_ inside
// TryAppend().
bool CAlarmProcessor::AppendWhenRoom(const LOGIC_COMMAND& record)
{
    std::unique_lock<std::mutex> guard(roomLock_);
    for (;;) {
        // Checked under roomLock_: a take that makes room after this waits for the lock, so its
        // wake-up cannot come between the check and the wait.
        if (TryAppend(record))
            return true;
        // Nobody makes room while the thread is not running, so the caller is not held up.
        if (state() != kRunning)
            return false;
        const uint64_t seen = roomMade_;
        ++waitingForRoom_;
        const bool woken =
            room_.wait_for(guard, std::chrono::milliseconds(fullWaitMs_.load()), [&] { return roomMade_ != seen; });
        --waitingForRoom_;
        // Time is up; a last attempt catches a place freed in the meantime.
        if (!woken)
            return TryAppend(record);
    }
}

size_t CAlarmProcessor::WaitingForRoom()
{
    std::lock_guard<std::mutex> guard(roomLock_);
    return waitingForRoom_;
}

void CAlarmProcessor::Refuse(const LOGIC_COMMAND& record)
{
    const uint64_t refused = ++refused_;
    records::DeviceAlarm alarm = records::DeviceAlarm::Read(record);
    // The log line names the device only for a device alarm; in another record those bytes need
    // not be a device id.
    if (record.id != LOT_Ui_DeviceAlarm)
        alarm.deviceId.clear();
    QEL_LOG(LOG_WARNING,
            "alarm queue full (%zu alarms): record %d of device \"%s\" (type %d, channel %d, state %d) refused, "
            "%llu refused so far",
            capacity_, record.id, alarm.deviceId.c_str(), alarm.type, alarm.channel, static_cast<int32_t>(alarm.status),
            static_cast<unsigned long long>(refused));
}

// Takes the oldest record, or returns -1 and leaves out untouched when there is none.
int CAlarmProcessor::PopMessage(LOGIC_COMMAND& out)
{
    bool madeRoom = false;
    {
        OV_Guard guard(queueLock_);
        if (queue_.empty())
            return -1;
        out = queue_.front();
        queue_.pop_front();
        if (out.id != UEV_AlarmSchemeChanged) {
            // Compared before the count goes down, as callers wait only on a full queue. With
            // capacity 3, the take from 3 to 2 wakes them and the one from 2 to 1 does not. Taking
            // a scheme change frees no counted place.
            madeRoom = queuedAlarms_ == capacity_;
            --queuedAlarms_;
        }
    }
    // The queue's lock is released by now and must be: AppendWhenRoom() takes roomLock_ first and
    // queueLock_ second, so nesting them the other way round here could deadlock.
    if (madeRoom) {
        {
            std::lock_guard<std::mutex> guard(roomLock_);
            ++roomMade_;
        }
        room_.notify_all();
    }
    return 0;
}

// Scheme changes are included, so the length can exceed the capacity.
size_t CAlarmProcessor::QueueLength()
{
    OV_Guard guard(queueLock_);
    return queue_.size();
}

size_t CAlarmProcessor::QueuePeak()
{
    OV_Guard guard(queueLock_);
    return queuePeak_;
}

// One pass handles at most one record. Records with an id other than the two below are taken out
// and ignored.
int CAlarmProcessor::run()
{
    LOGIC_COMMAND record;
    if (PopMessage(record) != 0) {
        // Idle: the next push (or a stop) wakes the thread, which costs nothing meanwhile.
        waiting_.store(true);
        arrived_.Wait(idleWaitMs_.load());
        waiting_.store(false);
        // The wait may also end by its time limit or a stop, so finding the queue empty again is
        // normal.
        if (PopMessage(record) != 0)
            return 0;
    }
    if (record.id == LOT_Ui_DeviceAlarm)
        OnDeviceAlarm(record);
    else if (record.id == UEV_AlarmSchemeChanged)
        RecheckPendingAlarms();
    return 0;
}

// Handles what is queued on the calling thread, without waiting, and returns the number of records
// taken, ignored ones included.
int CAlarmProcessor::Drain()
{
    int handled = 0;
    LOGIC_COMMAND record;
    while (PopMessage(record) == 0) {
        if (record.id == LOT_Ui_DeviceAlarm)
            OnDeviceAlarm(record);
        else if (record.id == UEV_AlarmSchemeChanged)
            RecheckPendingAlarms();
        ++handled;
    }
    return handled;
}

int64_t CAlarmProcessor::Now() const
{
    if (services_.now)
        return services_.now();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The switch for a whole type; IsAlarmArmed() then asks for the single channel. Both must agree
// before an alarm is processed.
bool CAlarmProcessor::TypeEnabled(const XMLAlarmEnableParser& enable, int32_t type)
{
    return InByteRange(type) && enable.GetTypeEnable(static_cast<uint8_t>(type)) != 0;
}

// Returns 1 when the scheme arms this type on this channel of the device, and 0 for a device the
// scheme does not list or a type without a flag here.
int CAlarmProcessor::IsAlarmArmed(XMLAlarmEnableParser& enable, const std::string& deviceId, int32_t channel,
                                  int32_t type)
{
    AlarmEnableDevice* device = enable.FindDevice(deviceId.c_str());
    if (device == nullptr)
        return 0;
    const AlarmEnableChannel* record = device->GetChannel(static_cast<uint8_t>(channel & 0xFF));
    uint8_t flag = 0;
    switch (type) {
        case 1:
            flag = record->lost;
            break;
        case kAlarmInputType:
            // Alarm inputs have a table of their own on the device. The unsigned comparison also
            // turns away negative numbers: -1 and 300 both count as not armed.
            if (static_cast<uint32_t>(channel) < 256)
                flag = device->GetOutsideEnable(static_cast<uint8_t>(channel));
            break;
        case 3:
            flag = record->motion;
            break;
        case 4:
            flag = record->cover;
            break;
        case kIvsAlarmType:
            flag = record->intelalarm;
            break;
        default:
            break;
    }
    return flag != 0 ? 1 : 0;
}

// Sorts a live alarm into shown, processed, pending or dropped. It returns -1 without a device id
// or a global switch, -2 when the switch is off and the alarm is kept, else 0.
int CAlarmProcessor::OnDeviceAlarm(const LOGIC_COMMAND& record)
{
    const records::DeviceAlarm notice = records::DeviceAlarm::Read(record);
    Alarm alarm;
    alarm.channel = notice.channel;
    alarm.type = notice.type;
    alarm.state = static_cast<int32_t>(notice.status);
    alarm.alarmLevel = static_cast<int32_t>(notice.level);
    alarm.alarmTime = Now();  // a live alarm is dated by the client's clock
    // For this type just the start (state 1) is handled; an end is dropped here.
    if (alarm.type == kIvsAlarmType && alarm.state != 1)
        return 0;
    alarm.deviceId = notice.deviceId;
    if (alarm.type == kIvsAlarmType)
        alarm.ivsText = notice.ruleName.substr(0, kNoticeIvsTextLength);
    if (alarm.deviceId.empty())
        return -1;

    if (AlwaysShown(alarm.type)) {
        LOGIC_COMMAND event{};
        event.id = UEV_AlarmRecord;
        event.kind = LK_NOTIFY;
        records::AlarmEvent shown;
        shown.channel = alarm.channel;
        shown.type = alarm.type;
        shown.state = alarm.state;
        shown.flags = kShowFlag;
        shown.time = alarm.alarmTime;
        shown.deviceId = alarm.deviceId;
        shown.alarmNumber = notice.alarmNumber;
        shown.Write(event);
        PostRecord(event);
        return 0;
    }

    CGlobalAlarmSwitch* globalAlarm = services_.globalAlarm ? services_.globalAlarm() : nullptr;
    if (globalAlarm == nullptr)
        return -1;
    // A switched-off client keeps the alarm for a later scheme change. Type 101 passes regardless
    // of the switch and is therefore never among the pending alarms.
    if (globalAlarm->On() != 1 && alarm.type != kIvsAlarmType) {
        Alarm kept = alarm;
        // A kept alarm carries the time of the notification instead of the client's clock, and is
        // shown with it later.
        kept.alarmTime = notice.time;
        KeepPendingAlarm(kept);
        return -2;
    }
    alarm.ivsId = alarm.type == kIvsAlarmType ? notice.alarmNumber : 0;

    CDataCenter* store = services_.store ? services_.store() : nullptr;
    // Set inside the callback and read after it, so that deleting pictures and keeping the alarm
    // happen once the documents are released.
    bool armed = false;
    if (store != nullptr) {
        store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& documents) {
            if (services_.documentsLockWatch)
                services_.documentsLockWatch(true);
            if (TypeEnabled(documents.enable, alarm.type) &&
                IsAlarmArmed(documents.enable, alarm.deviceId, alarm.channel, alarm.type) == 1) {
                armed = true;
                // Runs inside the callback because it reads the link and notice entries of these
                // same documents.
                ProcessAlarm(*store, documents, alarm);
            }
            if (services_.documentsLockWatch)
                services_.documentsLockWatch(false);
        });
    }
    if (armed)
        return 0;
    // An alarm of this type that is not armed is not kept, so the pictures stored under its number
    // are deleted.
    if (alarm.type == kIvsAlarmType) {
        if (store != nullptr)
            store->DeleteIvsPictureFiles(static_cast<uint32_t>(notice.alarmNumber));
        return 0;
    }
    Alarm kept = alarm;
    kept.alarmTime = notice.time;
    KeepPendingAlarm(kept);
    return 0;
}

// One entry per device, type and channel, where the newest alarm replaces the older: a start
// followed by an end leaves one entry with the end's state.
void CAlarmProcessor::KeepPendingAlarm(const Alarm& alarm)
{
    PendingAlarm& kept = pending_[alarm.deviceId][PendingKey(alarm.type, alarm.channel)];
    kept.state = alarm.state;
    kept.alarmTime = alarm.alarmTime;
    kept.alarmLevel = alarm.alarmLevel;
}

// Goes through the pending alarms after a scheme change and processes those that are armed now.
// Without a data store they stay as they are.
int CAlarmProcessor::RecheckPendingAlarms()
{
    CDataCenter* store = services_.store ? services_.store() : nullptr;
    if (store == nullptr || pending_.empty())
        return 0;
    // The global switch is not looked at: what the scheme now arms is shown.
    store->WithAlarmDocuments([&](const CDataCenter::AlarmDocuments& documents) {
        if (services_.documentsLockWatch)
            services_.documentsLockWatch(true);
        auto device = std::make_unique<DEVICE_INFO>();
        for (auto it = pending_.begin(); it != pending_.end();) {
            // All pending alarms of a device the store no longer knows are dropped. The erase
            // yields the next position, which is why the loop header does not advance.
            if (store->GetDeviceInfo(it->first.c_str(), device.get()) != 0) {
                it = pending_.erase(it);
                continue;
            }
            auto& kept = it->second;
            for (auto alarmIt = kept.begin(); alarmIt != kept.end();) {
                const auto [type, channel] = alarmIt->first;
                if (TypeEnabled(documents.enable, type) &&
                    IsAlarmArmed(documents.enable, it->first, channel, type) == 1) {
                    // Rebuilt from the two map keys and the kept values. The rule text and number
                    // stay unset, as type 101 is never kept.
                    Alarm alarm;
                    alarm.deviceId = it->first;
                    alarm.type = type;
                    alarm.channel = channel;
                    alarm.state = alarmIt->second.state;
                    alarm.alarmTime = alarmIt->second.alarmTime;
                    alarm.alarmLevel = alarmIt->second.alarmLevel;
                    ProcessAlarm(*store, documents, alarm);
                    // Removed once processed, even if ProcessAlarm() decided to post nothing;
                    // those still not armed wait for the next change.
                    alarmIt = kept.erase(alarmIt);
                } else {
                    ++alarmIt;
                }
            }
            // A device left without entries goes too, so that an empty map really means nothing is
            // pending.
            it = kept.empty() ? pending_.erase(it) : std::next(it);
        }
        if (services_.documentsLockWatch)
            services_.documentsLockWatch(false);
    });
    return 0;
}

namespace {

// The id the link documents know an alarm's source by: the camera (an IP camera is its own) or the
// alarm input ("<device>A<channel>"); empty for another type. false for an input the device does
// not have: the alarm is not handled.
bool AlarmSourceId(const DEVICE_INFO& device, const std::string& deviceId, int32_t type, int32_t channel,
                   std::string* sourceId)
{
    // The cast makes a negative channel a huge number, so one comparison covers both ends of the
    // table.
    const bool inTable = static_cast<uint32_t>(channel) < kDeviceTableSlots;
    switch (type) {
        case 1:
        case 3:
        case 4:
        case kIvsAlarmType:
            // A channel outside the table leaves the source id empty but still returns true: the
            // alarm is shown, just without links.
            if (device.deviceType == kIpcDeviceType)
                *sourceId = deviceId;
            else if (inTable)
                *sourceId = BoundedText(device.channelIds[channel], sizeof(device.channelIds[0]));
            return true;
        case kAlarmInputType:
            if (!inTable)
                return true;
            // The device's node must have the input; the index keeps the inputs it has.
            if (device.node == nullptr || device.alarmInputIds[channel][0] == '\0')
                return false;
            char id[128];
            // Input 3 of device "dev1" becomes "dev1A3".
            std::snprintf(id, sizeof(id), "%sA%d", deviceId.c_str(), channel);
            *sourceId = id;
            return true;
        default:
            return true;
    }
}

}  // namespace

// Starts the TV-wall link, posts the linked video, then works out sound and display and posts the
// alarm itself. It must be called while the documents are held, and does nothing for a device
// unknown to the store.
void CAlarmProcessor::ProcessAlarm(CDataCenter& store, const CDataCenter::AlarmDocuments& documents, const Alarm& alarm)
{
    auto device = std::make_unique<DEVICE_INFO>();
    if (store.GetDeviceInfo(alarm.deviceId.c_str(), device.get()) != 0)
        return;
    std::string sourceId;
    if (!AlarmSourceId(*device, alarm.deviceId, alarm.type, alarm.channel, &sourceId))
        return;

    const bool withSwitch = services_.globalAlarm && services_.globalAlarm() != nullptr;
    bool soundAllowed = true;
    bool show = true;
    std::string soundPath;
    if (!sourceId.empty()) {
        // The TV-wall link does not depend on the sound and view settings below; a silent, hidden
        // alarm still switches the wall.
        LinkTvWall(store, sourceId, alarm);
        AlarmLinkDevice* linked = documents.link.FindDevice(sourceId.c_str());
        AlarmLinkTypeEntry* entry =
            linked != nullptr && InByteRange(alarm.type) ? linked->FindType(static_cast<uint8_t>(alarm.type)) : nullptr;
        if (entry != nullptr) {
            soundPath = BoundedText(entry->GetSoundFile(), 255);
            soundAllowed = entry->notice == 0;  // "notice" set: no sound
            show = entry->view == 0;            // "view" set: not in the information window
        }
        CAlarmVideoRecords* videos = services_.alarmVideos ? services_.alarmVideos() : nullptr;
        // Linked video is for the start of an alarm with a non-empty link entry. The global switch
        // has to exist, but whether it is on is not asked.
        if (alarm.state == 1 && entry != nullptr && !entry->IsEmpty() && withSwitch && videos != nullptr) {
            ALARM_VIDEO_INFO info;
            CopyText(info.deviceId, sizeof(info.deviceId), alarm.deviceId, sizeof(info.deviceId) - 1);
            info.channel = alarm.channel;
            info.alarmType = alarm.type;
            // The entry belongs to the documents, which are released before the event is taken, so
            // the record gets its own copy. The event carries just the key under which the record
            // is stored.
            info.link = entry->Clone();
            LOGIC_COMMAND event{};
            event.id = UEV_AlarmVideo;
            event.kind = LK_NOTIFY;
            records::AlarmVideoEvent{.videoKey = videos->Store(std::move(info))}.Write(event);
            PostRecord(event);
        }
    }

    // The general notice settings can only take away: an alarm sounds or shows when both the link
    // entry and the notice allow it. If either is absent, the other decides.
    const AlarmNoticeEntry* notice =
        InByteRange(alarm.type) ? documents.global.notices.Find(static_cast<uint8_t>(alarm.type)) : nullptr;
    if (notice != nullptr) {
        soundAllowed = soundAllowed && notice->sound != 0;
        show = show && notice->view != 0;
    }
    const bool sound = alarm.state == 1 && soundAllowed;
    // The source's own sound file goes first; the general one of the type fills in when there is
    // none.
    if (sound && soundPath.empty() && notice != nullptr)
        soundPath = BoundedText(notice->file, sizeof(notice->file));

    // With a loaded map the event is posted even if nothing is to be shown or heard; its flags are
    // then 0.
    if (!show && !sound && store.IsEMapXmlLoaded() == 0)
        return;
    LOGIC_COMMAND event{};
    event.id = UEV_AlarmRecord;
    event.kind = LK_NOTIFY;
    records::AlarmEvent shown;
    shown.channel = alarm.channel;
    shown.type = alarm.type;
    shown.state = alarm.state;
    shown.flags = (sound ? kSoundFlag : 0) | (show ? kShowFlag : 0);
    shown.time = alarm.alarmTime;
    shown.level = alarm.alarmLevel;
    shown.deviceId = alarm.deviceId;
    if (sound)
        shown.soundPath = soundPath;
    if (alarm.type == kIvsAlarmType) {
        shown.ruleName = alarm.ivsText.substr(0, kIvsTextLength);
        shown.alarmNumber = alarm.ivsId;
    }
    shown.Write(event);
    PostRecord(event);
}

// Returns the parsed link document of the published mission, parsing again only when the version
// has changed. The result belongs to mission_ and is valid until a call that meets a newer
// version; null means there is no usable document.
XMLAlarmLinkTvWallParser* CAlarmProcessor::CurrentMission(int32_t* missionId)
{
    CTvWallLinks* uses = services_.decoderWindows ? services_.decoderWindows() : nullptr;
    if (uses == nullptr)
        return nullptr;
    const CTvWallLinks::Mission published = uses->CurrentMission();
    if (published.version != missionVersion_) {
        // Noted before parsing, so a document that cannot be parsed is not tried again at each
        // alarm.
        missionVersion_ = published.version;
        mission_.reset();
        if (published.document != nullptr && !published.document->empty()) {
            auto parsed = std::make_unique<XMLAlarmLinkTvWallParser>();
            if (parsed->ParseString(published.document->c_str()) == 0)
                mission_ = std::move(parsed);
        }
    }
    *missionId = published.id;
    return mission_.get();
}

namespace {

// A linked camera as a channel first, else as a device (channel number 0); false when the store
// knows neither.
bool FindLinkedCamera(CDataCenter& store, const std::string& cameraId, std::string* deviceId, int32_t* number,
                      bool* isDevice)
{
    CHANNEL_INFO channel{};
    if (store.GetChannelInfo(cameraId.c_str(), &channel) == 0) {
        *deviceId = BoundedText(channel.deviceId, sizeof(channel.deviceId));
        *number = channel.number;
        return true;
    }
    auto cameraDevice = std::make_unique<DEVICE_INFO>();
    if (store.GetDeviceInfo(cameraId.c_str(), cameraDevice.get()) != 0)
        return false;
    *isDevice = true;
    *deviceId = cameraId;
    return true;
}

// The temporary task of one linked window: four windows, the linked one cut into its decoder's
// split with the camera in its sub-TV (and, for a decoder that visits the devices itself, how to
// log in to the camera's device); false when the task could not be made.
bool FillLinkTask(CDataCenter& store, XMLTVWallSchemeParser& scheme, const AlarmLinkWindowExtern& decoder,
                  const AlarmLinkCfgWindow& window, const AlarmLinkCfgPolicy& policy, const std::string& cameraId,
                  bool* found, bool* isDevice)
{
    // Null when the task cannot be added or has no window of that number; the caller then sends no
    // task.
    TVWallTask* task = scheme.AddTask("Temp", kTaskWindows, 1);
    TVWallWindow* taskWindow = task != nullptr ? task->GetWindow(window.wndNO) : nullptr;
    if (taskWindow == nullptr)
        return false;
    // The decoder output is the record's TV index, where the split went and where the window is
    // given back.
    taskWindow->SetDecoder(decoder.decodeId, decoder.tvIdx, decoder.splitNum, decoder.visitorMode);
    taskWindow->CreateSubTvs(decoder.splitNum);
    TVWallSubTv* subTv = taskWindow->GetSubTv(window.subTvIdx);
    std::string deviceId;
    int32_t number = 0;
    *found = FindLinkedCamera(store, cameraId, &deviceId, &number, isDevice);
    // A camera unknown to the store leaves the sub-TV without an item, yet the task counts as made
    // and is still sent.
    if (*found && subTv != nullptr)
        subTv->AddItem(cameraId.c_str(), deviceId.c_str(), number, window.subStream, window.stay, policy.prePoint, 0);
    if (*found && decoder.visitorMode == 1) {
        // The login is copied under the index lock (a rebuild frees the node), used after it.
        std::string ip, user, password;
        int32_t port = 0;
        bool known = false;
        store.WithDevice(deviceId.c_str(), [&](const DEVICE_INFO& login) {
            if (const RUDDevice* node = login.node) {
                ip = node->ip.c_str();
                port = node->port;
                user = node->user.c_str();
                password = node->password.c_str();
                known = true;
            }
        });
        if (known)
            scheme.AddChannelExtern(cameraId.c_str(), ip.c_str(), port, user.c_str(), password.c_str(), number);
    }
    return true;
}

}  // namespace

// Follows the current mission from alarm type to source and then to each policy's windows. Only
// the start of an alarm is linked, and a mission id of 0 means that none is in force.
void CAlarmProcessor::LinkTvWall(CDataCenter& store, const std::string& sourceId, const Alarm& alarm)
{
    if (alarm.state != 1)
        return;
    int32_t missionId = 0;
    XMLAlarmLinkTvWallParser* links = CurrentMission(&missionId);
    CTvWallLinks* uses = services_.decoderWindows ? services_.decoderWindows() : nullptr;
    if (links == nullptr || missionId == 0 || uses == nullptr)
        return;
    AlarmLinkCfg* mission = links->FindCfg(missionId);
    AlarmLinkCfgType* byType = mission != nullptr ? mission->GetType(alarm.type, false) : nullptr;
    AlarmLinkCfgDevice* source = byType != nullptr ? byType->GetDevice(sourceId.c_str()) : nullptr;
    if (source == nullptr)
        return;
    // The position of these walks is kept in source and policy themselves, so nothing called
    // inside may walk the same object again.
    for (AlarmLinkCfgPolicy* policy = source->GetFirstPolicy(); policy != nullptr; policy = source->GetNextPolicy()) {
        for (AlarmLinkCfgWindow* window = policy->GetFirstWindow(); window != nullptr;
             window = policy->GetNextWindow()) {
            const AlarmLinkWindowExtern* decoder = mission->FindWindowExtern(window->wndNO);
            if (decoder == nullptr)
                continue;
            // The temporary task has four windows cut into the split number of sub-TVs: a link
            // outside them has nothing to fill.
            if (window->wndNO < 0 || window->wndNO >= kTaskWindows || decoder->splitNum < 1 ||
                decoder->splitNum > static_cast<int32_t>(TVWallWindow::kMaxSubTvs) || window->subTvIdx < 0 ||
                window->subTvIdx >= decoder->splitNum)
                continue;
            if (!LinkTvWallWindow(store, *uses, *decoder, *window, *policy, alarm))
                return;  // the split of this window has gone; the rest of this alarm's link stops
        }
    }
}

// Notes the window as in use, sends the split, then the task, and last asks for the preset move.
// It returns false only when the text buffer cannot be allocated, which ends the alarm's link;
// other failures let the next window go on.
bool CAlarmProcessor::LinkTvWallWindow(CDataCenter& store, CTvWallLinks& uses, const AlarmLinkWindowExtern& decoder,
                                       const AlarmLinkCfgWindow& window, const AlarmLinkCfgPolicy& policy,
                                       const Alarm& alarm)
{
    const std::string cameraId = BoundedText(policy.cameraId, sizeof(policy.cameraId));
    const std::string decoderId = BoundedText(decoder.decodeId, sizeof(decoder.decodeId));
    uses.Enter(decoderId, decoder.tvIdx, window.subTvIdx, Now(), alarm.alarmTime, window.stay);
    // The split command has no body and goes ahead of the task, whose sub-TV index refers to that
    // split.
    if (services_.sendMatrixTask)
        services_.sendMatrixTask(decoderId, 3, nullptr, 0, decoder.tvIdx, decoder.splitNum);
    XMLTVWallSchemeParser scheme;
    bool found = false;
    bool isDevice = false;
    if (!FillLinkTask(store, scheme, decoder, window, policy, cameraId, &found, &isDevice))
        return true;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kSchemeBufferSize]);
    if (buffer == nullptr)
        return false;
    int length = 0;
    // A task that cannot be printed into the buffer is not sent, but the preset move below still
    // takes place.
    if (scheme.ToString(buffer.get(), kSchemeBufferSize, &length) == 0 && services_.sendMatrixTask) {
        const char* first = scheme.GetFirstDecoder();
        services_.sendMatrixTask(first != nullptr ? std::string(first) : decoderId, 1, buffer.get(), length,
                                 window.wndNO, window.subTvIdx);
    }
    // The work runs later on another thread, so it holds copies of the camera id, the preset and
    // the service instead of references to the policy.
    if (found && policy.prePoint != kNoPreset && services_.postToUi && services_.gotoPreset) {
        // The PTZ panel applies its lock rules on the UI thread; this thread touches no window.
        services_.postToUi([move = services_.gotoPreset, cameraId, isDevice, preset = policy.prePoint] {
            move(cameraId, isDevice, preset);
        });
    }
    return true;
}

// The event is stored first and only its key is posted, so the receiver finds the record when the
// key arrives. Without an event store the event is dropped.
void CAlarmProcessor::PostRecord(const LOGIC_COMMAND& event)
{
    CLogicCopies* events = services_.events ? services_.events() : nullptr;
    if (events == nullptr)
        return;
    const int key = events->StoreEvent(event);
    if (services_.postEvent)
        services_.postEvent(key);
}
