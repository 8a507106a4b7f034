// Entries kept in key order in one sequence (a vector or a deque), one entry per key, without a
// node of their own: entries are appended as they come and put in order by SortNewEntries, which
// keeps the last one appended of each key, as an assignment to a map would; FindEntry looks a key
// up. keyOf gives an entry's key, anything with < and == (a std::string_view of the entry's text,
// so that no key is copied).
//
//   std::vector<std::pair<std::string, int>> entries;
//   auto keyOf = [](const auto& entry) { return std::string_view(entry.first); };
//   size_t sorted = 0;
//   entries.emplace_back("b", 1);
//   entries.emplace_back("a", 2);
//   entries.emplace_back("b", 3);
//   sorted = SortNewEntries(entries, sorted, keyOf);  // ("a", 2), ("b", 3)
//   const auto* found = FindEntry(entries, std::string_view("b"), keyOf);  // ("b", 3)
//
// Threads: as the sequence (these only read or rearrange it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <utility>
#include <vector>

// Puts the entries appended after the first `sorted` (which are in key order, one per key) in
// among them and keeps the last of each key; returns how many entries there are now (all in key
// order, one per key). The new entries are ordered by key and then by arrival through a list of
// their positions (4 bytes an entry) and moved into that order where they lie, so a large index
// borrows no copy of its entries; the two runs are then merged in place. Entries beyond the
// positions' range (4 G) are not supported.
template <typename Entries, typename KeyOf>
size_t SortNewEntries(Entries& entries, size_t sorted, const KeyOf& keyOf)
{
    const size_t count = entries.size();
    if (sorted >= count)
        return count;
    std::vector<uint32_t> order(count - sorted);
    std::iota(order.begin(), order.end(), static_cast<uint32_t>(sorted));
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const auto& keyA = keyOf(entries[a]);
        const auto& keyB = keyOf(entries[b]);
        return keyA < keyB || (keyA == keyB && a < b);
    });
    const auto base = static_cast<uint32_t>(sorted);
    for (uint32_t i = 0; i < order.size(); ++i) {
        if (order[i] == base + i)
            continue;
        auto held = std::move(entries[base + i]);
        uint32_t j = i;
        while (order[j] != base + i) {
            const uint32_t from = order[j] - base;
            entries[base + j] = std::move(entries[base + from]);
            order[j] = base + j;
            j = from;
        }
        entries[base + j] = std::move(held);
        order[j] = base + j;
    }
    const auto byKey = [&](const auto& a, const auto& b) { return keyOf(a) < keyOf(b); };
    // Stable: of two equal keys, the one appended earlier stays first.
    const auto begin = entries.begin();
    std::inplace_merge(begin, begin + static_cast<std::ptrdiff_t>(sorted), entries.end(), byKey);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i + 1 < count && keyOf(entries[i + 1]) == keyOf(entries[i]))
            continue;
        if (kept != i)
            entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    return kept;
}

// The entry of the key among entries in key order (one per key), or null.
template <typename Entries, typename Key, typename KeyOf>
auto FindEntry(Entries& entries, const Key& key, const KeyOf& keyOf) -> decltype(&*std::begin(entries))
{
    auto it = std::lower_bound(std::begin(entries), std::end(entries), key,
                               [&](const auto& entry, const Key& k) { return keyOf(entry) < k; });
    return it != std::end(entries) && keyOf(*it) == key ? &*it : nullptr;
}
