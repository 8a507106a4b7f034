/*
 * Hooks the alarm scheme dialog into the main window and the configuration handler by wrapping
 * their callbacks. Start saves each existing hook and installs one that runs the saved hook first,
 * then the dialog if it exists. Stop puts the saved hooks back and destroys the dialog, which
 * OpenSchemeDialog makes on demand. The installed callbacks capture this object, so it must
 * outlive their registration.
 */
#include "client/app/alarmcfgwiring.h"

#include "base/log/clogger.h"
#include "client/alarmcfg/alarmschemedlg.h"
#include "client/app/emapwiring.h"
#include "client/app/programcontext.h"
#include "client/bars/bottomtoolbar.h"
#include "client/config/confighandler.h"
#include "client/emap/electricmapdlg.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "logic/core/records/devicerecords.h"

class CAlarmCfgWiring::Receiver : public ILogicEventSink {
public:
    explicit Receiver(CAlarmCfgWiring& wiring) : wiring_(wiring) {}
    void OnLogicNotify(const LOGIC_COMMAND& record) override
    {
        // The connection's loss (its state 0) is the one event the dialog takes.
        if (wiring_.dialog_ != nullptr && records::ConnectionState::Read(record).state == 0)
            wiring_.dialog_->OnLogicNotify(record.id);
    }

private:
    CAlarmCfgWiring& wiring_;
};

CAlarmCfgWiring::CAlarmCfgWiring(CQelClientDlg& main, CEMapWiring* emap) : main_(main), emap_(emap) {}

// Stop uses main_ while the wiring is started, so the main window must still exist here.
CAlarmCfgWiring::~CAlarmCfgWiring()
{
    Stop();
}

void CAlarmCfgWiring::Start()
{
    // A second Start would save this object's own wrappers as the previous hooks, and calling one
    // would then recurse without end.
    if (started_)
        return;
    started_ = true;
    RegisterFeatureWindow(IDC_BOTTOM_ALARM, [this] { OpenSchemeDialog(); });
    receiver_ = std::make_unique<Receiver>(*this);
    main_.SetReceiver(EventReceiver::AlarmSchemeConfig, receiver_.get());
    MainWindowHooks& hooks = main_.Hooks();
    hidePopupPanels_ = hooks.hidePopupPanels;
    reloadPanelData_ = hooks.reloadPanelData;
    hooks.hidePopupPanels = [this] {
        if (hidePopupPanels_)
            hidePopupPanels_();
        if (dialog_)
            dialog_->HideAll();
    };
    hooks.reloadPanelData = [this] {
        if (reloadPanelData_)
            reloadPanelData_();
        if (dialog_)
            dialog_->ConfigDialog().ReloadAfterReconnect();
    };
    CConfigHandler::UiHooks& ui = CConfigHandler::GetInstance()->Ui();
    reloadDeviceTrees_ = ui.reloadDeviceTrees;
    ui.reloadDeviceTrees = [this](int flag) {
        if (reloadDeviceTrees_)
            reloadDeviceTrees_(flag);
        if (dialog_)
            dialog_->ConfigDialog().RefreshDevices();
    };
}

// Writes back the hooks saved by Start, so a wrapper that other code installed over these in the
// meantime is lost; nested wirings must stop in reverse order of starting.
void CAlarmCfgWiring::Stop()
{
    if (!started_)
        return;
    started_ = false;
    RegisterFeatureWindow(IDC_BOTTOM_ALARM, nullptr);
    main_.SetReceiver(EventReceiver::AlarmSchemeConfig, nullptr);
    main_.Hooks().hidePopupPanels = std::move(hidePopupPanels_);
    main_.Hooks().reloadPanelData = std::move(reloadPanelData_);
    CConfigHandler::GetInstance()->Ui().reloadDeviceTrees = std::move(reloadDeviceTrees_);
    // A moved-from std::function has an unspecified value, so each is emptied explicitly before a
    // later Start.
    hidePopupPanels_ = nullptr;
    reloadPanelData_ = nullptr;
    reloadDeviceTrees_ = nullptr;
    dialog_.reset();
    receiver_.reset();
}

void CAlarmCfgWiring::OpenSchemeDialog()
{
    if (!dialog_) {
        AlarmConfigServices services = DefaultAlarmConfigServices(ProgramContext());
        services.selectSchemeByTime = [this] {
            // The hook is looked up at each call, so one set or cleared after the dialog was made
            // is respected.
            if (main_.Hooks().selectAlarmSchemeByTime)
                main_.Hooks().selectAlarmSchemeByTime();
        };
        services.addInformation = [this](const std::string& text) { main_.AddInfoText(text); };
        services.stopMapFlash = [this] {
            CElectricMapDlg* map = emap_ != nullptr ? emap_->Window() : nullptr;
            if (map != nullptr && map->GetSafeHwnd() != 0 && map->MapControl().Exists())
                map->MapControl().StopFlashInMap("");
        };
        auto dialog = std::make_unique<CAlarmSchemeDlg>(std::move(services), &main_);
        if (!dialog->Create(&main_)) {
            QEL_LOG(LOG_SEVERE, "alarm schemes: the alarm scheme dialog could not be made");
            return;
        }
        // Kept only once Create has succeeded; after a failure dialog_ stays null and the next
        // command tries again.
        dialog_ = std::move(dialog);
    }
    dialog_->Open();
}
