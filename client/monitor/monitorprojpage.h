// The project tab of the monitor project sheet (dialog 163, "CMonitorProjPage" in the window table):
// the shared project page over the monitor scheme: its projects, their entries and the project editor, each change
// uploaded. The running project is neither changed nor deleted. UI thread only.
#pragma once

#include <memory>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/schemeprojectpage.h"

inline constexpr UINT IDD_MONITOR_PROJ_PAGE = 163;

// The page over the services' scheme; the services outlive it.
class CMonitorProjPage : public CSchemeProjectPage {
public:
    explicit CMonitorProjPage(const MonitorPageServices& services);
};
