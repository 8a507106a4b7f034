/*
 * Words a logic record for the information line by wrapping the current module's data store and
 * the context's language in a text context for FormatEventText.
 */
#include "client/services/eventline.h"

#include "client/shell/clientcontext.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"

std::string FormatEventLine(const ClientContext& context, const LOGIC_COMMAND& record)
{
    CLogicMdl* logic = context.LogicModules().GetCurrentLogicMdl();
    CDataCenter* store = logic != nullptr ? logic->GetDataCenter() : nullptr;
    if (store == nullptr) {
        // Without a module or store, one shared empty store stands in, since the text context
        // takes a reference.
        static CDataCenter empty;
        store = &empty;
    }
    const CDataStoreEventTextContext text(*store, &context.Language());
    return FormatEventText(record, text);
}
