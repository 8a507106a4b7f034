// The program's client context: the configuration, the language and the handlers, each reached as
// the program made it (client/shell/clientcontext.h). The wiring hands it to every services struct
// it builds; it lasts for the program's life (a part released and made again, as tests do, is
// reached anew).
#pragma once

#include "client/shell/clientcontext.h"

const ClientContext& ProgramContext();
