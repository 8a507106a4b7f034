// The PTZ panel's hosting of its sub-dialogs: presets, cruises, the camera menu and the two AUX
// dialogs.
#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/menucontroldlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/shell/clientconfig.h"
#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"

void CPTZControlDlg::MakeDialogServices()
{
    CPtzHelper* helper = helper_;
    PtzDialogServices& s = dialogServices_;
    s.send = [helper](LOGIC_COMMAND& command) { return helper->Send(command); };
    s.selectedWindow = [helper] { return helper->SelectedWindow(); };
    s.windowRecord = [helper](int window) { return helper->Record(window); };
    s.dataStore = [helper] { return helper->Store(); };
    s.canControlPtz = [helper](const std::string& cameraId, int isDeviceId) {
        return helper->CanControlPtz(cameraId, isDeviceId) != 0;
    };
    s.sendPtzCode = [this](int code, int value) {
        SendPtzCode(code, value);
        return 0;
    };
    s.fillCruiseList = [this](const std::string& cameraId) { FillCruiseList(cameraId); };
    s.selectCruise = [this](int cruiseId) { SelectCruiseEntry(cruiseId); };
    s.presetItems = [this] { return PresetEntries(); };
    s.presetsLoadedFor = [this](const std::string& cameraId) { return PresetsLoadedFor(cameraId); };
    s.timeOut = [](const std::string& key) {
        const CClientConfig* config = CClientConfig::GetInstance();
        for (int i = 0; i < TO_Count; ++i)
            if (key == kTimeOutKeys[i].key)
                return config->m_TimeOuts[static_cast<size_t>(i)] > 0 ? config->m_TimeOuts[static_cast<size_t>(i)]
                                                                      : kTimeOutKeys[i].defaultMs;
        return 10000;
    };
    cruiseDlg_ = std::make_unique<CCruiseSetDlg>(dialogServices_, this);
}

void CPTZControlDlg::OnSetPreset()
{
    const WND_VIDEO_INFO* record = helper_->Record(helper_->SelectedWindow());
    CDataCenter* store = helper_->Store();
    if (record != nullptr && store != nullptr && store->RunningCruise(record->cameraId.c_str()) != 0) {
        helper_->MessageBox("One cruise of this camera is running now,can not modify its preset point!");
        return;
    }
    if (presetDlg_ && presetDlg_->GetSafeHwnd() != 0) {
        presetDlg_->ClearInputs();
    } else {
        presetDlg_ = std::make_unique<CPrePointSetDlg>(dialogServices_, this);
        if (!presetDlg_->Create(this)) {
            presetDlg_.reset();
            helper_->MessageBox("Create dialog failed!");
            return;
        }
    }
    presetDlg_->FillPresetList();
    presetDlg_->CenterWindow(this);
    presetDlg_->ShowWindow(SW_SHOW);
}

void CPTZControlDlg::OnSetCruise()
{
    HidePresetDialog();
    cruiseDlg_->DoModal();
}

void CPTZControlDlg::OnPtzMenu()
{
    CMenuControlDlg menu(dialogServices_, this);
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

void CPTZControlDlg::OnAux1()
{
    if (!ShowAuxDialog(aux1_, dialogServices_, this, enabled_ != 0)) {
        helper_->MessageBox("Failed to create windows, maybe OCX is not registered. Please try to restart it!");
        ShowWindow(SW_HIDE);
    }
}

void CPTZControlDlg::OnAux2()
{
    if (!ShowAuxDialog(aux2_, dialogServices_, this, enabled_ != 0)) {
        helper_->MessageBox("Failed to create windows, maybe OCX is not registered. Please try to restart it!");
        ShowWindow(SW_HIDE);
        return;
    }
    aux2_->RefreshForWindow(helper_->SelectedWindow());
}

bool CPTZControlDlg::HidePresetDialog()
{
    if (!presetDlg_ || presetDlg_->GetSafeHwnd() == 0 || !presetDlg_->IsWindowVisible())
        return false;
    presetDlg_->ShowWindow(SW_HIDE);
    return true;
}

bool CPTZControlDlg::CloseCruiseDialog()
{
    if (!cruiseDlg_ || cruiseDlg_->GetSafeHwnd() == 0)
        return false;
    cruiseDlg_->CloseEditor();
    cruiseDlg_->EndDialog(IDCANCEL);
    return true;
}

void CPTZControlDlg::EnableAuxDialogs(bool enable)
{
    if (aux1_ && aux1_->GetSafeHwnd() != 0)
        aux1_->EnableControls(enable);
    if (aux2_ && aux2_->GetSafeHwnd() != 0)
        aux2_->EnableControls(enable);
}

void CPTZControlDlg::HideAuxDialogs()
{
    if (aux1_ && aux1_->GetSafeHwnd() != 0 && aux1_->IsWindowVisible())
        aux1_->ShowWindow(SW_HIDE);
    if (aux2_ && aux2_->GetSafeHwnd() != 0 && aux2_->IsWindowVisible())
        aux2_->ShowWindow(SW_HIDE);
}

void CPTZControlDlg::RefillPresetDialog()
{
    if (presetDlg_ && presetDlg_->GetSafeHwnd() != 0)
        presetDlg_->FillPresetList();
}

void CPTZControlDlg::RedoPresetDialog()
{
    // The open preset dialog starts again from the panel's list.
    if (presetDlg_ && presetDlg_->GetSafeHwnd() != 0 && presetDlg_->IsWindowVisible())
        OnSetPreset();
}

int CPTZControlDlg::ForwardToCruiseDialog(const LOGIC_COMMAND& answer)
{
    // The logic thread: the cruise dialog keeps the answer for its waiting UI thread.
    cruiseDlg_->OnSaveAnswer(answer);
    return 0;
}
