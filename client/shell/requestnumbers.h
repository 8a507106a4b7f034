// The one counter of query keys, sequence numbers, playback ids and download ids: every call
// raises it with an interlocked increment and the new value is the id. Any thread.
#pragma once

#include <atomic>
#include <cstdint>

class CRequestNumbers {
public:
    int32_t Next() { return last_.fetch_add(1, std::memory_order_relaxed) + 1; }

private:
    std::atomic<int32_t> last_{0};
};
