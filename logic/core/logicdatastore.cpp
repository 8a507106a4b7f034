#include "logic/core/logicdatastore.h"

#include "model/datastore/datacenter.h"

CDataCenter* CreateLogicDataStore(int32_t)
{
    return new CDataCenter();
}

void DestroyLogicDataStore(CDataCenter* store)
{
    delete store;
}
