// The walk cursor of a document collection (get-first, get-next), kept inside the collection's
// owner. Works on std::map and std::list, whose positions survive insertions. Whoever erases an
// element or clears the container tells the cursor (Drop, Reset), so a cursor never stands on a
// freed element: it then reports the end until the next First.
#pragma once

namespace docxml {

template <class Container>
class Cursor {
public:
    using Iterator = typename Container::iterator;

    Cursor() = default;
    // A copied owner starts with its cursor at the end: the position belongs to the original.
    Cursor(const Cursor&) {}
    Cursor& operator=(const Cursor&)
    {
        on_ = false;
        return *this;
    }

    // Puts the cursor on the first element; false when the container is empty.
    bool First(Container& c)
    {
        pos_ = c.begin();
        on_ = pos_ != c.end();
        return on_;
    }
    // Advances; false at the end, also when the cursor already stood there.
    bool Next(Container& c)
    {
        if (!on_)
            return false;
        ++pos_;
        on_ = pos_ != c.end();
        return on_;
    }
    bool AtEnd() const { return !on_; }
    // REQUIRES: !AtEnd().
    Iterator Position() const { return pos_; }
    // Call before erasing `it`.
    void Drop(Iterator it)
    {
        if (on_ && pos_ == it)
            on_ = false;
    }
    // Call when the container is cleared, replaced or copied.
    void Reset() { on_ = false; }

private:
    Iterator pos_{};
    bool on_ = false;
};

}  // namespace docxml
