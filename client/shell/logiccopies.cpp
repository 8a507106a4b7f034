/*
 * Events are kept from a local copy, since Keep takes a record it may change.
 */
#include "client/shell/logiccopies.h"

int CLogicCopies::StoreEvent(const LOGIC_COMMAND& record)
{
    LOGIC_COMMAND copy = record;
    return events_.Keep(copy, false);
}
