/*
 * Start registers the opener and wraps two of the main window's hooks; Stop reverses both and
 * destroys the window. The started_ flag pairs them, so a repeated call of either does nothing.
 * Until a first successful open query_ is null, which the hooks check.
 */
#include "client/app/picturewiring.h"

#include "base/log/clogger.h"
#include "client/app/programcontext.h"
#include "client/bars/bottomtoolbar.h"
#include "client/mainwnd/mainwndbars.h"
#include "client/mainwnd/qelclientdlg.h"
#include "client/pictures/picquerydlg.h"

CPictureWiring::CPictureWiring(CQelClientDlg& main) : main_(main) {}

CPictureWiring::~CPictureWiring()
{
    // The opener and both hooks capture this, so they must be withdrawn before the members go.
    Stop();
}

void CPictureWiring::Start()
{
    if (started_)
        return;
    started_ = true;
    RegisterFeatureWindow(ID_FURTHER_PICTURE_QUERY, [this] { OpenPictureQuery(); });
    // The window's tree follows the organisation: emptied with the other panels, then filled again.
    MainWindowHooks& hooks = main_.Hooks();
    clearPanelData_ = hooks.clearPanelData;
    reloadPanelData_ = hooks.reloadPanelData;
    hooks.clearPanelData = [this] {
        if (clearPanelData_)
            clearPanelData_();
        if (query_)
            query_->ClearTree();
    };
    hooks.reloadPanelData = [this] {
        if (reloadPanelData_)
            reloadPanelData_();
        if (query_)
            query_->ReloadTree();
    };
}

void CPictureWiring::Stop()
{
    if (!started_)
        return;
    started_ = false;
    RegisterFeatureWindow(ID_FURTHER_PICTURE_QUERY, nullptr);
    // This overwrites whatever the hooks hold now, so a later wrapper must be undone first.
    main_.Hooks().clearPanelData = std::move(clearPanelData_);
    main_.Hooks().reloadPanelData = std::move(reloadPanelData_);
    // A moved-from std::function has an unspecified value, hence the explicit clearing.
    clearPanelData_ = nullptr;
    reloadPanelData_ = nullptr;
    query_.reset();
}

void CPictureWiring::OpenPictureQuery()
{
    if (!query_) {
        auto query = std::make_unique<CPicQueryDlg>(&main_, CPicQueryDlg::DefaultServices(ProgramContext(), &main_));
        if (!query->Create(&main_)) {
            QEL_LOG(LOG_SEVERE, "pictures: the picture query window could not be made");
            return;
        }
        // Kept only once created, so after a failure the next pick tries again.
        query_ = std::move(query);
    }
    query_->ShowWindow(SW_SHOW);
    query_->SetForegroundWindow();
}
