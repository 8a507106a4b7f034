// Where the logic module gets its data store: every logic module owns one CDataCenter (the
// organisation, device and channel records with their locks), made when the module is built and
// deleted when it is destroyed.
#pragma once

#include <cstdint>

class CDataCenter;

// A new, empty data store for the logic module of the server key.
CDataCenter* CreateLogicDataStore(int32_t serverKey);
// Deletes a store made by CreateLogicDataStore; null does nothing.
void DestroyLogicDataStore(CDataCenter* store);
