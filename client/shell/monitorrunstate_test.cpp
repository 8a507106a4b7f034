/*
 * Checks the running-item queries against a small scheme: project "Night" holds the task "Gate",
 * while "Lobby" belongs to no project. The same state object is switched from nothing, to a single
 * task, to a project.
 */
#include "client/shell/monitorrunstate.h"

#include <gtest/gtest.h>

#include "model/datastore/datacenter.h"
#include "model/documents/monitorproject.h"
#include "model/documents/monitortask.h"
#include "model/documents/xmlmonitorschemeparser.h"

TEST(MonitorRunState, RunningProjectsAndScheduledTasks)
{
    CDataCenter store;
    store.WithMonitorScheme([](XMLMonitorSchemeParser& scheme) {
        MonitorTask* gate = scheme.AddTask("Gate", 4);
        scheme.AddTask("Lobby", 1);
        scheme.AddProject("Night")->AddTask(gate->id, 0, 3600);
    });
    CMonitorRunState run;
    EXPECT_FALSE(run.IsTaskScheduled("Gate", &store));  // nothing runs

    run.RunningItem().name = "Gate";
    run.RunningItem().project = 0;
    EXPECT_TRUE(run.IsTaskScheduled("Gate", &store));
    EXPECT_FALSE(run.IsTaskScheduled("Lobby", &store));
    // The name matches, but the item is a single task.
    EXPECT_FALSE(run.IsProjectRunning("Gate"));

    run.RunningItem().name = "Night";
    run.RunningItem().project = 1;
    EXPECT_TRUE(run.IsProjectRunning("Night"));
    EXPECT_TRUE(run.IsTaskScheduled("Gate", &store));
    EXPECT_FALSE(run.IsTaskScheduled("Gate", nullptr)) << "no store: no entry of the project runs";
    // Lobby exists in the scheme but is no entry of Night.
    EXPECT_FALSE(run.IsTaskScheduled("Lobby", &store));
    EXPECT_FALSE(run.IsTaskScheduled("Missing", &store));
    // The scheme has no project of this name, so even Gate is not scheduled.
    run.RunningItem().name = "Day";
    EXPECT_FALSE(run.IsTaskScheduled("Gate", &store));
}
