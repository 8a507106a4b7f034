// Blocks of one size for objects made on one thread and let go on others (a picture handed from
// the player's thread to the windows'): a block let go comes back to its pool instead of to the
// heap of whichever thread let go of it, so a stream of such objects takes no heap once warm and
// no thread's heap grows with blocks that another thread freed into it.
//
//   auto pool = std::make_shared<BlockPool>(8);
//   std::shared_ptr<Frame> frame = std::allocate_shared<Frame>(PoolAllocator<Frame>(pool));
//
// The object's destructor runs when its last holder lets go, as with make_shared; only its memory
// (the object and its count, in one block) is kept. The pool serves the first size asked of it;
// another size, or a block over the spares kept, goes to and from the heap as usual. The pool
// lives as long as any block made from it (each block's count holds the pool).
//
// Threads: any.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

class BlockPool {
public:
    // Keeps up to maxSpares blocks let go for the next ones.
    explicit BlockPool(size_t maxSpares) : maxSpares_(maxSpares) { spares_.reserve(maxSpares); }
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool()
    {
        for (void* block : spares_) {
            ::operator delete(block);
        }
    }

    void* Take(size_t bytes)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (bytes_ == 0) {
                bytes_ = bytes;
            }
            if (bytes == bytes_ && !spares_.empty()) {
                void* block = spares_.back();
                spares_.pop_back();
                return block;
            }
        }
        return ::operator new(bytes);
    }

    void Give(void* block, size_t bytes)
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (bytes == bytes_ && spares_.size() < maxSpares_) {
                spares_.push_back(block);
                return;
            }
        }
        ::operator delete(block);
    }

    // Blocks kept for the next ones now.
    size_t Spares() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return spares_.size();
    }

private:
    const size_t maxSpares_;
    mutable std::mutex lock_;
    size_t bytes_ = 0;           // the size served; guarded by lock_
    std::vector<void*> spares_;  // guarded by lock_; never above maxSpares_ (reserved: no heap here)
};

// The allocator std::allocate_shared makes a pooled object with.
template <typename T>
class PoolAllocator {
public:
    using value_type = T;

    explicit PoolAllocator(std::shared_ptr<BlockPool> pool) : pool_(std::move(pool)) {}
    template <typename U>
    PoolAllocator(const PoolAllocator<U>& other) : pool_(other.pool())
    {
    }

    T* allocate(size_t n) { return static_cast<T*>(pool_->Take(n * sizeof(T))); }
    void deallocate(T* block, size_t n) { pool_->Give(block, n * sizeof(T)); }

    const std::shared_ptr<BlockPool>& pool() const { return pool_; }
    template <typename U>
    bool operator==(const PoolAllocator<U>& other) const
    {
        return pool_ == other.pool();
    }

private:
    std::shared_ptr<BlockPool> pool_;
};
