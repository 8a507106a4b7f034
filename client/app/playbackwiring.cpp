#include "client/app/playbackwiring.h"

#include "base/log/clogger.h"
#include "client/app/programcontext.h"
#include "client/bars/bottomtoolbar.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/pictures/picturemanagerdlg.h"
#include "client/playback/playbackdlg.h"
#include "client/playback/playbackpanels.h"
#include "client/shell/clientconfig.h"
#include "client/skin/barskin.h"
#include "client/video/wndvideoinfo.h"
#include "logic/playback/decodechannel.h"

CPlaybackWiring::CPlaybackWiring(CQelClientDlg& main) : main_(main) {}

CPlaybackWiring::~CPlaybackWiring()
{
    Stop();
}

void CPlaybackWiring::Start()
{
    if (started_)
        return;
    started_ = true;
    RegisterFeatureWindow(IDC_BOTTOM_PLAYBACK, [this] { OpenPlayback(); });
    MainWindowHooks& hooks = main_.Hooks();
    stopPlayback_ = hooks.stopPlayback;
    reloadPanelData_ = hooks.reloadPanelData;
    // Log-out, exit and the loss of the CMS: every playback and download stops.
    hooks.stopPlayback = [this] {
        if (stopPlayback_)
            stopPlayback_();
        if (playback_) {
            // Closing first: the download list keeps the progress of what it stops for the next
            // start and leaves alone the parts that close afterwards.
            panels_->Downloads().List().SetClosing(1);
            playback_->ClearResource();
        }
    };
    // The organisation taken again (after a relogin): the search trees and the downloads go on.
    hooks.reloadPanelData = [this] {
        if (reloadPanelData_)
            reloadPanelData_();
        if (playback_)
            playback_->OnRelogin();
    };
    hooks.openPlayback = [this](const std::string& cameraId) { OpenPlaybackWithCamera(cameraId); };
}

void CPlaybackWiring::Stop()
{
    if (!started_)
        return;
    started_ = false;
    RegisterFeatureWindow(IDC_BOTTOM_PLAYBACK, nullptr);
    MainWindowHooks& hooks = main_.Hooks();
    hooks.stopPlayback = std::move(stopPlayback_);
    hooks.reloadPanelData = std::move(reloadPanelData_);
    hooks.openPlayback = nullptr;
    stopPlayback_ = nullptr;
    reloadPanelData_ = nullptr;
    playback_.reset();
    panels_.reset();
}

void CPlaybackWiring::OpenPlayback()
{
    if (!playback_) {
        CPlaybackDlg::Services services =
            CPlaybackDlg::DefaultServices(ProgramContext(), &main_, CDecodeChannelTable::GetInstance());
        services.records = &records_;
        services.skinFile = qel::bars::SkinFilePath(ProgramContext(), "playback_config.ini");
        // A running talk holds the sound output: the bar and the window leave it alone then.
        services.talkRunning = [this] {
            const MainWindowHooks& hooks = main_.Hooks();
            return hooks.talkRunning && hooks.talkRunning(nullptr);
        };
        CPlaybackPanels::Extras extras;
        // A snapshot of a playback goes to the picture library, as one of a live window does.
        extras.showPicture = [this](const PICTURE_ITEM& picture) {
            CPictureManagerDlg dialog(&main_, CPictureManagerDlg::DefaultServices(ProgramContext()));
            dialog.AddPictureItem(picture);
            return static_cast<int>(dialog.DoModal());
        };
        extras.confirmAlarms = confirmAlarms_;
        const int recordSearch = CClientConfig::GetInstance()->TimeOuts()[TO_Record_Search];
        if (recordSearch > 0)
            extras.recordSearchTimeoutMs = static_cast<UINT>(recordSearch);
        auto panels = std::make_unique<CPlaybackPanels>(services, std::move(extras));
        auto playback = std::make_unique<CPlaybackDlg>(std::move(services), panels->Parts());
        if (!playback->Create(&main_)) {
            QEL_LOG(LOG_SEVERE, "playback: the playback window could not be made");
            return;
        }
        // The downloads of the last run come back into the list as it is made (its start-up load).
        panels->Create(playback->PanelWindows());
        panels_ = std::move(panels);
        playback_ = std::move(playback);
    }
    panels_->Downloads().List().SetClosing(0);
    if (!playback_->IsWindowVisible()) {
        // Opened, it is centred on the main window as that stands now, on its screen.
        playback_->CenterWindow(&main_);
        playback_->ShowWindow(SW_SHOW);
    }
    playback_->SetForegroundWindow();
}

void CPlaybackWiring::OpenPlaybackWithCamera(const std::string& cameraId)
{
    OpenPlayback();
    if (playback_)
        playback_->SelectCamera(cameraId);
}
