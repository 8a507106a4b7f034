// CDeviceVisitorManager: one logged-in visitor per device and flag; creates and logs in visitors on
// demand, logs out the ones idle for 300 s, drops the one whose SDK reports its connection lost
// (either SDK: closed, broken, or silent while it streams live), so that the next open logs the
// device in again, and initialises and cleans up both device SDKs.
//
// Threads: any thread may call; the manager's lock guards its map. The disconnect call-back runs
// on an SDK thread and takes the manager's lock, then the visitor's entry locks.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "base/ov_api/ov_mutex.h"
#include "logic/device/devicevisitor.h"

class CDeviceVisitorManager {
public:
    static constexpr int64_t kIdleSeconds = 300;
    static constexpr int32_t kPlaybackFlag = 1;

    static CDeviceVisitorManager* GetInstance();
    static void DestroyInstance();

    // Initialises both SDKs, the maker's with this manager's disconnect call-back.
    void InitSdks();
    // Deletes every visitor, then cleans up both SDKs.
    void Cleanup();

    // The visitor stays owned by the manager; it is valid until removed (idle check, disconnect,
    // RemoveVisitor, Cleanup).
    CDeviceVisitor* FindVisitor(const char* deviceId, int32_t flag);
    CDeviceVisitor* FindVisitorByKey(const std::string& deviceId, int32_t flag = kPlaybackFlag);
    // Deletes (and so logs out) the visitor of the device with flag 1: 0, or -1 when none.
    int32_t RemoveVisitor(const char* deviceId);
    // The logged-in visitor, or null with *error set (the visitor's login result; 1 for an
    // unknown maker type).
    CDeviceVisitor* LoginVisitor(int32_t makerType, const char* deviceId, const char* address, int32_t port,
                                 const char* user, const char* password, int32_t flag, int32_t* error);
    void CheckIdle();
    // An SDK reports the login's connection lost: its streams' listeners are told, the visitor goes.
    void OnSdkDisconnect(int32_t makerType, int32_t loginHandle);

    size_t VisitorCount();
    // How long the thread that calls CheckIdle may idle before a check can find work: quietMs
    // without visitors; else until the visitors' clock turns to its next second (their times are
    // whole seconds), and shortMs when that moment is unknown.
    uint32_t IdleWaitMs(uint32_t shortMs, uint32_t quietMs);

private:
    CDeviceVisitorManager() = default;
    ~CDeviceVisitorManager();
    static void OnQkDisconnect(int32_t login, const char* address, int32_t port, void* user);
    static void OnHikException(uint32_t kind, int32_t userId, void* user);

    using Key = std::pair<std::string, int32_t>;
    std::map<Key, std::unique_ptr<CDeviceVisitor>> visitors_;  // guarded by lock_
    OV_Mutex lock_;
};
