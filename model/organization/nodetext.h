// A text field of an organisation node: as many bytes as its content needs, never more than the
// field's width allows (a width of N holds at most N-1 bytes, cut as a bounded copy into a fixed
// buffer of that width would cut it). A large organisation holds hundreds of thousands of nodes,
// and fixed buffers of the full width would cost most of its memory.
//
// Nodes built while an arena is open on the thread (NodeArenaScope) keep their texts in that
// arena, which gives them back all at once; other texts live on the heap and are freed with their
// field. A tree read from a document its arena keeps may point its texts into that document
// (SetInPlace). Where a wire record or a file needs the fixed width, copy c_str() into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/organization/nodearena.h"

namespace nodetext {

// bytes bytes from the heap; throws std::bad_alloc when memory runs out.
char* AllocateOnHeap(size_t bytes);
void Free(char* text) noexcept;

// Room for bytes bytes at an even address: from the thread's open arena (owned false), else from
// the heap (owned true). Throws std::bad_alloc when memory runs out.
inline char* Allocate(size_t bytes, bool* owned)
{
    if (NodeArena* arena = nodearena::current()) {
        if (char* p = arena->AllocateText(bytes)) {
            *owned = false;
            return p;
        }
    }
    *owned = true;
    return AllocateOnHeap(bytes);
}

}  // namespace nodetext

template <size_t N>
class NodeText {
    static_assert(N >= 2, "a text field holds at least one byte");

public:
    static constexpr size_t kWidth = N;

    NodeText() = default;
    ~NodeText() { Release(); }
    NodeText(const NodeText&) = delete;
    NodeText& operator=(const NodeText&) = delete;

    // Always terminated; "" when empty.
    const char* c_str() const { return bits_ != 0 ? Pointer() : ""; }
    std::string_view view() const { return bits_ != 0 ? std::string_view(Pointer()) : std::string_view(); }
    bool empty() const { return bits_ == 0; }

    // Takes text up to its terminator, cut to N-1 bytes; null empties the field.
    void Set(const char* text) { Assign(text, text != nullptr ? strnlen(text, N - 1) : 0); }
    // Takes the bytes of text up to a terminator among them, cut to N-1 bytes.
    void Set(std::string_view text)
    {
        const size_t length = text.size() < N - 1 ? text.size() : N - 1;
        Assign(text.data(), text.data() != nullptr ? strnlen(text.data(), length) : 0);
    }
    void Set(const NodeText& other)
    {
        if (&other != this)
            Assign(other.c_str(), other.view().size());
    }
    void Clear()
    {
        Release();
        bits_ = 0;
    }

    // Takes text of length bytes (terminated right after them) without a copy, when it fits the
    // width; else as Set. The bytes must stay as long as the field: those of a document kept by
    // the arena the field's node lives in.
    void SetInPlace(const char* text, size_t length)
    {
        if (length == 0 || length > N - 1) {
            Assign(text, length > N - 1 ? N - 1 : length);
            return;
        }
        Release();
        bits_ = reinterpret_cast<uintptr_t>(text);
    }

private:
    // The top bit marks heap memory (no user-space address has it); other texts, in an arena or
    // a document it keeps, may sit at any address.
    static constexpr uintptr_t kOwned = uintptr_t{1} << 63;
    static_assert(sizeof(uintptr_t) == 8, "the heap mark takes the top bit of a 64-bit address");

    const char* Pointer() const { return reinterpret_cast<const char*>(bits_ & ~kOwned); }

    void Assign(const char* text, size_t length)
    {
        if (length == 0) {
            Clear();
            return;
        }
        bool owned = false;
        char* copy = nodetext::Allocate(length + 1, &owned);
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        Release();
        bits_ = reinterpret_cast<uintptr_t>(copy) | (owned ? kOwned : 0);
    }

    void Release() noexcept
    {
        if ((bits_ & kOwned) != 0)
            nodetext::Free(const_cast<char*>(Pointer()));
    }

    uintptr_t bits_ = 0;
};

// The text of a fixed buffer or of a text field, for code that serves nodes of both kinds.
inline const char* NodeTextOf(const char* text)
{
    return text;
}

template <size_t N>
const char* NodeTextOf(const NodeText<N>& text)
{
    return text.c_str();
}
