/*
 * Owns the one e-map window and lends it to the rest of the client through callbacks that hold its
 * raw pointer. Start creates the window first, then publishes it to the main window, the right
 * tool bar and the configuration handler, and ends by starting the map fetch. Calls the other way,
 * from the window into the program, go through the callbacks MapServices fills in. Stop withdraws
 * what was published before it destroys the receiver and the window, so no callback is left
 * pointing at either.
 */
#include "client/app/emapwiring.h"

#include "base/log/clogger.h"
#include "client/app/livewiring.h"
#include "client/app/programcontext.h"
#include "client/bars/righttoolbar.h"
#include "client/config/configchannel.h"
#include "client/config/confighandler.h"
#include "client/emap/electricmapdlg.h"
#include "client/emap/getemapxmlthread.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "model/datastore/datacenter.h"
#include "platform/win/programfolder.h"

// The main window's e-map receiver: its notifications and the device-status answers.
class CEMapWiring::Receiver : public ILogicEventSink {
public:
    explicit Receiver(CElectricMapDlg& window) : window_(window) {}
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override
    {
        // Answers with another id are dropped here, while notifications pass on whatever their id.
        if (answer.id == LOT_Cms_DeviceStatus)
            window_.OnDeviceStatusAnswer(request, answer);
    }
    void OnLogicNotify(const LOGIC_COMMAND& record) override { window_.OnLogicNotify(record); }

private:
    CElectricMapDlg& window_;
};

CEMapWiring::CEMapWiring(CQelClientDlg& main, CLiveWiring& live) : main_(main), live_(live) {}

CEMapWiring::~CEMapWiring()
{
    // Returns at once when Stop has already run or Start failed. Otherwise it uses main_, so the
    // main window must outlive this object.
    Stop();
}

EMapServices CEMapWiring::MapServices()
{
    EMapServices s;
    // Looked up afresh at each call, so a change of the current logic module is followed. The
    // result is null while there is no module.
    s.store = [] {
        CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
        return logic != nullptr ? logic->GetDataCenter() : nullptr;
    };
    s.translate = &ProgramContext();
    s.programFolder = qel::ProgramFolder();
    s.registryFile = s.programFolder + "registry.ini";
    // Copied now, so a maker set after Start does not reach this window.
    s.makeControl = controlMaker_;
    s.serverAddress = [] { return ProgramState().login.ServerAddress(); };
    s.autoZoom = [] { return CClientConfig::GetInstance()->AutoZoomEmap(); };
    s.domainWaitMs = [] {
        const int ms = CClientConfig::GetInstance()->TimeOuts()[TO_Get_Domain_Emap_Xml];
        // A configured wait of 0 or -1 gives the default, while 1 stays 1 ms.
        return ms > 0 ? ms : kTimeOutKeys[TO_Get_Domain_Emap_Xml].defaultMs;
    };
    s.sendCommand = [this](LOGIC_COMMAND& command) { return main_.SendCommand(command); };
    // Holds its own copy of store because s is local to this method. Without a data store the
    // answer is false.
    s.alarmAlwaysFlash = [store = s.store] {
        bool always = false;
        if (CDataCenter* data = store())
            data->WithAlarmDocuments(
                [&](const CDataCenter::AlarmDocuments& docs) { always = docs.global.alarmAlwaysFlash != 0; });
        return always;
    };
    s.selectedWindow = [this] { return main_.GetSelectedWindow(nullptr); };
    s.monitorProjectRunning = [] { return ProgramState().monitorRun.RunningItem().state == 3; };
    s.showWindowText = [this](int window, const std::string& text) { main_.ShowWindowText(window, text, 0); };
    s.openVideo = [this](const std::string& id, bool isDevice, int window) {
        CVideoDisplayDlg* grid = live_.Grid();
        if (grid == nullptr || grid->Handler() == nullptr)
            return false;
        const int stream = ProgramContext().ChooseStreamType(id, isDevice, window);
        // A result of 0 counts as opened; only a negative one is a failure.
        return grid->Handler()->OpenVideo(id, isDevice ? 1 : 0, window, stream) >= 0;
    };
    s.selectNextWindow = [this] {
        CVideoDisplayDlg* grid = live_.Grid();
        if (grid == nullptr)
            return -1;
        grid->SelectNextWindow();
        // The grid moves the selection first, then the main window is asked which window that made
        // current.
        return main_.GetSelectedWindow(nullptr);
    };
    s.globalAlarmOn = [] { return ProgramState().globalAlarm.On() == 1; };
    s.setGlobalAlarm = [](bool on) { ProgramState().globalAlarm.Set(on ? 1 : 0); };
    s.activeScheme = [] { return ProgramState().alarmSchemeInForce.Id(); };
    return s;
}

bool CEMapWiring::Start()
{
    window_ = std::make_unique<CElectricMapDlg>(&main_, MapServices());
    // Nothing has been published yet, so dropping the window is all the undoing a failure needs.
    if (!window_->Create(&main_)) {
        QEL_LOG(LOG_SEVERE, "e-map: the window could not be made");
        window_.reset();
        return false;
    }
    window_->ShowWindow(SW_HIDE);
    CElectricMapDlg* window = window_.get();
    receiver_ = std::make_unique<Receiver>(*window);
    main_.SetReceiver(EventReceiver::EMap, receiver_.get());
    main_.Hooks().loadMapXml = [window](int reload) {
        window->LoadMapXml(reload);
        // Tells whether the map control exists, not whether a map was loaded.
        return window->MapControl().Exists();
    };
    RegisterFeatureWindow(IDC_RIGHT_ELECMAP, [this] { OpenWindow(); });
    LinkConfigHandler(window);
    return true;
}

void CEMapWiring::LinkConfigHandler(CElectricMapDlg* window)
{
    CConfigHandler* handler = CConfigHandler::GetInstance();
    // On the logic thread: the window's wait for the domain's map holds the UI thread.
    handler->Hooks().domainMapArrived = [window] { window->SignalDomainXml(); };
    handler->Ui().emapNotify = [window](const LOGIC_COMMAND& event) { window->OnLogicNotify(event); };
    CGetEMapXmlThread::Services fetch = CGetEMapXmlThread::DefaultServices(ProgramContext());
    // The callback keeps the handle instead of a pointer and looks the window up when it runs; if
    // none is found, no timer is set.
    const HWND mainWindow = main_.GetSafeHwnd();
    fetch.startTimer = [mainWindow](int timerId) {
        CConfigChannel::OnUiThread([mainWindow, timerId] {
            if (CWnd* main = CWnd::FromHandle(mainWindow))
                main->SetTimer(static_cast<UINT_PTR>(timerId), 0);
        });
    };
    handler->SetEMapFetcher(std::make_unique<CGetEMapXmlThread>(std::move(fetch)));
    // Comes last, so that the first fetch finds the hooks and the fetcher in place.
    handler->RestartEMapFetch();
}

void CEMapWiring::Stop()
{
    if (!window_)
        return;
    CConfigHandler* handler = CConfigHandler::GetInstance();
    handler->SetEMapFetcher(nullptr);
    handler->Hooks().domainMapArrived = nullptr;
    handler->Ui().emapNotify = nullptr;
    RegisterFeatureWindow(IDC_RIGHT_ELECMAP, nullptr);
    main_.Hooks().loadMapXml = nullptr;
    main_.SetReceiver(EventReceiver::EMap, nullptr);
    // The receiver refers to the window, so it goes first, after the main window has let go of it.
    receiver_.reset();
    window_.reset();
}

void CEMapWiring::OpenWindow()
{
    if (!window_)
        return;
    if (window_->IsWindowVisible()) {
        window_->BringWindowToTop();
        window_->SetFocus();
        return;
    }
    // Each opening places it left of the right tool bar as the main window stands now, level with
    // the E-map button, centred up and down between the title bar and the bottom tool bar when it
    // would pass the bottom tool bar, never over the title bar's buttons.
    RECT made{};
    window_->GetWindowRect(&made);
    // The size is kept and only the position changes: edges 100 to 900 and 50 to 650 ask for 800
    // by 600. When no place is found, the window opens where it last stood.
    if (RECT place{};
        PanelBesideRightToolBar(main_, main_.TitleBar(), main_.RightTool(), main_.BottomTool(), IDC_RIGHT_ELECMAP,
                                SIZE{made.right - made.left, made.bottom - made.top}, false, &place))
        window_->MoveWindow(place);
    window_->ShowWindow(SW_SHOW);
    window_->BringWindowToTop();
}
