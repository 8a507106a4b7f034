#include "client/shell/clientstate.h"

#include <memory>
#include <mutex>

#include "client/shell/clientconfig.h"

namespace {

std::unique_ptr<ClientState> g_state;
std::mutex g_stateLock;

}  // namespace

ClientState& ProgramState()
{
    std::lock_guard lock(g_stateLock);
    if (!g_state)
        g_state = std::make_unique<ClientState>([] {
            const CClientConfig* config = CClientConfig::GetInstance();
            return CUserDataBase::Login{config->ServerAddress(), config->UserId()};
        });
    return *g_state;
}

void ReleaseProgramState()
{
    std::unique_ptr<ClientState> gone;
    {
        std::lock_guard lock(g_stateLock);
        gone = std::move(g_state);
    }
}
