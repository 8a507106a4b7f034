// Device visitors: direct access to one recording device over its maker's SDK (login, record
// search, playback by file or time with pause, seek and position, live streams).
//
// Threads: the owners (playback and live-view processors, the visitor manager) call the visitor's
// operations; the SDKs call the data and position call-backs on their own threads, without the
// entry locks. An entry is freed only after the SDK's stop call for its handle has returned (the SDK
// then runs no more call-backs for it); a stop asked from inside the entry's own call-back frees
// the entry when that call-back ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/ov_api/ov_mutex.h"
#include "protocol/clientops2/recordentry.h"

// A record file of a record list (the layout of the server's record query items).
using RECORD_ENTRY = RECORD_FILE_ENTRY;

// Record types asked for.
enum RecordQueryType : int32_t {
    RECORD_QUERY_ALL = 1,
    RECORD_QUERY_ALARM = 2,
    RECORD_QUERY_MOTION = 3,
    RECORD_QUERY_MANUAL = 4,
    RECORD_QUERY_CARD = 5,
    RECORD_QUERY_REGULAR = 6,
};

// Results of the visitor operations.
enum DeviceVisitorResult : int32_t {
    DV_OK = 0,
    DV_FAILED = 1,
    DV_TIMEOUT = 3,
    DV_PLAYBACK_BUSY = 4,
    DV_LIVE_BUSY = 5,
};

// What an SDK hands a visitor's stream: its head, then the stream's data.
enum DeliveredDataType : uint32_t {
    DELIVERED_HEAD = 1,
    DELIVERED_DATA = 2,
};

enum DeviceMakerType : int32_t {
    DEVICE_MAKER_QK = 1,
    DEVICE_MAKER_HIK = 2,
};

constexpr int32_t kDeviceRecordSource = 2;  // RECORD_ENTRY source of device records
constexpr int32_t kDisconnectReasonLost = 1;
constexpr int32_t kPositionFinished = -1;

// Implemented by the playback session.
class IDevPlaybackListener {
public:
    virtual int32_t OnPlaybackData(int32_t handle, const uint8_t* data, int32_t length) = 0;
    // position -1: finished.
    virtual void OnPlaybackPos(int32_t handle, int32_t total, int32_t position) = 0;
    virtual void OnDeviceDisconnect(int32_t reason) = 0;

protected:
    ~IDevPlaybackListener() = default;
};

// Implemented by the live stream session.
class IDevMonitorListener {
public:
    virtual int32_t OnMonitorData(int32_t handle, const uint8_t* data, int32_t length) = 0;
    virtual void OnConnectionLost(int32_t reason) = 0;

protected:
    ~IDevMonitorListener() = default;
};

// The clock of idle checks and activity times (seconds since 1970); tests install their own.
using DeviceVisitorClock = int64_t (*)();
void SetDeviceVisitorClock(DeviceVisitorClock clock);  // null: the system clock
// Milliseconds until DeviceVisitorNow() next changes (1..1000) on the system clock; -1 with a
// clock set by SetDeviceVisitorClock, which may change at any moment.
int64_t DeviceVisitorMsToNextSecond();
int64_t DeviceVisitorNow();

class CDeviceVisitor {
public:
    static constexpr int32_t kHeadBufferSize = 10240;
    static constexpr int32_t kPieceSize = 10240;
    // A stored head leaves at least this much of every piece to the data.
    static constexpr int32_t kMaxHeadLength = kPieceSize - 1024;
    static constexpr int32_t kChannels = 256;

    struct StreamEntry {
        CDeviceVisitor* visitor = nullptr;
        int32_t handle = 0;
        int32_t channel = -1;
        std::unique_ptr<uint8_t[]> head;  // kHeadBufferSize bytes once a head arrived
        int32_t headLength = 0;
        int32_t lastResult = 0;      // the listener's last data result (SDK thread)
        std::vector<uint8_t> piece;  // head + data being delivered (SDK thread)
        bool releasedInCallback = false;
    };
    struct PlaybackEntry : StreamEntry {
        IDevPlaybackListener* listener = nullptr;
        int32_t sizeKb = 0;
        int64_t startTime = 0;
        int64_t endTime = 0;
        int64_t lastPollTime = 0;
        int32_t finished = 0;
    };
    struct LiveEntry : StreamEntry {
        IDevMonitorListener* listener = nullptr;
    };

    CDeviceVisitor(int32_t makerType, const char* deviceId, const char* address, int32_t port, const char* user,
                   const char* password, int32_t flag);
    // Subclasses log out and stop their streams in their own destructors.
    virtual ~CDeviceVisitor();
    CDeviceVisitor(const CDeviceVisitor&) = delete;
    CDeviceVisitor& operator=(const CDeviceVisitor&) = delete;

    virtual int32_t Poll(int64_t now) = 0;
    virtual bool IsLoggedIn() = 0;
    virtual int32_t Login() = 0;
    virtual void Logout() = 0;
    virtual int32_t QueryRecord(int32_t channel, int32_t recordType, int64_t startTime, int64_t endTime,
                                const char* cardNumber, RECORD_ENTRY* entries, int32_t capacity, int32_t* count,
                                int32_t timeLimitMs) = 0;
    virtual int32_t PlayBackByFile(const RECORD_ENTRY* entry, IDevPlaybackListener* listener, int32_t* handle) = 0;
    virtual int32_t PlayBackByTime(int32_t channel, int64_t startTime, int64_t endTime, IDevPlaybackListener* listener,
                                   int32_t* handle) = 0;
    virtual int32_t StopPlayBack(int32_t handle) = 0;
    virtual int32_t PausePlayBack(int32_t handle, int32_t pause) = 0;
    virtual int32_t SeekPlayBack(int32_t handle, int32_t timeOffset, int32_t kbOffset) = 0;
    virtual int32_t StartRealPlay(int32_t channel, int32_t reserved, IDevMonitorListener* listener,
                                  int32_t* handle) = 0;
    virtual int32_t StopRealPlay(int32_t handle) = 0;
    virtual int32_t PauseRealPlay(int32_t handle) = 0;
    virtual void ReleasePlaybackChannel(PlaybackEntry* entry);
    virtual void ReleaseRealPlayChannel(LiveEntry* entry);

    // Tells every stream's listener that the device is gone (under both entry locks).
    void NotifyDisconnect();
    // No playback and no live stream.
    bool IsIdle();

    int32_t makerType() const { return makerType_; }
    int32_t flag() const { return flag_; }
    int32_t loginHandle() const { return loginHandle_; }
    int64_t lastActivity() const { return lastActivity_.load(); }
    const char* deviceId() const { return deviceId_; }

    // Data arriving on an SDK thread for an entry: a head (DELIVERED_HEAD) is kept and -1 returned; data is
    // handed to the listener, in head-prefixed pieces once a head is kept. 1 when the listener's last
    // result was 0, else 0.
    int32_t DeliverPlayback(PlaybackEntry* entry, int32_t handle, uint32_t dataType, const uint8_t* data,
                            uint32_t length);
    int32_t DeliverLive(LiveEntry* entry, int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length);

protected:
    // Removes the entry of a stopped handle (its SDK stop has returned): -1 for an unknown handle.
    int32_t RemovePlayback(int32_t handle);
    int32_t RemoveLive(int32_t handle);
    // Keeps a started entry and marks its channel busy.
    void AddPlayback(std::unique_ptr<PlaybackEntry> entry);
    void AddLive(std::unique_ptr<LiveEntry> entry);
    bool PlaybackBusy(int32_t channel) const;
    bool LiveBusy(int32_t channel) const;
    // Frees every entry; the SDK must have stopped their streams (logout does).
    void FreeEntries();

    char deviceId_[32] = {};
    char address_[20] = {};
    int32_t port_ = 0;
    char user_[64] = {};
    char password_[64] = {};
    int32_t loginHandle_ = 0;
    std::map<int32_t, std::unique_ptr<PlaybackEntry>> playbacks_;  // guarded by playbackLock_
    OV_Mutex playbackLock_;
    std::atomic<int64_t> lastActivity_{0};                 // written under the entry locks, read by the idle check
    std::map<int32_t, std::unique_ptr<LiveEntry>> lives_;  // guarded by liveLock_
    OV_Mutex liveLock_;
    int32_t makerType_;
    int32_t flag_;
    uint8_t deviceInfo_[54] = {};
    uint32_t playbackBusy_[kChannels] = {};
    uint32_t liveBusy_[kChannels] = {};

private:
    template <class Entry, class Fn>
    int32_t Deliver(Entry* entry, int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length, Fn call);
    void TouchIfIdle();
};
