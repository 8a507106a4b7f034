// CPlaybackDataQueue: the stream data of a playback between the thread that receives it and the
// session thread that feeds the decoder, in blocks of up to 8192 bytes. Blocks are recycled
// through a free list (up to the spare limit), so steady streaming allocates nothing; at most the
// block limit of data blocks are queued. Level tells the owner when to pause its source (high,
// from 1500 blocks on) and when to resume it (low, at 200 blocks or fewer).
//
// Threads: every operation takes the queue's lock; one consumer peeks and pops.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

class CPlaybackDataQueue {
public:
    static constexpr uint32_t kBlockBytes = 8192;
    static constexpr uint32_t kHighMark = 1500;
    static constexpr uint32_t kLowMark = 200;
    enum Level { kLevelNormal = 0, kLevelHigh = 1, kLevelLow = 2 };

    CPlaybackDataQueue(uint32_t blockLimit, uint32_t spareLimit);
    CPlaybackDataQueue(const CPlaybackDataQueue&) = delete;
    CPlaybackDataQueue& operator=(const CPlaybackDataQueue&) = delete;

    // 1 when all of it was queued; 0 when the blocks for it cannot be had (nothing is queued).
    int32_t Push(const uint8_t* data, uint32_t length);
    // The oldest block's unread data, or none.
    const uint8_t* PeekData();
    // Its unread length, or 0.
    uint32_t PeekSize();
    // Drops the oldest block.
    void PopBlock();
    // Frees every block of both lists.
    void Clear();
    int32_t Level();

    uint32_t TotalBytes();
    uint32_t DataBlocks();
    uint32_t FreeBlocks();

private:
    struct Block {
        uint8_t data[kBlockBytes];
        uint32_t length = 0;
        uint32_t offset = 0;
    };

    std::list<std::unique_ptr<Block>> free_;  // guarded by lock_
    std::list<std::unique_ptr<Block>> data_;  // guarded by lock_, oldest first
    uint32_t total_ = 0;                      // guarded by lock_
    const uint32_t spareLimit_;
    const uint32_t blockLimit_;
    std::mutex lock_;
};
