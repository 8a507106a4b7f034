// Test helper: counts the heap calls made while counting is on, on any thread, through the
// sanitizers' allocation hooks. HeapCallsCountable() is false in a build without them (a test then
// skips what it would count).
#pragma once

#include <atomic>
#include <cstddef>

// The sanitizers' allocation hooks (absent from a build without them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*)) __attribute__((weak));

struct HeapCalls {
    long allocations = 0;
    long frees = 0;
    long large = 0;  // allocations of kLargeHeapBlock bytes or more
};

inline constexpr size_t kLargeHeapBlock = 64 * 1024;

namespace heapcalls {
inline std::atomic<bool> counting{false};
inline std::atomic<long> allocations{0};
inline std::atomic<long> frees{0};
inline std::atomic<long> large{0};

inline void CountAllocation(const volatile void*, size_t size)
{
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        large.fetch_add(size >= kLargeHeapBlock ? 1 : 0, std::memory_order_relaxed);
    }
}

inline void CountFree(const volatile void*)
{
    if (counting.load(std::memory_order_relaxed)) {
        frees.fetch_add(1, std::memory_order_relaxed);
    }
}
}  // namespace heapcalls

// Installs the counting hooks once; false without the sanitizers.
inline bool HeapCallsCountable()
{
    if (__sanitizer_install_malloc_and_free_hooks == nullptr) {
        return false;
    }
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks(&heapcalls::CountAllocation, &heapcalls::CountFree) != 0;
    return installed;
}

// The heap calls fn makes (and any other thread meanwhile). Not nested.
template <typename Fn>
HeapCalls CountHeapCalls(const Fn& fn)
{
    heapcalls::allocations = 0;
    heapcalls::frees = 0;
    heapcalls::large = 0;
    heapcalls::counting = true;
    fn();
    heapcalls::counting = false;
    return HeapCalls{heapcalls::allocations.load(), heapcalls::frees.load(), heapcalls::large.load()};
}
