// The information-line text of a logic record, with the names of the current data store.
#pragma once

#include <string>

#include "logic/core/logicmessage.h"

// FormatEventText over the current logic module's data store (empty for a record without text).
std::string FormatEventLine(const LOGIC_COMMAND& record);
