// The program's settings of the C library's allocator, made first thing in main().
//
// glibc gives a block of at least its mapping threshold a mapping of its own, which goes back to
// the system when the block is freed; out of the box the threshold rises to the size of the largest
// such block freed (up to 32 MiB). The video windows' pictures and their painters' room are sized
// by the windows: once a window shown large (a layout of one window, an enlarged one) lets go of
// blocks of several MiB, every block up to that size is carved from the heaps of the threads that
// make them instead, where the room freed stays with the heap (the main heap keeps up to twice the
// threshold free at its top, and every hole below it), so the resident memory climbs at switches of
// the grid's layout while the bytes in use do not. A fixed threshold keeps the blocks of a window's
// size mapped, so what a window lets go of goes back to the system: 256 KiB, under the pixels of one
// window of a 16-window grid on a 1920 x 1080 screen (384 KiB); a playing window's pictures come
// from pools, not from a block made for each.
#pragma once

#include <malloc.h>

#include <cstddef>

inline constexpr size_t kMappedBlockBytes = 256 * 1024;

inline void SetProgramAllocator()
{
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlockBytes));
}
