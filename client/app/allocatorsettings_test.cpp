// The program's allocator settings, against glibc's allocator itself: the program is built without
// the sanitizers in every tree (their allocator would stand in glibc's place; should it be, the test
// skips).
#include "client/app/allocatorsettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "base/test/heap_calls.h"

namespace {

// Touches every page of a block, as a painter filling it does.
void* Filled(size_t bytes)
{
    void* block = std::malloc(bytes);
    if (block != nullptr) {
        std::memset(block, 1, bytes);
        asm volatile("" : : "r"(block) : "memory");  // the block is made and filled, not left out
    }
    return block;
}

// After a window shown large let go of its room, the room of a smaller window is still mapped on
// its own and goes back to the system when freed, instead of being carved from the heap that keeps
// it.
TEST(ProgramAllocator, AWindowsRoomIsMappedAndGivenBackAfterALargerWindowsWasFreed)
{
    if (HeapCallsCountable()) {
        GTEST_SKIP() << "the sanitizers' allocator is not glibc's";
    }
    SetProgramAllocator();
    std::free(Filled(8 << 20));  // a full-screen window's pixels

    const size_t mappedBefore = mallinfo2().hblkhd;
    void* room = Filled(1 << 20);  // a window of a 4-window grid
    ASSERT_NE(room, nullptr);
    const size_t mappedWith = mallinfo2().hblkhd;
    std::free(room);
    const size_t mappedAfter = mallinfo2().hblkhd;

    EXPECT_GE(mappedWith - mappedBefore, size_t{1} << 20);
    EXPECT_EQ(mappedAfter, mappedBefore);
}

}  // namespace
