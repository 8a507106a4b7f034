// The maps the operator has looked at, for the control's back and forward buttons: a list of
// {map, domain} entries with a cursor on the entry shown, or at the end (after the last entry).
// Entries point into the map models; the control clears the history whenever it rebuilds them.
//
// Threads: every operation takes the history's own lock; callers run on the control's thread.
#pragma once

#include <functional>
#include <vector>

#include "base/ov_api/ov_mutex.h"

class XMLMapItem;
struct XMLDomain;

class CMapHistory {
public:
    // Drops the entries after the cursor, appends the entry and puts the cursor on it. 0.
    int Push(XMLMapItem* map, XMLDomain* domain);
    // 0 with the entry before the cursor (the last one from the end position), or -1 on the first
    // entry or in an empty list (nothing moves).
    int Back(XMLMapItem** map, XMLDomain** domain);
    // 0 with the entry after the cursor, or -1 at the end position or on the last entry.
    int Forward(XMLMapItem** map, XMLDomain** domain);
    // Every entry goes; the cursor stands at the end. 0.
    int Clear();
    // With the cursor on an entry, drops every entry after it; at the end position nothing. 0.
    int TruncateAfterCursor();
    // Drops every entry drop(map, domain) names; the cursor stays on the entry it stood on, or on
    // the next one kept when that one goes (at the end position when none follows). The number
    // dropped.
    size_t RemoveIf(const std::function<bool(XMLMapItem*, XMLDomain*)>& drop);

    size_t Size();

private:
    struct Entry {
        XMLMapItem* map;
        XMLDomain* domain;
    };
    int TruncateLocked();

    OV_Mutex lock_;
    std::vector<Entry> entries_;
    size_t cursor_ = 0;  // entries_.size() is the end position
};
