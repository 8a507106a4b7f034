#include "logic/core/logicdatastore.h"

#include <memory>
#include <mutex>

#include "base/utils/ov_timerservice.h"
#include "logic/ivs/ivslogic.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/ivsoverlay.h"

namespace {

// The store's IVS forwards reach the process's analytics registry, which the DMS session fills
// with rule sets and the live streams attach their windows to.
class IvsLogicOverlay : public IIvsOverlay {
public:
    int32_t RemoveChannel(const char* channelKey, int32_t window) override
    {
        return channelKey != nullptr ? GetIvsLogic().RemoveChannel(channelKey, static_cast<uint32_t>(window)) : -1;
    }
    bool SetDisplayFlag(const char* channelKey, bool value, int32_t kind) override
    {
        return channelKey != nullptr && GetIvsLogic().SetDisplayFlags(channelKey, value, kind);
    }
    bool GetDisplayFlag(const char* channelKey, bool* value, int32_t kind) override
    {
        return channelKey != nullptr && GetIvsLogic().GetDisplayFlag(channelKey, value, kind);
    }
};

// The registry's 100 ms tick (blinking rules and objects count down, objects age) runs while a
// data store lives: the first store starts it on a timer thread of its own, the last one stops it.
// Only the stores end it, never an exit handler: a store may be destroyed by one (the client's
// configuration, ended by exit() in the middle of a run), in whatever order the program's link
// gives the handlers, and a service an exit handler had destroyed before would be destroyed twice.
std::mutex g_tickLock;
int g_storesAlive = 0;
OV_TimerService* g_tickService = nullptr;  // guarded by g_tickLock

void StoreBorn()
{
    std::lock_guard lock(g_tickLock);
    if (g_storesAlive++ == 0) {
        g_tickService = new OV_TimerService;
        GetIvsLogic().StartTimer(*g_tickService);
    }
}

void StoreGone()
{
    std::lock_guard lock(g_tickLock);
    if (--g_storesAlive == 0) {
        GetIvsLogic().StopTimer();
        delete g_tickService;
        g_tickService = nullptr;
    }
}

}  // namespace

CDataCenter* CreateLogicDataStore(int32_t)
{
    auto* store = new CDataCenter();
    store->SetIvsOverlay(std::make_unique<IvsLogicOverlay>());
    StoreBorn();
    return store;
}

void DestroyLogicDataStore(CDataCenter* store)
{
    if (store == nullptr)
        return;
    delete store;
    StoreGone();
}
