// A line the headless driver prints for a logic message or answer:
// "kind id seq result p0 .. p9" and the two texts quoted, split into its numbers and the text after
// them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>

#include "logic/core/logicmessage.h"
#include "logic/core/records/corerecords.h"

struct DriverLine {
    int32_t kind = -1;
    int32_t id = -1;
    int32_t seq = -1;
    int32_t result = -1;
    records::CommandSlots slots;  // the ten numbers after the header; the texts stay in rest
    std::string rest;             // the texts, as printed

    // The command the numbers were printed from, without its texts, for a record to read.
    LOGIC_COMMAND Command() const
    {
        LOGIC_COMMAND c{};
        c.id = id;
        c.kind = kind;
        c.seq = seq;
        c.result = result;
        slots.Write(c);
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
    for (int32_t* p : {&l.slots.p0, &l.slots.p1, &l.slots.p2, &l.slots.p3, &l.slots.p4, &l.slots.p5, &l.slots.p6,
                       &l.slots.p7, &l.slots.p8, &l.slots.p9}) {
        if (!(in >> *p)) {
            return false;
        }
    }
    std::getline(in, l.rest);
    *out = l;
    return true;
}
