// Id creator of the documents whose entries get their ids from the document.
#pragma once

#include <type_traits>

namespace docxml {

// Hands out the next id: the counter plus one, which becomes the counter. A counter read from a
// file may stand below ids the file holds, so ids that `inUse` reports taken are skipped; a new
// entry never replaces or duplicates one that exists.
template <class Id, class InUse>
Id NextFreeId(Id& creator, InUse&& inUse)
{
    using Unsigned = std::make_unsigned_t<Id>;
    Unsigned next = static_cast<Unsigned>(creator);
    do {
        ++next;
    } while (inUse(static_cast<Id>(next)));
    creator = static_cast<Id>(next);
    return creator;
}

}  // namespace docxml
