#include "logic/core/logicdatastore.h"

#include <memory>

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

}  // namespace

CDataCenter* CreateLogicDataStore(int32_t)
{
    auto* store = new CDataCenter();
    store->SetIvsOverlay(std::make_unique<IvsLogicOverlay>());
    return store;
}

void DestroyLogicDataStore(CDataCenter* store)
{
    delete store;
}
