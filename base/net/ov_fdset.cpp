/*
 * Waits on up to three socket sets with a single ppoll call, then trims them to the sockets that
 * came out ready. OV_Select gathers the sets into one list, sorts it by descriptor, merges
 * duplicates, waits, and passes the list to keepReady for each set. The sort serves both later
 * steps: the merge needs equal descriptors side by side, and keepReady finds a socket by binary
 * search.
 */
#include "base/net/ov_fdset.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

void OV_FdSet::add(int fd)
{
    if (fd < 0 || isSet(fd) || count() >= kCapacity)
        return;
    fds_.push_back(fd);
}

void OV_FdSet::remove(int fd)
{
    auto it = std::find(fds_.begin(), fds_.end(), fd);
    if (it != fds_.end())
        fds_.erase(it);
}

bool OV_FdSet::isSet(int fd) const
{
    return std::find(fds_.begin(), fds_.end(), fd) != fds_.end();
}

namespace {

// poll reports POLLHUP and POLLERR whether asked for or not; counting them as ready lets a reader
// or writer learn of the failure from its own next call.
constexpr short kReadReady = POLLIN | POLLHUP | POLLERR | POLLRDHUP;
constexpr short kWriteReady = POLLOUT | POLLHUP | POLLERR;
constexpr short kErrorReady = POLLPRI | POLLERR;

void collect(const OV_FdSet* set, short events, std::vector<pollfd>& fds)
{
    if (set == nullptr)
        return;
    for (int32_t i = 0; i < set->count(); ++i)
        fds.push_back(pollfd{set->socketAt(i), events, 0});
}

// Keeps in the set the sockets whose poll entry shows one of the ready bits.
int32_t keepReady(OV_FdSet* set, short ready, const std::vector<pollfd>& fds)
{
    if (set == nullptr)
        return 0;
    set->retain([&](int fd) {
        auto it = std::lower_bound(fds.begin(), fds.end(), fd, [](const pollfd& p, int v) { return p.fd < v; });
        return it != fds.end() && it->fd == fd && (it->revents & ready) != 0;
    });
    return set->count();
}

}  // namespace

int32_t OV_Select(OV_FdSet* readSet, OV_FdSet* writeSet, OV_FdSet* errorSet, int32_t seconds, int32_t microseconds)
{
    // Reused by every wait of the thread, so a steady poll loop allocates nothing.
    thread_local std::vector<pollfd> fds;
    fds.clear();
    collect(readSet, POLLIN | POLLRDHUP, fds);
    collect(writeSet, POLLOUT, fds);
    collect(errorSet, POLLPRI, fds);
    // One entry per socket, asking for everything its sets want.
    std::sort(fds.begin(), fds.end(), [](const pollfd& a, const pollfd& b) { return a.fd < b.fd; });
    // Compacts in place: out never passes i, so no entry is overwritten before it is read. Socket
    // 7 in both the read and write sets ends as one entry asking for POLLIN, POLLRDHUP and
    // POLLOUT.
    size_t out = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (out > 0 && fds[out - 1].fd == fds[i].fd)
            fds[out - 1].events |= fds[i].events;
        else
            fds[out++] = fds[i];
    }
    fds.resize(out);

    timespec ts{};
    timespec* timeout = nullptr;
    if (seconds >= 0) {
        // ppoll rejects a tv_nsec of 1000000000 or more, so whole seconds are carried over: 2 s
        // and 1500000 us give 3 s and 500000000 ns.
        ts.tv_sec = seconds + microseconds / 1000000;
        ts.tv_nsec = static_cast<long>(microseconds % 1000000) * 1000;
        timeout = &ts;
    }
    const int n = ::ppoll(fds.data(), fds.size(), timeout, nullptr);
    if (n < 0) {
        if (errno == EINTR) {
            // No revents can match a mask of 0, so this empties the sets, just as a time-out does.
            keepReady(readSet, 0, fds);
            keepReady(writeSet, 0, fds);
            keepReady(errorSet, 0, fds);
            return 0;
        }
        return -1;
    }
    for (const pollfd& p : fds) {
        // Tested before any set is trimmed, so on this failure the sets still hold what the caller
        // put in.
        if ((p.revents & POLLNVAL) != 0)
            return -1;
    }
    // A socket ready in two sets counts twice.
    int32_t ready = keepReady(readSet, kReadReady, fds);
    ready += keepReady(writeSet, kWriteReady, fds);
    ready += keepReady(errorSet, kErrorReady, fds);
    return ready;
}
