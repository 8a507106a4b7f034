// The monitor-project runner in the whole program, in this process against the simulated platform
// (a child process on 127.0.0.1): started with [LastStatus] naming the generated four-window task
// "Rotation", the program resumes it (each window its first camera, then its second after the
// stay); the bottom tool bar's monitor menu then runs the project "Rotation all day" in its place
// and writes it to [LastStatus], and pauses it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/test/loopback_socket.h"
#include "base/test/temp_dir.h"
#include "client/app/programhometestsupport.h"
#include "client/app/programplatformfixture.h"
#include "client/app/qelclientapp.h"
#include "client/bars/bottomtoolbar.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/monitor/projectcommandhandler.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/video/monitorhandler.h"
#include "platform/ui/cwnd.h"
#include "tools/tests/childprocess.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr int32_t kStartMs = 60000;
const char* const kPassword = "monitorpw";

// The device number is used as given while the window is zero-based, so Channel(2, 0) gives
// "ch1_2_1".
std::string Channel(int device, int window)
{
    return "ch1_" + std::to_string(device) + "_" + std::to_string(window + 1);
}

// Windows 0..3 show the device's cameras as project video.
bool WindowsShow(int device)
{
    for (int w = 0; w < 4; ++w) {
        // A window without a record yet counts as not showing, so the caller simply asks again at
        // its next poll.
        const WND_VIDEO_INFO* r = CMonitorHandler::GetInstance()->Record(w);
        if (r == nullptr || r->busy != 1 || r->kind != 3 || r->cameraId != Channel(device, w))
            return false;
    }
    return true;
}

// Returns the text after the first "key=" at the start of a line, whatever section it stands in:
// "MonitorTask=Rotation" gives "Rotation". A file that can't be opened or a key that isn't there
// gives an empty string.
std::string IniValue(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

TEST(MonitorStart, TheLastTaskIsResumedAndTheMenuRunsAProjectInItsPlace)
{
    TempDir home;
    qel::app::testing::UseProgramHome(home.path());
    const std::string settings = home.path() + "/Qel_Config.ini";
    // Written before the application is constructed so that its start-up finds it. IsMonitorProj=0
    // marks the name as a task; the end of the test expects it to have become 1.
    qel::app::testing::WriteProgramSettings(
        home.path(), "[LocalSet]\nResumeLastTask=1\n[LastStatus]\nMonitorTask=Rotation\nIsMonitorProj=0\n");
    ChildProcess sim;
    const int simPort = qel::app::testing::StartProgramPlatform(
        sim, QEL_SIMPLATFORM_PATH, kPassword,
        {"--groups", "1", "--departments", "1", "--devices", "2", "--channels", "4", "--video", "qcif",
         "--clip-seconds", "1", "--fps", "5", "--device-port-base", std::to_string(FreeLoopbackPortRange(4) - 1)},
        kStartMs);
    ASSERT_NE(simPort, 0);
    const std::string port = std::to_string(simPort);

    // Answers every box with yes and prints its text, so that no modal box holds up the unattended
    // run.
    qel::toolkit::SetMessageBoxHandler([](const std::string& text, const std::string&, UINT) {
        std::printf("box: %s\n", text.c_str());
        return IDYES;
    });
    CQelClientApp app({"-autologin", "-i", "127.0.0.1", "-p", port, "-u", "admin", "-w", kPassword, "-nocheck"});
    // The steps, each taken once its condition holds (the program's own loop runs meanwhile).
    std::vector<std::pair<std::string, std::function<bool()>>> steps;
    // Filled in by the first step; the later steps and the command helper use it without a check
    // and therefore depend on the order of the list.
    CQelClientDlg* main = nullptr;
    // SendMessage returns after the bar has handled the command, so a step may check the effect
    // straight away. The ASSERT leaves only this lambda, not the test.
    auto command = [&](UINT id) {
        CDialog* bar = main->BottomTool();
        ASSERT_NE(bar, nullptr);
        bar->SendMessage(WM_COMMAND, id, 0);
    };
    steps.emplace_back("the main window", [&] {
        main = dynamic_cast<CQelClientDlg*>(app.m_pMainDlg);
        return main != nullptr && main->GetSafeHwnd() != 0;
    });
    // The expectations run at each poll of this step, so name and state must already be right the
    // first time it is asked, even while the windows are still waiting for their pictures.
    steps.emplace_back("the task resumed with the first cameras", [] {
        const RunningMonitorItem& item = ProgramState().monitorRun.RunningItem();
        EXPECT_EQ(item.name, "Rotation");
        EXPECT_EQ(item.state, 3);
        return WindowsShow(1);
    });
    steps.emplace_back("the second cameras after the stay", [] { return WindowsShow(2); });
    steps.emplace_back("the project from the menu", [&] {
        command(ID_MONITOR_PROJECT_FIRST + 1);  // "Daily", "Rotation all day"
        return true;
    });
    // The previous wait ended on device 2, so this one waits for the windows to come back to
    // device 1. The running item carries the project's name, while the runner reports the task
    // being played inside it.
    steps.emplace_back("the project plays from the first cameras", [&] {
        const RunningMonitorItem& item = ProgramState().monitorRun.RunningItem();
        EXPECT_EQ(item.name, "Rotation all day");
        EXPECT_EQ(item.project, 1);
        return WindowsShow(1) && CProjectCommandHandler::GetInstance()->Runner().TaskName() == "Rotation";
    });
    steps.emplace_back("paused from the menu", [&] {
        command(ID_MONITOR_PAUSE);
        EXPECT_TRUE(CProjectCommandHandler::GetInstance()->Runner().IsPaused());
        EXPECT_EQ(ProgramState().monitorRun.RunningItem().state, 2);
        return true;
    });
    size_t step = 0;
    QTimer poll;
    QTimer giveUp;
    // Several steps may pass in one tick; the first that returns false is asked again 100 ms
    // later. A step that has returned true is never called again, so each menu command is sent
    // once.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        while (step < steps.size() && steps[step].second())
            ++step;
        if (step == steps.size()) {
            // Stopped before closing so that later ticks don't post WM_CLOSE again. The message is
            // posted, not sent, so the window closes after this handler has returned.
            poll.stop();
            main->PostMessage(WM_CLOSE);
        }
    });
    // After 180000 ms, three minutes, the step still waiting is named and the program closed, so
    // that Run returns. The window is taken from the application because main may still be null.
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        poll.stop();
        ADD_FAILURE() << "waited in vain for: " << (step < steps.size() ? steps[step].first : "");
        if (app.m_pMainDlg != nullptr)
            app.m_pMainDlg->PostMessage(WM_CLOSE);
    });
    poll.start(100);
    giveUp.setSingleShot(true);
    giveUp.start(180000);
    // Blocks until the main window has closed; both timers and all the steps run inside this call.
    app.Run();
    poll.stop();
    giveUp.stop();
    qel::toolkit::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(step, steps.size());
    // Read after the program has ended: starting the project must have replaced both values
    // written at the top, and pausing it must not have changed them back.
    EXPECT_EQ(IniValue(settings, "MonitorTask"), "Rotation all day");
    EXPECT_EQ(IniValue(settings, "IsMonitorProj"), "1");
}

}  // namespace
