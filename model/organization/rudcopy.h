// Internal helper of the node clones: copies a text field whole.
#pragma once

#include <cstddef>
#include <cstring>

#include "model/organization/nodetext.h"

template <std::size_t N>
inline void RUDCopyText(char (&dest)[N], const char (&src)[N])
{
    std::memcpy(dest, src, N);
}

template <std::size_t N>
inline void RUDCopyText(NodeText<N>& dest, const NodeText<N>& src)
{
    dest.Set(src);
}
