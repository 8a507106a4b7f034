// A line the headless driver prints for a logic message or answer:
// "kind id seq result p0 .. p9 text1 text2", split into its numbers and the text after them.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "logic/core/logicmessage.h"

struct DriverLine {
    int32_t kind = -1;
    int32_t id = -1;
    int32_t seq = -1;
    int32_t result = -1;
    int32_t param[10] = {};
    std::string rest;  // the texts, as printed

    // The command the numbers were printed from, without its texts, for a record to read.
    LOGIC_COMMAND Command() const
    {
        LOGIC_COMMAND c{};
        c.id = id;
        c.kind = kind;
        c.seq = seq;
        c.result = result;
        std::memcpy(c.param, param, sizeof c.param);
        return c;
    }
};

// False for a line that does not start with fourteen numbers.
inline bool ParseDriverLine(const std::string& text, DriverLine* out)
{
    std::istringstream in(text);
    DriverLine l;
    if (!(in >> l.kind >> l.id >> l.seq >> l.result)) {
        return false;
    }
    for (int32_t& p : l.param) {
        if (!(in >> p)) {
            return false;
        }
    }
    std::getline(in, l.rest);
    *out = l;
    return true;
}
