// Keyed child collection of the organisation tree: an ordered map that owns its children and
// carries one walking cursor of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "model/organization/nodearena.h"
#include "model/organization/nodetext.h"

class RUDXmlNode;

namespace nodemap {

// Room for one entry of a collection (size bytes, aligned to 8): from the thread's open node arena
// (NodeArenaScope), else from the heap. Throws std::bad_alloc when memory runs out. Free gives
// heap entries back and leaves arena entries to their arena.
inline void* Allocate(size_t size)
{
    void* entry = nullptr;
    if (NodeArena* arena = nodearena::current())
        entry = nodearena::TakeMarked(arena, size);
    if (entry == nullptr)
        entry = nodearena::TakeMarkedFromHeap(size);
    if (entry == nullptr)
        throw std::bad_alloc();
    return entry;
}

inline void Free(void* entry) noexcept
{
    nodearena::FreeMarked(entry);
}

// The collections' allocator: a tree read or copied under an arena keeps its entries there too,
// instead of making one heap block per child.
template <typename T>
struct Allocator {
    static_assert(alignof(T) <= 8, "entries are aligned to 8");
    using value_type = T;

    Allocator() = default;
    template <typename U>
    Allocator(const Allocator<U>&) noexcept  // NOLINT: rebinding is implicit
    {
    }

    T* allocate(size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t) noexcept { Free(p); }

    template <typename U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace nodemap

// A text key of the organisation tree's collections: the text whole (a key is not cut to a field's
// width), kept like a node's texts (in the open arena, else on the heap). Compares byte-wise, as
// std::string does.
class NodeKey {
public:
    explicit NodeKey(std::string_view text) : size_(text.size())
    {
        if (size_ == 0)
            return;
        bool owned = false;
        char* copy = nodetext::Allocate(size_ + 1, &owned);
        std::memcpy(copy, text.data(), size_);
        copy[size_] = '\0';
        bits_ = reinterpret_cast<uintptr_t>(copy) | (owned ? kOwned : 0);
    }
    ~NodeKey()
    {
        if ((bits_ & kOwned) != 0)
            nodetext::Free(reinterpret_cast<char*>(bits_ & ~kOwned));
    }
    NodeKey(const NodeKey&) = delete;
    NodeKey& operator=(const NodeKey&) = delete;

    std::string_view view() const
    {
        return bits_ != 0 ? std::string_view(reinterpret_cast<const char*>(bits_ & ~kOwned), size_)
                          : std::string_view();
    }

    friend bool operator<(const NodeKey& a, const NodeKey& b) { return a.view() < b.view(); }
    friend bool operator<(const NodeKey& a, std::string_view b) { return a.view() < b; }
    friend bool operator<(std::string_view a, const NodeKey& b) { return a < b.view(); }

private:
    static constexpr uintptr_t kOwned = 1;  // heap memory, as in NodeText

    uintptr_t bits_ = 0;
    size_t size_;
};

// Text keys compare byte-wise (std::string compares as unsigned char); numeric keys ascending.
// The map owns its children: DeleteAll deletes them through their (virtual) destructors.
// Not copyable: the cursor points into the map itself. No lock: the owner serialises access.
template <typename Key, typename Node>
class RUDNodeMap {
public:
    using Map = std::map<Key, Node*, std::less<>, nodemap::Allocator<std::pair<const Key, Node*>>>;

    RUDNodeMap() = default;
    RUDNodeMap(const RUDNodeMap&) = delete;
    RUDNodeMap& operator=(const RUDNodeMap&) = delete;

    // 0 when inserted (the child's parent becomes owner); -1 for no child, no key or a key
    // already present, and then neither the map nor the child is touched. The cursor does not
    // move.
    template <typename K>
    int Add(const K& rawKey, Node* child, RUDXmlNode* owner)
    {
        auto it = FreeSlot(rawKey, child);
        if (!it)
            return -1;
        child->parent = owner;
        items_.emplace_hint(*it, KeyView(rawKey), child);
        return 0;
    }

    // The same for children that keep no link to their parent.
    template <typename K>
    int Add(const K& rawKey, Node* child)
    {
        auto it = FreeSlot(rawKey, child);
        if (!it)
            return -1;
        items_.emplace_hint(*it, KeyView(rawKey), child);
        return 0;
    }

    template <typename K>
    Node* Find(const K& key) const
    {
        if (IsNullKey(key))
            return nullptr;
        auto it = items_.find(KeyView(key));
        return it == items_.end() ? nullptr : it->second;
    }

    Node* First()
    {
        cursor_ = items_.begin();
        return cursor_ == items_.end() ? nullptr : cursor_->second;
    }

    Node* Next()
    {
        if (cursor_ == items_.end())
            return nullptr;
        ++cursor_;
        return cursor_ == items_.end() ? nullptr : cursor_->second;
    }

    // Takes the child under key out of the map without deleting it; a cursor standing on it
    // moves on to the next child.
    template <typename K>
    Node* Remove(const K& key)
    {
        if (IsNullKey(key))
            return nullptr;
        auto it = items_.find(KeyView(key));
        if (it == items_.end())
            return nullptr;
        Node* child = it->second;
        const bool cursorHere = cursor_ == it;
        auto next = items_.erase(it);
        if (cursorHere)
            cursor_ = next;
        return child;
    }

    // Empties the map and hands its children to the caller; the cursor stands at the end.
    Map TakeAll()
    {
        Map items;
        items.swap(items_);
        cursor_ = items_.end();
        return items;
    }

    void DeleteAll()
    {
        for (auto& item : TakeAll())
            delete item.second;
    }

    std::size_t Size() const { return items_.size(); }
    bool Empty() const { return items_.empty(); }
    // For walks that must not move the cursor (copies).
    const Map& Items() const { return items_; }

private:
    // Where a child under rawKey goes; none for no child, no key or a key already present.
    template <typename K>
    std::optional<typename Map::iterator> FreeSlot(const K& rawKey, const Node* child)
    {
        if (child == nullptr || IsNullKey(rawKey))
            return std::nullopt;
        const auto key = KeyView(rawKey);
        // Past the last key (as a document mostly lists its children): the end, with one compare.
        if (items_.empty() || items_.key_comp()(items_.rbegin()->first, key))
            return items_.end();
        auto it = items_.lower_bound(key);
        if (it != items_.end() && !items_.key_comp()(key, it->first))
            return std::nullopt;
        return it;
    }

    // Text keys are looked up as views: no string is built and no length is taken per
    // comparison.
    static bool IsNullKey(const char* key) { return key == nullptr; }
    template <typename K>
    static bool IsNullKey(const K&)
    {
        return false;
    }
    static std::string_view KeyView(const char* key) { return std::string_view(key); }
    static std::string_view KeyView(const std::string& key) { return std::string_view(key); }
    template <typename K>
    static K KeyView(const K& key)
    {
        return key;
    }

    Map items_;
    typename Map::iterator cursor_ = items_.end();
};

// Numbered children (a device's channels, alarm inputs and outputs, a decoder's channels): the
// same operations as RUDNodeMap<int32_t, Node>, kept as one sorted array of (number, child)
// entries. A large organisation holds hundreds of thousands of numbered children, mostly added in
// ascending order, and a tree node per child cost more than the child's own fields. The entries
// live where collection entries do (nodemap::Allocate); Reserve sizes the array once when the
// number of children is known, so that a parsed tree leaves no outgrown arrays in its arena.
template <typename Node>
class RUDNumberedNodes {
public:
    struct Entry {
        int32_t first;
        Node* second;
    };

    RUDNumberedNodes() = default;
    ~RUDNumberedNodes() { nodemap::Free(items_); }
    RUDNumberedNodes(const RUDNumberedNodes&) = delete;
    RUDNumberedNodes& operator=(const RUDNumberedNodes&) = delete;

    // Room for count children in all (the array is never made smaller).
    void Reserve(size_t count)
    {
        if (count > capacity_)
            Grow(count);
    }

    // 0 when inserted (the child's parent becomes owner); -1 for no child or a number already
    // present, and then neither the collection nor the child is touched. A walk in progress goes
    // on from the child it stands on.
    int Add(int32_t number, Node* child, RUDXmlNode* owner)
    {
        if (child == nullptr)
            return -1;
        if (size_ == 0 || items_[size_ - 1].first < number) {
            // Past the last number (as children mostly come): appended in place, no walk moves.
            if (size_ == capacity_)
                Grow(capacity_ < 4 ? 4 : size_t{capacity_} * 2);
            items_[size_++] = Entry{number, child};
            child->parent = owner;
            return 0;
        }
        const uint32_t at = LowerBound(number);
        if (at < size_ && items_[at].first == number)
            return -1;
        if (size_ == capacity_)
            Grow(capacity_ < 4 ? 4 : size_t{capacity_} * 2);
        std::memmove(items_ + at + 1, items_ + at, (size_ - at) * sizeof(Entry));
        items_[at] = Entry{number, child};
        ++size_;
        if (cursor_ != kEnd && at <= cursor_)
            ++cursor_;
        child->parent = owner;
        return 0;
    }

    Node* Find(int32_t number) const
    {
        const uint32_t at = LowerBound(number);
        return at < size_ && items_[at].first == number ? items_[at].second : nullptr;
    }

    Node* First()
    {
        cursor_ = size_ > 0 ? 0 : kEnd;
        return cursor_ != kEnd ? items_[0].second : nullptr;
    }

    Node* Next()
    {
        if (cursor_ == kEnd)
            return nullptr;
        if (++cursor_ >= size_) {
            cursor_ = kEnd;
            return nullptr;
        }
        return items_[cursor_].second;
    }

    // The child at a zero-based position in number order, none at or past the end.
    Node* At(size_t position) const { return position < size_ ? items_[position].second : nullptr; }

    // Deletes every child; the cursor stands at the end.
    void DeleteAll()
    {
        // Taken out first, as RUDNodeMap does: a child's destructor sees an empty collection.
        const uint32_t count = size_;
        size_ = 0;
        cursor_ = kEnd;
        for (uint32_t i = 0; i < count; ++i)
            delete items_[i].second;
    }

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // For walks that must not move the cursor (copies): entries in number order, each with its
    // number (first) and child (second).
    const Entry* begin() const { return items_; }
    const Entry* end() const { return items_ + size_; }
    const RUDNumberedNodes& Items() const { return *this; }

private:
    static constexpr uint32_t kEnd = UINT32_MAX;

    uint32_t LowerBound(int32_t number) const
    {
        // Children mostly come in ascending order: check the end first.
        if (size_ == 0 || items_[size_ - 1].first < number)
            return size_;
        uint32_t low = 0, high = size_;
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            if (items_[middle].first < number)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    void Grow(size_t capacity)
    {
        if (capacity >= kEnd)
            throw std::bad_alloc();
        auto* items = static_cast<Entry*>(nodemap::Allocate(capacity * sizeof(Entry)));
        if (size_ > 0)
            std::memcpy(items, items_, size_ * sizeof(Entry));
        nodemap::Free(items_);
        items_ = items;
        capacity_ = static_cast<uint32_t>(capacity);
    }

    Entry* items_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint32_t cursor_ = kEnd;
};
