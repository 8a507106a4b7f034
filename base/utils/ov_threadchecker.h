// A debug check that code meant for one thread runs on it: the checker binds to the first thread
// that asks and answers whether the caller is that thread. QEL_ASSERT_THREAD(checker) asserts it
// in debug builds and costs nothing in release builds.
#pragma once

#include <atomic>
#include <cassert>
#include <functional>
#include <thread>

class OV_ThreadChecker {
public:
    // True on the bound thread; the first call binds the calling thread.
    bool CalledOnValidThread()
    {
        const size_t self = std::hash<std::thread::id>{}(std::this_thread::get_id()) | 1u;  // 0 is "unbound"
        size_t expected = 0;
        if (owner_.compare_exchange_strong(expected, self)) {
            return true;
        }
        return expected == self;
    }
    // Forgets the bound thread (the object moves to another thread, e.g. before its own starts).
    void Detach() { owner_.store(0); }

private:
    std::atomic<size_t> owner_{0};
};

#ifdef NDEBUG
#define QEL_ASSERT_THREAD(checker) ((void)0)
#else
#define QEL_ASSERT_THREAD(checker) assert((checker).CalledOnValidThread())
#endif
