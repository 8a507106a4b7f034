// The record of one video window: what it shows, how it was opened, and the state of the stream,
// playback, picture, sound and PTZ functions bound to it. The live grid and the playback window
// each have 36 (CVideoWindowRecords). No lock: read and written on the UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

// Playback speeds: normal, and the fastest and slowest the control bar steps to (each step doubles
// or halves).
inline constexpr int32_t kNormalSpeed = 1024;
inline constexpr int32_t kFastestSpeed = 8192;
inline constexpr int32_t kSlowestSpeed = 128;

struct WND_VIDEO_INFO {
    explicit WND_VIDEO_INFO(int windowIndex);
    WND_VIDEO_INFO(const WND_VIDEO_INFO&) = default;
    WND_VIDEO_INFO& operator=(const WND_VIDEO_INFO&) = default;
    ~WND_VIDEO_INFO() = default;

    // Every field to its reset value; windowIndex, runNumber, runActive and recordSource are kept.
    void Reset();
    void ClearRestoreCamera();
    // The restore camera becomes the shown camera, the colours go back to 64; the restore fields
    // stay (callers follow with ClearRestoreCamera).
    void RestoreCamera();
    int GetSubItemCount() const { return static_cast<int>(subItems.size()); }
    bool FindSubItemByCamera(const std::string& cameraId) const;
    // 0 and the entry; -1 (outputs untouched) when the index has none.
    int GetSubItem(int index, int32_t* handle, std::string* cameraId) const;
    int SetSubItem(int index, int32_t handle, const std::string& cameraId);

    int32_t playState = 0;  // live: 1 once a single stream was requested; playback: 1 play, 2 pause, 4 step
    int32_t busy = 0;       // 0 idle, 1 live, 2 network playback, 3 local record file
    int32_t kind = 0;       // live: 1 live, 2 alarm-linked, 3 monitor project, 4 grouped
    std::string cameraId;
    int32_t isDeviceId = 0;
    int32_t streamType = 1;
    int32_t recordSource = 0;
    int32_t brightness = 64;
    int32_t contrast = 64;
    int32_t saturation = 64;
    int32_t hue = 64;
    int32_t playNumber = 0;
    int32_t playSpeed = kNormalSpeed;
    int32_t playLength = 0;
    int32_t playPosition = 0;
    int32_t seekAnswered = 1;
    int32_t savedSpeed = kNormalSpeed;
    int32_t recordQuerySeq = 0;
    int32_t audioOn = 0;
    int32_t simulateMode = 0;
    int32_t sitMode = 0;
    int32_t reopen = 0;
    std::string restoreCameraId;
    int32_t restoreIsDeviceId = 0;
    int32_t restoreStreamType = 1;
    int32_t restoreAudioOn = 0;
    int32_t localRecord = 0;
    uint8_t byTime = 0;
    uint8_t overFiles = 0;
    int64_t seekTime = 0;
    uint8_t synchronous = 0;
    int64_t startTime = 0;
    int64_t endTime = 0;
    int32_t windowIndex = 0;
    int32_t fileRecordType = 0;
    uint8_t playStarted = 0;
    uint8_t lightOn = 0;
    uint8_t rainBrushOn = 0;
    uint8_t auxScanRunning = 0;
    uint8_t autoFlipOn = 0;
    int32_t runNumber = -1;
    uint8_t runActive = 0;
    int32_t alarmQuerySeq = 0;
    int32_t groupValue = 0;
    int32_t groupOpenCount = 0;
    std::string groupId;
    std::map<int, std::pair<int32_t, std::string>> subItems;  // sub-window -> (render handle, camera)

private:
    struct Fresh {};
    explicit WND_VIDEO_INFO(Fresh) {}
};

// Live-view and playback records, 36 each; an index outside 0..35 has none.
class CVideoWindowRecords {
public:
    static constexpr int kCount = 36;
    CVideoWindowRecords();
    WND_VIDEO_INFO* GetWindowInfo(int window);
    WND_VIDEO_INFO* GetPlaybackWindowInfo(int window);
    // Exchanges two live records; each keeps its own window index.
    void SwapWindowInfo(int a, int b);

private:
    std::array<std::unique_ptr<WND_VIDEO_INFO>, kCount> live_;
    std::array<std::unique_ptr<WND_VIDEO_INFO>, kCount> playback_;
};
