/*
 * Exercises the socket sets and the wait on real descriptors: duplicates and the capacity limit,
 * ready counts per set, time-out against failure, and a descriptor number above the range of a
 * classic fd_set. Since OV_Select trims the sets it is given, the tests refill them before waiting
 * again.
 */
#include "base/net/ov_fdset.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(OV_FdSet, AddsEachSocketOnceAndLeavesAFullSetUnchanged)
{
    OV_FdSet set;
    set.add(5);
    set.add(5);
    set.add(-1);
    EXPECT_EQ(set.count(), 1);
    // Socket 5 is already in, so this adds the 4095 numbers 100 to 4194, and 99999 below is
    // certain to be new.
    for (int fd = 100; set.count() < OV_FdSet::kCapacity; ++fd)
        set.add(fd);
    set.add(99999);
    EXPECT_EQ(set.count(), 4096);
    EXPECT_FALSE(set.isSet(99999));
    set.remove(5);
    EXPECT_FALSE(set.isSet(5));
}

TEST(OV_Select, ReportsReadyEntriesPerSet)
{
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    OV_FdSet readSet, writeSet;
    readSet.add(sv[0]);
    readSet.add(sv[1]);
    writeSet.add(sv[0]);
    // Nothing to read yet; sv[0] writable.
    EXPECT_EQ(OV_Select(&readSet, &writeSet, nullptr, 0, 0), 1);
    EXPECT_EQ(readSet.count(), 0);
    EXPECT_TRUE(writeSet.isSet(sv[0]));

    ASSERT_EQ(::write(sv[1], "x", 1), 1);
    readSet.zero();
    readSet.add(sv[0]);
    readSet.add(sv[1]);
    writeSet.zero();
    // The write set was emptied, so the single entry counted is sv[0], which receives what was
    // written to sv[1].
    EXPECT_EQ(OV_Select(&readSet, &writeSet, nullptr, 0, 1000), 1);
    EXPECT_TRUE(readSet.isSet(sv[0]));
    EXPECT_FALSE(readSet.isSet(sv[1]));
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST(OV_Select, TimesOutWithNothingReady)
{
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    OV_FdSet readSet;
    readSet.add(sv[0]);
    EXPECT_EQ(OV_Select(&readSet, nullptr, nullptr, 0, 20000), 0);
    EXPECT_EQ(readSet.count(), 0);
    // The time-out emptied the set, so this is its only socket and the -1 can come from nothing
    // else.
    readSet.add(12345);  // not open
    EXPECT_EQ(OV_Select(&readSet, nullptr, nullptr, 0, 0), -1);
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST(OV_Select, WorksAboveDescriptor1023)
{
    rlimit lim{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
    if (lim.rlim_cur < 2100) {
        rlimit raised = lim;
        // The soft limit may be raised only up to the hard one; descriptor 2048 needs a limit of
        // at least 2049.
        raised.rlim_cur = lim.rlim_max < 2100 ? lim.rlim_max : 2100;
        ::setrlimit(RLIMIT_NOFILE, &raised);
        ::getrlimit(RLIMIT_NOFILE, &raised);
        if (raised.rlim_cur < 2100)
            GTEST_SKIP() << "descriptor limit too low";
    }
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    const int high = 2048;
    // The copy shares its open socket with sv[0], so the byte written to sv[1] is readable through
    // it too.
    ASSERT_EQ(::dup2(sv[0], high), high);
    ASSERT_EQ(::write(sv[1], "x", 1), 1);
    OV_FdSet readSet;
    readSet.add(high);
    EXPECT_EQ(OV_Select(&readSet, nullptr, nullptr, 1, 0), 1);
    EXPECT_TRUE(readSet.isSet(high));
    ::close(high);
    ::close(sv[0]);
    ::close(sv[1]);
    ::setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace
