// Memory for the nodes of one organisation tree, taken in large blocks and given back all at
// once. While a NodeArenaScope is open on a thread, every node, text and collection entry made on
// that thread comes from its arena; deleting such a node runs its destructor only. The arena must
// outlive its nodes.
//
// A parsed tree takes one piece of its arena per node, text and entry, hundreds of thousands of
// them: the take from the current block is inline, only a new block costs a call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class NodeArena {
public:
    NodeArena() = default;
    ~NodeArena();
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;
    // Unmaps now the large blocks kept from the trees given back, which the next large trees
    // would otherwise take first.
    static void DropKeptBlocks();

    // Tells the arena that its tree will take about bytes: a large tree takes blocks of huge pages
    // from its first node on.
    void Expect(size_t bytes) noexcept { large_ = large_ || bytes >= kLargeFrom; }

    // size bytes aligned to 8 for a node (no node class asks for more), or null when memory runs
    // out.
    void* Allocate(size_t size) noexcept { return Take(size, 8); }
    // size bytes of text at an even address, or null when memory runs out.
    char* AllocateText(size_t size) noexcept { return static_cast<char*>(Take(size, 2)); }
    // A block of its own of size bytes for the document a tree is read from, kept as long as the
    // arena so that the tree's texts may point into it; null when memory runs out.
    char* AllocateDocument(size_t size) noexcept;

    // The address ranges [first, second) of the arena's memory (its blocks and documents), by
    // address: a text of a tree lies in it or not.
    std::vector<std::pair<const char*, const char*>> Ranges() const;

private:
    // Small trees take small blocks; past kLargeFrom bytes a tree takes blocks of huge pages,
    // so that a large organisation costs a page fault per 2 MB instead of one per 4 KB.
    static constexpr size_t kSmallBlock = size_t{256} << 10;
    static constexpr size_t kLargeBlock = size_t{2} << 20;
    static constexpr size_t kLargeFrom = size_t{4} << 20;
    struct Block {
        char* memory;
        size_t size;
        bool mapped;
    };

    // alignment is a power of two.
    void* Take(size_t size, size_t alignment) noexcept
    {
        // Texts and nodes share the blocks: a node after a text starts at the next aligned address.
        const size_t pad = static_cast<size_t>(-reinterpret_cast<uintptr_t>(next_)) & (alignment - 1);
        const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
        if (rounded >= size && pad <= left_ && rounded <= left_ - pad) {
            char* p = next_ + pad;
            next_ = p + rounded;
            left_ -= pad + rounded;
            return p;
        }
        return TakeFromNewBlock(rounded >= size ? rounded : SIZE_MAX);
    }
    // size bytes (a multiple of every alignment asked for) at the start of a new block.
    void* TakeFromNewBlock(size_t size) noexcept;

    std::vector<Block> blocks_;
    size_t total_ = 0;
    bool large_ = false;
    char* next_ = nullptr;
    size_t left_ = 0;
};

class NodeArenaScope {
public:
    explicit NodeArenaScope(NodeArena* arena);
    ~NodeArenaScope();
    NodeArenaScope(const NodeArenaScope&) = delete;
    NodeArenaScope& operator=(const NodeArenaScope&) = delete;

private:
    NodeArena* previous_;
};

namespace nodearena {

// The arena open on this thread (innermost NodeArenaScope), or null.
extern thread_local constinit NodeArena* t_open;

inline NodeArena* current() noexcept
{
    return t_open;
}

// Nodes and collection entries are preceded by a word that tells where their memory came from
// (nodes and entries hold pointers and numbers of at most 8 bytes: a header of 8 keeps them
// aligned).
constexpr size_t kHeader = 8;
enum : unsigned char { kFromHeap = 0, kFromArena = 1 };

// size bytes from arena behind their header, or null when memory runs out.
inline void* TakeMarked(NodeArena* arena, size_t size) noexcept
{
    void* base = arena->Allocate(size + kHeader);
    if (base == nullptr)
        return nullptr;
    *static_cast<unsigned char*>(base) = kFromArena;
    return static_cast<char*>(base) + kHeader;
}

// size bytes from the heap behind their header, or null when memory runs out.
void* TakeMarkedFromHeap(size_t size) noexcept;

// Gives memory from TakeMarked or TakeMarkedFromHeap back: heap memory is freed, arena memory
// left to its arena.
void FreeMarked(void* p) noexcept;

}  // namespace nodearena
