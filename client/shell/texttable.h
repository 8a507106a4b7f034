// The tables the answer and event texts are written in: a text for each key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace texttable {

// The words of a request that got no answer within its deadline (LR_TIMED_OUT), in every table of
// failure texts.
inline constexpr const char* kTimedOut = "Timeout,please check the net work!";
// The words of a request whose connection went before its answer came, or was down when it was
// sent (LR_CONNECTION_LOST), beside the time-out's in every table that has those.
inline constexpr const char* kConnectionLost = "Connection to the server lost, please check the network!";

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
