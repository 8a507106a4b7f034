// The local settings at start: a table of settings files and what each changes (the client's
// settings, the data store's visitor value and picture root, the last monitor item resumed,
// Minimize); and the main window itself minimised to the notification area and hidden.
#include "client/mainwnd/localsettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "client/mainwnd/mainwndtesting.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/services/bartestsupport.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientcontext.h"
#include "client/shell/monitorrunstate.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/hosts.h"

namespace {

using qel::bars::testing::ScratchFolder;

// One task, Lobby, and one project, Night. The names differ, so a lookup in the wrong list finds
// nothing.
constexpr const char* kScheme =
    "<MonitorScheme><Tasks idCreator=\"1\"><Task id=\"1\" name=\"Lobby\" windows=\"1\"/></Tasks>"
    "<Projects><Project name=\"Night\"/></Projects></MonitorScheme>";

// What one settings file should lead to. The defaults are the results expected of an empty file,
// so a case names only what differs from them.
struct Effects {
    int visitor = 0;
    int hideNoDeviceOrg = 0;
    int streamType = 1;
    int ptzTimeout = 30;
    int autoStreamByWnd = 0;
    // How often the minimise callback ran, not the value of the setting.
    int minimised = 0;
    int showDlgWhenAlarm = 0;
    std::string picturePath;  // empty: the program folder's "Picture"
    std::string resumed;      // "task:NAME" or "project:NAME"
};

struct Case {
    const char* what;
    std::string settings;
    // With 0 the visitor value in the file is not applied.
    int primaryDomain;
    std::string commandLine;
    Effects effects;
};

// Starts from the defaults and lets change alter single fields, which keeps each row of the table
// down to the effect it is about.
Effects With(std::function<void(Effects&)> change)
{
    Effects e;
    change(e);
    return e;
}

TEST(LocalSettings, EachSettingHasItsEffect)
{
    // These hold only the [LastStatus] section. A case that resumes through the setting puts
    // [LocalSet] in front, while the "-angel" case uses the text alone.
    const std::string lobby = "[LastStatus]\nMonitorTask=Lobby\nIsMonitorProj=0\n";
    const std::string night = "[LastStatus]\nMonitorTask=Night\nIsMonitorProj=1\n";
    // Several rows show a value that is not taken as written: StreamType=3 ends as 2, PTZTimeout=0
    // leaves 30, and ShowDlgWhenAlarm=1 stays 0 while Minimize is 0. The last rows name an item
    // that cannot be resumed, such as Night looked up as a task.
    const Case cases[] = {
        {"nothing set", "", 1, "", Effects{}},
        {"visitor of the primary domain", "[LocalSet]\nVisitor=5\n", 1, "", With([](Effects& e) { e.visitor = 5; })},
        {"visitor of another domain", "[LocalSet]\nVisitor=5\n", 0, "", Effects{}},
        {"main stream", "[LocalSet]\nStreamType=1\n", 1, "", Effects{}},
        {"any other stream type", "[LocalSet]\nStreamType=3\n", 1, "", With([](Effects& e) { e.streamType = 2; })},
        {"PTZ time-out 0 kept out", "[LocalSet]\nPTZTimeout=0\n", 1, "", Effects{}},
        {"PTZ time-out", "[LocalSet]\nPTZTimeout=45\n", 1, "", With([](Effects& e) { e.ptzTimeout = 45; })},
        {"hidden organisations, stream by window", "[LocalSet]\nHideNoDeviceOrg=1\nAutoStreamByWnd=1\n", 1, "",
         With([](Effects& e) { e.hideNoDeviceOrg = e.autoStreamByWnd = 1; })},
        {"minimise with the alarm window", "[LocalSet]\nMinimize=1\nShowDlgWhenAlarm=1\n", 1, "",
         With([](Effects& e) { e.minimised = e.showDlgWhenAlarm = 1; })},
        {"alarm window without minimise", "[LocalSet]\nMinimize=0\nShowDlgWhenAlarm=1\n", 1, "", Effects{}},
        {"picture folder", "[LocalSet]\nPicturePath=/srv/pictures\n", 1, "",
         With([](Effects& e) { e.picturePath = "/srv/pictures"; })},
        {"empty picture folder", "[LocalSet]\nPicturePath=\n", 1, "", Effects{}},
        {"resume the last task", "[LocalSet]\nResumeLastTask=1\n" + lobby, 1, "",
         With([](Effects& e) { e.resumed = "task:Lobby"; })},
        {"-angel resumes the last project", night, 1, "QelClient -angel",
         With([](Effects& e) { e.resumed = "project:Night"; })},
        {"nothing resumed without the setting", lobby, 1, "QelClient -nocheck", Effects{}},
        {"a task the scheme lacks", "[LocalSet]\nResumeLastTask=1\n[LastStatus]\nMonitorTask=Gone\n", 1, "", Effects{}},
        {"a project name looked up as a task", "[LocalSet]\nResumeLastTask=1\n[LastStatus]\nMonitorTask=Night\n", 1, "",
         Effects{}},
        {"no last item", "[LocalSet]\nResumeLastTask=1\n", 1, "", Effects{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, configuration and store, so that no setting leaks into
        // the next case.
        ScratchFolder folder;
        folder.Write("Qel_Config.ini", c.settings);
        CClientConfig ownConfig;
        CClientConfig* config = &ownConfig;
        // Set before the settings are applied, because ApplyLocalSettings checks it to decide
        // about the visitor value.
        config->SetPrimaryDomain(c.primaryDomain);
        CDataCenter store;
        // The scheme must be loaded first, since the last item is resumed only if its name is
        // found there. ASSERT ends the test here, as the resume cases would mean nothing without
        // it.
        ASSERT_EQ(store.ParseMonitorScheme(kScheme), 0);
        std::string resumed;
        int minimised = 0;
        LocalSettingTargets targets;
        targets.config = config;
        CMonitorRunState monitorRun;
        targets.monitorRun = &monitorRun;
        targets.store = &store;
        targets.commandLine = c.commandLine;
        targets.resume = [&](const std::string& name, bool project) {
            // Appends instead of assigning, so a second call would show up as a longer text.
            resumed += (project ? "project:" : "task:") + name;
        };
        targets.minimise = [&] { ++minimised; };
        ApplyLocalSettings(folder / "Qel_Config.ini", targets);

        const Effects& e = c.effects;
        EXPECT_EQ(store.Visitor(), e.visitor);
        EXPECT_EQ(config->HideNoDeviceOrg(), e.hideNoDeviceOrg);
        EXPECT_EQ(config->StreamType(), e.streamType);
        EXPECT_EQ(config->PtzTimeout(), e.ptzTimeout);
        EXPECT_EQ(config->AutoStreamByWnd(), e.autoStreamByWnd);
        EXPECT_EQ(minimised, e.minimised);
        EXPECT_EQ(config->ShowDlgWhenAlarm(), e.showDlgWhenAlarm);
        // An empty expectation stands for the default, a "Picture" folder beside the settings
        // file. The path differs with each scratch folder, so it cannot be written into the table.
        const std::string picture = e.picturePath.empty() ? folder / "Picture" : e.picturePath;
        EXPECT_EQ(config->PicturePath(), picture);
        // The store must end up with the same folder as the configuration, since it is handed the
        // configuration's value.
        EXPECT_EQ(store.GetPicturePath(), picture);
        EXPECT_EQ(resumed, e.resumed);
        const RunningMonitorItem& item = monitorRun.RunningItem();
        // When nothing is resumed, the running item must be untouched as well, not merely the
        // callback left uncalled.
        if (e.resumed.empty()) {
            EXPECT_EQ(item.running, 0);
            EXPECT_TRUE(item.name.empty());
        } else {
            EXPECT_EQ(item.running, 1);
            EXPECT_EQ(item.state, 3);
            // Searching backwards from position 0 tests for a prefix. For "project:Night" it gives
            // 1, and the text after the colon, "Night", is the expected name.
            EXPECT_EQ(item.project, e.resumed.rfind("project:", 0) == 0 ? 1 : 0);
            EXPECT_EQ(item.name, e.resumed.substr(e.resumed.find(':') + 1));
        }
    }
    ReleaseProgramShell();
}

// Minimize in the program folder's settings: the main window puts its icon into the notification
// area.
TEST(LocalSettings, MinimizeSendsTheMainWindowToTheNotificationArea)
{
    ScratchFolder home;
    home.Write("Qel_Config.ini", "[LocalSet]\nMinimize=1\n");
    const char* previous = std::getenv("QEL_HOME");
    // Copied at once, because setenv may invalidate the text that getenv returned. Later the
    // pointer is only compared with null.
    const std::string saved = previous != nullptr ? previous : "";
    // Must be set before the main window is created, so that the window reads its settings from
    // the scratch folder.
    setenv("QEL_HOME", home.path().c_str(), 1);
    // The test keeps its own reference to the scripted tray, so it can look at the icons after the
    // window has added one.
    auto tray = std::make_shared<qel::ui::ScriptedTray>();
    qel::ui::Hosts::Set(tray);
    ReleaseProgramShell();
    {
        // The inner block ends the window's life before the tray is taken away and the environment
        // is put back.
        CQelClientDlg main{qel::mainwnd::testing::ProgramLikeContext()};
        ASSERT_TRUE(main.Create(IDD_QELCLIENT_DIALOG));
        // Shows that the file in the scratch folder was the one read.
        EXPECT_EQ(main.Context().Config().Minimize(), 1);
        // ASSERT and not EXPECT, because the next lines read icons[0], which must exist. One entry
        // also shows that the icon was added only once.
        ASSERT_EQ(tray->icons.size(), 1u);
        EXPECT_EQ(tray->icons[0].hwnd, main.GetSafeHwnd());
        EXPECT_EQ(tray->icons[0].id, kTrayIconId);
        EXPECT_EQ(tray->icons[0].callbackMessage, WM_TRAY_ICON);
        EXPECT_EQ(tray->icons[0].tip, "QelClient");
        main.DestroyWindow();
    }
    qel::ui::Hosts::Set(std::shared_ptr<qel::ui::ITray>());
    ReleaseProgramShell();
    // A variable that was not set before is removed again, which is not the same as leaving it
    // empty.
    if (previous != nullptr)
        setenv("QEL_HOME", saved.c_str(), 1);
    else
        unsetenv("QEL_HOME");
}

}  // namespace
