// Serves many RTP sessions from one thread with one wait per pass. Raw mode (0), for UDP
// sessions, waits on the sessions' UDP sockets itself (an epoll set that each socket joins and
// leaves with its session) and does their receiving (draining each ready RTP socket), pacing and
// reports. Socket-object mode (1), for TCP sessions, lets each
// session's socket objects put their sockets into shared sets and consume their readiness.
//
// Threads: one thread polls a server. addSession, removeSession and rebuildSockets may come from
// other threads: the server's lock (a CThreadMutex wherever threads differ) guards the slots and
// the sets. The server does not own the sessions; remove a session before deleting it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/net/ov_fdset.h"
#include "base/ov_api/ov_mutex.h"
#include "base/rtp/crtpsession.h"
#include "base/utils/ov_event.h"

class CRTPServerBase {
public:
    static constexpr int32_t kMaxSessions = 1024;
    enum Mode { kModeRaw = 0, kModeSocketObjects = 1 };

    // The lock (one reference taken) defaults to a CNullMutex of the server's own.
    CRTPServerBase(CNewMutex* lock, int32_t mode);
    virtual ~CRTPServerBase();
    CRTPServerBase(const CRTPServerBase&) = delete;
    CRTPServerBase& operator=(const CRTPServerBase&) = delete;

    // The first empty slot's index, or -1 when all 1024 are taken. Add a session after setting up
    // its transports; call rebuildSockets when they change later.
    virtual int32_t addSession(CRTPSession* session);
    // 0, or -1 for an index outside 0..1023 or an empty slot.
    virtual int32_t removeSession(int32_t slot);
    // Rebuilds the socket sets from the sessions' transports; 0.
    virtual int32_t rebuildSockets();
    // One pass: 1 when idle, 0 when something was done.
    virtual int32_t poll();
    // 0.
    virtual int32_t setSelectTimeout(int32_t seconds, int32_t microseconds);

    int32_t getSessionCount() const { return sessionCount_; }
    // For the polling thread: a server with no socket to wait on idles here until sockets come
    // (addSession, rebuildSockets) or wake() is called, at most ms, and returns true; a server with
    // sockets returns false at once.
    bool idleWithoutSockets(uint32_t ms);
    // Ends an idleWithoutSockets wait (the polling thread is being stopped).
    void wake() { socketsChanged_.Set(); }

private:
    void rebuildLocked();
    int32_t pollRaw();
    int32_t pollSocketObjects();
    // Raw mode: the receiving of one session on the ready sockets; true when a socket was ready.
    bool serveRaw(CRTPSession* session, int32_t& readyCount);
    // Raw mode: brings the epoll set in line with readSet_ (sockets join and leave it).
    void syncEpollLocked();
    // Raw mode: waits on the epoll set and marks the ready sockets; their number.
    int32_t waitRaw();
    bool isReady(int fd) const { return fd >= 0 && static_cast<size_t>(fd) < ready_.size() && ready_[fd] != 0; }

    int32_t timeoutSeconds_ = 0;
    int32_t timeoutMicroseconds_ = 0;
    CRTPSession* sessions_[kMaxSessions] = {};  // not owned; guarded by lock_
    CNewMutex* lock_;                           // one reference held
    int32_t sessionCount_ = 0;
    int32_t highestSlot_ = 0;  // never lowered
    OV_FdSet readSet_;
    OV_FdSet writeSet_;
    // What a pass waits on: copies of the sets, kept so that a pass allocates nothing.
    OV_FdSet readReady_;
    OV_FdSet writeReady_;
    int32_t maxSocket_ = 0;
    OV_Event socketsChanged_;  // set whenever the sets are rebuilt
    const int32_t mode_;
    // Raw mode: the epoll set, the sockets registered in it, and a ready mark per socket number
    // (cleared after each pass), so that a pass neither rebuilds nor searches a socket list.
    int epoll_ = -1;
    OV_FdSet registered_;
    std::vector<uint8_t> ready_;
    std::vector<int> readyList_;
};
