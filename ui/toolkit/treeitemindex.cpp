/*
 * Appends entries unsorted and has both readers, Find and Entries, call Sort first, so a run of
 * insertions costs one sort.
 */
#include "ui/toolkit/treeitemindex.h"

#include <string_view>

#include "base/utils/sortedindex.h"

namespace {

std::string_view KeyOf(const std::pair<std::string, HTREEITEM>& entry)
{
    return entry.first;
}

}  // namespace

void TreeItemIndex::Set(std::string id, HTREEITEM item)
{
    entries_.emplace_back(std::move(id), item);
}

HTREEITEM TreeItemIndex::Find(const std::string& id) const
{
    Sort();
    const auto* entry = FindEntry(entries_, std::string_view(id), KeyOf);
    return entry != nullptr ? entry->second : nullptr;
}

void TreeItemIndex::Clear()
{
    entries_.clear();
    entries_.shrink_to_fit();
    // Must be reset with the entries, or the next Sort would count new ones as already in order.
    sorted_ = 0;
}

const std::vector<std::pair<std::string, HTREEITEM>>& TreeItemIndex::Entries() const
{
    Sort();
    return entries_;
}

void TreeItemIndex::Sort() const
{
    sorted_ = SortNewEntries(entries_, sorted_, KeyOf);
}
