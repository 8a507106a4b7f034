// Test support of the main window: the context the main window's tests hand it, over the
// program's own configuration, language and main-window way, and a configuration handler of the
// tests' own (the tests drive the handler and the configuration's stores as the program does).
#pragma once

#include "client/config/confighandler.h"
#include "client/services/uieventcodes.h"
#include "client/shell/clientcontext.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/clientrecords.h"
#include "logic/core/records/devicerecords.h"

namespace qel::mainwnd::testing {

inline const ClientContext& ProgramLikeContext()
{
    static const ClientContext context([] {
        ClientContext::Providers providers = ProgramShellProviders();
        providers.configHandler = [] {
            static CConfigHandler handler;
            return &handler;
        };
        return providers;
    }());
    return context;
}

// Sets the field a notification's route looks at: the connection's state, the relogin's failure,
// the device's status or the window of a stream type error. Other notifications have none: value
// stays unwritten.
inline void PutRouteValue(LOGIC_COMMAND& record, int32_t value)
{
    switch (record.id) {
        case LOT_Ui_ConnectionState:
            records::ConnectionState{.state = value}.Write(record);
            break;
        case LOT_Ui_ReloginResult:
            records::ReloginResult{.failed = value}.Write(record);
            break;
        case LOT_Ui_DeviceStatus:
            records::DeviceStatus{.status = value}.Write(record);
            break;
        case UEV_StreamTypeError:
            records::StreamTypeError{.window = value}.Write(record);
            break;
        default:
            break;
    }
}

}  // namespace qel::mainwnd::testing
