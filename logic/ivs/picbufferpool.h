// Analytics alarm pictures waiting for the picture thread, kept in recycled fixed-size blocks so that
// steady traffic allocates nothing and the memory they hold stays bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

struct PIC_BLOCK {
    static constexpr size_t kDataSize = 10240;
    uint8_t data[kDataSize];
    int32_t total;   // length of the picture the block belongs to
    int32_t used;    // bytes used in this block
    int32_t serial;  // numbers the blocks made since the last pool was created
};

class CPicBufferPool {
public:
    static constexpr size_t kMaxBlocks = 2560;

    CPicBufferPool();
    CPicBufferPool(const CPicBufferPool&) = delete;
    CPicBufferPool& operator=(const CPicBufferPool&) = delete;

    // Keeps a copy of a picture: its buffer id (0, 1, ...), or -1 when the pool cannot take it.
    int32_t Store(int32_t length, const uint8_t* data);
    // Copies a picture out into out (capacity bytes) and recycles its blocks: the byte count, or -1 for
    // an unknown id or a picture larger than capacity (its blocks are recycled all the same).
    int32_t Take(int32_t id, uint8_t* out, size_t capacity);

    size_t BlocksMade() const;
    size_t BlocksFree() const;
    size_t Pictures() const;

private:
    using BlockList = std::vector<PIC_BLOCK*>;

    mutable std::mutex lock_;
    std::map<int32_t, BlockList*> pictures_;
    int32_t nextId_ = 0;
    std::vector<BlockList*> freeLists_;
    std::list<std::unique_ptr<BlockList>> allLists_;
    std::vector<PIC_BLOCK*> freeBlocks_;
    std::list<std::unique_ptr<PIC_BLOCK>> allBlocks_;
};
