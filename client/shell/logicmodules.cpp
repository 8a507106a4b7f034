/*
 * Makes and finds logic modules by server key; the map owns them and callers get plain pointers.
 */
#include "client/shell/logicmodules.h"

#include "logic/core/logicmdl.h"

CLogicModules::CLogicModules() = default;

// Defined here because unique_ptr needs the complete CLogicMdl to delete it.
CLogicModules::~CLogicModules() = default;

CLogicMdl* CLogicModules::AddLogicModule(int serverKey)
{
    auto& slot = modules_[serverKey];
    if (slot)
        return nullptr;
    slot = std::make_unique<CLogicMdl>(serverKey);
    return slot.get();
}

CLogicMdl* CLogicModules::GetCurrentLogicMdl()
{
    auto it = modules_.find(currentServerKey_);
    return it == modules_.end() ? nullptr : it->second.get();
}
