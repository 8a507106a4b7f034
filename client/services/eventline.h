// The information-line text of a logic record, with the names of the current data store.
#pragma once

#include <string>

#include "logic/core/logicmessage.h"

class ClientContext;

// FormatEventText over the data store of the context's current logic module, in the context's
// language (empty for a record without text).
std::string FormatEventLine(const ClientContext& context, const LOGIC_COMMAND& record);
