// One live stream of live view: it owns the stream's receive unit (or takes a device visitor's
// data) and the player that decodes the stream and draws it into every window that shows it. It
// draws the camera-name, bitrate and analytics overlays. What the processor needs for RTSP, the CMS
// and the device is the processor's stream record.
//
// Threads: OnData runs on the receive thread or an SDK callback thread; everything else on the
// live-view processor's thread. The session's lock serialises the player's creation, deletion and
// data input.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "base/ov_api/ov_mutex.h"
#include "logic/device/devicevisitor.h"
#include "logic/live/liveivs.h"
#include "logic/media/rtpcommunit.h"
#include "player/ovelaplayer.h"

class CRealMonitorSession;

// Where a session reports events (event 3: the player could not start; 5: the device dropped
// the stream). Called on the data threads.
class IRealListener {
public:
    virtual void OnStreamEvent(int32_t reason, CRealMonitorSession* session) = 0;

protected:
    ~IRealListener() = default;
};

// Session events.
enum LiveSessionEvent : int32_t {
    LIVE_EVENT_PLAYER_FAILED = 3,
    LIVE_EVENT_DEVICE_DISCONNECTED = 5,
};

// The value kept for one window of a stream (all zero when new).
struct LIVE_WINDOW {
    int32_t inactive;
    int32_t osdImageShown;
    int32_t osdImageFlag;
    uint16_t osdImageX;
    uint16_t osdImageY;
    int32_t osdImageId;
};

using LiveWindowMap = std::map<int32_t, LIVE_WINDOW>;

class CRealMonitorSession final : public IRTPCommListener, public IDevMonitorListener {
public:
    static constexpr int32_t kPlayCtrlHeadSize = 40;

    CRealMonitorSession(int32_t provider, int32_t sessionId, const char* cameraId, int32_t streamType = 1);
    ~CRealMonitorSession();
    CRealMonitorSession(const CRealMonitorSession&) = delete;
    CRealMonitorSession& operator=(const CRealMonitorSession&) = delete;

    // A new player on the slot, drawing into the stream's active windows (their OSD image ids
    // are written back into windows). 0.
    int32_t Play(int32_t slot, LiveWindowMap* windows);
    // Deletes the player; the slot becomes -1 (the caller frees it).
    void StopPlayer();
    void AddWindow(int32_t window);
    // The bitrate overlay, at most once a second: 0 when shown, -1 when too soon.
    int32_t UpdateRateOsd(int64_t nowMs);
    // Registers the analytics overlay drawing of a window (forced, or when enabled before): the
    // player draws the camera's analytics channel (ivsChannelKey) into it, and the channel learns
    // the player's port and the window.
    void EnableIvsDraw(int32_t window, bool forced);
    bool IvsDrawEnabled();

    // IRTPCommListener
    int32_t OnData(int32_t unitId, const uint8_t* data, int32_t length, CRTPPacket* packet) override;
    int32_t OnClosed(int32_t) override { return 0; }
    // IDevMonitorListener
    int32_t OnMonitorData(int32_t handle, const uint8_t* data, int32_t length) override;
    void OnConnectionLost(int32_t reason) override;

    // Runs f on the player under the lock; -1 when there is none, else f's result.
    template <class F>
    int32_t WithPlayer(F&& f)
    {
        OV_Guard<OV_Mutex> guard(lock_);
        return player_ == nullptr ? -1 : f(*player_);
    }
    bool HasPlayer();
    int32_t PlayerSlot();

    void SetOwner(IRealListener* owner) { owner_ = owner; }
    int32_t SessionId() const { return sessionId_; }
    const char* CameraId() const { return cameraId_.c_str(); }
    int32_t StreamType() const { return streamType_; }
    CRTPCommUnit* Unit() { return unit_.get(); }

    // Drawing settings, set before the stream plays: the camera's analytics channel ("%s%03d" of
    // its device and channel), which the overlay draws, and the camera-name overlay's text.
    std::string ivsChannelKey;
    char osdName[256] = {};

private:
    void AddWindowLocked(int32_t window);
    void ReportPlayFailure();

    IRealListener* owner_ = nullptr;
    const int32_t sessionId_;
    const int32_t provider_;
    const std::string cameraId_;
    const int32_t streamType_;
    OV_Mutex lock_;
    int32_t slot_ = -1;                     // guarded by lock_
    std::unique_ptr<COvelaPlayer> player_;  // guarded by lock_
    int32_t started_ = 0;                   // guarded by lock_
    int32_t byteCount_ = 0;                 // guarded by lock_
    int64_t lastRateMs_;                    // guarded by lock_
    std::unique_ptr<CRTPCommUnit> unit_;
    bool overlayEnabled_ = false;             // guarded by lock_
    bool overlayCallbackRegistered_ = false;  // guarded by lock_
    // The draw hooks' user values: a list, so that entries never move.
    std::list<LIVE_IVS_WINDOW> overlayWindows_;  // guarded by lock_
};
