/*
 * Queues stream bytes as a chain of fixed-size blocks that move between a data list and a spare
 * list. Push fills blocks at the back, while the consumer looks at the front block with PeekData
 * and PeekSize and then drops it with PopBlock. Blocks change lists by splicing, so neither the
 * bytes nor the list nodes are copied. One lock guards both lists and the byte total, but each
 * call takes it separately: the peeked pointer is good only until the consumer pops or clears.
 */
#include "logic/playback/playbackdataqueue.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/log/clogger.h"

CPlaybackDataQueue::CPlaybackDataQueue(uint32_t blockLimit, uint32_t spareLimit)
    : spareLimit_(spareLimit), blockLimit_(blockLimit)
{
}

int32_t CPlaybackDataQueue::Push(const uint8_t* data, uint32_t length)
{
    if (data == nullptr || length == 0) {
        // An empty push succeeds without using a block; a null pointer with a length is refused.
        return length == 0 ? 1 : 0;
    }
    std::lock_guard<std::mutex> guard(lock_);
    // Rounds up in 64 bits, so a length near the 32-bit limit cannot wrap: 8192 bytes need 1
    // block, 8193 need 2.
    const uint64_t needed = (static_cast<uint64_t>(length) + kBlockBytes - 1) / kBlockBytes;
    // Each chunk takes a spare block, or a new one while fewer than the limit of data blocks exist.
    std::list<std::unique_ptr<Block>> taken;
    for (uint64_t i = 0; i < needed; ++i) {
        if (!free_.empty()) {
            taken.splice(taken.end(), free_, free_.begin());
            continue;
        }
        std::unique_ptr<Block> block;
        // New blocks are made only when no spare is left, so data and spare blocks together stay
        // within blockLimit_.
        if (data_.size() + taken.size() < blockLimit_) {
            block.reset(new (std::nothrow) Block);
            if (!block) {
                QEL_LOG(LOG_SEVERE, "get new block error.");
            }
        }
        if (!block) {
            // The blocks gathered so far become spares, which can take the list past spareLimit_
            // until a later push uses them.
            free_.splice(free_.end(), taken);
            return 0;
        }
        taken.push_back(std::move(block));
    }
    uint32_t at = 0;
    for (auto& block : taken) {
        const uint32_t chunk = std::min(kBlockBytes, length - at);
        std::memcpy(block->data, data + at, chunk);
        block->length = chunk;
        block->offset = 0;
        at += chunk;
    }
    data_.splice(data_.end(), taken);
    total_ += length;
    return 1;
}

const uint8_t* CPlaybackDataQueue::PeekData()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (data_.empty()) {
        return nullptr;
    }
    const Block& block = *data_.front();
    return block.data + block.offset;
}

uint32_t CPlaybackDataQueue::PeekSize()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (data_.empty()) {
        return 0;
    }
    const Block& block = *data_.front();
    return block.length - block.offset;
}

void CPlaybackDataQueue::PopBlock()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (data_.empty()) {
        return;
    }
    // The block's full length comes off, matching what Push added for it.
    total_ -= data_.front()->length;
    if (free_.size() < spareLimit_) {
        free_.splice(free_.end(), data_, data_.begin());
    } else {
        data_.pop_front();
    }
}

void CPlaybackDataQueue::Clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    data_.clear();
    free_.clear();
    total_ = 0;
}

int32_t CPlaybackDataQueue::Level()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Blocks are counted, not bytes, so many small pushes reach the high mark with little data.
    if (data_.size() >= kHighMark) {
        return kLevelHigh;
    }
    if (data_.size() <= kLowMark) {
        return kLevelLow;
    }
    return kLevelNormal;
}

uint32_t CPlaybackDataQueue::TotalBytes()
{
    std::lock_guard<std::mutex> guard(lock_);
    return total_;
}

uint32_t CPlaybackDataQueue::DataBlocks()
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<uint32_t>(data_.size());
}

uint32_t CPlaybackDataQueue::FreeBlocks()
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<uint32_t>(free_.size());
}
