// The RUD operation ids by name, made from the catalogue's table: RUDOP_<wire name> is the row's
// id (RUDOP_cuLogin == 41, RUDOP_register == 38). Code that names an operation uses these.
#pragma once

#include <cstdint>

enum RUDOperationId : int32_t {
    RUDOP_invalidOperation = 0,
#define RUD_OP(id, name, Request, Response) RUDOP_##name = id,
#define RUD_DESC(id, name, method, shape, Request, Response) RUDOP_##name = id,
#include "protocol/rud/rudoperations.inc"
#undef RUD_OP
#undef RUD_DESC
};
