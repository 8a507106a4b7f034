#include "client/app/endtoendfixture.h"

#include <ctime>
#include <utility>

#include "client/alarm/alarmhandler.h"
#include "client/config/confighandler.h"
#include "client/mainwnd/alarmschedule.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"

namespace qel::client::testing {

EndToEndClient::EndToEndClient() = default;
EndToEndClient::~EndToEndClient() = default;

std::string EndToEndClient::StartSimPlatform(const PlatformShape& shape)
{
    std::vector<std::string> args{"--groups", "1", "--departments", "1"};
    args.insert(args.end(), {"--devices", std::to_string(shape.devices), "--channels", std::to_string(shape.channels)});
    args.insert(args.end(), {"--video", "qcif", "--clip-seconds", "1", "--fps", std::to_string(shape.fps)});
    args.insert(args.end(), shape.options.begin(), shape.options.end());
    args.insert(args.end(), {"--control", "--device-port-base", std::to_string(FreeLoopbackPort() - 1)});
    if (!platform_.Start(QEL_SIMPLATFORM_PATH, args, {std::string("QEL_SIM_PASSWORD=") + kPlatformPassword}))
        return "the simulated platform did not start";
    std::string line;
    if (!platform_.WaitForText("CMS listening on 127.0.0.1:", kWait, &line))
        return "the simulated platform's CMS did not listen:\n" + LastLines();
    port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
    if (shape.waitForMedia && !platform_.WaitForText("media server on", kWait))
        return "the simulated platform's media server did not listen:\n" + LastLines();
    return {};
}

LoginSettings EndToEndClient::AdminLogin() const
{
    LoginSettings settings;
    settings.host = "127.0.0.1";
    settings.port = port_;
    settings.user = "admin";
    settings.password = kPlatformPassword;
    return settings;
}

std::string EndToEndClient::LogInToPlatform(const LogInOptions& options)
{
    logic_ = CClientConfig::GetInstance()->AddLogicModule(0);
    if (logic_ == nullptr)
        return "no logic module";
    store_ = logic_->GetDataCenter();
    if (options.prepare)
        options.prepare(*store_);
    driver_ = std::make_unique<LogicDriver>(logic_, [](const LOGIC_MESSAGE& msg) {
        LOGIC_MESSAGE copy = msg;
        LogicResultCallback(0, &copy, 0);
    });
    logic_->Start();
    LoginSettings settings = AdminLogin();
    if (options.stepTimeoutMs > 0)
        settings.stepTimeoutMs = options.stepTimeoutMs;
    const LoginOutcome outcome =
        RunLoginSequence(*driver_, settings, options.documents != nullptr ? options.documents : &documents_);
    if (!outcome.Succeeded())
        return LoginFailureText(outcome);
    if (options.markOnline)
        MarkOnline();
    return {};
}

void EndToEndClient::MarkOnline()
{
    store_->RebuildOrganizationIndex();
    store_->SetCmsOnline(1);
    store_->ForEachDevice([this](const DEVICE_INFO& device) { store_->SetDeviceStatus(device.deviceId, 1); });
}

void EndToEndClient::WireAlarmSchedule(TvWallLinks links)
{
    main_->Hooks().selectAlarmSchemeByTime = [this, links] {
        CClientConfig* settings = CClientConfig::GetInstance();
        AlarmScheduleServices schedule;
        schedule.store = store_;
        schedule.activeSchemeId = &settings->m_nActiveAlarmScheme;
        schedule.fetchPart = [](uint32_t scheme, int part) {
            CConfigHandler::GetInstance()->FetchAlarmScheme(scheme, part, false, false, 10000);
        };
        SelectAlarmSchemeByTime(LocalMinutesOfDay(std::time(nullptr)), schedule,
                                links == TvWallLinks::kNone ? nullptr : &settings->GetTvWallAlarmLinks());
        if (links == TvWallLinks::kPublished) {
            const LinkPeriod* mission = ActiveTvWallLink();
            settings->PublishTvWallMission(mission != nullptr ? mission->alarmschemeId : 0);
        }
    };
}

void EndToEndClient::WireAlarmProcessor(std::function<void(const LOGIC_COMMAND&)> afterQueued)
{
    AlarmProcessorServices services = DefaultAlarmProcessorServices();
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
    main_->SendCommand(grants);
}

std::string EndToEndClient::TypeUntilPushed(const std::string& command, const std::vector<std::string>& pushed)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const size_t at = PlatformLines().size();
        if (!platform_.WriteLine(command))
            return "the platform's control input is closed";
        if (!PumpUntil([&] { return CountLines({"DMS control done: " + command}, at) == 1; }))
            return "the platform did not take \"" + command + "\":\n" + LastLines();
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
    CAlarmHandler::GetInstance()->Processor().SetServices(DefaultAlarmProcessorServices());
    driver_.reset();
    if (logic_ != nullptr) {
        if (beforeStop)
            beforeStop();
        logic_->GetDataCenter()->SetCmsOnline(0);
        logic_->Stop();
    }
    CClientConfig::ReleaseInstance();
    logic_ = nullptr;
    store_ = nullptr;
}

const std::vector<std::string>& EndToEndClient::PlatformLines()
{
    std::string line;
    while (platform_.ReadLine(&line, 1)) {
    }
    return platform_.Lines();
}

size_t EndToEndClient::CountLines(const std::vector<std::string>& pieces, size_t from)
{
    const std::vector<std::string>& lines = PlatformLines();
    size_t n = 0;
    for (size_t i = from; i < lines.size(); ++i) {
        bool all = true;
        for (const std::string& piece : pieces)
            all = all && lines[i].find(piece) != std::string::npos;
        n += all ? 1 : 0;
    }
    return n;
}

std::string EndToEndClient::LastLines()
{
    const std::vector<std::string>& lines = PlatformLines();
    std::string last;
    for (size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i)
        last += lines[i] + "\n";
    return last;
}

bool EndToEndClient::PumpUntil(const std::function<bool()>& done, int32_t timeoutMs)
{
    const int64_t until = NowMs() + timeoutMs;
    while (NowMs() < until) {
        qel::ui::ProcessPendingMessages(pumpSliceMs_);
        PlatformLines();
        if (done())
            return true;
    }
    return false;
}

}  // namespace qel::client::testing
