// The records every module shares: what an answer carries besides its own fields, what a module
// keeps while it waits for an answer, and the whole command by position for the plumbing that
// copies, shows or reads back a command without knowing its code.
#pragma once

#include <string>

#include "logic/core/records/recordslots.h"

namespace records {

// The protocol response handed over with an answer (see logic/core/responseobject.h): a 32-bit
// handle of OV_HandleRegistry, 0 for none.
#define QEL_RESPONSE_HANDLE_FIELDS(F) F(int32_t, handle, Slot<2>)
QEL_SLOT_RECORD(ResponseHandle, QEL_RESPONSE_HANDLE_FIELDS)

// A request a module stores while it waits for the answer to it: origin the key the message it
// was made for is kept under.
#define QEL_KEPT_REQUEST_FIELDS(F) F(int32_t, origin, OrigId)
QEL_SLOT_RECORD(KeptRequest, QEL_KEPT_REQUEST_FIELDS)

// Every slot of a command by its position, for code that handles any command alike: a queue's or
// a router's tests that check a command arrives whole, the command-line client's printed lines.
// Code that knows a command's code uses that code's record instead.
#define QEL_COMMAND_SLOTS_FIELDS(F) \
    F(int32_t, p0, Slot<0>)         \
    F(int32_t, p1, Slot<1>)         \
    F(int32_t, p2, Slot<2>)         \
    F(int32_t, p3, Slot<3>)         \
    F(int32_t, p4, Slot<4>)         \
    F(int32_t, p5, Slot<5>)         \
    F(int32_t, p6, Slot<6>)         \
    F(int32_t, p7, Slot<7>)         \
    F(int32_t, p8, Slot<8>)         \
    F(int32_t, p9, Slot<9>)         \
    F(std::string, first, Text1)    \
    F(std::string, second, Text2)   \
    F(int32_t, origin, OrigId)
QEL_SLOT_RECORD(CommandSlots, QEL_COMMAND_SLOTS_FIELDS)

}  // namespace records
