// The vocabulary of the RUD protocol: the operation table (id, name and the creators of each
// operation's request and response classes), the unit table and their look-ups.
//
// Adding an operation's classes: define the two creators in the class's own .cpp with
// RUD_DEFINE_CREATOR(ClassName) and change the operation's row in rudoperations.inc from
// RUD_DESC(...) to RUD_OP(id, "name", RequestClass, ResponseClass). Nothing else is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "protocol/rud/rudmessage.h"

using RUDCreator = RUDMessage* (*)();

struct RUD_OPERATION_ENTRY {
    int32_t id;
    char name[24];
    RUDCreator createRequest;   // a new default request (reference count 0), or null
    RUDCreator createResponse;  // a new default response (reference count 0), or null
};

// Rows 0..170 in table order; row 0 is "invalidOperation" with the unknown packets.
constexpr int kRUDOperationRows = 171;
const RUD_OPERATION_ENTRY* RUDOperationTable();

// The first of rows 1..170 with this id, or null.
const RUD_OPERATION_ENTRY* RUDFindOperation(int32_t id);
// The first of rows 1..170 whose name equals the first length characters of name (exact), or null.
const RUD_OPERATION_ENTRY* RUDFindOperation(const char* name, size_t length);

constexpr int kRUDUnitCount = 22;
constexpr int32_t kUnitClient = 7;  // "OP_CLIENT": every message the client sends
// The unit's name, "UnKnown" outside 0..21.
const char* RUDUnitName(int32_t index);
// The index of the first unit with this exact name, 0 when none.
int32_t RUDUnitIndex(const char* name);

// Defines RUDCreate_<Class>(), the creator that a RUD_OP row names.
#define RUD_DEFINE_CREATOR(Class)          \
    RUDMessage* RUDCreate_##Class()        \
    {                                      \
        return new (std::nothrow) Class(); \
    }
