// A scheme's list of owned, named items (tasks, projects) with its walk cursor. Items carry a
// text `name`, and a number `id` where the by-id look-ups are used; names may repeat and a
// look-up finds the first match.
#pragma once

#include <cstdint>
#include <cstring>
#include <list>
#include <memory>

#include "model/documents/doccursor.h"

namespace docxml {

template <class Item>
class NamedList {
public:
    using Items = std::list<std::unique_ptr<Item>>;
    using Iterator = typename Items::iterator;

    Item* Append(std::unique_ptr<Item> item)
    {
        items_.push_back(std::move(item));
        return items_.back().get();
    }
    // REQUIRES: name is not null; end() when no item has the name.
    Iterator FindIt(const char* name)
    {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (std::strcmp((*it)->name, name) == 0)
                return it;
        return items_.end();
    }
    Iterator FindItById(int32_t id)
    {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if ((*it)->id == id)
                return it;
        return items_.end();
    }
    // Null for a null name or none of that name.
    Item* Find(const char* name)
    {
        if (name == nullptr)
            return nullptr;
        auto it = FindIt(name);
        return it != items_.end() ? it->get() : nullptr;
    }
    Item* FindById(int32_t id)
    {
        auto it = FindItById(id);
        return it != items_.end() ? it->get() : nullptr;
    }
    void Erase(Iterator it)
    {
        cursor_.Drop(it);
        items_.erase(it);
    }
    void Clear()
    {
        cursor_.Reset();
        items_.clear();
    }
    Item* GetFirst() { return cursor_.First(items_) ? cursor_.Position()->get() : nullptr; }
    Item* GetNext() { return cursor_.Next(items_) ? cursor_.Position()->get() : nullptr; }

    bool Empty() const { return items_.empty(); }
    Iterator begin() { return items_.begin(); }
    Iterator end() { return items_.end(); }
    typename Items::const_iterator begin() const { return items_.begin(); }
    typename Items::const_iterator end() const { return items_.end(); }

private:
    Items items_;
    Cursor<Items> cursor_;
};

}  // namespace docxml
