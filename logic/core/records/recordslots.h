// The typed records that travel in a LOGIC_COMMAND: each record is one table of its fields (type,
// name, and where the field lives in the command), and the table makes the struct, its Write and
// its Read. The command's layout stays byte for byte what peers and stored requests expect; the
// records only give its slots names, so no code outside logic/core/ reads a slot by position.
//
// A table is a macro taking one argument F and listing F(type, name, place) lines:
/*
     #define QEL_PLAY_SEEK_FIELDS(F)     \
         F(int32_t, playbackId, Slot<0>) \
         F(int64_t, target, Slot64<4>)   \
         F(int32_t, window, OrigId)
     QEL_LOGIC_RECORD(PlaySeek, LOT_Play_Seek, QEL_PLAY_SEEK_FIELDS)
*/
// Places: Slot<n> one 32-bit slot; Slot64<n> a 64-bit value in slots n and n + 1, low word first;
// Text1 and Text2 the whole text; TextRegion<&LOGIC_COMMAND::textN, offset, size> a part of a text
// (a NUL-terminated string of at most size - 1 characters from byte offset); TextWord<&LOGIC_COMMAND::textN,
// offset> a 32-bit value in the four bytes of a text from offset; OrigId the origin key.
// Write sets only the record's own places (id, kind and every other slot stay as they are); Read
// never reads past a text's region, terminated or not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "logic/core/logicmessage.h"

namespace records {

// The text at most characters long from a buffer that may be unterminated, for a record's field.
inline std::string Bounded(const char* text, size_t most)
{
    return std::string(text, strnlen(text, most));
}

template <int N>
struct Slot {
    static_assert(N >= 0 && N < 10);
    template <class T>
    static void Put(LOGIC_COMMAND& cmd, const T& value)
    {
        cmd.param[N] = static_cast<int32_t>(value);
    }
    template <class T>
    static T Get(const LOGIC_COMMAND& cmd)
    {
        return static_cast<T>(cmd.param[N]);
    }
};

template <int N>
struct Slot64 {
    static_assert(N >= 0 && N < 9);
    template <class T>
    static void Put(LOGIC_COMMAND& cmd, const T& value)
    {
        SetParam64(cmd, N, static_cast<int64_t>(value));
    }
    template <class T>
    static T Get(const LOGIC_COMMAND& cmd)
    {
        return static_cast<T>(GetParam64(cmd, N));
    }
};

template <char (LOGIC_COMMAND::*Text)[256], size_t Offset, size_t Size>
struct TextRegion {
    static_assert(Size > 0 && Offset + Size <= 256);
    static constexpr size_t kOffset = Offset;
    static constexpr size_t kSize = Size;
    static void Put(LOGIC_COMMAND& cmd, const std::string& value)
    {
        char* to = (cmd.*Text) + Offset;
        const size_t n = value.size() < Size - 1 ? value.size() : Size - 1;
        std::memcpy(to, value.data(), n);
        to[n] = '\0';
    }
    template <class T>
    static T Get(const LOGIC_COMMAND& cmd)
    {
        const char* from = (cmd.*Text) + Offset;
        return T(from, strnlen(from, Size));
    }
    // Fills the whole region with c and no terminator, as a peer's unterminated text arrives.
    static void Fill(LOGIC_COMMAND& cmd, char c) { std::memset((cmd.*Text) + Offset, c, Size); }
};
using Text1 = TextRegion<&LOGIC_COMMAND::text1, 0, 256>;
using Text2 = TextRegion<&LOGIC_COMMAND::text2, 0, 256>;

// A 32-bit value in four bytes of a text, for a record whose slots are all taken.
template <char (LOGIC_COMMAND::*Text)[256], size_t Offset>
struct TextWord {
    static_assert(Offset + sizeof(int32_t) <= 256);
    template <class T>
    static void Put(LOGIC_COMMAND& cmd, const T& value)
    {
        const int32_t word = static_cast<int32_t>(value);
        std::memcpy((cmd.*Text) + Offset, &word, sizeof(word));
    }
    template <class T>
    static T Get(const LOGIC_COMMAND& cmd)
    {
        int32_t word = 0;
        std::memcpy(&word, (cmd.*Text) + Offset, sizeof(word));
        return static_cast<T>(word);
    }
};

struct OrigId {
    template <class T>
    static void Put(LOGIC_COMMAND& cmd, const T& value)
    {
        cmd.origId = static_cast<int32_t>(value);
    }
    template <class T>
    static T Get(const LOGIC_COMMAND& cmd)
    {
        return static_cast<T>(cmd.origId);
    }
};

}  // namespace records

#define QEL_RECORD_MEMBER(type, name, place) type name{};
#define QEL_RECORD_PUT(type, name, place) ::records::place::Put(cmd, name);
#define QEL_RECORD_GET(type, name, place) record.name = ::records::place::Get<type>(cmd);
#define QEL_RECORD_VISIT(type, name, place) visit(#name, name);

// The body every record shares: its fields, Write, Read and a walk over the fields (for tests and
// logs).
#define QEL_RECORD_BODY(Name, FIELDS)          \
    FIELDS(QEL_RECORD_MEMBER)                  \
    void Write(LOGIC_COMMAND& cmd) const       \
    {                                          \
        FIELDS(QEL_RECORD_PUT)                 \
    }                                          \
    static Name Read(const LOGIC_COMMAND& cmd) \
    {                                          \
        Name record;                           \
        FIELDS(QEL_RECORD_GET)                 \
        return record;                         \
    }                                          \
    template <class Visit>                     \
    void ForEachField(Visit&& visit)           \
    {                                          \
        FIELDS(QEL_RECORD_VISIT)               \
    }                                          \
    bool operator==(const Name&) const = default;

// A record of a logic code, with the code it is made for (kCode; a record some codes share names
// the first).
#define QEL_LOGIC_RECORD(Name, code, FIELDS)   \
    struct Name {                              \
        static constexpr int32_t kCode = code; \
        QEL_RECORD_BODY(Name, FIELDS)          \
    };

// A record of one of the client's own events, whose codes the client keeps.
#define QEL_SLOT_RECORD(Name, FIELDS) \
    struct Name {                     \
        QEL_RECORD_BODY(Name, FIELDS) \
    };
