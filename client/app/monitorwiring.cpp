/*
 * Connects the single monitor-project runner, owned by the project command handler, to the bar
 * host, the main window, the configuration handler and the live-video handler. Those links end in
 * the static functions here, which fetch the runner at each call and keep no state of their own.
 * Start also sets a timer that publishes the window records to the runner. Stop takes the links
 * off first, then the timer, and releases the handler last.
 */
#include "client/app/monitorwiring.h"

#include <QTimer>

#include "base/log/clogger.h"
#include "client/app/livewiring.h"
#include "client/app/programcontext.h"
#include "client/app/ptzwiring.h"
#include "client/bars/clientbarhost.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/monitor/projectcommandhandler.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"

namespace {

// Values of RunningMonitorItem::state that this code compares with.
constexpr int kStopped = 1, kPaused = 2;
constexpr int kPublishInterval = 100;

CProcessMonitorProject& Runner()
{
    return CProjectCommandHandler::GetInstance()->Runner();
}

}  // namespace

CMonitorWiring::CMonitorWiring(CQelClientDlg& main, CLiveWiring& live) : main_(main), live_(live) {}

CMonitorWiring::~CMonitorWiring()
{
    Stop();
}

void CMonitorWiring::StartItem(const std::string& name, bool project, bool firstRunDelay)
{
    CProcessMonitorProject& runner = Runner();
    // Whatever was running is stopped before the new item is chosen, so when the lookup fails
    // nothing is left running. The delay has to be set between choosing the item and start().
    runner.stop();
    if (!(project ? runner.RunProject(name) : runner.RunTask(name)))
        return;
    if (firstRunDelay)
        runner.SetFirstRunDelay();
    runner.start();
}

void CMonitorWiring::StopRunner()
{
    Runner().stop();
}

void CMonitorWiring::PauseRunner()
{
    Runner().Pause(1, 1);
}

void CMonitorWiring::ResumeRunner()
{
    CProcessMonitorProject& runner = Runner();
    // The windows are reset while the runner is still paused, before it can act on them again.
    runner.ResetWindows();
    runner.Pause(0, 1);
}

void CMonitorWiring::RunAgain()
{
    const RunningMonitorItem& item = ProgramState().monitorRun.RunningItem();
    // Nothing is restarted when the remembered item was stopped or has no name.
    if (item.state == kStopped || item.name.empty())
        return;
    QEL_LOG(LOG_INFO, "monitor runner: %s \"%s\" again after the relogin", item.project ? "project" : "task",
            item.name.c_str());
    StartItem(item.name, item.project == 1, true);
    if (item.state == kPaused)
        Runner().Pause(1, 1);
}

void CMonitorWiring::Start()
{
    if (started_)
        return;
    started_ = true;
    CProjectCommandHandler* handler = CProjectCommandHandler::GetInstance();
    handler->SetContext(&ProgramContext());
    if (CClientRunnerUi* ui = handler->ClientUi()) {
        // The callbacks capture the live view's address rather than this object, and look up the
        // grid and PTZ panel when called, since the panel may not exist.
        CLiveWiring* live = &live_;
        ui->grid = [live]() -> CWnd* { return live->Grid(); };
        ui->ptzPanel = [live]() -> CPTZControlDlg* { return live->Ptz() != nullptr ? live->Ptz()->Panel() : nullptr; };
        // Event 30 ("The stream type is error" in its window) through the main window's event message.
        ui->postEvent = [](int key) {
            // The target window is looked up for each event, and the event is dropped when there
            // is none. Posting keeps the caller from waiting for the UI thread.
            if (CQelClientDlg* main = CQelClientDlg::LogicEventTarget(); main != nullptr && main->GetSafeHwnd() != 0)
                ::PostMessage(main->GetSafeHwnd(), WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0);
        };
    }
    // Published once at once, so the runner needn't wait 100 ms for the first timer tick to get
    // its records.
    handler->PublishWindows();
    publish_ = std::make_unique<QTimer>();
    QObject::connect(publish_.get(), &QTimer::timeout, [handler] { handler->PublishWindows(); });
    publish_->start(kPublishInterval);

    CClientBarHost& bars = ClientBarHost();
    // A start from the menu begins without the first-run delay; the start-up resume below passes
    // true and gets it.
    bars.startMonitorItem = [](const std::string& name, bool project) { StartItem(name, project, false); };
    bars.stopMonitorRunner = &StopRunner;
    bars.closeProjectVideo = [] { CMonitorHandler::GetInstance()->CloseProjectVideo(); };
    bars.pauseMonitorRunner = &PauseRunner;
    bars.resumeMonitorRunner = &ResumeRunner;
    main_.Hooks().stopMonitorRunner = &StopRunner;
    main_.Hooks().resumeMonitorItem = [](const std::string& name, bool project) { StartItem(name, project, true); };
    CConfigHandler::GetInstance()->Ui().stopMonitorRunner = &StopRunner;
    CMonitorHandler::GetInstance()->SetRunnerHooks(
        [] {
            if (ProgramState().monitorRun.RunningItem().state != kStopped)
                StopRunner();
        },
        &RunAgain);
}

void CMonitorWiring::Stop()
{
    if (!started_)
        return;
    started_ = false;
    // These links are cleared, not restored to earlier values, and go before the handler because
    // they lead to its runner.
    CMonitorHandler::GetInstance()->SetRunnerHooks(nullptr, nullptr);
    CConfigHandler::GetInstance()->Ui().stopMonitorRunner = nullptr;
    main_.Hooks().stopMonitorRunner = nullptr;
    main_.Hooks().resumeMonitorItem = nullptr;
    CClientBarHost& bars = ClientBarHost();
    bars.startMonitorItem = nullptr;
    bars.stopMonitorRunner = nullptr;
    bars.closeProjectVideo = nullptr;
    bars.pauseMonitorRunner = nullptr;
    bars.resumeMonitorRunner = nullptr;
    // The timer's callback holds the raw handler pointer, so the timer must be gone before the
    // handler is released.
    publish_.reset();
    // The runner goes with its handler; work it queued for the windows is dropped.
    CProjectCommandHandler::ReleaseInstance();
}
