// CCmsServerMessages: what the CMS asks of the client on its own: function messages announcing
// changes (fanned out to the UI and the processors, some resetting the device grants first),
// system alarms, the video tag types, and the time synchronisation exchange, which keeps the
// measured offset and hands it to a hook a host may install, never setting the clock itself.
//
// Threads: the CMS session's thread; the clock offset and its hook may be read or set from any.
#pragma once

#include <cstdint>

#include "logic/cms/cmslink.h"
#include "logic/core/logicmessage.h"

class CCmsGrants;
class CLogicMdlImp;
class ICmsStore;
class RUDMessage;

class CCmsServerMessages {
public:
    using ClockOffsetHook = void (*)(int64_t offsetSeconds);

    // All not owned; they outlive this object.
    CCmsServerMessages(ICmsLink& link, CLogicMdlImp* logic, ICmsStore* store, CCmsGrants& grants);
    CCmsServerMessages(const CCmsServerMessages&) = delete;
    CCmsServerMessages& operator=(const CCmsServerMessages&) = delete;

    // A request of the server (kind 1) with its body: cuFunMessage, cuSystemAlarm,
    // cuQueryVideoTagType and syncTime are handled, any other is ignored.
    void OnServerRequest(RUDMessage* message, const char* body, int32_t length);

    // What the time synchronisation does with the offset it measured (seconds to add to the local
    // clock): by default it is only kept; a host that may set the clock installs a hook (null: none).
    static void SetClockOffsetHook(ClockOffsetHook hook);
    // The last offset measured, and whether one was.
    static int64_t ClockOffsetSeconds();
    static bool HasClockOffset();

private:
    void OnFunctionMessage(const RUDMessage& message);
    void OnSystemAlarm(const RUDMessage& message);
    void OnTagTypes(const char* body, int32_t length);
    void OnSyncTime(RUDMessage* message);
    void Notify(const LOGIC_MESSAGE& note);

    ICmsLink& link_;
    CLogicMdlImp* logic_;
    ICmsStore* store_;
    CCmsGrants& grants_;
    int64_t syncT1_ = 0;  // server time of step 1
    int64_t syncT2_ = 0;  // local time when step 1 arrived
    int64_t syncT3_ = 0;
    int64_t syncT4_ = 0;
};
