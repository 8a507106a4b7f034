/*
 * Manages the children of a tree node and the memory that nodes and their texts live in. A node
 * gets its block of child collections on the first Add; copying, swapping and clearing then go
 * through that block one collection at a time. An arena serves requests from heap blocks and, once
 * large, from mapped huge-page blocks that pass through a shared cache when the arena dies.
 * NodeArenaScope sets the arena open on the current thread, and a table beside the arenas keeps
 * alive the memory whose texts a tree shares.
 */
#include "model/organization/rudxmlnode.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "model/organization/nodetext.h"
#include "model/organization/rudcontroller.h"
#include "model/organization/rudcopy.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "model/organization/ruddomain.h"
#include "model/organization/rudmatrix.h"
#include "model/organization/rudserver.h"

// Allocated as one block, so a node without children carries none of these maps. A collection
// added here must also be added by hand to DeleteAll, SwapChildren, CopyTree and the two emptiness
// checks, or its children would be missed there.
struct RUDXmlNode::Children {
    RUDNodeMap<NodeKey, RUDDevice> devices;
    RUDNodeMap<NodeKey, RUDMatrix> matrices;
    RUDNodeMap<int32_t, RUDDepartment> departments;
    RUDNodeMap<NodeKey, RUDServer> decoders;
    RUDNodeMap<NodeKey, RUDDomain> domains;
    RUDNodeMap<NodeKey, RUDDoorController> doorControllers;
    RUDNodeMap<NodeKey, RUDAlarmController> alarmControllers;
    RUDNodeMap<NodeKey, CFLPEDevice> peDevices;

    void DeleteAll()
    {
        devices.DeleteAll();
        matrices.DeleteAll();
        departments.DeleteAll();
        decoders.DeleteAll();
        domains.DeleteAll();
        doorControllers.DeleteAll();
        alarmControllers.DeleteAll();
        peDevices.DeleteAll();
    }
};

namespace {

// The key of a child: its number, or the text of its id field.
template <typename Key>
const Key& KeyOf(const Key& key)
{
    return key;
}

// More specialised than the overload above, so it is chosen for text ids and gives the const char*
// the collections take as key.
template <size_t N>
const char* KeyOf(const NodeText<N>& text)
{
    return text.c_str();
}

// Clones every child of one collection into another, keyed by the child's own id field; a
// clone that cannot be made or added is dropped.
template <typename Map, typename Collection>
void CloneInto(const Map& source, Collection& target, RUDXmlNode* owner)
{
    // Recursion runs through Clone: RUDServer::Clone, for one, calls CopyTree on its copy, which
    // comes back here for the next level.
    for (const auto& item : source) {
        auto* clone = item.second->Clone();
        if (clone != nullptr && target.Add(KeyOf(clone->id), clone, owner) != 0)
            delete clone;
    }
}

}  // namespace

// Nodes hold pointers and numbers of at most 8 bytes: the header in front of each keeps them
// aligned.
static_assert(alignof(RUDDevice) <= nodearena::kHeader && alignof(RUDMatrix) <= nodearena::kHeader &&
                  alignof(RUDDepartment) <= nodearena::kHeader && alignof(RUDServer) <= nodearena::kHeader &&
                  alignof(RUDDomain) <= nodearena::kHeader && alignof(RUDDoorController) <= nodearena::kHeader &&
                  alignof(RUDAlarmController) <= nodearena::kHeader && alignof(CFLPEDevice) <= nodearena::kHeader,
              "nodes are aligned to 8");

thread_local constinit NodeArena* nodearena::t_open = nullptr;

namespace {

// A block of whole huge pages, aligned to one, or null.
char* MapHugeBlock(size_t size)
{
    const size_t span = size * 2;  // room to align the start to the block size
    void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    // Rounds up to a multiple of size, which must be a power of two for the mask to work. With
    // size 0x200000 and start 0x10001000 the result is 0x10200000: 0x1ff000 bytes are cut off in
    // front and 0x1000 behind, leaving exactly one block.
    const uintptr_t aligned = (start + size - 1) & ~(uintptr_t{size} - 1);
    // Both cuts are conditional because munmap fails for a length of 0.
    if (aligned > start)
        ::munmap(p, aligned - start);
    if (aligned + size < start + span)
        ::munmap(reinterpret_cast<void*>(aligned + size), start + span - (aligned + size));
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

// The large blocks of trees given back, kept for the next tree: a tree read again (a rebuild, a
// second user group) then writes to pages that are already there instead of faulting in and
// zeroing fresh ones, as a warm heap serves small blocks again. The kept blocks are marked
// free to the kernel, which may take their pages back under memory pressure.
class BlockCache {
public:
    char* Take()
    {
        // The block given back last is handed out first. It may still hold old bytes, so a taker
        // must not expect zeroed memory.
        const std::lock_guard<std::mutex> guard(lock_);
        return count_ > 0 ? blocks_[--count_] : nullptr;
    }

    // False when the cache is full (the caller unmaps the block).
    bool Give(char* block, size_t size)
    {
        ::madvise(block, size, MADV_FREE);
        // The block is marked free before it is entered in the list. Once listed, another thread
        // may take it and write to it, and marking it then could discard that thread's data.
        const std::lock_guard<std::mutex> guard(lock_);
        if (count_ == kKept)
            return false;
        blocks_[count_++] = block;
        return true;
    }

    void Drop(size_t size)
    {
        const std::lock_guard<std::mutex> guard(lock_);
        for (; count_ > 0; --count_)
            ::munmap(blocks_[count_ - 1], size);
    }

private:
    // No sizes are stored with the blocks, so all of them must have one size: the arena maps only
    // blocks of kLargeBlock, and DropKeptBlocks unmaps with the same value.
    static constexpr size_t kKept = 32;
    std::mutex lock_;
    char* blocks_[kKept] = {};
    size_t count_ = 0;
};

BlockCache& Cache()
{
    // Never destroyed: a tree may be freed during exit, after static objects are gone.
    static BlockCache* const cache = new BlockCache;
    return *cache;
}

// The memory each arena keeps for texts its tree shares with another tree (rudcopy.h). Few
// arenas keep any: a table beside them rather than a member of every arena.
class KeptMemory {
public:
    using Kept = std::vector<std::shared_ptr<const NodeArena>>;

    void Add(const NodeArena* keeper, std::shared_ptr<const NodeArena> kept)
    {
        const std::lock_guard<std::mutex> guard(lock_);
        Kept& list = table_[keeper];
        // One reference per kept arena is enough, however many texts are shared with it.
        if (std::find(list.begin(), list.end(), kept) == list.end())
            list.push_back(std::move(kept));
    }

    Kept Of(const NodeArena* keeper)
    {
        // Returns a copy of the list, so the arenas in it stay alive while the caller reads them
        // after the lock is released.
        const std::lock_guard<std::mutex> guard(lock_);
        auto it = table_.find(keeper);
        return it == table_.end() ? Kept() : it->second;
    }

    // The memory keeper kept, taken out of the table: it is given back when the caller drops it
    // (outside the lock, as it may give back memory that other memory kept).
    Kept Take(const NodeArena* keeper)
    {
        const std::lock_guard<std::mutex> guard(lock_);
        auto it = table_.find(keeper);
        if (it == table_.end())
            return {};
        Kept kept = std::move(it->second);
        table_.erase(it);
        return kept;
    }

private:
    std::mutex lock_;
    std::map<const NodeArena*, Kept> table_;
};

KeptMemory& Kept()
{
    // Never destroyed, as the block cache.
    static KeptMemory* const kept = new KeptMemory;
    return *kept;
}

}  // namespace

void nodearena::Keep(const NodeArena* keeper, std::shared_ptr<const NodeArena> kept)
{
    // An arena that kept itself would hold a reference to itself in the table, and its destructor,
    // which clears the entry, would never run.
    if (keeper != nullptr && kept != nullptr && kept.get() != keeper)
        Kept().Add(keeper, std::move(kept));
}

void NodeArena::DropKeptBlocks()
{
    Cache().Drop(kLargeBlock);
}

NodeArena::~NodeArena()
{
    for (const Block& b : blocks_) {
        if (b.mapped) {
            if (!Cache().Give(b.memory, b.size))
                ::munmap(b.memory, b.size);
        } else {
            delete[] b.memory;
        }
    }
    // The returned list dies at the end of this statement, with the lock already released. That
    // may destroy further arenas, which come back to the same table and would deadlock on a held
    // lock. The entry must go in any case: the table is keyed by address, and a later arena could
    // get this one.
    Kept().Take(this);
}

void* NodeArena::TakeFromNewBlock(size_t size) noexcept
{
    Block block{nullptr, 0, false};
    // Large blocks are used when large_ is set or the arena has grown to kLargeFrom, and only for
    // requests that fit into one. If no block can be had from the cache or the kernel, the heap
    // path below takes over, with a block of at least kSmallBlock bytes.
    if ((large_ || total_ >= kLargeFrom) && size <= kLargeBlock) {
        char* memory = Cache().Take();
        block = {memory != nullptr ? memory : MapHugeBlock(kLargeBlock), kLargeBlock, true};
    }
    if (block.memory == nullptr) {
        block.size = size > kSmallBlock ? size : kSmallBlock;
        block.memory = new (std::nothrow) char[block.size];
        block.mapped = false;
        if (block.memory == nullptr)
            return nullptr;
    }
    // Growing the list by hand keeps the only step that can throw inside the try, where the new
    // block can still be given back; the push_back after it never reallocates. Capacities asked
    // for run 8, 24, 56.
    if (blocks_.size() == blocks_.capacity()) {
        try {
            blocks_.reserve(blocks_.size() * 2 + 8);
        } catch (...) {
            if (block.mapped)
                ::munmap(block.memory, block.size);
            else
                delete[] block.memory;
            return nullptr;
        }
    }
    blocks_.push_back(block);
    total_ += block.size;
    // From here on requests are cut from the new block. What was left of the previous one stays
    // unused until the arena is destroyed.
    next_ = block.memory + size;
    left_ = block.size - size;
    return block.memory;
}

std::vector<std::pair<const char*, const char*>> NodeArena::Ranges() const
{
    std::vector<std::pair<const char*, const char*>> ranges;
    ranges.reserve(blocks_.size());
    for (const Block& b : blocks_)
        ranges.emplace_back(b.memory, b.memory + b.size);
    // Kept arenas may keep others, so this recurses, and keeping must not form a cycle. An arena
    // reached by two ways has its ranges listed twice.
    for (const auto& kept : Kept().Of(this)) {
        const auto more = kept->Ranges();
        ranges.insert(ranges.end(), more.begin(), more.end());
    }
    // Pairs compare by their first member, so the ranges end up ordered by start address.
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

char* NodeArena::AllocateDocument(size_t size) noexcept
{
    char* memory = new (std::nothrow) char[size > 0 ? size : 1];
    if (memory == nullptr)
        return nullptr;
    try {
        // From here the arena owns the buffer and frees it in its destructor. next_, left_ and
        // total_ are not touched, so no node is cut from the document and its size does not count
        // towards kLargeFrom.
        blocks_.push_back(Block{memory, size, false});
    } catch (...) {
        delete[] memory;
        return nullptr;
    }
    return memory;
}

void* nodearena::TakeMarkedFromHeap(size_t size) noexcept
{
    // The first byte of the header records where the memory came from, and the caller gets the
    // address just behind the header.
    void* base = std::malloc(size + kHeader);
    if (base == nullptr)
        return nullptr;
    *static_cast<unsigned char*>(base) = kFromHeap;
    return static_cast<char*>(base) + kHeader;
}

void nodearena::FreeMarked(void* p) noexcept
{
    if (p == nullptr)
        return;
    // Only valid for pointers that have such a header in front. Without the heap mark nothing is
    // freed, as free() accepts only addresses that malloc returned.
    void* base = static_cast<char*>(p) - kHeader;
    if (*static_cast<unsigned char*>(base) == kFromHeap)
        std::free(base);
}

// Throws when memory runs out, unlike TakeMarkedFromHeap, which returns null.
char* nodetext::AllocateOnHeap(size_t bytes)
{
    void* p = std::malloc(bytes);
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<char*>(p);
}

void nodetext::Free(char* text) noexcept
{
    std::free(text);
}

NodeArenaScope::NodeArenaScope(NodeArena* arena) : previous_(nodearena::t_open)
{
    // Scopes nest: with A open, a scope for B makes B current and its end brings A back. They must
    // therefore end in reverse order on the thread that opened them. A null arena leaves none open
    // for the duration.
    nodearena::t_open = arena;
}

NodeArenaScope::~NodeArenaScope()
{
    nodearena::t_open = previous_;
}

RUDXmlNode::~RUDXmlNode()
{
    // The derived part is already destroyed here, so only the collections of this class are
    // emptied; the block holding them goes afterwards with children_.
    RUDXmlNode::Clear();
}

void RUDXmlNode::Clear()
{
    // The emptied block stays allocated for later children. ReleaseChildren gives it back too.
    if (children_)
        children_->DeleteAll();
}

void RUDXmlNode::ReleaseChildren()
{
    RUDXmlNode::Clear();
    children_.reset();
}

void RUDXmlNode::SwapChildren(RUDXmlNode& other)
{
    children_.swap(other.children_);
    // After the swap the direct children still name their former owner as parent. Deeper levels
    // need no change, since their parents have not moved.
    for (RUDXmlNode* node : {this, &other}) {
        const Children* c = node->children_.get();
        if (c == nullptr)
            continue;
        auto reparent = [node](const auto& items) {
            for (const auto& item : items)
                item.second->parent = node;
        };
        reparent(c->devices.Items());
        reparent(c->matrices.Items());
        reparent(c->departments.Items());
        reparent(c->decoders.Items());
        reparent(c->domains.Items());
        reparent(c->doorControllers.Items());
        reparent(c->alarmControllers.Items());
        reparent(c->peDevices.Items());
    }
}

RUDXmlNode::Children* RUDXmlNode::Kids()
{
    // Built by placement new in memory from nodemap::Allocate, which is why ChildrenDeleter runs
    // the destructor itself and then calls nodemap::Free instead of using delete.
    if (!children_)
        children_.reset(new (nodemap::Allocate(sizeof(Children))) Children());
    return children_.get();
}

void RUDXmlNode::ChildrenDeleter::operator()(Children* children) const noexcept
{
    children->~Children();
    nodemap::Free(children);
}

bool RUDXmlNode::HasNoChildren() const
{
    // A block whose collections are all empty, as Clear leaves it, counts as no children.
    const Children* c = children_.get();
    return c == nullptr ||
           (c->devices.Empty() && c->matrices.Empty() && c->departments.Empty() && c->decoders.Empty() &&
            c->domains.Empty() && c->doorControllers.Empty() && c->alarmControllers.Empty() && c->peDevices.Empty());
}

bool RUDXmlNode::HasNoChildrenButMatrices() const
{
    // Leaves out matrices only; otherwise the same test as HasNoChildren.
    const Children* c = children_.get();
    return c == nullptr || (c->devices.Empty() && c->departments.Empty() && c->decoders.Empty() && c->domains.Empty() &&
                            c->doorControllers.Empty() && c->alarmControllers.Empty() && c->peDevices.Empty());
}

int RUDXmlNode::CopyTree(const RUDXmlNode* source)
{
    if (source == nullptr)
        return -1;
    // Without this check Clear would delete the very children about to be copied. For the same
    // reason source must not lie below this node.
    if (source == this)
        return 0;
    // The children only: a tree that keeps its own memory (RUDOrganization) keeps it for the copies.
    RUDXmlNode::Clear();
    const Children* from = source->children_.get();
    if (from == nullptr)
        return 0;
    // The block is created only when the source has one. The result is 0 even if single children
    // were dropped on the way.
    Children* to = Kids();
    CloneInto(from->devices.Items(), to->devices, this);
    CloneInto(from->matrices.Items(), to->matrices, this);
    CloneInto(from->departments.Items(), to->departments, this);
    CloneInto(from->decoders.Items(), to->decoders, this);
    CloneInto(from->domains.Items(), to->domains, this);
    CloneInto(from->doorControllers.Items(), to->doorControllers, this);
    CloneInto(from->alarmControllers.Items(), to->alarmControllers, this);
    CloneInto(from->peDevices.Items(), to->peDevices, this);
    return 0;
}

// Defines the four access methods for one kind of child. Add refuses a null child before Kids()
// runs, so a failed call creates no block, and Find, GetFirst and GetNext treat a missing block as
// an empty collection.
#define RUD_COLLECTION_OPS(Kind, Node, KeyType, member)           \
    int RUDXmlNode::Add##Kind(KeyType key, Node* child)           \
    {                                                             \
        if (child == nullptr)                                     \
            return -1;                                            \
        return Kids()->member.Add(key, child, this);              \
    }                                                             \
    Node* RUDXmlNode::Find##Kind(KeyType key) const               \
    {                                                             \
        return children_ ? children_->member.Find(key) : nullptr; \
    }                                                             \
    Node* RUDXmlNode::GetFirst##Kind()                            \
    {                                                             \
        return children_ ? children_->member.First() : nullptr;   \
    }                                                             \
    Node* RUDXmlNode::GetNext##Kind()                             \
    {                                                             \
        return children_ ? children_->member.Next() : nullptr;    \
    }

// Departments are keyed by number, the other kinds by text. The key given to Add should equal the
// child's id field: CopyTree files the copies under that field, so a child added under another key
// would be found under a different one in the copy.
RUD_COLLECTION_OPS(Device, RUDDevice, const char*, devices)
RUD_COLLECTION_OPS(Matrix, RUDMatrix, const char*, matrices)
RUD_COLLECTION_OPS(Department, RUDDepartment, int32_t, departments)
RUD_COLLECTION_OPS(Decoder, RUDServer, const char*, decoders)
RUD_COLLECTION_OPS(DoorController, RUDDoorController, const char*, doorControllers)
RUD_COLLECTION_OPS(AlarmController, RUDAlarmController, const char*, alarmControllers)
RUD_COLLECTION_OPS(PEDevice, CFLPEDevice, const char*, peDevices)

#undef RUD_COLLECTION_OPS

int RUDXmlNode::AddDomain(const char* id, RUDDomain* domain)
{
    if (domain == nullptr)
        return -1;
    // The result is that of the collection; CloneInto takes anything but 0 from it as refused and
    // keeps ownership.
    return Kids()->domains.Add(id, domain, this);
}
