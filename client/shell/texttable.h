// The tables the answer and event texts are written in: a text for each key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace texttable {

// The words of a request that got no answer within its deadline (LR_TIMED_OUT), in every table of
// failure texts.
inline constexpr const char* kTimedOut = "Timeout,please check the net work!";

struct Row {
    int32_t key;
    const char* text;
};

// The text of the key in the table; null when the table has none.
template <size_t N>
const char* Find(const Row (&rows)[N], int32_t key)
{
    for (const Row& row : rows)
        if (row.key == key)
            return row.text;
    return nullptr;
}

}  // namespace texttable
