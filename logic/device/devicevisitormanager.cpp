/*
 * Owns the visitors in a map keyed by device id and flag, and takes one lock around every use of
 * that map. LoginVisitor adds an entry only after a successful login; CheckIdle, OnSdkDisconnect,
 * RemoveVisitor and Cleanup take entries out. The SDK call-backs are static functions that get the
 * manager back from their user pointer and end in OnSdkDisconnect. InitSdks must therefore run on
 * a manager that outlives the SDKs' use of it, with Cleanup called before DestroyInstance.
 */
#include "logic/device/devicevisitormanager.h"

#include <algorithm>
#include <mutex>

#include "base/log/clogger.h"
#include "logic/device/hikdevicevisitor.h"
#include "logic/device/qkdevicevisitor.h"
#include "platform/devsdk/hcnetsdk.h"
#include "platform/devsdk/qknetsdk.h"

namespace {

std::mutex g_instanceLock;
CDeviceVisitorManager* g_instance = nullptr;  // guarded by g_instanceLock

std::string KeyText(const char* deviceId)
{
    // The key is the device id as the visitor keeps it (31 characters at most).
    const std::string id = deviceId != nullptr ? deviceId : "";
    // Cutting here lets a longer id find its visitor again; ids that agree in their first 31
    // characters share one key, and null counts as the empty id.
    return id.size() > 31 ? id.substr(0, 31) : id;
}

}  // namespace

CDeviceVisitorManager* CDeviceVisitorManager::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (g_instance == nullptr) {
        g_instance = new CDeviceVisitorManager;
    }
    return g_instance;
}

void CDeviceVisitorManager::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    delete g_instance;
    g_instance = nullptr;
}

CDeviceVisitorManager::~CDeviceVisitorManager()
{
    // Only the visitors go here; the SDKs are shut down by Cleanup alone.
    OV_Guard<OV_Mutex> guard(lock_);
    visitors_.clear();
}

void CDeviceVisitorManager::InitSdks()
{
    QKNet_Init(&OnQkDisconnect, this);
    NET_DVR_Init();
    NET_DVR_SetExceptionCallBack(&OnHikException, this);
}

void CDeviceVisitorManager::Cleanup()
{
    {
        // Visitors log out in their destructors, so they must be gone while the SDKs are still
        // initialised. The scope frees the lock before the SDK cleanup calls.
        OV_Guard<OV_Mutex> guard(lock_);
        visitors_.clear();
    }
    QKNet_Cleanup();
    NET_DVR_Cleanup();
}

CDeviceVisitor* CDeviceVisitorManager::FindVisitor(const char* deviceId, int32_t flag)
{
    OV_Guard<OV_Mutex> guard(lock_);
    auto it = visitors_.find(Key{KeyText(deviceId), flag});
    return it == visitors_.end() ? nullptr : it->second.get();
}

CDeviceVisitor* CDeviceVisitorManager::FindVisitorByKey(const std::string& deviceId, int32_t flag)
{
    return FindVisitor(deviceId.c_str(), flag);
}

int32_t CDeviceVisitorManager::RemoveVisitor(const char* deviceId)
{
    std::unique_ptr<CDeviceVisitor> gone;
    OV_Guard<OV_Mutex> guard(lock_);
    auto it = visitors_.find(Key{KeyText(deviceId), kPlaybackFlag});
    if (it == visitors_.end()) {
        return -1;
    }
    gone = std::move(it->second);
    visitors_.erase(it);
    gone.reset();
    return 0;
}

CDeviceVisitor* CDeviceVisitorManager::LoginVisitor(int32_t makerType, const char* deviceId, const char* address,
                                                    int32_t port, const char* user, const char* password, int32_t flag,
                                                    int32_t* error)
{
    // The lock is held through Login, so two callers for the same key cannot both log in: the
    // second waits and gets the first one's visitor. Other manager calls wait as well.
    OV_Guard<OV_Mutex> guard(lock_);
    const Key key{KeyText(deviceId), flag};
    auto it = visitors_.find(key);
    if (it != visitors_.end()) {
        // On this path *error is left untouched, so callers should judge success by the returned
        // pointer.
        return it->second.get();
    }
    std::unique_ptr<CDeviceVisitor> visitor;
    if (makerType == DEVICE_MAKER_QK) {
        visitor = std::make_unique<CQKDeviceVisitor>(deviceId, address, port, user, password, flag);
    } else if (makerType == DEVICE_MAKER_HIK) {
        visitor = std::make_unique<CHikDeviceVisitor>(deviceId, address, port, user, password, flag);
    } else {
        if (error != nullptr) {
            *error = DV_FAILED;
        }
        return nullptr;
    }
    const int32_t result = visitor->Login();
    if (error != nullptr) {
        *error = result;
    }
    // A visitor that failed to log in is destroyed on return and not stored, so the next call
    // starts afresh.
    if (result != DV_OK) {
        return nullptr;
    }
    CDeviceVisitor* raw = visitor.get();
    visitors_[key] = std::move(visitor);
    return raw;
}

void CDeviceVisitorManager::CheckIdle()
{
    const int64_t now = DeviceVisitorNow();
    OV_Guard<OV_Mutex> guard(lock_);
    for (auto it = visitors_.begin(); it != visitors_.end();) {
        CDeviceVisitor* v = it->second.get();
        // With the last activity at 1000, a visitor without streams stays at 1299 and goes at
        // 1300. One with open streams stays however old its activity time is.
        if (v->IsIdle() && now - v->lastActivity() >= kIdleSeconds) {
            QEL_LOG(LOG_INFO, "device %s: idle, logged out", v->deviceId());
            v->Logout();
            it = visitors_.erase(it);
        } else {
            v->Poll(now);
            ++it;
        }
    }
}

void CDeviceVisitorManager::OnSdkDisconnect(int32_t makerType, int32_t loginHandle)
{
    OV_Guard<OV_Mutex> guard(lock_);
    for (auto it = visitors_.begin(); it != visitors_.end(); ++it) {
        CDeviceVisitor* v = it->second.get();
        // The maker type is compared too, because the two SDKs hand out login handles
        // independently and the numbers may coincide.
        if (v->makerType() == makerType && v->loginHandle() == loginHandle) {
            QEL_LOG(LOG_WARNING, "device %s: connection lost", v->deviceId());
            // Listeners are told before Logout, while the entries that name them still exist.
            v->NotifyDisconnect();
            v->Logout();
            visitors_.erase(it);
            // Returning at once matters, as erase has invalidated the iterator the loop would
            // advance.
            return;
        }
    }
}

void CDeviceVisitorManager::OnQkDisconnect(int32_t login, const char*, int32_t, void* user)
{
    static_cast<CDeviceVisitorManager*>(user)->OnSdkDisconnect(DEVICE_MAKER_QK, login);
}

void CDeviceVisitorManager::OnHikException(uint32_t kind, int32_t userId, void* user)
{
    if (kind == NET_DVR_EXCEPTION_LOST) {
        static_cast<CDeviceVisitorManager*>(user)->OnSdkDisconnect(DEVICE_MAKER_HIK, userId);
    }
}

size_t CDeviceVisitorManager::VisitorCount()
{
    OV_Guard<OV_Mutex> guard(lock_);
    return visitors_.size();
}

uint32_t CDeviceVisitorManager::IdleWaitMs(uint32_t shortMs, uint32_t quietMs)
{
    if (VisitorCount() == 0) {
        return quietMs;
    }
    const int64_t next = DeviceVisitorMsToNextSecond();
    // shortMs is also the lower bound: with shortMs 20, a second that turns in 3 ms gives 20, and
    // one that turns in 700 ms gives 700.
    return next < 0 ? shortMs : static_cast<uint32_t>(std::max<int64_t>(next, shortMs));
}
