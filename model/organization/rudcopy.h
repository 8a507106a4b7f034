// Internal helper of the node clones: copies a fixed text field whole.
#pragma once

#include <cstddef>
#include <cstring>

template <std::size_t N>
inline void RUDCopyText(char (&dest)[N], const char (&src)[N])
{
    std::memcpy(dest, src, N);
}
