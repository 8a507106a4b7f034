/*
 * Start installs callbacks in three places outside this object: the feature window registry, the
 * bar host and the main window's hooks. Stop takes them out again. A feature command leads to
 * OpenTalkWindow, while talk queries and starts from the live windows go to the talk handler
 * singleton. Some callbacks capture this, so they must not outlive the object, which is why the
 * destructor runs Stop.
 */
#include "client/app/talkwiring.h"

#include "base/log/clogger.h"
#include "client/app/programcontext.h"
#include "client/bars/bottomtoolbar.h"
#include "client/bars/clientbarhost.h"
#include "client/config/confighandler.h"
#include "client/devtree/audiotalkdlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/shell/clientconfig.h"
#include "client/shell/clientstate.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/logicmodules.h"
#include "client/talk/audiosetdlg.h"
#include "client/talk/talkhandler.h"
#include "logic/core/logicmdl.h"
#include "logic/playback/decodechannel.h"
#include "model/datastore/datacenter.h"
#include "player/ovelaplayer.h"

namespace {

// The kind of the audio broadcast document among the user files.
constexpr int kAudioDocument = 5;

// Null when no logic module is current; looked up afresh at each call, so callers keep no stale
// module.
CDataCenter* DataStore()
{
    CLogicMdl* logic = ProgramState().logicModules.GetCurrentLogicMdl();
    return logic != nullptr ? logic->GetDataCenter() : nullptr;
}

}  // namespace

CTalkWiring::CTalkWiring(CQelClientDlg& main) : main_(main) {}

CTalkWiring::~CTalkWiring()
{
    Stop();
}

// Needs a Stop before it runs again: a second run would save this object's own panel callbacks as
// the earlier ones, and they would then call themselves without end.
void CTalkWiring::Start()
{
    started_ = true;
    RegisterFeatureWindow(ID_FURTHER_AUDIO_TALK, [this] { OpenTalkWindow(); });
    CClientBarHost& bars = ClientBarHost();
    bars.autoAudioFormat = [] { return CAudioSetDlg::IsAutoAudioFormat(ProgramContext()) ? 1 : 0; };
    bars.setAutoAudioFormat = [](int flag) { CAudioSetDlg::SetAutoAudioFormat(ProgramContext(), flag); };
    // The live windows' talk and sound reach the talk handler through the main window's hooks.
    MainWindowHooks& hooks = main_.Hooks();
    hooks.talkRunning = [](std::string* deviceId) {
        CTalkHandler* talk = CTalkHandler::GetInstance();
        // The id is written even when the handler is idle; only the return value tells whether a
        // talk is running.
        if (deviceId != nullptr)
            *deviceId = talk->GetDeviceId();
        return talk->GetState() != CTalkHandler::kIdle;
    };
    hooks.isTalkingWith = [](const std::string& deviceId, bool byChannel, int channel) {
        return CTalkHandler::GetInstance()->IsTalkingWith(deviceId, byChannel, channel);
    };
    hooks.startWindowTalk = [this](const std::string& deviceId, bool byChannel, int channel, int window) {
        // The handler learns the grid window's number only after the start succeeded; a false
        // return leaves it untold.
        if (!StartTalkThroughAudioSettings(ProgramContext(), deviceId, byChannel, channel, &main_))
            return false;
        CTalkHandler::GetInstance()->TalkStarted(CTalkHandler::kGridTalk, deviceId, window);
        return true;
    };
    // The window's device tree follows the organisation as the device panel's does.
    clearPanelData_ = hooks.clearPanelData;
    reloadPanelData_ = hooks.reloadPanelData;
    hooks.clearPanelData = [this] {
        // Either part may be absent: calling an empty std::function throws, and the talk window
        // does not exist before its first opening.
        if (clearPanelData_)
            clearPanelData_();
        if (window_)
            window_->ClearDeviceData();
    };
    hooks.reloadPanelData = [this] {
        if (reloadPanelData_)
            reloadPanelData_();
        if (window_)
            window_->ReloadDeviceData();
    };
}

void CTalkWiring::OpenTalkWindow()
{
    if (!window_) {
        CAudioTalkDlg::Services s;
        s.store = DataStore();
        s.translate = &ProgramContext();
        s.talk = ProgramContext().TalkHandler();
        s.hideEmptyDepartments = ProgramContext().Config().HideNoDeviceOrg() != 0;
        s.upload = [] { return CConfigHandler::GetInstance()->UploadUserFile(kAudioDocument, nullptr, 0) == 1; };
        s.broadcastLimit = [] {
            return CClientConfig::ReadBroadcastLimit(CInitLanguage::GetInstance()->GetRootPath() + "Qel_Config.ini");
        };
        s.stopSound = [] {
            COvelaPlayer::closeSound();
            StopAllSound();
        };
        s.eventText = [](const LOGIC_COMMAND& event) {
            // Unlike s.store, which is fixed when the window is made, the store is fetched per
            // event; without one the text is empty.
            CDataCenter* store = DataStore();
            if (store == nullptr)
                return std::string();
            CDataStoreEventTextContext context(*store, CInitLanguage::GetInstance());
            return FormatEventText(event, context);
        };
        auto window = std::make_unique<CAudioTalkDlg>(s);
        // On failure the local pointer destroys the window and window_ stays null, so the next
        // opening tries again.
        if (!window->Create(&main_)) {
            QEL_LOG(LOG_SEVERE, "talk window: could not be made");
            return;
        }
        window_ = std::move(window);
        main_.SetReceiver(EventReceiver::TalkWindow, window_.get());
    }
    window_->CenterWindow();
    window_->ShowWindow(SW_SHOW);
    window_->Reload();
}

void CTalkWiring::Stop()
{
    // Makes a repeated call harmless, such as an explicit Stop followed by the destructor;
    // otherwise the emptied members would overwrite the restored hooks.
    if (!started_)
        return;
    started_ = false;
    RegisterFeatureWindow(ID_FURTHER_AUDIO_TALK, nullptr);
    CClientBarHost& bars = ClientBarHost();
    bars.autoAudioFormat = nullptr;
    bars.setAutoAudioFormat = nullptr;
    MainWindowHooks& hooks = main_.Hooks();
    hooks.talkRunning = nullptr;
    hooks.isTalkingWith = nullptr;
    hooks.startWindowTalk = nullptr;
    // This replaces whatever the hook holds now, so anything chained on after Start has to be
    // undone first.
    hooks.clearPanelData = std::move(clearPanelData_);
    hooks.reloadPanelData = std::move(reloadPanelData_);
    clearPanelData_ = nullptr;
    reloadPanelData_ = nullptr;
    if (window_) {
        // The receiver is a raw pointer to the window, so it is cleared before the window is
        // destroyed.
        main_.SetReceiver(EventReceiver::TalkWindow, nullptr);
        window_.reset();
    }
}
