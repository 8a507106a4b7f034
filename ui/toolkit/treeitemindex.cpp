#include "ui/toolkit/treeitemindex.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

void TreeItemIndex::Set(std::string id, HTREEITEM item)
{
    entries_.emplace_back(std::move(id), item);
}

HTREEITEM TreeItemIndex::Find(const std::string& id) const
{
    Sort();
    auto it = std::lower_bound(entries_.begin(), entries_.end(), id,
                               [](const auto& entry, const std::string& key) { return entry.first < key; });
    return it != entries_.end() && it->first == id ? it->second : nullptr;
}

void TreeItemIndex::Clear()
{
    entries_.clear();
    entries_.shrink_to_fit();
    sorted_ = 0;
}

const std::vector<std::pair<std::string, HTREEITEM>>& TreeItemIndex::Entries() const
{
    Sort();
    return entries_;
}

void TreeItemIndex::Sort() const
{
    const size_t count = entries_.size();
    if (sorted_ == count)
        return;
    // The new entries are ordered by id and then by arrival through a list of their positions (4
    // bytes an entry), and moved into that order in place, so a tree's first look-up borrows no
    // copy of its half a million entries.
    std::vector<uint32_t> order(count - sorted_);
    std::iota(order.begin(), order.end(), static_cast<uint32_t>(sorted_));
    std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) {
        const int c = entries_[a].first.compare(entries_[b].first);
        return c != 0 ? c < 0 : a < b;
    });
    const auto base = static_cast<uint32_t>(sorted_);
    for (uint32_t i = 0; i < order.size(); ++i) {
        if (order[i] == base + i)
            continue;
        auto held = std::move(entries_[base + i]);
        uint32_t j = i;
        while (order[j] != base + i) {
            const uint32_t from = order[j] - base;
            entries_[base + j] = std::move(entries_[base + from]);
            order[j] = base + j;
            j = from;
        }
        entries_[base + j] = std::move(held);
        order[j] = base + j;
    }
    const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Stable: of two equal ids, the one stored earlier stays first.
    std::inplace_merge(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(sorted_), entries_.end(), byId);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i + 1 < count && entries_[i + 1].first == entries_[i].first)
            continue;
        if (kept != i)
            entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
    sorted_ = kept;
}
