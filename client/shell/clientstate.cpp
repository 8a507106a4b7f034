/*
 * Holds the program's one ClientState behind a lock, which guards its making and release but not
 * later use of the returned reference.
 */
#include "client/shell/clientstate.h"

#include <memory>
#include <mutex>

namespace {

std::unique_ptr<ClientState> g_state;
std::mutex g_stateLock;

}  // namespace

ClientState& ProgramState()
{
    std::lock_guard lock(g_stateLock);
    if (!g_state)
        g_state = std::make_unique<ClientState>();
    return *g_state;
}

void ReleaseProgramState()
{
    // Declared outside the locked block, so the state is destroyed after unlocking and its
    // destructors may call ProgramState() without deadlock.
    std::unique_ptr<ClientState> gone;
    {
        std::lock_guard lock(g_stateLock);
        gone = std::move(g_state);
    }
}
