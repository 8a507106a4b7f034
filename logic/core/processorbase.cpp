/*
 * Runs a worker that takes queued messages one at a time and hands each to the handler of its
 * kind. SendRequest numbers a request and keeps it pending before posting it; an answer with the
 * same number and id takes it out again. When none comes in time, ExpirePending takes it out
 * instead and sends an LR_TIMED_OUT answer down the same OnResponse path. CProcessorManager pumps
 * several such workers from one thread and gives them one shared wake event.
 */
#include "logic/core/processorbase.h"

#include <algorithm>
#include <cstring>

#include "base/log/clogger.h"
#include "logic/core/deadlineclock.h"
#include "logic/core/records/corerecords.h"

CProcessorBase::CProcessorBase(CProcessorBase* parent, const char* name, int32_t routerFlag)
    : ThreadBase(0, name), parent_(parent), routerFlag_(routerFlag), wake_(&ownWake_)
{
}

CProcessorBase::~CProcessorBase()
{
    // The queue, the maps and the wake event are destroyed before ThreadBase's own destructor
    // runs, so the thread that uses them has to end here.
    stop();
}

int32_t CProcessorBase::PutMessage(const LOGIC_MESSAGE& msg)
{
    {
        OV_Guard<OV_Mutex> guard(queueLock_);
        if (queue_.size() >= queueLimit_.load()) {
            QEL_LOG(LOG_WARNING, "queue of %s full (%zu): message %d kind %d dropped", threadName().c_str(),
                    queue_.size(), msg.id, msg.kind);
            return -1;
        }
        queue_.push_back(msg);
    }
    // Set only after the message is queued and the lock released, so the woken thread finds the
    // message and does not run into a held queueLock_.
    wake_.load()->Set();
    return 0;
}

int32_t CProcessorBase::DispatchOne()
{
    // INT64_MAX means nothing is pending, which spares an idle pass the clock read and
    // pendingLock_.
    if (nextDeadlineMs_.load() != INT64_MAX) {
        const int64_t now = DeadlineNowMs();
        if (now >= nextDeadlineMs_.load()) {
            ExpirePending(now);
        }
    }
    LOGIC_MESSAGE msg;
    {
        OV_Guard<OV_Mutex> guard(queueLock_);
        if (queue_.empty()) {
            return 1;
        }
        msg = queue_.front();
        queue_.pop_front();
    }
    // Runs on a copy with queueLock_ released, so other threads can go on queueing however long
    // the handler takes.
    Hand(msg);
    return 0;
}

void CProcessorBase::Hand(const LOGIC_MESSAGE& msg)
{
    if (routerFlag_ != 0) {
        OnMessage(msg);
        return;
    }
    switch (msg.kind) {
        case LK_REQUEST: {
            int32_t r = OnRequest(msg);
            // The answer goes to the parent, not straight to the sender. Without a parent a
            // nonzero result is discarded.
            if (r != 0 && parent_ != nullptr) {
                parent_->PutMessage(BuildResponse(msg, r));
            }
            break;
        }
        case LK_RESPONSE: {
            LOGIC_MESSAGE request;
            if (TakeAnswered(msg, &request)) {
                OnResponse(msg, request);
            }
            break;
        }
        case LK_NOTIFY:
            OnNotify(msg);
            break;
        default:
            break;
    }
}

bool CProcessorBase::TakeAnswered(const LOGIC_MESSAGE& answer, LOGIC_MESSAGE* request)
{
    OV_Guard<OV_Mutex> guard(pendingLock_);
    auto it = pending_.find(answer.seq);
    if (it == pending_.end()) {
        return false;
    }
    // Each processor counts its own sequence numbers from 1, so equal numbers from different
    // processors are to be expected and the id has to match too.
    if (it->second.request.id != answer.id) {
        QEL_LOG(LOG_WARNING, "stray answer %d with seq %d dropped; seq %d awaits an answer to %d", answer.id,
                answer.seq, answer.seq, it->second.request.id);
        return false;
    }
    *request = it->second.request;
    pending_.erase(it);
    return true;
}

size_t CProcessorBase::ExpirePending(int64_t nowMs)
{
    // Collected under the lock but handed over after it is released, because a time-out handler
    // may send a new request, and StorePending takes pendingLock_ again.
    std::vector<LOGIC_MESSAGE> expired;
    {
        OV_Guard<OV_Mutex> guard(pendingLock_);
        int64_t next = INT64_MAX;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second.deadlineMs <= nowMs) {
                expired.push_back(it->second.request);
                it = pending_.erase(it);
            } else {
                next = std::min(next, it->second.deadlineMs);
                ++it;
            }
        }
        // Holds the nearest deadline among the survivors: with deadlines 100, 250 and 400 and
        // nowMs 250, two expire and 400 is stored. Storing it under the lock keeps it from
        // overwriting an earlier deadline that StorePending sets at the same time.
        nextDeadlineMs_.store(next);
    }
    for (const LOGIC_MESSAGE& request : expired) {
        QEL_LOG(LOG_WARNING, "%s: request %d (seq %d) to module %d unanswered after %d ms: timed out",
                threadName().c_str(), request.id, request.seq, request.dst.module, pendingTimeoutMs_.load());
        OnPendingTimeout(request);
    }
    return expired.size();
}

void CProcessorBase::OnPendingTimeout(const LOGIC_MESSAGE& request)
{
    LOGIC_MESSAGE answer = BuildResponse(request, LR_TIMED_OUT);
    // No response object comes with it: whatever the request held in that slot is not a handle.
    records::ResponseHandle{.handle = 0}.Write(answer);
    OnResponse(answer, request);
}

uint32_t CProcessorBase::IdleWaitMs(uint32_t limitMs) const
{
    const int64_t next = nextDeadlineMs_.load();
    if (next == INT64_MAX) {
        return limitMs;
    }
    const int64_t left = next - DeadlineNowMs();
    // With 30 ms left and a limit of 1000 the wait is 30. The lower bound of 1 keeps a deadline
    // already passed from turning into a huge unsigned wait; limitMs must therefore be at least 1.
    return static_cast<uint32_t>(std::clamp<int64_t>(left, 1, limitMs));
}

int CProcessorBase::run()
{
    if (DispatchOne() == 1) {
        WaitForMessage(kQuietMs);
    }
    return 0;
}

int32_t CProcessorBase::SendRequest(CProcessorBase* target, LOGIC_MESSAGE msg)
{
    if (target == nullptr) {
        target = parent_;
    }
    if (target == nullptr) {
        return -1;
    }
    // Only requests are numbered and kept. The pending entry has to exist before the message is
    // posted, since a target on another thread may answer before PutMessage returns.
    if (msg.kind == LK_REQUEST) {
        msg.seq = NextSeq();
        StorePending(msg);
    }
    target->PutMessage(msg);
    return 0;
}

void CProcessorBase::StorePending(const LOGIC_MESSAGE& msg)
{
    const int64_t deadline = DeadlineNowMs() + pendingTimeoutMs_.load();
    OV_Guard<OV_Mutex> guard(pendingLock_);
    pending_[msg.seq] = Pending{msg, deadline};
    // Only ever moves the value earlier. Taking an entry out does not move it back, so it may be
    // too early; the cost is one ExpirePending pass that finds nothing due and recomputes it.
    if (deadline < nextDeadlineMs_.load()) {
        nextDeadlineMs_.store(deadline);
    }
}

int32_t CProcessorBase::TakePending(int32_t seq, LOGIC_MESSAGE* out)
{
    OV_Guard<OV_Mutex> guard(pendingLock_);
    auto it = pending_.find(seq);
    if (it == pending_.end()) {
        return -1;
    }
    *out = it->second.request;
    pending_.erase(it);
    return 0;
}

int32_t CProcessorBase::PushOriginalMsg(const LOGIC_MESSAGE& msg)
{
    OV_Guard<OV_Mutex> guard(keptLock_);
    int32_t key = keptCounter_.fetch_add(1) + 1;
    kept_[key] = msg;
    return key;
}

int32_t CProcessorBase::PopOriginalMsg(int32_t key, LOGIC_MESSAGE* out)
{
    OV_Guard<OV_Mutex> guard(keptLock_);
    auto it = kept_.find(key);
    if (it == kept_.end()) {
        return -1;
    }
    *out = it->second;
    kept_.erase(it);
    return 0;
}

LOGIC_MESSAGE CProcessorBase::BuildResponse(const LOGIC_MESSAGE& request, int32_t result)
{
    LOGIC_MESSAGE answer;
    std::memset(&answer, 0, sizeof(answer));
    // Copies just the LOGIC_COMMAND part, with the id, sequence number and parameters the
    // requester matches on; the memset above leaves the rest zero until it is set below.
    static_cast<LOGIC_COMMAND&>(answer) = request;
    answer.kind = LK_RESPONSE;
    answer.result = result;
    answer.src = request.dst;
    answer.dst = request.src;
    return answer;
}

size_t CProcessorBase::QueuedCount()
{
    OV_Guard<OV_Mutex> guard(queueLock_);
    return queue_.size();
}

size_t CProcessorBase::PendingCount()
{
    OV_Guard<OV_Mutex> guard(pendingLock_);
    return pending_.size();
}

size_t CProcessorBase::KeptCount()
{
    OV_Guard<OV_Mutex> guard(keptLock_);
    return kept_.size();
}

int32_t CProcessorBase::OnRequest(const LOGIC_MESSAGE&)
{
    return 0;
}

int32_t CProcessorBase::OnResponse(const LOGIC_MESSAGE&, const LOGIC_MESSAGE&)
{
    return 0;
}

int32_t CProcessorBase::OnNotify(const LOGIC_MESSAGE&)
{
    return 0;
}

int32_t CProcessorBase::OnMessage(const LOGIC_MESSAGE&)
{
    return 0;
}

CProcessorManager::CProcessorManager(const char* name) : ThreadBase(0, name) {}

CProcessorManager::~CProcessorManager()
{
    stop();
}

void CProcessorManager::Add(CProcessorBase* processor)
{
    OV_Guard<OV_Mutex> guard(listLock_);
    processors_.push_back(processor);
    // From here on a message for any managed processor wakes the one shared thread. One queued
    // earlier is found on the next pass, since run polls every queue before it waits.
    processor->SetWakeEvent(&wake_);
}

int CProcessorManager::run()
{
    bool allIdle = true;
    uint32_t waitMs = CProcessorBase::kQuietMs;
    {
        OV_Guard<OV_Mutex> guard(listLock_);
        for (CProcessorBase* p : processors_) {
            if (p->DispatchOne() != 1) {
                allIdle = false;
            }
            // Each processor can only shorten the wait, so the result is the nearest deadline of
            // them all: 1000, then 400, then 20 gives 20.
            waitMs = std::min(waitMs, p->IdleWaitMs(waitMs));
        }
    }
    if (allIdle) {
        // Waits with listLock_ released, so an idle manager does not block Add.
        wake_.Wait(waitMs);
    }
    return 0;
}
