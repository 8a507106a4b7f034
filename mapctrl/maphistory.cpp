/*
 * Keeps the visited maps as a list with one cursor, as a browser does: a push cuts off what
 * follows the cursor and appends, while stepping back or forward moves the cursor and hands out
 * the entry it reaches. Each public operation holds lock_ for its whole length, and TruncateLocked
 * relies on its caller holding it. The stored pointers are handed out but never followed or freed
 * here.
 */
#include "mapctrl/maphistory.h"

int CMapHistory::TruncateLocked()
{
    if (cursor_ < entries_.size())
        entries_.resize(cursor_ + 1);
    return 0;
}

int CMapHistory::TruncateAfterCursor()
{
    OV_Guard<OV_Mutex> guard(lock_);
    return TruncateLocked();
}

int CMapHistory::Push(XMLMapItem* map, XMLDomain* domain)
{
    OV_Guard<OV_Mutex> guard(lock_);
    TruncateLocked();
    entries_.push_back({map, domain});
    cursor_ = entries_.size() - 1;
    return 0;
}

int CMapHistory::Back(XMLMapItem** map, XMLDomain** domain)
{
    OV_Guard<OV_Mutex> guard(lock_);
    if (entries_.empty() || cursor_ == 0)
        return -1;
    --cursor_;
    if (map != nullptr)
        *map = entries_[cursor_].map;
    if (domain != nullptr)
        *domain = entries_[cursor_].domain;
    return 0;
}

int CMapHistory::Forward(XMLMapItem** map, XMLDomain** domain)
{
    OV_Guard<OV_Mutex> guard(lock_);
    // Written as cursor_ + 1 because size() - 1 would wrap around in an empty list.
    if (cursor_ + 1 >= entries_.size())
        return -1;
    ++cursor_;
    if (map != nullptr)
        *map = entries_[cursor_].map;
    if (domain != nullptr)
        *domain = entries_[cursor_].domain;
    return 0;
}

int CMapHistory::Clear()
{
    OV_Guard<OV_Mutex> guard(lock_);
    entries_.clear();
    cursor_ = 0;
    return 0;
}

size_t CMapHistory::Size()
{
    OV_Guard<OV_Mutex> guard(lock_);
    return entries_.size();
}

size_t CMapHistory::RemoveIf(const std::function<bool(XMLMapItem*, XMLDomain*)>& drop)
{
    OV_Guard<OV_Mutex> guard(lock_);
    const bool atEnd = cursor_ >= entries_.size();
    std::vector<Entry> kept;
    size_t cursor = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        // The new index is the number of entries kept before this one, so if it is dropped the
        // cursor lands on the next one kept: in A, B, C with the cursor on B, dropping B leaves
        // index 1, now C.
        if (i == cursor_)
            cursor = kept.size();
        if (!drop(entries_[i].map, entries_[i].domain))
            kept.push_back(entries_[i]);
    }
    const size_t dropped = entries_.size() - kept.size();
    entries_.swap(kept);
    cursor_ = atEnd ? entries_.size() : cursor;
    return dropped;
}
