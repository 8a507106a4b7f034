#include "client/app/mainwindowstart.h"

#include <QTimer>
#include <iterator>
#include <memory>

#include "base/log/clogger.h"
#include "client/alarm/alarmhandler.h"
#include "client/app/alarmcfgwiring.h"
#include "client/app/alarmwndwiring.h"
#include "client/app/emapwiring.h"
#include "client/app/facewiring.h"
#include "client/app/infocentrewiring.h"
#include "client/app/infodealwiring.h"
#include "client/app/livewiring.h"
#include "client/app/matrixalarmlinkwiring.h"
#include "client/app/monitorpageswiring.h"
#include "client/app/monitorwiring.h"
#include "client/app/picturewiring.h"
#include "client/app/playbackwiring.h"
#include "client/app/programcontext.h"
#include "client/app/ptzwiring.h"
#include "client/app/serialwiring.h"
#include "client/app/talkwiring.h"
#include "client/app/tvwallwiring.h"
#include "client/config/confighandler.h"
#include "client/emap/electricmapdlg.h"
#include "client/infocentre/allinfodlg.h"
#include "client/mainwnd/alarmschedule.h"
#include "client/mainwnd/logiccallback.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/talk/talkhandler.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "client/video/monitorhandler.h"
#include "logic/core/logicmdl.h"
#include "logic/login/loginsequence.h"

namespace {

// The main window's information lines go to the log (the console with [Function] DebugString)
// where the information centre or the information box is missing.
class CLoggedInfoLines : public IInfoLineSink {
public:
    // The information centre that takes each record after it is logged, and whether this sink
    // also stands for the information box (then the main window hands it each record twice).
    void SetNext(IInfoLineSink* next, bool alsoBox)
    {
        next_ = next;
        alsoBox_ = alsoBox;
    }
    void AddInfoRecord(INFO_RECORD* record, const std::string& text) override
    {
        if (alsoBox_ && record == last_) {
            last_ = nullptr;  // the box's turn of the same record
            return;
        }
        last_ = record;
        QEL_LOG(LOG_INFO, "main window status: %s", text.c_str());
        if (next_ != nullptr)
            next_->AddInfoRecord(record, text);
    }

private:
    INFO_RECORD* last_ = nullptr;
    IInfoLineSink* next_ = nullptr;
    bool alsoBox_ = true;  // until the centre is in, this sink is both
};

// The main window's panels as the configuration handler reaches them.
class CConfigHandlerHost : public IConfigHandlerHost {
public:
    explicit CConfigHandlerHost(CQelClientDlg& main) : main_(main) {}
    void ClearPanelData() override { main_.ClearPanelData(); }
    void ReloadPanelData() override { main_.ReloadPanelData(); }
    void HidePopupPanels() override { main_.HidePopupPanels(); }

private:
    CQelClientDlg& main_;
};

// The parts of the running main window: the wiring of each subsystem, made in the order of the
// table below (each after the parts it is handed) and gone in reverse.
struct MainWindowParts {
    MainWindowParts(IMainWindowOwner& program, CQelClientDlg& window)
        : owner(program), dialog(window), configHost(window)
    {
    }
    IMainWindowOwner& owner;
    CQelClientDlg& dialog;
    CLoggedInfoLines lines;
    CConfigHandlerHost configHost;
    std::unique_ptr<CInfoCentreWiring> infoCentre;
    std::unique_ptr<CLiveWiring> live;
    std::unique_ptr<CPictureWiring> pictures;
    std::unique_ptr<CPlaybackWiring> playback;
    std::unique_ptr<CTalkWiring> talk;
    std::unique_ptr<CSerialWiring> serial;
    std::unique_ptr<CMonitorWiring> monitor;
    std::unique_ptr<CEMapWiring> emap;
    std::unique_ptr<CMonitorPagesWiring> monitorPages;
    std::unique_ptr<CAlarmCfgWiring> alarmConfig;
    std::unique_ptr<CTvWallWiring> tvWall;
    std::unique_ptr<CMatrixAlarmLinkWiring> alarmLinks;
    std::unique_ptr<CInfoDealWiring> infoDeal;
    std::unique_ptr<CFaceWiring> faceWindows;
    std::unique_ptr<CAlarmWndWiring> alarmWindows;
    // Alive while the alarm processor may move the PTZ panel of the live view.
    std::shared_ptr<int> liveToken;
};

using PartStep = void (*)(MainWindowParts&);

// A subsystem of the main window: made before the window (all of them, in the table's order), then
// attached to the others and to the handlers (in the same order), started in turn once the window's
// modal loop runs and stopped in reverse after the window has closed. A step may be empty.
struct Subsystem {
    const char* name;
    PartStep make;
    PartStep attach;
    PartStep start;
    PartStep stop;
};

// The alarm scheme in force at this time of day, and the TV-wall mission it publishes.
void SelectAlarmScheme(MainWindowParts& p)
{
    CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
    AlarmScheduleServices schedule;
    schedule.store = logic != nullptr ? logic->GetDataCenter() : nullptr;
    schedule.schemeInForce = &ProgramState().alarmSchemeInForce;
    schedule.addInfoText = [&dialog = p.dialog](const std::string& text) { dialog.AddInfoText(text); };
    schedule.fetchPart = [](uint32_t scheme, int part) {
        CConfigHandler::GetInstance()->FetchAlarmScheme(scheme, part, false, false, 10000);
    };
    schedule.translate = &ProgramContext();
    // Another scheme in force: the map's flashing of the old one stops.
    schedule.refreshEMap = [&emap = *p.emap] {
        if (CElectricMapDlg* map = emap.Window())
            map->StopAllFlash();
    };
    SelectAlarmSchemeByTime(LocalMinutesOfDay(std::time(nullptr)), schedule,
                            &ProgramState().tvWalls.GetTvWallAlarmLinks());
    // The alarm processor reads the mission in force from what is published here, never the document
    // the windows edit.
    const LinkPeriod* mission = ActiveTvWallLink();
    ProgramState().tvWalls.PublishTvWallMission(mission != nullptr ? mission->alarmschemeId : 0);
}

// The handlers reach the main window through its services while it runs; the live-video handler
// has the program's context before the window resumes the last task or project.
void AttachHandlers(MainWindowParts& p)
{
    CQelClientDlg& dialog = p.dialog;
    CTalkHandler::GetInstance()->SetServices(CTalkHandler::DefaultServices(ProgramContext(), &dialog));
    CMonitorHandler::GetInstance()->SetContext(&ProgramContext());
    CConfigHandler::GetInstance()->SetHost(&p.configHost);
    dialog.Hooks().stopTalks = [] { CTalkHandler::GetInstance()->StopTalk(); };
    dialog.Hooks().closeLiveView = [&p] {
        p.alarmLinks->Detach();
        p.tvWall->Stop();
        p.monitorPages->Stop();
        p.playback->Stop();
        p.pictures->Stop();
        p.live->Stop();
    };
    dialog.Hooks().selectAlarmSchemeByTime = [&p] { SelectAlarmScheme(p); };
}

void DetachHandlers(MainWindowParts& p)
{
    CConfigHandler::GetInstance()->SetHost(nullptr);
    p.dialog.Hooks().stopTalks = nullptr;
    CTalkHandler::GetInstance()->SetServices(CTalkHandler::DefaultServices(ProgramContext(), nullptr));
    p.dialog.Hooks().closeLiveView = nullptr;
    p.dialog.Hooks().selectAlarmSchemeByTime = nullptr;
    p.dialog.SetInfoSinks(nullptr, nullptr);
}

// The status lines are logged on their way to the centre (scripts and tests read them).
void StartInfoCentre(MainWindowParts& p)
{
    p.infoCentre->Start(&p.lines);
    if (CAllInfoDlg* centre = p.infoCentre->Centre()) {
        IInfoLineSink* box = p.dialog.InfoBoxSink();
        p.lines.SetNext(centre, box == nullptr);
        p.dialog.SetInfoSinks(&p.lines, box != nullptr ? box : &p.lines);
    }
}

// The handling dialogs: the CMS's answer reaches their reply; the record list's alarm rows open
// them, and the playback's alarm list confirms through them.
void AttachInfoDeal(MainWindowParts& p)
{
    CInfoDealWiring& infoDeal = *p.infoDeal;
    if (CAllInfoDlg* centre = p.infoCentre->Centre()) {
        infoDeal.SetReply(&centre->DealReply());
        p.infoCentre->SetHooks(infoDeal.CentreHooks());
    }
    infoDeal.Start();
    p.playback->SetConfirmAlarms(
        [&infoDeal](const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                    const std::string& description,
                    std::string* text) { return infoDeal.ConfirmAlarms(alarms, numbers, description, text); });
}

// The sheet's task and alarm-link pages; the alarm-link page's editor takes the main window's
// alarm-link drops while the page lives.
void AttachAlarmLinks(MainWindowParts& p)
{
    TvWallSheetPages sheetPages;
    sheetPages.tasks = p.tvWall->ProgramTaskPage();
    sheetPages.alarmLinks.dialogId = IDD_MATRIX_ALARMLINK_PAGE;
    sheetPages.alarmLinks.make = [&alarmLinks = *p.alarmLinks]() -> std::unique_ptr<CDialog> {
        auto page = std::make_unique<CMatrixAlarmLinkTaskPage>(AppMatrixAlarmLinkServices());
        alarmLinks.Attach(page.get());
        return page;
    };
    sheetPages.alarmLinks.reload = [](CDialog& page) { static_cast<CMatrixAlarmLinkTaskPage&>(page).LoadMissions(); };
    sheetPages.alarmLinks.notify = [](CDialog& page, const LOGIC_COMMAND& record) {
        if (CMatrixAlarmLinkTaskSetDlg* editor = static_cast<CMatrixAlarmLinkTaskPage&>(page).Editor())
            editor->OnLogicNotify(record);
    };
    p.tvWall->SetSheetPages(std::move(sheetPages));
}

// The alarm processor: device alarms reach its queue, the main window starts and joins its thread,
// its events go to the main window and its preset moves to the PTZ panel (UI thread).
void AttachAlarmProcessor(MainWindowParts& p)
{
    p.liveToken = std::make_shared<int>(0);
    CAlarmHandler* alarms = CAlarmHandler::GetInstance();
    AlarmProcessorServices services = DefaultAlarmProcessorServices(ProgramContext());
    services.postEvent = [](int key) {
        if (CQelClientDlg* main = CQelClientDlg::LogicEventTarget(); main != nullptr && main->GetSafeHwnd() != 0)
            ::PostMessage(main->GetSafeHwnd(), WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0);
    };
    services.gotoPreset = [&live = *p.live, token = std::weak_ptr<int>(p.liveToken)](const std::string& camera,
                                                                                     bool isDevice, int preset) {
        if (token.expired() || live.Ptz() == nullptr || live.Ptz()->Panel() == nullptr)
            return;
        live.Ptz()->Panel()->GotoPreset(preset, camera, isDevice ? 1 : 0, 0);
    };
    alarms->Processor().SetServices(std::move(services));
    DeviceAlarmQueue() = [alarms](const LOGIC_COMMAND& alarm) { alarms->PushMessage(alarm); };
    p.dialog.Hooks().startAlarmProcessor = [alarms] { alarms->Start(); };
    p.dialog.Hooks().stopAlarmProcessor = [alarms] { alarms->Stop(); };
}

void StopAlarmProcessor(MainWindowParts& p)
{
    CAlarmHandler::GetInstance()->Stop();
    DeviceAlarmQueue() = nullptr;
    p.liveToken.reset();
    p.dialog.Hooks().startAlarmProcessor = nullptr;
    p.dialog.Hooks().stopAlarmProcessor = nullptr;
}

// The subsystems in the order they are made and started; they stop in reverse. The information
// centre starts first (the status lines reach it), the live view before what fills or shows its
// device tree and grid (the monitor runner, the e-map, the TV wall), the e-map before the alarm
// schemes; the monitor-project runner's hooks are in place before the main window resumes the last
// task or project while it starts, and the alarm processor stops first. A part that wraps the
// configuration handler's hooks another set stops before that one (the TV wall before the alarm
// schemes).
const Subsystem kMainWindowSubsystems[] = {
    {"handlers", nullptr, AttachHandlers, nullptr, DetachHandlers},
    {"information centre", [](MainWindowParts& p) { p.infoCentre = std::make_unique<CInfoCentreWiring>(p.dialog); },
     nullptr, StartInfoCentre, nullptr},
    {"live view", [](MainWindowParts& p) { p.live = std::make_unique<CLiveWiring>(p.dialog); }, nullptr,
     [](MainWindowParts& p) { p.live->Start(p.owner.CommandLine()); }, [](MainWindowParts& p) { p.live->Stop(); }},
    {"pictures", [](MainWindowParts& p) { p.pictures = std::make_unique<CPictureWiring>(p.dialog); }, nullptr,
     [](MainWindowParts& p) { p.pictures->Start(); }, [](MainWindowParts& p) { p.pictures->Stop(); }},
    {"playback", [](MainWindowParts& p) { p.playback = std::make_unique<CPlaybackWiring>(p.dialog); }, nullptr,
     [](MainWindowParts& p) { p.playback->Start(); }, [](MainWindowParts& p) { p.playback->Stop(); }},
    {"talk", [](MainWindowParts& p) { p.talk = std::make_unique<CTalkWiring>(p.dialog); }, nullptr,
     [](MainWindowParts& p) { p.talk->Start(); }, [](MainWindowParts& p) { p.talk->Stop(); }},
    {"serial keyboard", [](MainWindowParts& p) { p.serial = std::make_unique<CSerialWiring>(p.dialog, *p.live); },
     nullptr, [](MainWindowParts& p) { p.serial->Start(); }, [](MainWindowParts& p) { p.serial->Stop(); }},
    {"monitor runner", [](MainWindowParts& p) { p.monitor = std::make_unique<CMonitorWiring>(p.dialog, *p.live); },
     [](MainWindowParts& p) { p.monitor->Start(); }, nullptr, [](MainWindowParts& p) { p.monitor->Stop(); }},
    {"e-map", [](MainWindowParts& p) { p.emap = std::make_unique<CEMapWiring>(p.dialog, *p.live); }, nullptr,
     [](MainWindowParts& p) { p.emap->Start(); }, [](MainWindowParts& p) { p.emap->Stop(); }},
    {"monitor pages",
     [](MainWindowParts& p) { p.monitorPages = std::make_unique<CMonitorPagesWiring>(p.dialog, p.live.get()); },
     nullptr, [](MainWindowParts& p) { p.monitorPages->Start(); }, nullptr},
    {"opened", nullptr, nullptr, [](MainWindowParts&) { QEL_LOG(LOG_INFO, "main window: open"); }, nullptr},
    {"alarm schemes",
     [](MainWindowParts& p) { p.alarmConfig = std::make_unique<CAlarmCfgWiring>(p.dialog, p.emap.get()); }, nullptr,
     [](MainWindowParts& p) { p.alarmConfig->Start(); }, [](MainWindowParts& p) { p.alarmConfig->Stop(); }},
    {"TV wall", [](MainWindowParts& p) { p.tvWall = std::make_unique<CTvWallWiring>(p.dialog, p.live.get()); }, nullptr,
     [](MainWindowParts& p) { p.tvWall->Start(); }, [](MainWindowParts& p) { p.tvWall->Stop(); }},
    {"alarm links", [](MainWindowParts& p) { p.alarmLinks = std::make_unique<CMatrixAlarmLinkWiring>(p.dialog); },
     AttachAlarmLinks, nullptr, [](MainWindowParts& p) { p.alarmLinks->Detach(); }},
    {"alarm handling", [](MainWindowParts& p) { p.infoDeal = std::make_unique<CInfoDealWiring>(p.dialog); },
     AttachInfoDeal, nullptr, nullptr},
    {"face windows", [](MainWindowParts& p) { p.faceWindows = std::make_unique<CFaceWiring>(p.dialog); }, nullptr,
     nullptr, nullptr},
    {"alarm windows",
     [](MainWindowParts& p) { p.alarmWindows = std::make_unique<CAlarmWndWiring>(p.dialog, p.live.get()); },
     [](MainWindowParts& p) { p.alarmWindows->Start(); }, nullptr, [](MainWindowParts& p) { p.alarmWindows->Stop(); }},
    {"alarm processor", nullptr, AttachAlarmProcessor, nullptr, StopAlarmProcessor},
};

// The client state takes the TV-wall organisations the login loaded.
void TakeTvWallOrganizations(LoginDocuments& documents)
{
    for (auto& [group, organization] : documents.tvWallOrganizations)
        ProgramState().tvWalls.SetTvWallOrganization(static_cast<int>(group), std::move(organization));
    documents.tvWallOrganizations.clear();
    ProgramState().tvWalls.RebuildTvWalls();
}

}  // namespace

int RunMainWindow(IMainWindowOwner& owner, const std::string& password, LoginDocuments& documents)
{
    TakeTvWallOrganizations(documents);
    CQelClientDlg dialog{ProgramContext()};
    dialog.m_strPassword = password;
    dialog.m_strCommandLine = owner.CommandLine();
    owner.MainWindowChanged(&dialog);
    MainWindowParts parts(owner, dialog);
    for (const Subsystem& subsystem : kMainWindowSubsystems)
        if (subsystem.make != nullptr)
            subsystem.make(parts);
    for (const Subsystem& subsystem : kMainWindowSubsystems)
        if (subsystem.attach != nullptr)
            subsystem.attach(parts);
    // Once the modal loop runs: the window is made (or has already given up).
    QTimer::singleShot(0, [&parts] {
        for (const Subsystem& subsystem : kMainWindowSubsystems)
            if (subsystem.start != nullptr && parts.dialog.GetSafeHwnd() != 0)
                subsystem.start(parts);
    });
    const intptr_t result = dialog.DoModal();
    for (auto it = std::rbegin(kMainWindowSubsystems); it != std::rend(kMainWindowSubsystems); ++it)
        if (it->stop != nullptr)
            it->stop(parts);
    owner.MainWindowChanged(nullptr);
    owner.RestartAsked(dialog.RestartRequested());
    std::fill(dialog.m_strPassword.begin(), dialog.m_strPassword.end(), '\0');
    QEL_LOG(LOG_INFO, "main window: closed");
    return static_cast<int>(result);
}
