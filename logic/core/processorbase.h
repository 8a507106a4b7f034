// Every active object of the logic module is a CProcessorBase: a worker with a queue of
// LOGIC_MESSAGEs that it takes one at a time and hands to the handler of the message's kind. It
// also keeps the requests it is waiting on (by sequence number) and the messages it acts for while
// it waits on another module. CProcessorManager lets one thread pump several quiet processors.
//
// Threads: PutMessage, the pending map and the kept messages may be used from any thread (each
// has its own lock, held only while a message is copied). The handlers run on the processor's own
// thread, or on the manager's thread for a managed processor.
//
// Deadlines: every pending request has one (kPendingTimeoutMs after it was kept, unless the
// processor sets its own). The processor's loop (DispatchOne) takes out what has passed its
// deadline and hands each to OnPendingTimeout on the processor's own thread; by default that is
// OnResponse with an LR_TIMED_OUT answer, the path of every failed answer, so the requester hears
// of it and the kept message goes. An answer that comes later finds nothing pending and is dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "base/ov_api/ov_mutex.h"
#include "base/utils/ov_event.h"
#include "base/utils/threadbase.h"
#include "logic/core/deadlines.h"
#include "logic/core/logicmessage.h"

class CProcessorBase : public ThreadBase {
public:
    static constexpr uint32_t kIdleMs = 5;
    // The longest idle wait of a thread that has nothing to poll: only a message (which wakes it at
    // once) or a stop (wakeForStop) can bring it work, so it does not wake every few milliseconds.
    static constexpr uint32_t kQuietMs = 1000;
    // The most messages a queue holds (about 40 MB). What comes beyond is dropped, see PutMessage.
    static constexpr size_t kQueueLimit = 65536;
    // How long a request waits for its answer before its sender answers it with LR_TIMED_OUT
    // (logic/core/deadlines.h: after the server sessions' own answer time-outs).
    static constexpr int32_t kPendingTimeoutMs = kPendingRequestTimeoutMs;

    // parent: where framework answers and untargeted sends go (not owned; may be null, or this
    // object itself for the router). name: the thread's name.
    explicit CProcessorBase(CProcessorBase* parent, const char* name = nullptr, int32_t routerFlag = 0);
    // Stops the thread. A derived processor whose handlers use its own members stops it in its own
    // destructor first.
    ~CProcessorBase() override;

    // Appends a copy to the queue: 0. Any thread. Overflow rule: when the queue already holds its
    // limit the new message is dropped (logged as a warning) and -1 comes back; messages already
    // queued are never lost. A processor this far behind its senders is stuck, and new work is what
    // can be refused without corrupting work in hand.
    int32_t PutMessage(const LOGIC_MESSAGE& msg);
    // The queue's limit (kQueueLimit unless set; tests set small ones).
    void SetQueueLimit(size_t limit) { queueLimit_.store(limit); }
    // First expires the pending requests whose deadline has passed (ExpirePending); then 1 when
    // the queue is empty, otherwise hands the first message over and returns 0.
    int32_t DispatchOne();
    // One message per pass; idles until a message comes (PutMessage wakes it at once) when there
    // is none, for at most kQuietMs or until the nearest pending deadline.
    int run() override;

    // Numbers a request (kind 0) from this processor's counter and keeps it pending, then posts
    // it to target (null: the parent). -1 when there is neither.
    int32_t SendRequest(CProcessorBase* target, LOGIC_MESSAGE msg);
    // Keeps a copy under msg.seq, replacing an entry with the same seq, with the deadline of the
    // pending time-out from now.
    void StorePending(const LOGIC_MESSAGE& msg);
    // Takes the entry of seq out into out; 0, or -1 when there is none.
    int32_t TakePending(int32_t seq, LOGIC_MESSAGE* out);
    // Keeps a copy of msg; returns its key (first 1).
    int32_t PushOriginalMsg(const LOGIC_MESSAGE& msg);
    // Takes the message of key out into out; 0, or -1 when there is none.
    int32_t PopOriginalMsg(int32_t key, LOGIC_MESSAGE* out);
    // The answer to request: LOGIC_COMMAND part copied, kind 1, result set, src and dst swapped.
    static LOGIC_MESSAGE BuildResponse(const LOGIC_MESSAGE& request, int32_t result);

    // The next sequence number of this processor (first 1); for sessions that number protocol
    // requests from the same counter.
    int32_t NextSeq() { return seqCounter_.fetch_add(1) + 1; }
    CProcessorBase* Parent() const { return parent_; }
    size_t QueuedCount();
    size_t PendingCount();
    // The pending time-out of this processor's later requests (ms); 0 or less puts
    // kPendingTimeoutMs back. Any thread.
    void SetPendingTimeoutMs(int32_t ms) { pendingTimeoutMs_.store(ms > 0 ? ms : kPendingTimeoutMs); }
    int32_t PendingTimeoutMs() const { return pendingTimeoutMs_.load(); }
    // The longest idle wait (up to limitMs, at least 1) that still wakes the loop by the nearest
    // pending deadline.
    uint32_t IdleWaitMs(uint32_t limitMs) const;
    // Takes out every pending request whose deadline is at or before nowMs and hands each to
    // OnPendingTimeout (in sequence order); the number expired. Called by DispatchOne on the
    // processor's thread; not from a handler of another processor.
    size_t ExpirePending(int64_t nowMs);
    size_t KeptCount();
    // The event a new message sets: the processor's own, or that of the manager whose thread
    // dispatches it (CProcessorManager::Add); the event outlives the processor's use of it.
    void SetWakeEvent(OV_Event* event) { wake_.store(event); }

protected:
    // Waits up to ms for a message to arrive (returns at once when one does, or when the thread is
    // asked to stop); for processors whose run loop has other work to poll. A pending deadline
    // that falls earlier shortens the wait, so it is met on time.
    void WaitForMessage(uint32_t ms) { wake_.load()->Wait(IdleWaitMs(ms)); }
    void wakeForStop() override { wake_.load()->Set(); }
    // Handlers; the base bodies do nothing and return 0. A nonzero OnRequest result is answered
    // at once by the framework with that result.
    virtual int32_t OnRequest(const LOGIC_MESSAGE& msg);
    virtual int32_t OnResponse(const LOGIC_MESSAGE& answer, const LOGIC_MESSAGE& request);
    virtual int32_t OnNotify(const LOGIC_MESSAGE& msg);
    // Only for a processor with the router flag: every message whatever its kind.
    virtual int32_t OnMessage(const LOGIC_MESSAGE& msg);
    // A pending request whose deadline passed (already taken out of the pending map). The base
    // hands OnResponse the LR_TIMED_OUT answer to it (without a response object), as if its
    // target had sent that.
    virtual void OnPendingTimeout(const LOGIC_MESSAGE& request);

public:
    // When the logic module stops, after the processor's thread has stopped; the base does nothing.
    virtual void OnModuleStop() {}

private:
    void Hand(const LOGIC_MESSAGE& msg);
    // Takes the pending request an answer is for. An answer whose code differs from the stored
    // request's is a stray with a colliding number: it is logged and dropped, and the request
    // stays pending for its real answer.
    bool TakeAnswered(const LOGIC_MESSAGE& answer, LOGIC_MESSAGE* request);

    CProcessorBase* parent_;  // not owned
    int32_t routerFlag_;
    std::deque<LOGIC_MESSAGE> queue_;  // guarded by queueLock_
    std::atomic<size_t> queueLimit_{kQueueLimit};
    OV_Mutex queueLock_;
    struct Pending {
        LOGIC_MESSAGE request;
        int64_t deadlineMs;
    };
    std::map<int32_t, Pending> pending_;  // guarded by pendingLock_
    OV_Mutex pendingLock_;
    std::atomic<int32_t> pendingTimeoutMs_{kPendingTimeoutMs};
    // The nearest deadline of the pending map (INT64_MAX when it is empty); may lie earlier than
    // the real one after a take, never later.
    std::atomic<int64_t> nextDeadlineMs_{INT64_MAX};
    std::atomic<int32_t> seqCounter_{0};
    std::map<int32_t, LOGIC_MESSAGE> kept_;  // guarded by keptLock_
    OV_Mutex keptLock_;
    std::atomic<int32_t> keptCounter_{0};
    OV_Event ownWake_;
    std::atomic<OV_Event*> wake_;  // ownWake_, or the manager's event once managed
};

// One thread that pumps the queues of several processors, one message from each per pass.
class CProcessorManager : public ThreadBase {
public:
    explicit CProcessorManager(const char* name = "logic-manager");
    ~CProcessorManager() override;

    // Appends under the list lock (not owned). A managed processor is never started on its own.
    void Add(CProcessorBase* processor);
    // One message from each processor per pass; idles until a message comes when every queue is
    // empty, for at most CProcessorBase::kQuietMs.
    int run() override;

protected:
    void wakeForStop() override { wake_.Set(); }

private:
    std::vector<CProcessorBase*> processors_;  // guarded by listLock_, which is held while handlers run
    OV_Mutex listLock_;
    OV_Event wake_;
};
