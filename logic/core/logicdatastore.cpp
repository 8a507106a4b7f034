#include "logic/core/logicdatastore.h"

CDataCenter* CreateLogicDataStore(int32_t)
{
    return nullptr;
}

void DestroyLogicDataStore(CDataCenter*) {}
