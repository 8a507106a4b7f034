// Logs the CMS session in again after a reconnect: login, user groups, then the organisation of
// each group, one request at a time, each awaited up to the login-process time-out. It ends with
// notification 3 to the UI and to the session (records::ReloginResult).
//
// Threads: its own. It touches the session only through IReloginSession (the session's sequence
// counter and pending map, both locked, posting to the logic module and to the session, the
// session's reconnecting flag and the store's user groups) and Deliver (called on the session
// thread).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/utils/threadbase.h"
#include "logic/core/logicmessage.h"

// What the relogin thread is handed of the CMS session it logs in again. The session makes the
// thread and stops it before it goes; each call is safe from the thread's own.
class IReloginSession {
public:
    virtual ~IReloginSession() = default;
    // The user groups the last login listed; the organisation of each is asked for again.
    virtual int32_t UserGroupCount() = 0;
    virtual uint32_t UserGroupAt(int32_t index) = 0;
    // A request numbered from the session's counter and kept in its pending map, so that the
    // session matches the answer and hands it to Deliver.
    virtual int32_t NextRequestSeq() = 0;
    virtual void KeepPending(const LOGIC_MESSAGE& request) = 0;
    // Posts to the logic module, which routes by destination.
    virtual void PostToLogic(const LOGIC_MESSAGE& msg) = 0;
    // Posts to the session's own queue.
    virtual void PostToSession(const LOGIC_MESSAGE& msg) = 0;
    virtual void ClearReconnecting() = 0;
};

class CReLoginThread : public ThreadBase {
public:
    enum Step : int32_t { kStepLogin = 1, kStepGroups = 2, kStepOrganisations = 3, kStepDone = 4 };

    explicit CReLoginThread(IReloginSession* session);
    ~CReLoginThread() override;

    // Clears the answer signal, the stop flag and the group index, step 1, and starts the thread.
    bool start() override;
    // Sets the stop flag, wakes the wait and joins.
    bool stop() override;
    int run() override;

    // The session's copy of an answer to one of this thread's requests; an answer to an earlier
    // request (one that timed out) is ignored.
    void Deliver(const LOGIC_MESSAGE& answer);

private:
    // Waits for the answer to the request numbered seq; 1 answered, 0 timed out, -1 stopped.
    int32_t WaitAnswer(int32_t timeoutMs);
    int Finish(bool failed, int32_t status, bool timedOut);

    IReloginSession* session_;  // not owned
    std::mutex lock_;
    std::condition_variable signal_;
    bool signaled_ = false;   // guarded by lock_ (the auto-reset event)
    int32_t awaitedSeq_ = 0;  // guarded by lock_
    LOGIC_MESSAGE answer_{};  // guarded by lock_
    int32_t step_ = kStepLogin;
    int32_t groupIndex_ = 0;
    std::atomic<bool> stopFlag_{false};
};
