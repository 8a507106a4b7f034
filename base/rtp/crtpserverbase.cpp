/*
 * Runs the single wait that many RTP sessions share. Adding or removing a session, or asking for a
 * rebuild, recomputes the socket sets and maxSocket_ under lock_; poll() then waits on them,
 * passes the ready sockets to the sessions in slot order and answers 0 for work or 1 for an idle
 * pass. In raw mode the wait leaves its result in ready_ and readyList_, which the session loop
 * reads and pollRaw clears at the end. In the other mode the transports look up their own
 * readiness in copies of the sets. The lock is held through the wait, so another thread's change
 * can be delayed by the select time-out.
 */
#include "base/rtp/crtpserverbase.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"

namespace {

// epoll reports EPOLLHUP and EPOLLERR without being asked. They count as readable so that the
// socket reaches a receive call, which collects the error.
constexpr uint32_t kReadReady = EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP;

}  // namespace

CRTPServerBase::CRTPServerBase(CNewMutex* lock, int32_t mode)
    : lock_(lock != nullptr ? lock : new CNullMutex()), mode_(mode)
{
    lock_->addRef();
    if (mode_ == kModeRaw) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        if (epoll_ < 0)
            QEL_LOG(LOG_SEVERE, "rtp server: no epoll set (errno %d); it falls back to one poll per pass", errno);
    }
}

CRTPServerBase::~CRTPServerBase()
{
    if (epoll_ >= 0)
        ::close(epoll_);
    lock_->release();
}

int32_t CRTPServerBase::addSession(CRTPSession* session)
{
    CNewMutexGuard guard(*lock_);
    // The lowest empty slot wins, so an index given back by removeSession is handed out again.
    for (int32_t i = 0; i < kMaxSessions; ++i) {
        if (sessions_[i] != nullptr)
            continue;
        sessions_[i] = session;
        ++sessionCount_;
        // The passes loop up to this slot. It stays where it is when a slot empties, so those
        // loops have to skip null entries.
        if (i > highestSlot_)
            highestSlot_ = i;
        rebuildLocked();
        return i;
    }
    return -1;
}

int32_t CRTPServerBase::removeSession(int32_t slot)
{
    CNewMutexGuard guard(*lock_);
    if (slot < 0 || slot >= kMaxSessions || sessions_[slot] == nullptr)
        return -1;
    sessions_[slot] = nullptr;
    --sessionCount_;
    // Without this, the next pass would still wait on the sockets of a session that its owner may
    // be about to delete.
    rebuildLocked();
    return 0;
}

int32_t CRTPServerBase::rebuildSockets()
{
    CNewMutexGuard guard(*lock_);
    rebuildLocked();
    return 0;
}

int32_t CRTPServerBase::setSelectTimeout(int32_t seconds, int32_t microseconds)
{
    CNewMutexGuard guard(*lock_);
    timeoutSeconds_ = seconds;
    timeoutMicroseconds_ = microseconds;
    return 0;
}

// True means that there was no socket at the check; it does not tell whether a change, wake() or
// the time-out ended the wait. The lock is dropped before waiting, otherwise addSession could not
// get in to end it.
bool CRTPServerBase::idleWithoutSockets(uint32_t ms)
{
    {
        CNewMutexGuard guard(*lock_);
        if (maxSocket_ != 0)
            return false;
    }
    socketsChanged_.Wait(ms);
    return true;
}

// The caller holds lock_. Both sets are built from nothing, so this can be called after a change
// of any kind.
void CRTPServerBase::rebuildLocked()
{
    // Set before the sets are ready, yet a woken polling thread cannot see them half built: its
    // next poll() needs the lock that is still held here.
    socketsChanged_.Set();
    readSet_.zero();
    writeSet_.zero();
    // Zero also means that there is nothing to wait on; poll() and idleWithoutSockets() test for
    // it.
    maxSocket_ = 0;
    if (mode_ == kModeRaw) {
        for (CRTPSession* session : sessions_) {
            if (session == nullptr)
                continue;
            for (int32_t id : {CRTPSession::kRTPClient, CRTPSession::kRTCPServer, CRTPSession::kRTCPClient,
                               CRTPSession::kRTPServer}) {
                ITPObject* t = session->getTransport(id);
                if (t == nullptr || t->getSocket() == TP_INVALID_SOCKET)
                    continue;
                readSet_.add(t->getSocket());
                if (t->getSocket() > maxSocket_)
                    maxSocket_ = t->getSocket();
            }
        }
        // Must follow the loop above, because the epoll set is compared with the finished
        // readSet_.
        syncEpollLocked();
        return;
    }
    for (int32_t i = 0; i <= highestSlot_; ++i) {
        CRTPSession* session = sessions_[i];
        if (session == nullptr)
            continue;
        for (int32_t id :
             {CRTPSession::kRTPServer, CRTPSession::kRTCPServer, CRTPSession::kRTPClient, CRTPSession::kRTCPClient}) {
            ITPObject* t = session->getTransport(id);
            if (t != nullptr)
                t->addToFdSets(maxSocket_, &readSet_, &writeSet_);
        }
    }
}

int32_t CRTPServerBase::poll()
{
    CNewMutexGuard guard(*lock_);
    if (maxSocket_ == 0)
        return 1;
    return mode_ == kModeRaw ? pollRaw() : pollSocketObjects();
}

// Relies on readSet_ and maxSocket_ being up to date, and on the caller holding lock_.
void CRTPServerBase::syncEpollLocked()
{
    // ready_ is indexed by socket number: with 9 as the highest socket it needs 10 entries. It
    // grows but does not shrink here.
    if (ready_.size() < static_cast<size_t>(maxSocket_) + 1)
        ready_.resize(static_cast<size_t>(maxSocket_) + 1, 0);
    if (epoll_ < 0)
        return;
    // Sockets that left: out of the set (one already closed has left it by itself).
    registered_.retain([this](int fd) {
        if (readSet_.isSet(fd))
            return true;
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        return false;
    });
    // Every socket of the sessions: in the set. A number already registered may belong to a new
    // socket by now (the old one closed and left): adding it again is harmless either way.
    for (int32_t i = 0; i < readSet_.count(); ++i) {
        const int fd = readSet_.socketAt(i);
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = fd;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0 && errno != EEXIST)
            QEL_LOG(LOG_WARNING, "rtp server: socket %d not watched (errno %d)", fd, errno);
        registered_.add(fd);
    }
}

// Returns how many sockets it newly marked in ready_. serveRaw counts that number down, so it has
// to match the marks.
int32_t CRTPServerBase::waitRaw()
{
    if (epoll_ < 0) {
        // No epoll set: the portable wait, marking the ready sockets the same way.
        readReady_ = readSet_;
        // OV_Select leaves just the ready sockets in the set it is given, hence the copy.
        const int32_t n = OV_Select(&readReady_, nullptr, nullptr, timeoutSeconds_, timeoutMicroseconds_);
        for (int32_t i = 0; n > 0 && i < readReady_.count(); ++i) {
            const int fd = readReady_.socketAt(i);
            if (static_cast<size_t>(fd) < ready_.size()) {
                ready_[fd] = 1;
                readyList_.push_back(fd);
            }
        }
        return n < 0 ? 0 : n;
    }
    epoll_event events[256];
    // Between 1 and 256, as epoll refuses a capacity of 0. With 1000 ready sockets one pass takes
    // 256; the others stay ready and turn up in later passes, since the watch is level-triggered.
    const int capacity = static_cast<int>(
        std::min<size_t>(sizeof(events) / sizeof(events[0]), static_cast<size_t>(std::max(readSet_.count(), 1))));
    timespec ts{};
    // tv_nsec must stay below one second, so whole seconds are carried over: 1500000 microseconds
    // add 1 s and leave 500000000 ns.
    ts.tv_sec = timeoutSeconds_ + timeoutMicroseconds_ / 1000000;
    ts.tv_nsec = static_cast<long>(timeoutMicroseconds_ % 1000000) * 1000;
    // Negative seconds pass no time limit, which makes the wait last until an event or a signal.
    const int n = ::epoll_pwait2(epoll_, events, capacity, timeoutSeconds_ >= 0 ? &ts : nullptr, nullptr);
    if (n <= 0)
        return 0;  // time-out, a signal, or a failure: an idle pass
    int32_t ready = 0;
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if ((events[i].events & kReadReady) == 0 || fd < 0 || static_cast<size_t>(fd) >= ready_.size() ||
            ready_[fd] != 0)
            continue;
        ready_[fd] = 1;
        readyList_.push_back(fd);
        ++ready;
    }
    return ready;
}

bool CRTPServerBase::serveRaw(CRTPSession* session, int32_t& readyCount)
{
    bool work = false;
    // RTP sockets are drained; RTCP sockets give one datagram per pass.
    const struct {
        int32_t id;
        bool rtp;
    } order[4] = {{CRTPSession::kRTPServer, true},
                  {CRTPSession::kRTPClient, true},
                  {CRTPSession::kRTCPServer, false},
                  {CRTPSession::kRTCPClient, false}};
    for (const auto& o : order) {
        // Once all marked sockets are accounted for, the remaining lookups are skipped.
        if (readyCount <= 0)
            break;
        ITPObject* t = session->getTransport(o.id);
        if (t == nullptr || t->getSocket() == TP_INVALID_SOCKET || !isReady(t->getSocket()))
            continue;
        --readyCount;
        work = true;
        session->serveReadable(t, o.id, o.rtp);
    }
    return work;
}

// The sessions are visited even after a time-out, because paced sends and reports depend on the
// clock and not on a ready socket. The select time-out therefore limits how late they can be.
int32_t CRTPServerBase::pollRaw()
{
    int32_t readyCount = waitRaw();
    bool work = false;
    for (int32_t i = 0; i <= highestSlot_; ++i) {
        CRTPSession* session = sessions_[i];
        if (session == nullptr)
            continue;
        // A due packet counts as work even when its datagram did not go out whole.
        if (session->serveDueUDP())
            work = true;
        if (readyCount > 0 && serveRaw(session, readyCount))
            work = true;
        session->serveReport();
    }
    // Clearing through the list touches just the marked entries. A mark left behind would make
    // waitRaw skip that socket in the next pass.
    for (int fd : readyList_)
        ready_[fd] = 0;
    readyList_.clear();
    return work ? 0 : 1;
}

int32_t CRTPServerBase::pollSocketObjects()
{
    readReady_ = readSet_;
    writeReady_ = writeSet_;
    OV_FdSet& readReady = readReady_;
    OV_FdSet& writeReady = writeReady_;
    int32_t readyCount = OV_Select(&readReady, &writeReady, nullptr, timeoutSeconds_, timeoutMicroseconds_);
    if (readyCount <= 0)
        return 1;
    int32_t work = 0;
    int32_t rebuild = 0;
    for (int32_t i = 0; i <= highestSlot_; ++i) {
        CRTPSession* session = sessions_[i];
        if (session == nullptr || session->getMode() != CRTPSession::kModeTCP)
            continue;
        // readyCount, work and rebuild are shared by all sessions of the pass and carried from one
        // to the next.
        session->serveSocketObjects(readyCount, &readReady, &writeReady, work, rebuild);
    }
    // Done once after the loop, so that several changed sessions cost one rebuild. poll() already
    // holds the lock.
    if (rebuild != 0)
        rebuildLocked();
    return work > 0 ? 0 : 1;
}
