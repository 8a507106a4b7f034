/*
 * Takes the bytes of one live stream, from its own receive unit or a device visitor, and feeds
 * them to a player that draws into the stream's windows. Play creates the player on a slot and
 * attaches the active windows, but decoding starts only when OnData gets usable data. The data
 * path and the control calls share the player, its start flag and the byte count, so both take
 * lock_. UpdateRateOsd turns that count into the bitrate text and clears it.
 */
#include "logic/live/realmonitorsession.h"

#include <cstring>

#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "logic/live/livesettings.h"

namespace {

constexpr int64_t kRatePeriodMs = 1000;
constexpr uint32_t kRateColour = 0x0000FF;
constexpr int32_t kRateFont = 101;
constexpr int32_t kRateFontSize = 6;
constexpr int32_t kOsdImageKind = 4;
constexpr long kIvsCallbackUser = 1;

}  // namespace

LiveViewSettings& GetLiveViewSettings()
{
    static LiveViewSettings settings;
    return settings;
}

// A null camera id is kept as an empty string. The rate clock starts now, so the first bitrate
// text comes at least a second after creation.
CRealMonitorSession::CRealMonitorSession(int32_t provider, int32_t sessionId, const char* cameraId, int32_t streamType)
    : sessionId_(sessionId),
      provider_(provider),
      cameraId_(cameraId != nullptr ? cameraId : ""),
      streamType_(streamType),
      lastRateMs_(OV_GetMilliseconds()),
      unit_(std::make_unique<CRTPCommUnit>(sessionId, this))
{
}

CRealMonitorSession::~CRealMonitorSession()
{
    // Goes first and without the lock: the unit delivers data through OnData, which takes lock_,
    // so waiting for a delivery while holding it could deadlock.
    unit_.reset();
    OV_Guard<OV_Mutex> guard(lock_);
    player_.reset();
    overlayWindows_.clear();
}

int32_t CRealMonitorSession::Play(int32_t slot, LiveWindowMap* windows)
{
    if (windows == nullptr) {
        return -1;
    }
    OV_Guard<OV_Mutex> guard(lock_);
    // Destroys the old player before the new one is built; the assignment below alone would build
    // the new one while the old still existed.
    player_.reset();
    slot_ = slot;
    player_ = std::make_unique<COvelaPlayer>(slot, static_cast<OvelaPlayerProvider>(provider_));
    player_->setModel(static_cast<OvelaPlayerModel>(GetLiveViewSettings().defaultMonitorMode.load()));
    for (auto& [window, entry] : *windows) {
        if (entry.inactive != 0) {
            continue;
        }
        AddWindowLocked(window);
        if (entry.osdImageShown != 0) {
            OSD_INFO_IMG image{entry.osdImageX, entry.osdImageY, kOsdImageKind, 0};
            entry.osdImageId = player_->setOSDImg(static_cast<OvelaHwnd>(window), &image, entry.osdImageFlag);
        }
    }
    // Makes OnData start the new player; a leftover 1 would feed it data without play or the
    // stream head.
    started_ = 0;
    // The analytics data callback belongs to a player: a new one registers it again.
    overlayCallbackRegistered_ = false;
    return 0;
}

void CRealMonitorSession::StopPlayer()
{
    OV_Guard<OV_Mutex> guard(lock_);
    player_.reset();
    slot_ = -1;
}

bool CRealMonitorSession::HasPlayer()
{
    OV_Guard<OV_Mutex> guard(lock_);
    return player_ != nullptr;
}

int32_t CRealMonitorSession::PlayerSlot()
{
    OV_Guard<OV_Mutex> guard(lock_);
    return slot_;
}

void CRealMonitorSession::AddWindow(int32_t window)
{
    OV_Guard<OV_Mutex> guard(lock_);
    AddWindowLocked(window);
}

// The caller holds lock_, as Play does while it attaches its windows. Does nothing without a
// player.
void CRealMonitorSession::AddWindowLocked(int32_t window)
{
    if (player_ == nullptr) {
        return;
    }
    player_->setOsdEnable(1);
    player_->addWindow(static_cast<OvelaHwnd>(window));
    const LiveViewSettings& s = GetLiveViewSettings();
    if (s.nameShown.load() != 0) {
        OSD_INFO_TXT name{};
        name.x = s.nameX.load();
        name.y = s.nameY.load();
        name.colour = s.nameColour.load();
        OV_CopyString(name.text, osdName);
        name.font = s.nameFont.load();
        name.size = s.nameFontSize.load();
        name.bold = s.nameBold.load();
        name.transparent = s.nameTransparent.load();
        name.backColour = s.nameBackColour.load();
        player_->setOSDTxt(static_cast<OvelaHwnd>(window), &name, 0);
    }
}

// OnData calls this with lock_ held, so the listener runs under the session's lock.
void CRealMonitorSession::ReportPlayFailure()
{
    if (owner_ != nullptr) {
        owner_->OnStreamEvent(LIVE_EVENT_PLAYER_FAILED, this);
    }
}

int32_t CRealMonitorSession::OnData(int32_t, const uint8_t* data, int32_t length, CRTPPacket*)
{
    OV_Guard<OV_Mutex> guard(lock_);
    if (GetLiveViewSettings().showRate.load() != 0) {
        // Counted before the player check, so data that arrives without a player still adds to the
        // rate.
        byteCount_ += length;
    }
    if (player_ == nullptr) {
        return -1;
    }
    const char* bytes = reinterpret_cast<const char*>(data);
    if (provider_ == OVELA_PROVIDER_REDUZI) {
        if (started_ == 0) {
            if (player_->play(0) < 0) {
                ReportPlayFailure();
            }
            // Set even when play failed, so a failure is reported once per player, not again for
            // every block.
            started_ = 1;
        }
        // Tried again on each block until it returns nonzero, which counts as success.
        if (overlayEnabled_ && !overlayCallbackRegistered_ &&
            player_->setIVSCallBack(LiveOnIvsData, kIvsCallbackUser) != 0) {
            overlayCallbackRegistered_ = true;
        }
        player_->inputData(bytes, length);
    } else if (provider_ == OVELA_PROVIDER_PLAYCTRL) {
        // Every block starts with the stream head; a block shorter than the head has no data.
        if (length < kPlayCtrlHeadSize) {
            return -1;
        }
        if (started_ == 0) {
            char head[kPlayCtrlHeadSize];
            std::memcpy(head, bytes, sizeof(head));
            player_->setDecodeHead(head, kPlayCtrlHeadSize);
            if (player_->play(0) < 0) {
                ReportPlayFailure();
            }
            started_ = 1;
        }
        // A 1064-byte block passes on 1024 bytes; one of exactly 40 can start the player but feeds
        // it nothing.
        if (length > kPlayCtrlHeadSize) {
            player_->inputData(bytes + kPlayCtrlHeadSize, length - kPlayCtrlHeadSize);
        }
    }
    return 0;
}

int32_t CRealMonitorSession::OnMonitorData(int32_t, const uint8_t* data, int32_t length)
{
    return OnData(0, data, length, nullptr);
}

void CRealMonitorSession::OnConnectionLost(int32_t reason)
{
    if (reason == kDisconnectReasonLost && owner_ != nullptr) {
        owner_->OnStreamEvent(LIVE_EVENT_DEVICE_DISCONNECTED, this);
    }
}

int32_t CRealMonitorSession::UpdateRateOsd(int64_t nowMs)
{
    OV_Guard<OV_Mutex> guard(lock_);
    if (nowMs - lastRateMs_ < kRatePeriodMs) {
        return -1;
    }
    if (player_ != nullptr) {
        OSD_INFO_TXT rate{};
        rate.colour = kRateColour;
        // Shifting by 7 divides by 128, which is bytes times 8 over 1024: 256000 bytes give
        // 2000kbps.
        OV_FormatString(rate.text, sizeof(rate.text), "%dkbps", byteCount_ >> 7);
        rate.font = kRateFont;
        rate.size = kRateFontSize;
        rate.transparent = 1;
        player_->setRateOsdTxt(&rate);
    }
    byteCount_ = 0;
    lastRateMs_ = nowMs;
    return 0;
}

void CRealMonitorSession::EnableIvsDraw(int32_t window, bool forced)
{
    OV_Guard<OV_Mutex> guard(lock_);
    if ((!forced && !overlayEnabled_) || player_ == nullptr) {
        return;
    }
    // The entry's address becomes the draw hook's user value, so entries stay until the destructor
    // has deleted the player.
    LIVE_IVS_WINDOW& entry = overlayWindows_.emplace_back(LIVE_IVS_WINDOW{window, ivsChannelKey});
    if (player_->registerDrawFun(static_cast<OvelaHwnd>(window), LiveOnDrawPlayer, reinterpret_cast<long>(&entry)) !=
        0) {
        GetIvsLogic().AttachWindow(ivsChannelKey, slot_, static_cast<uint32_t>(window));
        // Once a forced call has succeeded, unforced calls work too, and OnData begins registering
        // the data callback.
        overlayEnabled_ = true;
    }
}

bool CRealMonitorSession::IvsDrawEnabled()
{
    OV_Guard<OV_Mutex> guard(lock_);
    return overlayEnabled_;
}
