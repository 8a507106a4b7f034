// Keyed child collection of the organisation tree: an ordered map that owns its children and
// carries one walking cursor of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class RUDXmlNode;

// Text keys compare byte-wise (std::string compares as unsigned char); numeric keys ascending.
// The map owns its children: DeleteAll deletes them through their (virtual) destructors.
// Not copyable: the cursor points into the map itself. No lock: the owner serialises access.
template <typename Key, typename Node>
class RUDNodeMap {
public:
    using Map = std::map<Key, Node*, std::less<>>;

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
        items_.emplace_hint(*it, Key(KeyView(rawKey)), child);
        return 0;
    }

    // The same for children that keep no link to their parent.
    template <typename K>
    int Add(const K& rawKey, Node* child)
    {
        auto it = FreeSlot(rawKey, child);
        if (!it)
            return -1;
        items_.emplace_hint(*it, Key(KeyView(rawKey)), child);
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
