// The PTZ panel's hosting of its sub-dialogs: presets, cruises, the camera menu and the two AUX
// dialogs.
#include "client/ptz/ptzsubdialogs.h"

#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/menucontroldlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/shell/clientconfig.h"
#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"

void CPtzSubDialogs::MakeDialogServices()
{
    CPtzHelper* helper = owner_.helper_;
    PtzDialogServices& s = owner_.dialogServices_;
    s.send = [helper](LOGIC_COMMAND& command) { return helper->Send(command); };
    s.selectedWindow = [helper] { return helper->SelectedWindow(); };
    s.windowRecord = [helper](int window) { return helper->Record(window); };
    s.dataStore = [helper] { return helper->Store(); };
    s.translate = helper->Translation();
    if (const ClientContext* context = helper->Services().context)
        s.skinFolder = context->RootPath() + context->InterfacePath();
    s.canControlPtz = [helper](const std::string& cameraId, int isDeviceId) {
        return helper->CanControlPtz(cameraId, isDeviceId) != 0;
    };
    s.sendPtzCode = [this](int code, int value) {
        owner_.SendPtzCode(code, value);
        return 0;
    };
    s.fillCruiseList = [this](const std::string& cameraId) { owner_.FillCruiseList(cameraId); };
    s.selectCruise = [this](int cruiseId) { owner_.SelectCruiseEntry(cruiseId); };
    s.presetItems = [this] { return owner_.PresetEntries(); };
    s.presetsLoadedFor = [this](const std::string& cameraId) { return owner_.PresetsLoadedFor(cameraId); };
    s.timeOut = [helper = owner_.helper_](const std::string& key) {
        const ClientContext* context = helper->Services().context;
        for (int i = 0; i < TO_Count; ++i) {
            if (key != kTimeOutKeys[i].key)
                continue;
            const int ms = context != nullptr ? context->Config().TimeOuts()[static_cast<size_t>(i)] : 0;
            return ms > 0 ? ms : kTimeOutKeys[i].defaultMs;
        }
        return 10000;
    };
    owner_.cruiseDlg_ = std::make_unique<CCruiseSetDlg>(owner_.dialogServices_, &owner_);
}

void CPtzSubDialogs::OnSetPreset()
{
    const WND_VIDEO_INFO* record = owner_.helper_->Record(owner_.helper_->SelectedWindow());
    CDataCenter* store = owner_.helper_->Store();
    if (record != nullptr && store != nullptr && store->RunningCruise(record->cameraId.c_str()) != 0) {
        owner_.helper_->MessageBox("One cruise of &owner_ camera is running now,can not modify its preset point!");
        return;
    }
    if (owner_.presetDlg_ && owner_.presetDlg_->GetSafeHwnd() != 0) {
        owner_.presetDlg_->ClearInputs();
    } else {
        owner_.presetDlg_ = std::make_unique<CPrePointSetDlg>(owner_.dialogServices_, &owner_);
        if (!owner_.presetDlg_->Create(&owner_)) {
            owner_.presetDlg_.reset();
            owner_.helper_->MessageBox("Create dialog failed!");
            return;
        }
    }
    owner_.presetDlg_->FillPresetList();
    owner_.presetDlg_->CenterWindow(&owner_);
    owner_.presetDlg_->ShowWindow(SW_SHOW);
}

void CPtzSubDialogs::OnSetCruise()
{
    HidePresetDialog();
    owner_.cruiseDlg_->DoModal();
}

void CPtzSubDialogs::OnPtzMenu()
{
    CMenuControlDlg menu(owner_.dialogServices_, &owner_);
    menu.DoModal();
}

namespace {

// Shows an AUX dialog, made on first use; false when it cannot be made.
template <typename Dialog>
bool ShowAuxDialog(std::unique_ptr<Dialog>& dialog, const PtzDialogServices& services, CWnd* parent, bool enabled)
{
    if (!dialog || dialog->GetSafeHwnd() == 0) {
        dialog = std::make_unique<Dialog>(services, parent);
        if (!dialog->Create(parent)) {
            dialog.reset();
            return false;
        }
        dialog->EnableControls(enabled);
    }
    if (dialog->IsWindowVisible())
        dialog->SetFocus();
    else
        dialog->ShowWindow(SW_SHOW);
    return true;
}

}  // namespace

void CPtzSubDialogs::OnAux1()
{
    if (!ShowAuxDialog(owner_.aux1_, owner_.dialogServices_, &owner_, owner_.enabled_ != 0)) {
        owner_.helper_->MessageBox("Failed to create windows, maybe OCX is not registered. Please try to restart it!");
        owner_.ShowWindow(SW_HIDE);
    }
}

void CPtzSubDialogs::OnAux2()
{
    if (!ShowAuxDialog(owner_.aux2_, owner_.dialogServices_, &owner_, owner_.enabled_ != 0)) {
        owner_.helper_->MessageBox("Failed to create windows, maybe OCX is not registered. Please try to restart it!");
        owner_.ShowWindow(SW_HIDE);
        return;
    }
    owner_.aux2_->RefreshForWindow(owner_.helper_->SelectedWindow());
}

bool CPtzSubDialogs::HidePresetDialog()
{
    if (!owner_.presetDlg_ || owner_.presetDlg_->GetSafeHwnd() == 0 || !owner_.presetDlg_->IsWindowVisible())
        return false;
    owner_.presetDlg_->ShowWindow(SW_HIDE);
    return true;
}

bool CPtzSubDialogs::CloseCruiseDialog()
{
    if (!owner_.cruiseDlg_ || owner_.cruiseDlg_->GetSafeHwnd() == 0)
        return false;
    owner_.cruiseDlg_->CloseEditor();
    owner_.cruiseDlg_->EndDialog(IDCANCEL);
    return true;
}

void CPtzSubDialogs::EnableAuxDialogs(bool enable)
{
    if (owner_.aux1_ && owner_.aux1_->GetSafeHwnd() != 0)
        owner_.aux1_->EnableControls(enable);
    if (owner_.aux2_ && owner_.aux2_->GetSafeHwnd() != 0)
        owner_.aux2_->EnableControls(enable);
}

void CPtzSubDialogs::HideAuxDialogs()
{
    if (owner_.aux1_ && owner_.aux1_->GetSafeHwnd() != 0 && owner_.aux1_->IsWindowVisible())
        owner_.aux1_->ShowWindow(SW_HIDE);
    if (owner_.aux2_ && owner_.aux2_->GetSafeHwnd() != 0 && owner_.aux2_->IsWindowVisible())
        owner_.aux2_->ShowWindow(SW_HIDE);
}

void CPtzSubDialogs::RefillPresetDialog()
{
    if (owner_.presetDlg_ && owner_.presetDlg_->GetSafeHwnd() != 0)
        owner_.presetDlg_->FillPresetList();
}

void CPtzSubDialogs::RedoPresetDialog()
{
    // The open preset dialog starts again from the panel's list.
    if (owner_.presetDlg_ && owner_.presetDlg_->GetSafeHwnd() != 0 && owner_.presetDlg_->IsWindowVisible())
        OnSetPreset();
}

int CPtzSubDialogs::ForwardToCruiseDialog(const LOGIC_COMMAND& answer)
{
    // The logic thread: the cruise dialog keeps the answer for its waiting UI thread.
    owner_.cruiseDlg_->OnSaveAnswer(answer);
    return 0;
}
