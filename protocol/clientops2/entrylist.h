// The packed binary lists the CMS answers some queries with: fixed-size little-endian entries one
// after the other, nothing between them. The entries are copied as they are; a trailing piece
// shorter than one entry is dropped. Text fields come from the server and may fill their field to
// the last byte without a terminator, so they are read only through EntryText.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "entry lists are little-endian and copied as they are");

// Appends the whole entries held in the first length bytes of data to out; returns how many.
template <class Entry>
size_t AppendEntries(const void* data, size_t length, std::vector<Entry>& out)
{
    static_assert(std::is_trivially_copyable_v<Entry>, "entries are copied byte for byte");
    if (data == nullptr)
        return 0;
    const size_t count = length / sizeof(Entry);
    if (count == 0)
        return 0;
    const size_t first = out.size();
    out.resize(first + count);
    std::memcpy(static_cast<void*>(out.data() + first), data, count * sizeof(Entry));
    return count;
}

// A text field of an entry: up to its first zero byte, never past the field.
template <size_t N>
std::string_view EntryText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}
