/*
 * Maps ports to players behind one lock, and creates the map's single process-wide object on
 * demand. The pointers are borrowed: nothing here deletes a player, so each has to be removed
 * before it goes.
 */
#include "player/cbuffermanager.h"

namespace {
std::mutex instanceLock;
CBufferManager* registry = nullptr;  // guarded by instanceLock
}  // namespace

void CBufferManager::add(long port, CMyPlayerImp* player)
{
    std::lock_guard<std::mutex> guard(lock_);
    // insert leaves an existing entry alone, so the first player of a port stays the one find
    // returns.
    players_.insert({port, player});
}

void CBufferManager::remove(long port, CMyPlayerImp* player)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = players_.find(port);
    if (it != players_.end() && it->second == player) {
        players_.erase(it);
    }
}

CMyPlayerImp* CBufferManager::find(long port)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto it = players_.find(port);
    return it == players_.end() ? nullptr : it->second;
}

CBufferManager* CBufferManager::instance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    if (registry == nullptr) {
        registry = new CBufferManager;
    }
    return registry;
}

void CBufferManager::destroyInstance()
{
    std::lock_guard<std::mutex> guard(instanceLock);
    // Frees the registry only, not the players in it. With the pointer cleared, a later instance
    // call starts with an empty one.
    delete registry;
    registry = nullptr;
}
