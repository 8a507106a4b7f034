// The registry that finds a player from the SDK port a decode callback reports.
//
// Threads: any; its own lock, held only for the look-up (never while a player lock is held).
#pragma once

#include <map>
#include <mutex>

class CMyPlayerImp;

class CBufferManager {
public:
    virtual ~CBufferManager() = default;

    // A plain insert: an existing entry for the port is kept.
    void add(long port, CMyPlayerImp* player);
    // Erases the port's entry only when it is this player's, so that destroying a second player
    // of a port leaves the first one registered.
    void remove(long port, CMyPlayerImp* player);
    CMyPlayerImp* find(long port);

    // The process-wide registry, created on first use; destroyed by cleanUp.
    static CBufferManager* instance();
    static void destroyInstance();

private:
    std::mutex lock_;
    std::map<long, CMyPlayerImp*> players_;  // guarded by lock_
};
