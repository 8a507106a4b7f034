/*
 * Reads the settings file at start and hands its values to the client configuration, the data
 * store and the callbacks. The configuration loads the file before Minimize and the picture folder
 * are read back from it. Without a configuration nothing is applied; a missing store or callback
 * skips only the work that needs it.
 */
#include "client/mainwnd/localsettings.h"

#include "base/log/clogger.h"
#include "client/shell/clientconfig.h"
#include "client/shell/monitorrunstate.h"
#include "client/shell/settingsfile.h"
#include "model/datastore/datacenter.h"

namespace {

// The last monitor task or project, when [LastStatus] names one that the monitor scheme has.
void ResumeLastMonitorItem(const CSettingsFile& file, const LocalSettingTargets& targets)
{
    const std::string name = file.Text("LastStatus", "MonitorTask", "", 512).value_or("");
    if (name.empty())
        return;
    const bool project = file.Int("LastStatus", "IsMonitorProj", 0) != 0;
    bool found = false;
    if (targets.store != nullptr)
        targets.store->WithMonitorScheme([&](XMLMonitorSchemeParser& scheme) {
            // Only the yes or no leaves the callback, so no pointer into the scheme is kept after
            // it. The flag picks the list: a project's name is not found among the tasks.
            found = project ? scheme.FindProject(name.c_str()) != nullptr : scheme.FindTask(name.c_str()) != nullptr;
        });
    if (!found) {
        QEL_LOG(LOG_INFO, "start: the last monitor %s \"%s\" is not in the monitor scheme",
                project ? "project" : "task", name.c_str());
        return;
    }
    if (targets.monitorRun == nullptr)
        return;
    // The item is marked as running before resume is called, so the runner already finds it filled
    // in.
    RunningMonitorItem& item = targets.monitorRun->RunningItem();
    item.name = name;
    item.running = 1;
    item.state = 3;
    item.project = project ? 1 : 0;
    if (targets.resume)
        targets.resume(name, project);
}

}  // namespace

void ApplyLocalSettings(const std::string& fileName, const LocalSettingTargets& targets)
{
    CClientConfig* config = targets.config;
    if (config == nullptr)
        return;
    const CSettingsFile file(fileName);
    if (config->PrimaryDomain() != 0 && targets.store != nullptr) {
        // Starts from the store's present value, which is written back if the file does not
        // replace it.
        int visitor = targets.store->Visitor();
        file.TextInt("LocalSet", "Visitor", visitor);
        targets.store->SetVisitor(visitor);
    }
    // HideNoDeviceOrg, StreamType, PTZTimeout, AutoStreamByWnd, Minimize (ShowDlgWhenAlarm) and the
    // picture folder.
    config->LoadLocalSettings(fileName);

    // Either one is enough, and "-angel" counts anywhere in the command line.
    if (file.Int("LocalSet", "ResumeLastTask", 0) != 0 || targets.commandLine.find("-angel") != std::string::npos)
        ResumeLastMonitorItem(file, targets);

    if (config->Minimize() != 0 && targets.minimise)
        targets.minimise();
    if (targets.store != nullptr)
        targets.store->SetPicturePath(config->PicturePath().c_str());
}
