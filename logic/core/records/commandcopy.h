// A logic record kept without the zero bytes that end its two texts: a store that holds many
// records at once (the main window's requests waiting for their answers and its events waiting
// for the UI thread: tens of thousands of status answers of a large site, each a device id in a
// text of 256 bytes) keeps about a fifth of each. CopyTo writes the record back byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "logic/core/logicmessage.h"

namespace records {

class CommandCopy {
public:
    explicit CommandCopy(const LOGIC_COMMAND& record)
        : id_(record.id), kind_(record.kind), seq_(record.seq), result_(record.result), origId_(record.origId)
    {
        std::memcpy(param_, record.param, sizeof(param_));
        const size_t first = UsedLength(record.text1, sizeof(record.text1));
        const size_t second = UsedLength(record.text2, sizeof(record.text2));
        text1Length_ = static_cast<uint16_t>(first);
        texts_.reserve(first + second);
        texts_.append(record.text1, first);
        texts_.append(record.text2, second);
    }

    void CopyTo(LOGIC_COMMAND& out) const
    {
        out = LOGIC_COMMAND{};
        out.id = id_;
        out.kind = kind_;
        out.seq = seq_;
        out.result = result_;
        std::memcpy(out.param, param_, sizeof(param_));
        out.origId = origId_;
        std::memcpy(out.text1, texts_.data(), text1Length_);
        std::memcpy(out.text2, texts_.data() + text1Length_, texts_.size() - text1Length_);
    }

private:
    // The bytes of a text up to its last non-zero one.
    static size_t UsedLength(const char* text, size_t size)
    {
        while (size > 0 && text[size - 1] == '\0')
            --size;
        return size;
    }

    int32_t id_;
    int32_t kind_;
    int32_t seq_;
    int32_t result_;
    int32_t param_[10];
    int32_t origId_;
    uint16_t text1Length_;  // the bytes of text1 up to its last non-zero one; text2's follow them
    std::string texts_;
};

}  // namespace records
