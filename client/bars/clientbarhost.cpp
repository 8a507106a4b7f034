/*
 * Answers the bars' questions about connection state and the monitor scheme, and passes two
 * settings on, through the data store of whichever logic module is current. Store looks that
 * module up afresh for each call, so no store pointer is kept from one call to the next. Without a
 * store the reads give offline, level 0, empty lists or not found, and the two setters do nothing.
 */
#include "client/bars/clientbarhost.h"

#include "client/shell/logicmodules.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"

CDataCenter* CClientBarHost::Store() const
{
    if (context_ == nullptr)
        return nullptr;
    // The module's own GetDataCenter result is handed on unchecked, so callers test the pointer
    // even when a module exists.
    CLogicMdl* logic = context_->LogicModules().GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

bool CClientBarHost::IsOnline()
{
    CDataCenter* store = Store();
    return store != nullptr && store->CmsOnline() != 0;
}

int CClientBarHost::NetworkLevel()
{
    CDataCenter* store = Store();
    return store != nullptr ? store->NetQuality() : 0;
}

std::vector<std::string> CClientBarHost::MonitorProjects()
{
    std::vector<std::string> names;
    if (CDataCenter* store = Store())
        store->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            // Each name is copied into the result inside the callback, so the list stays valid
            // after WithMonitorScheme returns.
            for (MonitorProject* p = scheme.GetFirstProject(); p != nullptr; p = scheme.GetNextProject())
                names.emplace_back(p->name);
        });
    return names;
}

std::vector<std::string> CClientBarHost::MonitorTasks()
{
    std::vector<std::string> names;
    if (CDataCenter* store = Store())
        store->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            for (MonitorTask* t = scheme.GetFirstTask(); t != nullptr; t = scheme.GetNextTask())
                names.emplace_back(t->name);
        });
    return names;
}

bool CClientBarHost::FindMonitorItem(const std::string& name, bool project)
{
    bool found = false;
    if (CDataCenter* store = Store())
        store->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            found = project ? scheme.FindProject(name.c_str()) != nullptr : scheme.FindTask(name.c_str()) != nullptr;
        });
    return found;
}

void CClientBarHost::ApplySyncTime(int flag)
{
    if (CDataCenter* store = Store())
        store->SetSyncTime(flag);
}

void CClientBarHost::ApplyPicturePath(const std::string& folder)
{
    if (CDataCenter* store = Store())
        store->SetPicturePath(folder.c_str());
}
