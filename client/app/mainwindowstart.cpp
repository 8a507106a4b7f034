#include "client/app/mainwindowstart.h"

#include <QTimer>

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
#include "client/app/qelclientapp.h"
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
#include "client/shell/clientconfig.h"
#include "client/shell/initlanguage.h"
#include "client/talk/talkhandler.h"
#include "client/tvwall/matrixalarmlinktaskpage.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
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

}  // namespace

int RunMainWindow(CQelClientApp& app, const std::string& password, LoginDocuments& documents)
{
    CClientConfig* config = CClientConfig::GetInstance();
    for (auto& [group, organization] : documents.tvWallOrganizations)
        config->SetTvWallOrganization(static_cast<int>(group), std::move(organization));
    documents.tvWallOrganizations.clear();
    config->RebuildTvWalls();

    CQelClientDlg dialog;
    dialog.m_strPassword = password;
    dialog.m_strCommandLine = app.CommandLine();
    app.m_pMainDlg = &dialog;
    CLoggedInfoLines lines;
    CLiveWiring live(dialog);
    CAlarmWndWiring alarmWindows(dialog, &live);
    alarmWindows.Start();
    CFaceWiring faceWindows(dialog);
    CInfoCentreWiring infoCentre(dialog);
    CPictureWiring pictures(dialog);
    CPlaybackWiring playback(dialog);
    // The handling dialogs: the CMS's answer reaches their reply; the record list's alarm rows
    // open them.
    CInfoDealWiring infoDeal(dialog);
    if (CAllInfoDlg* centre = infoCentre.Centre()) {
        infoDeal.SetReply(&centre->DealReply());
        infoCentre.SetHooks(infoDeal.CentreHooks());
    }
    infoDeal.Start();
    playback.SetConfirmAlarms(
        [&infoDeal](const std::vector<const ALARM_RECORD_ENTRY*>& alarms, const std::string& numbers,
                    const std::string& description,
                    std::string* text) { return infoDeal.ConfirmAlarms(alarms, numbers, description, text); });
    CTalkWiring talkWindows(dialog);
    CSerialWiring serial(dialog, live);
    CEMapWiring emap(dialog, live);
    CAlarmCfgWiring alarmConfig(dialog, &emap);
    // The monitor-project runner: its hooks are in place before the main window resumes the last
    // task or project while it starts.
    CMonitorWiring monitor(dialog, live);
    monitor.Start();
    CMonitorPagesWiring monitorPages(dialog, &live);
    CTvWallWiring tvWall(dialog, &live);
    // The sheet's task and alarm-link pages; the alarm-link page's editor takes the main window's
    // alarm-link drops while the page lives.
    CMatrixAlarmLinkWiring alarmLinks(dialog);
    TvWallSheetPages sheetPages;
    sheetPages.tasks = tvWall.ProgramTaskPage();
    sheetPages.alarmLinks.dialogId = IDD_MATRIX_ALARMLINK_PAGE;
    sheetPages.alarmLinks.make = [&alarmLinks]() -> std::unique_ptr<CDialog> {
        auto page = std::make_unique<CMatrixAlarmLinkTaskPage>(AppMatrixAlarmLinkServices());
        alarmLinks.Attach(page.get());
        return page;
    };
    sheetPages.alarmLinks.reload = [](CDialog& page) { static_cast<CMatrixAlarmLinkTaskPage&>(page).LoadMissions(); };
    sheetPages.alarmLinks.notify = [](CDialog& page, const LOGIC_COMMAND& record) {
        if (CMatrixAlarmLinkTaskSetDlg* editor = static_cast<CMatrixAlarmLinkTaskPage&>(page).Editor())
            editor->OnLogicNotify(record);
    };
    tvWall.SetSheetPages(std::move(sheetPages));
    // The handlers reach the main window through its services while it runs.
    CTalkHandler::GetInstance()->SetServices(CTalkHandler::DefaultServices(ProgramContext(), &dialog));
    CConfigHandlerHost configHost(dialog);
    CConfigHandler::GetInstance()->SetHost(&configHost);
    dialog.Hooks().stopTalks = [] { CTalkHandler::GetInstance()->StopTalk(); };
    dialog.Hooks().closeLiveView = [&live, &pictures, &playback, &monitorPages, &tvWall, &alarmLinks] {
        alarmLinks.Detach();
        tvWall.Stop();
        monitorPages.Stop();
        playback.Stop();
        pictures.Stop();
        live.Stop();
    };
    dialog.Hooks().selectAlarmSchemeByTime = [&dialog, &emap] {
        CClientConfig* settings = CClientConfig::GetInstance();
        CLogicMdl* logic = settings->GetCurrentLogicMdl();
        AlarmScheduleServices schedule;
        schedule.store = logic != nullptr ? logic->GetDataCenter() : nullptr;
        schedule.activeSchemeId = settings->ActiveAlarmSchemeSlot();
        schedule.addInfoText = [&dialog](const std::string& text) { dialog.AddInfoText(text); };
        schedule.fetchPart = [](uint32_t scheme, int part) {
            CConfigHandler::GetInstance()->FetchAlarmScheme(scheme, part, false, false, 10000);
        };
        schedule.translate = &ProgramContext();
        // Another scheme in force: the map's flashing of the old one stops.
        schedule.refreshEMap = [&emap] {
            if (CElectricMapDlg* map = emap.Window())
                map->StopAllFlash();
        };
        SelectAlarmSchemeByTime(LocalMinutesOfDay(std::time(nullptr)), schedule, &settings->GetTvWallAlarmLinks());
        // The alarm processor reads the mission in force from what is published here, never the
        // document the windows edit.
        const LinkPeriod* mission = ActiveTvWallLink();
        settings->PublishTvWallMission(mission != nullptr ? mission->alarmschemeId : 0);
    };
    // The alarm processor: device alarms reach its queue, the main window starts and joins its
    // thread, its events go to the main window and its preset moves to the PTZ panel (UI thread).
    auto liveToken = std::make_shared<int>(0);
    CAlarmHandler* alarms = CAlarmHandler::GetInstance();
    {
        AlarmProcessorServices services = DefaultAlarmProcessorServices(ProgramContext());
        services.postEvent = [](int key) {
            if (CQelClientDlg* main = CQelClientDlg::LogicEventTarget(); main != nullptr && main->GetSafeHwnd() != 0)
                ::PostMessage(main->GetSafeHwnd(), WM_LOGIC_MESSAGE, static_cast<WPARAM>(key), 0);
        };
        services.gotoPreset = [&live, token = std::weak_ptr<int>(liveToken)](const std::string& camera, bool isDevice,
                                                                             int preset) {
            if (token.expired() || live.Ptz() == nullptr || live.Ptz()->Panel() == nullptr)
                return;
            live.Ptz()->Panel()->GotoPreset(preset, camera, isDevice ? 1 : 0, 0);
        };
        alarms->Processor().SetServices(std::move(services));
    }
    DeviceAlarmQueue() = [alarms](const LOGIC_COMMAND& alarm) { alarms->PushMessage(alarm); };
    dialog.Hooks().startAlarmProcessor = [alarms] { alarms->Start(); };
    dialog.Hooks().stopAlarmProcessor = [alarms] { alarms->Stop(); };
    // Once the modal loop runs: the window is made (or has already given up).
    QTimer::singleShot(0, [&dialog, &lines, &infoCentre, &live, &pictures, &playback, &talkWindows, &serial, &emap,
                           &monitorPages, &app] {
        if (dialog.GetSafeHwnd() == 0)
            return;
        infoCentre.Start(&lines);
        // The status lines are logged on their way to the centre (scripts and tests read them).
        if (CAllInfoDlg* centre = infoCentre.Centre()) {
            IInfoLineSink* box = dialog.InfoBoxSink();
            lines.SetNext(centre, box == nullptr);
            dialog.SetInfoSinks(&lines, box != nullptr ? box : &lines);
        }
        live.Start(app.CommandLine());
        pictures.Start();
        playback.Start();
        talkWindows.Start();
        serial.Start();
        emap.Start();
        monitorPages.Start();
        QEL_LOG(LOG_INFO, "main window: open");
    });
    // The alarm schemes after the e-map (the timers run in the order they were set).
    QTimer::singleShot(0, [&dialog, &alarmConfig] {
        if (dialog.GetSafeHwnd() != 0)
            alarmConfig.Start();
    });
    // The TV wall after the live view, whose device tree it fills.
    QTimer::singleShot(0, [&dialog, &tvWall] {
        if (dialog.GetSafeHwnd() != 0)
            tvWall.Start();
    });
    const intptr_t result = dialog.DoModal();
    alarms->Stop();
    DeviceAlarmQueue() = nullptr;
    alarmWindows.Stop();
    liveToken.reset();
    dialog.Hooks().startAlarmProcessor = nullptr;
    dialog.Hooks().stopAlarmProcessor = nullptr;
    alarmConfig.Stop();
    alarmLinks.Detach();
    tvWall.Stop();
    emap.Stop();
    monitor.Stop();
    serial.Stop();
    talkWindows.Stop();
    playback.Stop();
    pictures.Stop();
    live.Stop();
    CConfigHandler::GetInstance()->SetHost(nullptr);
    dialog.Hooks().stopTalks = nullptr;
    CTalkHandler::GetInstance()->SetServices(CTalkHandler::DefaultServices(ProgramContext(), nullptr));
    dialog.Hooks().closeLiveView = nullptr;
    dialog.Hooks().selectAlarmSchemeByTime = nullptr;
    dialog.SetInfoSinks(nullptr, nullptr);
    app.m_pMainDlg = nullptr;
    app.m_bRestart = dialog.RestartRequested() ? 1 : 0;
    std::fill(dialog.m_strPassword.begin(), dialog.m_strPassword.end(), '\0');
    QEL_LOG(LOG_INFO, "main window: closed");
    return static_cast<int>(result);
}
