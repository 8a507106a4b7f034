// TreeItemIndex: a tree control's items by id (CMyTreeCtrl's devices, decoders and channels). An
// organisation's tree holds half a million of them, so an entry is the id and the item in one
// vector, without a node of its own: entries are appended as the items are made and put in id
// order by the first look-up after them. The last item stored under an id is the one found, as
// with an assignment to a map. UI thread only (a look-up may sort).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/wintypes.h"

class TreeItemIndex {
public:
    void Set(std::string id, HTREEITEM item);
    // Null when no item is stored under the id.
    HTREEITEM Find(const std::string& id) const;
    void Clear();
    // Every id with its item, in id order.
    const std::vector<std::pair<std::string, HTREEITEM>>& Entries() const;

private:
    // Sorts the entries appended since the last look-up into the rest and keeps the last of each id.
    void Sort() const;

    mutable std::vector<std::pair<std::string, HTREEITEM>> entries_;
    mutable size_t sorted_ = 0;  // entries_[0, sorted_) are in id order, one per id
};
