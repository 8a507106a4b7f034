// What the tests that run the whole program against the simulated platform share: the program's
// settings for the run, the platform started for it, and the program run in the test's process.
#pragma once

#include <QTimer>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "client/app/qelclientapp.h"
#include "client/mainwnd/qelclientdlg.h"
#include "platform/ui/uiqueue.h"
#include "tools/tests/childprocess.h"

namespace qel::app::testing {

// The program's settings file in home for a run: English, the default interface set, the debug
// lines and a login step of 8 s, then more (further sections and keys).
inline void WriteProgramSettings(const std::string& home, const std::string& more = {})
{
    std::ofstream(home + "/Qel_Config.ini") << "[Interface]\nLanguage=English\nSolution=Default\n[Function]\n"
                                               "DebugString=1\n[TimeOutSet]\nLogin_Process=8000\n"
                                            << more;
}

// Starts the simulated platform (program) as a child process for the user "admin" with password
// and the site's options, its CMS on port of 127.0.0.1 (0: a free one). The port its CMS listens
// on within waitMs; 0 when it did not start or listen.
inline int StartProgramPlatform(ChildProcess& sim, const std::string& program, const std::string& password,
                                const std::vector<std::string>& site, int32_t waitMs, int port = 0)
{
    std::vector<std::string> args{"--port", std::to_string(port), "--user", "admin"};
    args.insert(args.end(), site.begin(), site.end());
    std::string line;
    if (!sim.Start(program, args, {"QEL_SIM_PASSWORD=" + password}) ||
        !sim.WaitForText("CMS listening on 127.0.0.1:", waitMs, &line))
        return 0;
    return std::stoi(line.substr(line.find("127.0.0.1:") + 10));
}

// Runs the program in this process with an auto-login as "admin" to the CMS on 127.0.0.1:port;
// once its main window is there, script runs on its UI thread and the window is closed. True when
// the main window came.
inline bool RunLoggedInProgram(int port, const std::string& password,
                               const std::function<void(CQelClientDlg& main)>& script)
{
    CQelClientApp app(
        {"-autologin", "-i", "127.0.0.1", "-p", std::to_string(port), "-u", "admin", "-w", password, "-nocheck"});
    bool came = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* main = dynamic_cast<CQelClientDlg*>(app.m_pMainDlg);
        if (main == nullptr)
            return;
        poll.stop();
        came = true;
        script(*main);
        main->PostMessage(WM_CLOSE);
    });
    poll.start(50);
    app.Run();
    poll.stop();
    return came;
}

// Pumps the UI and reads the platform's lines until done() or timeoutMs passed.
inline bool PumpReadingPlatform(ChildProcess& platform, const std::function<bool()>& done, int32_t timeoutMs)
{
    const int64_t until = NowMs() + timeoutMs;
    while (NowMs() < until) {
        qel::ui::ProcessPendingMessages(20);
        std::string line;
        while (platform.ReadLine(&line, 1)) {
        }
        if (done())
            return true;
    }
    return false;
}

}  // namespace qel::app::testing
