// The visitor of the second vendor's devices, over its device SDK (HCNetSDK).
#pragma once

#include "logic/device/devicevisitor.h"

class CHikDeviceVisitor : public CDeviceVisitor {
public:
    static constexpr int32_t kMaxFiles = 200;

    CHikDeviceVisitor(const char* deviceId, const char* address, int32_t port, const char* user, const char* password,
                      int32_t flag);
    ~CHikDeviceVisitor() override;

    int32_t Poll(int64_t now) override;
    bool IsLoggedIn() override;
    int32_t Login() override;
    void Logout() override;
    int32_t QueryRecord(int32_t channel, int32_t recordType, int64_t startTime, int64_t endTime, const char* cardNumber,
                        RECORD_ENTRY* entries, int32_t capacity, int32_t* count, int32_t timeLimitMs) override;
    int32_t PlayBackByFile(const RECORD_ENTRY* entry, IDevPlaybackListener* listener, int32_t* handle) override;
    int32_t PlayBackByTime(int32_t channel, int64_t startTime, int64_t endTime, IDevPlaybackListener* listener,
                           int32_t* handle) override;
    int32_t StopPlayBack(int32_t handle) override;
    int32_t PausePlayBack(int32_t handle, int32_t pause) override;
    int32_t SeekPlayBack(int32_t handle, int32_t timeOffset, int32_t kbOffset) override;
    int32_t StartRealPlay(int32_t channel, int32_t reserved, IDevMonitorListener* listener, int32_t* handle) override;
    int32_t StopRealPlay(int32_t handle) override;
    int32_t PauseRealPlay(int32_t handle) override;

    int32_t startChannel() const { return deviceInfo_[53]; }

private:
    static void OnData(int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length, void* user);
    static void OnLiveData(int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length, void* user);
    int32_t StartPlayback(std::unique_ptr<PlaybackEntry> entry, int32_t sdkHandle, int32_t* handle);
};
