/*
 * Joins the logic module, the alarm processor and the main window through callbacks, then waits on
 * them by pumping messages. The two Wire methods write into the hooks of main_, so main_ must be
 * set before they are called. The alarm processor and the device alarm queue are reached through
 * global accessors, not owned here, so StopAlarmProcessor and LogOut have to undo what was
 * installed. TypeUntilPushed waits through PumpUntil, which runs the UI and reads the platform's
 * output in the same loop.
 */
#include "client/app/endtoendfixture.h"

#include <ctime>
#include <utility>

#include "client/alarm/alarmhandler.h"
#include "client/app/programcontext.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/alarmschedule.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientstate.h"

namespace qel::client::testing {

EndToEndClient::EndToEndClient() = default;
EndToEndClient::~EndToEndClient() = default;

std::string EndToEndClient::LogInToPlatform(const LogInOptions& options)
{
    LogInOptions withCallback = options;
    if (!withCallback.observe) {
        // The observer gets the message const, so the callback is handed the address of a local
        // copy, valid only during the call.
        withCallback.observe = [](const LOGIC_MESSAGE& msg) {
            LOGIC_MESSAGE copy = msg;
            LogicResultCallback(0, &copy, 0);
        };
    }
    return SimPlatformClient::LogInToPlatform(withCallback);
}

void EndToEndClient::WireAlarmSchedule(TvWallLinks links)
{
    // Store and program state are read at each run, not at wiring time. The closure holds this, so
    // it must not run once the fixture is gone.
    main_->Hooks().selectAlarmSchemeByTime = [this, links] {
        AlarmScheduleServices schedule;
        schedule.store = store_;
        schedule.schemeInForce = &ProgramState().alarmSchemeInForce;
        schedule.fetchPart = [](uint32_t scheme, int part) {
            CConfigHandler::GetInstance()->FetchAlarmScheme(scheme, part, false, false, 10000);
        };
        SelectAlarmSchemeByTime(LocalMinutesOfDay(std::time(nullptr)), schedule,
                                links == TvWallLinks::kNone ? nullptr : &ProgramState().tvWalls.GetTvWallAlarmLinks());
        // Done after the selection; 0 is published when no link is active.
        if (links == TvWallLinks::kPublished) {
            const LinkPeriod* mission = ActiveTvWallLink();
            ProgramState().tvWalls.PublishTvWallMission(mission != nullptr ? mission->alarmschemeId : 0);
        }
    };
}

void EndToEndClient::WireAlarmProcessor(std::function<void(const LOGIC_COMMAND&)> afterQueued)
{
    AlarmProcessorServices services = DefaultAlarmProcessorServices(ProgramContext());
    // The target window is looked up for each event, and the key is dropped while there is none.
    services.postEvent = [](int key) {
        if (CQelClientDlg* main = CQelClientDlg::LogicEventTarget(); main != nullptr && main->GetSafeHwnd() != 0)
            ::PostMessage(main->GetSafeHwnd(), WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0);
    };
    CAlarmHandler* alarms = CAlarmHandler::GetInstance();
    alarms->Processor().SetServices(std::move(services));
    DeviceAlarmQueue() = [alarms, afterQueued = std::move(afterQueued)](const LOGIC_COMMAND& alarm) {
        alarms->PushMessage(alarm);
        if (afterQueued)
            afterQueued(alarm);
    };
    main_->Hooks().startAlarmProcessor = [alarms] { alarms->Start(); };
    main_->Hooks().stopAlarmProcessor = [alarms] { alarms->Stop(); };
}

void EndToEndClient::AskForGrants()
{
    LOGIC_COMMAND grants{};
    grants.id = LOT_Cms_StartGrants;
    grants.kind = LK_NOTIFY;
    if (main_)
        main_->SendCommand(grants);
    else
        logic_->PostRequest(grants);
}

std::string EndToEndClient::TypeUntilPushed(const std::string& command, const std::vector<std::string>& pushed)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Counting starts from here, so lines printed for earlier attempts of the same command are
        // not matched again.
        const size_t at = PlatformLines().size();
        if (!platform_.WriteLine(command))
            return "the platform's control input is closed";
        if (!PumpUntil([&] { return CountLines({"DMS control done: " + command}, at) == 1; }))
            return "the platform did not take \"" + command + "\":\n" + LastLines();
        // No match leads to another attempt, one is success, several are an error: 0 then 1
        // returns an empty string on the second attempt, 0 then 2 returns the text.
        if (const size_t n = CountLines(pushed, at); n > 0)
            return n == 1 ? std::string() : std::to_string(n) + " pushes of \"" + command + "\":\n" + LastLines();
    }
    return "\"" + command + "\" was never pushed:\n" + LastLines();
}

void EndToEndClient::StopAlarmProcessor()
{
    CAlarmHandler::GetInstance()->Stop();
    DeviceAlarmQueue() = nullptr;
}

void EndToEndClient::LogOut(const std::function<void()>& beforeStop)
{
    // The services are reset before the logic module stops, and only if that module is not the
    // fixture's own.
    if (!OwnsLogicModule())
        CAlarmHandler::GetInstance()->Processor().SetServices(DefaultAlarmProcessorServices(ProgramContext()));
    StopLogicModule(beforeStop);
}

bool EndToEndClient::PumpUntil(const std::function<bool()>& done, int32_t timeoutMs)
{
    const int64_t until = NowMs() + timeoutMs;
    // done is tested only after a round of pumping and reading, so a timeout of 0 returns false
    // without calling it.
    while (NowMs() < until) {
        qel::ui::ProcessPendingMessages(pumpSliceMs_);
        PlatformLines();
        if (done())
            return true;
    }
    return false;
}

}  // namespace qel::client::testing
