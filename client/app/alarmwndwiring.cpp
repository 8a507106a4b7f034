/*
 * Makes the alarm video window and its sound panel and ties them to the rest of the client through
 * callbacks. The constructor starts from the default services, points preset moves at the live
 * view's PTZ panel and talk requests at the talk handler, then gives both windows to the main
 * window and keeps plain pointers to them. Start puts a reset of the video window into the main
 * window's shut-down hook, and Stop, which the destructor also calls, takes it out, so the main
 * window must outlive this object.
 */
#include "client/app/alarmwndwiring.h"

#include <memory>

#include "client/alarmwnd/alarmvideodlg.h"
#include "client/app/livewiring.h"
#include "client/app/programcontext.h"
#include "client/app/ptzwiring.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/shell/initlanguage.h"
#include "client/talk/audiosetdlg.h"
#include "client/talk/talkhandler.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/hosts.h"

CAlarmWndWiring::CAlarmWndWiring(CQelClientDlg& main, CLiveWiring* live) : main_(main)
{
    AlarmWindowServices services = DefaultAlarmWindowServices(ProgramContext(), &main);
    // The store getter is copied into the callback because services itself is moved into the
    // window below; live is kept as a bare pointer and must stay valid as long as presets can be
    // called.
    services.gotoPreset = [live, store = services.store](int preset, const std::string& camera) {
        if (live == nullptr || live->Ptz() == nullptr || live->Ptz()->Panel() == nullptr)
            return;
        CDataCenter* data = store ? store() : nullptr;
        const int32_t isDevice = data != nullptr && data->IsDeviceIPC(camera.c_str()) == 1 ? 1 : 0;
        live->Ptz()->Panel()->GotoPreset(preset, camera, isDevice, 0);
    };
    services.talkRunning = [] {
        CTalkHandler* talk = CTalkHandler::GetInstance();
        return talk->GetState() != CTalkHandler::kIdle;
    };
    services.isTalkingWith = [](const std::string& deviceId, bool byChannel, int channel) {
        return CTalkHandler::GetInstance()->IsTalkingWith(deviceId, byChannel, channel);
    };
    services.startTalk = [&main](const std::string& deviceId, bool byChannel, int channel, int window) {
        if (!StartTalkThroughAudioSettings(ProgramContext(), deviceId, byChannel, channel, &main))
            return false;
        CTalkHandler::GetInstance()->TalkStarted(CTalkHandler::kAlarmVideoTalk, deviceId, window);
        return true;
    };
    services.stopTalk = [] { CTalkHandler::GetInstance()->StopTalk(); };
    services.showMainWindow = [&main] {
        main.ShowWindow(SW_SHOWNORMAL);
        main.SetForegroundWindow();
    };
    auto window = std::make_unique<CAlarmVideoDlg>(&main, std::move(services));
    auto sound = std::make_unique<CSoundCtrlDlg>(
        &main, [] { PlaySound(nullptr, nullptr, 0); }, [&main] { main.ClearLoopSound(); },
        [](const std::string& text) { return CInitLanguage::GetInstance()->Translate(text); });
    // The pointers are read before the moves, which leave both unique_ptrs empty.
    window_ = window.get();
    sound_ = sound.get();
    main.SetAlarmPanels(std::move(window), std::move(sound));
}

CAlarmWndWiring::~CAlarmWndWiring()
{
    Stop();
}

void CAlarmWndWiring::Start()
{
    main_.Hooks().stopAlarmVideo = [this] {
        // Without a native window there is nothing to reset, so the hook does nothing then.
        if (window_ != nullptr && window_->GetSafeHwnd() != 0)
            window_->ResetAll();
    };
}

void CAlarmWndWiring::Stop()
{
    // The hook holds this object's address, so it must not outlast it; a second Stop merely clears
    // it again.
    main_.Hooks().stopAlarmVideo = nullptr;
}
