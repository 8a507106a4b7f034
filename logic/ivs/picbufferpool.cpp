/*
 * Splits each stored picture over fixed-size blocks and hands it back whole, once, under the id it
 * was given. Store takes blocks from the free list before making new ones; Take copies them out,
 * wipes them and returns them to that list. The two "all" lists own the memory, while the free
 * lists and the picture map hold plain pointers into them, so nothing is released before the pool
 * goes. One mutex guards all of this.
 */
#include "logic/ivs/picbufferpool.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "base/log/clogger.h"

namespace {

// Shared by all pools, each of which has its own lock, hence atomic.
std::atomic<int32_t> gBlockSerial{0};

}  // namespace

CPicBufferPool::CPicBufferPool()
{
    gBlockSerial = 0;
}

int32_t CPicBufferPool::Store(int32_t length, const uint8_t* data)
{
    if (length < 0 || (length > 0 && data == nullptr))
        return -1;
    std::lock_guard lock(lock_);
    // Rounds up: 10240 bytes need 1 block, 10241 need 2, and an empty picture needs none but still
    // gets an id.
    const size_t needed = (static_cast<size_t>(length) + PIC_BLOCK::kDataSize - 1) / PIC_BLOCK::kDataSize;
    // Checked before anything is taken, so a refused picture leaves the pool unchanged. At most
    // 2559 blocks are ever made. The first test also keeps the subtraction from wrapping below
    // zero.
    if (freeBlocks_.size() < needed && allBlocks_.size() + (needed - freeBlocks_.size()) > kMaxBlocks - 1)
        return -1;

    BlockList* list = nullptr;
    if (!freeLists_.empty()) {
        list = freeLists_.back();
        freeLists_.pop_back();
    } else {
        allLists_.push_back(std::make_unique<BlockList>());
        list = allLists_.back().get();
    }
    list->clear();
    for (size_t i = 0; i < needed; ++i) {
        PIC_BLOCK* block = nullptr;
        if (!freeBlocks_.empty()) {
            block = freeBlocks_.back();
            freeBlocks_.pop_back();
        } else {
            allBlocks_.push_back(std::make_unique<PIC_BLOCK>());
            block = allBlocks_.back().get();
            block->serial = gBlockSerial++;
        }
        const size_t offset = i * PIC_BLOCK::kDataSize;
        // The last block takes the remainder: 10241 bytes are stored as 10240 and 1.
        const size_t piece = std::min(PIC_BLOCK::kDataSize, static_cast<size_t>(length) - offset);
        std::memcpy(block->data, data + offset, piece);
        block->total = length;
        block->used = static_cast<int32_t>(piece);
        list->push_back(block);
    }
    const int32_t id = nextId_++;
    pictures_[id] = list;
    QEL_LOG(LOG_FINE, "Pic Buffer map size: %d", static_cast<int>(pictures_.size()));
    return id;
}

int32_t CPicBufferPool::Take(int32_t id, uint8_t* out, size_t capacity)
{
    std::lock_guard lock(lock_);
    const auto it = pictures_.find(id);
    if (it == pictures_.end())
        return -1;
    BlockList* list = it->second;
    size_t total = 0;
    for (const PIC_BLOCK* block : *list)
        total += static_cast<size_t>(block->used);
    // Decided for the whole picture before copying, so out never receives a part of one. A picture
    // that does not fit is still recycled below and cannot be asked for again.
    const bool fits = out != nullptr && total <= capacity;
    size_t copied = 0;
    for (PIC_BLOCK* block : *list) {
        if (fits)
            std::memcpy(out + copied, block->data, static_cast<size_t>(block->used));
        copied += static_cast<size_t>(block->used);
        std::memset(block->data, 0, sizeof block->data);
        block->total = 0;
        block->used = 0;
        freeBlocks_.push_back(block);
    }
    list->clear();
    freeLists_.push_back(list);
    pictures_.erase(it);
    return fits ? static_cast<int32_t>(copied) : -1;
}

size_t CPicBufferPool::BlocksMade() const
{
    std::lock_guard lock(lock_);
    return allBlocks_.size();
}

size_t CPicBufferPool::BlocksFree() const
{
    std::lock_guard lock(lock_);
    return freeBlocks_.size();
}

size_t CPicBufferPool::Pictures() const
{
    std::lock_guard lock(lock_);
    return pictures_.size();
}
