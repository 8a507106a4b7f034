// The visitor of the maker's own devices, over its device SDK (qknetsdk).
#pragma once

#include "logic/device/devicevisitor.h"

class CQKDeviceVisitor : public CDeviceVisitor {
public:
    CQKDeviceVisitor(const char* deviceId, const char* address, int32_t port, const char* user, const char* password,
                     int32_t flag);
    ~CQKDeviceVisitor() override;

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

    // The SDK's login error mapped to the visitor's login result.
    static int32_t MapLoginError(int32_t sdkError);
    // The card number as the SDK's card query wants it: right-aligned in 20 characters padded with
    // "F", or unchanged (up to 31 characters) when 20 or longer.
    static void CardText(const char* card, char out[32]);
    // Parses a file key "channel-drive-cluster-size-start-end"; false when it is not one.
    static bool ParseFileKey(const char* key, uint32_t fields[6]);

private:
    static int32_t OnData(int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length, void* user);
    static int32_t OnLiveData(int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length, void* user);
    static void OnPosition(int32_t handle, int32_t totalKb, int32_t receivedKb, void* user);
    int32_t StartPlayback(std::unique_ptr<PlaybackEntry> entry, int32_t sdkHandle, int32_t* handle);
};
