// A client context that owns its configuration, its state and its language, made in memory: a test's or a
// tool's, with no settings file written or read. The language has no folder until it is asked to
// find one (Language().Init), so texts stay as they are; the handlers a part needs are handed in
// as providers (the configuration, state and language providers given are replaced by the owned ones).
// Not copied or moved: the context's providers point into the object.
#pragma once

#include <utility>

#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"

class OwnedClientContext {
public:
    explicit OwnedClientContext(ClientContext::Providers handlers = {}) : context_(Own(std::move(handlers))) {}
    OwnedClientContext(const OwnedClientContext&) = delete;
    OwnedClientContext& operator=(const OwnedClientContext&) = delete;

    CClientConfig& Config() { return config_; }
    ClientState& State() { return state_; }
    CInitLanguage& Language() { return language_; }
    const ClientContext& Context() const { return context_; }
    operator const ClientContext&() const { return context_; }

private:
    ClientContext::Providers Own(ClientContext::Providers providers)
    {
        providers.config = [this]() -> CClientConfig& { return config_; };
        providers.state = [this]() -> ClientState& { return state_; };
        providers.language = [this]() -> const CInitLanguage& { return language_; };
        return providers;
    }

    CClientConfig config_;
    ClientState state_;
    CInitLanguage language_;
    ClientContext context_;
};
