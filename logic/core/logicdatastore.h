// Where the logic module gets its data store. CDataCenter (the organisation, device and channel
// records with their locks) is built on its own; until it is, the logic module runs without one
// and GetDataCenter gives null. Joining it in means filling in these two functions.
#pragma once

#include <cstdint>

class CDataCenter;

// A new data store for the logic module of the server key; null while there is none.
CDataCenter* CreateLogicDataStore(int32_t serverKey);
// Deletes a store made by CreateLogicDataStore; null does nothing.
void DestroyLogicDataStore(CDataCenter* store);
