// The socket sets of the select-style interface, waited on with poll(): a set holds up to 4096
// sockets whatever their numbers, so a process with thousands of descriptors still works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class OV_FdSet {
public:
    static constexpr int32_t kCapacity = 4096;

    OV_FdSet() { fds_.reserve(16); }

    void zero() { fds_.clear(); }
    // A socket already in the set is not added again, and a full set is left unchanged.
    void add(int fd);
    void remove(int fd);
    bool isSet(int fd) const;
    int32_t count() const { return static_cast<int32_t>(fds_.size()); }
    int socketAt(int32_t i) const { return fds_[static_cast<size_t>(i)]; }
    // Keeps, in order, the sockets for which keep(fd) holds; allocates nothing.
    template <class Keep>
    void retain(Keep keep)
    {
        size_t out = 0;
        for (int fd : fds_)
            if (keep(fd))
                fds_[out++] = fd;
        fds_.resize(out);
    }

private:
    std::vector<int> fds_;
};

// Waits like select(): at most seconds + microseconds (forever with a negative seconds value)
// until a socket of the read set is readable (data, end of stream or error), one of the write set
// writable (or failed), or one of the error set has an error or urgent data. On return each set
// holds only its ready sockets. Returns the number of ready entries over the three sets, 0 at the
// time-out (or when a signal cut the wait short), -1 on failure (an invalid socket, for one).
// Any set may be null.
int32_t OV_Select(OV_FdSet* readSet, OV_FdSet* writeSet, OV_FdSet* errorSet, int32_t seconds, int32_t microseconds);
