/*
 * Exercises reference counts, their holder and the locks by watching effects from outside.
 * Destruction is seen through a counter that outlives the object, and a lock's state is probed
 * from a second thread. The threaded tests join their workers before reading the results, so plain
 * integers are enough for those checks.
 */
#include "base/ov_api/ov_refcount.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

#include "base/ov_api/ov_mutex.h"

namespace {

// Counts its own destructions in an integer owned by the test, which can still be read once the
// object is gone.
struct Tracked : OV_IAddRefAble {
    explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++*destroyed_; }
    int* destroyed_;
};

TEST(OV_IAddRefAble, NewObjectReleasedOnceIsDestroyed)
{
    int destroyed = 0;
    auto* obj = new Tracked(&destroyed);
    EXPECT_EQ(obj->refCount(), 0);
    EXPECT_EQ(obj->release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(OV_IAddRefAble, LastReleaseDestroys)
{
    int destroyed = 0;
    auto* obj = new Tracked(&destroyed);
    EXPECT_EQ(obj->addRef(), 1);
    EXPECT_EQ(obj->addRef(), 2);
    EXPECT_EQ(obj->release(), 1);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(obj->release(), 0);
    EXPECT_EQ(destroyed, 1);
}

// Adds all 8000 references before any thread starts, so the count cannot reach 0 while releases
// are still to come. The one thread that brings it to 0 runs the destructor, and the joins make
// its write visible here.
TEST(OV_IAddRefAble, ConcurrentOwnersDestroyExactlyOnce)
{
    int destroyed = 0;
    auto* obj = new Tracked(&destroyed);
    constexpr int kThreads = 8;
    constexpr int kPerThread = 1000;
    for (int i = 0; i < kThreads * kPerThread; ++i)
        obj->addRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([obj] {
            for (int i = 0; i < kPerThread; ++i)
                obj->release();
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(destroyed, 1);
}

TEST(OV_Ref, HoldsOneReferenceThroughCopiesMovesAndResets)
{
    int destroyed = 0;
    {
        OV_Ref<Tracked> a = OV_MakeRef<Tracked>(&destroyed);
        EXPECT_EQ(a->refCount(), 1);
        OV_Ref<Tracked> b = a;  // copy: a second reference
        EXPECT_EQ(a->refCount(), 2);
        OV_Ref<Tracked> c = std::move(b);  // move: handed over
        // A moved-from holder is empty, which is why the count stays at 2 and does not drop when b
        // goes.
        EXPECT_FALSE(b);
        EXPECT_EQ(c->refCount(), 2);
        a.reset();
        EXPECT_EQ(destroyed, 0);
        // The assignment swaps the empty temporary with c, and the temporary's destructor then
        // releases the last reference, a having given up its own just above.
        c = OV_Ref<Tracked>();  // assignment releases the old one
        EXPECT_EQ(destroyed, 1);
    }
    // All three holders are empty at the end of the block, so leaving it must not release anything
    // again.
    EXPECT_EQ(destroyed, 1);
}

// The count goes 1 after addRef, still 1 after Adopt, then 2 when the second holder adds its own.
// Detach leaves it at 2, the end of the block releases the adopted one, and the detached reference
// is released by hand.
TEST(OV_Ref, AdoptAndDetachPassAnAddedReference)
{
    int destroyed = 0;
    auto* obj = new Tracked(&destroyed);
    obj->addRef();
    {
        OV_Ref<Tracked> held = OV_Ref<Tracked>::Adopt(obj);
        EXPECT_EQ(obj->refCount(), 1);
        OV_Ref<Tracked> other(obj);
        EXPECT_EQ(other.detach(), obj);  // the caller now owns other's reference
        EXPECT_EQ(obj->refCount(), 2);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(obj->release(), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST(OV_Atomic, IncrementAndDecrementReturnNewValue)
{
    std::atomic<int32_t> counter{5};
    EXPECT_EQ(OV_AtomicIncrement(&counter), 6);
    EXPECT_EQ(OV_AtomicDecrement(&counter), 5);
}

TEST(OV_Mutex, IsReentrant)
{
    OV_Mutex m;
    EXPECT_EQ(m.lock(), 0);
    EXPECT_EQ(m.lock(), 0);  // would deadlock if not re-entrant
    EXPECT_EQ(m.unlock(), 0);
    EXPECT_EQ(m.unlock(), 0);
}

TEST(OV_Mutex, SecondDestructionIsHarmless)
{
    alignas(OV_Mutex) unsigned char storage[sizeof(OV_Mutex)];
    auto* m = new (storage) OV_Mutex;
    m->~OV_Mutex();
    m->~OV_Mutex();  // must not delete the critical section again
}

// The probe needs its own thread: a re-entrant lock would let the thread that already holds it in
// again, so a try from the test's thread would prove nothing. A lock taken here is given back,
// leaving the state as it was.
bool lockableFromAnotherThread(OV_Mutex& m)
{
    bool taken = false;
    std::thread other([&] {
        taken = m.tryLock();
        if (taken)
            m.unlock();
    });
    other.join();
    return taken;
}

TEST(OV_Guard, HoldsForTheBlock)
{
    OV_Mutex m;
    {
        OV_Guard<OV_Mutex> g(m);
        EXPECT_EQ(g.ownerState(), 0);
        EXPECT_FALSE(lockableFromAnotherThread(m));
    }
    EXPECT_TRUE(lockableFromAnotherThread(m));
}

// The lock depth goes from 1 to 2 in the block and back to 1. A guard that unlocked twice would
// bring it to 0, and the other thread could then take the lock.
TEST(OV_Guard, UnlocksExactlyOnce)
{
    OV_Mutex m;
    m.lock();  // held once outside the guard: a second unlock by the guard would free it
    {
        OV_Guard<OV_Mutex> g(m);
    }
    EXPECT_FALSE(lockableFromAnotherThread(m));
    m.unlock();
    EXPECT_TRUE(lockableFromAnotherThread(m));
}

TEST(CNewMutex, ThreadMutexIsReentrantAndNullMutexNeverBlocks)
{
    auto* tm = new CThreadMutex;
    tm->addRef();
    EXPECT_EQ(tm->lock(), 0);
    EXPECT_EQ(tm->lock(), 0);
    EXPECT_EQ(tm->unlock(), 0);
    EXPECT_EQ(tm->unlock(), 0);
    // The object came from new and holds one reference, so this release frees it. The mutex is
    // fully unlocked by then, as its destruction requires.
    EXPECT_EQ(tm->release(), 0);

    // Lives on the stack, so it is never released: release would try to delete it. Its lock calls
    // need not balance.
    CNullMutex nm;
    EXPECT_EQ(nm.lock(), 0);
    EXPECT_EQ(nm.lock(), 0);
    EXPECT_EQ(nm.unlock(), 0);
}

TEST(CNewMutex, ThreadMutexExcludesOtherThreads)
{
    CThreadMutex m;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                CNewMutexGuard g(m);
                // A plain increment, so without the lock updates could be lost and the total could
                // fall short of 4 times 10000.
                ++counter;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 40000);
}

}  // namespace
