/*
 * Tells whether a named project or task is covered by the running item, looking up a project's
 * entries in the store's monitor scheme.
 */
#include "client/shell/monitorrunstate.h"

#include "model/datastore/datacenter.h"
#include "model/documents/monitorproject.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlmonitorschemeparser.h"

bool CMonitorRunState::IsProjectRunning(const std::string& name) const
{
    return item_.project == 1 && item_.name == name;
}

bool CMonitorRunState::IsTaskScheduled(const std::string& taskName, CDataCenter* store) const
{
    if (item_.name.empty())
        return false;
    // A single task is matched by name alone, so no store is needed.
    if (item_.project == 0)
        return item_.name == taskName;
    if (!store)
        return false;
    bool scheduled = false;
    store->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
        MonitorProject* project = scheme.FindProject(item_.name.c_str());
        MonitorTask* task = scheme.FindTask(taskName.c_str());
        // Leaves only the lambda; scheduled is still false.
        if (!project || !task)
            return;
        // Entries refer to tasks by id, hence the lookup by name first.
        for (MonitorProjectTask* entry = project->GetFirstTask(); entry && !scheduled; entry = project->GetNextTask())
            scheduled = entry->taskId == task->id;
    });
    return scheduled;
}
