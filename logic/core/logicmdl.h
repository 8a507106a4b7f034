// The facade the UI uses: one logic module per server key. Commands go in with PostRequest,
// everything comes back through the one callback, on the logic thread. The module itself
// (CLogicMdlImp) stays inside: the facade does not hand it out.
#pragma once

#include <cstdint>

#include "logic/core/logicmdlimp.h"

class CLogicMdl {
public:
    explicit CLogicMdl(int32_t serverKey);
    // Stops and deletes the logic module.
    ~CLogicMdl();
    CLogicMdl(const CLogicMdl&) = delete;
    CLogicMdl& operator=(const CLogicMdl&) = delete;

    // 0. Waits for a callback call in progress.
    int32_t SetCallback(LogicCallback callback, int32_t userValue);
    int32_t Start();
    int32_t Stop();
    // Routes the command by its code's range (source the UI) into the logic module's queue and
    // returns 0 at once. Called on the UI thread.
    int32_t PostRequest(const LOGIC_COMMAND& command);
    // The data store, read under its own locks.
    CDataCenter* GetDataCenter();

private:
    CLogicMdlImp* imp_;  // owned
};
