// Test support of the main window: the context the main window's tests hand it, over the
// program's own configuration, language and main-window way, and a configuration handler of the
// tests' own (the tests drive the handler and the configuration's stores as the program does).
#pragma once

#include "client/config/confighandler.h"
#include "client/shell/clientcontext.h"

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

}  // namespace qel::mainwnd::testing
