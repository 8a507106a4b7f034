// Internal helpers of the node clones: a text field is copied whole, or shared while a
// TextSharing scope is open on the thread and the text lies in the memory that scope names.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "model/organization/nodearena.h"
#include "model/organization/nodetext.h"

class RUDOrganization;

namespace rudcopy {

// Until it closes, a clone of one of source's nodes points its texts at source's texts that live
// in source's memory (its arena, the document it keeps, the memory it keeps in turn) instead of
// copying them, and keeper's memory keeps source's from now on (until keeper's memory is given
// back). Nothing is shared when either tree has no memory yet. Only source's nodes may be cloned
// while it is open; scopes nest.
class TextSharing {
public:
    TextSharing(const RUDOrganization& keeper, const RUDOrganization& source);
    ~TextSharing();
    TextSharing(const TextSharing&) = delete;
    TextSharing& operator=(const TextSharing&) = delete;

    // True when text lies in source's memory.
    bool Holds(const char* text) const;

private:
    std::vector<std::pair<const char*, const char*>> ranges_;  // by address
    const TextSharing* previous_;
};

// The innermost scope open on this thread, or null.
extern thread_local constinit const TextSharing* t_sharing;

}  // namespace rudcopy

namespace nodearena {

// keeper keeps kept's memory for as long as keeper lives; its Ranges() cover kept's.
void Keep(const NodeArena* keeper, std::shared_ptr<const NodeArena> kept);

}  // namespace nodearena

template <std::size_t N>
inline void RUDCopyText(char (&dest)[N], const char (&src)[N])
{
    std::memcpy(dest, src, N);
}

template <std::size_t N>
inline void RUDCopyText(NodeText<N>& dest, const NodeText<N>& src)
{
    const rudcopy::TextSharing* sharing = rudcopy::t_sharing;
    if (sharing != nullptr && !src.empty() && sharing->Holds(src.c_str())) {
        dest.SetInPlace(src.c_str(), src.view().size());
        return;
    }
    dest.Set(src);
}
