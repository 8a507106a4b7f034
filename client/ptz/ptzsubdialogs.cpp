// The PTZ panel's hosting of its sub-dialogs: presets, cruises, the camera menu and the two AUX
// dialogs.
#include "client/ptz/ptzsubdialogs.h"

#include "client/ptz/auxdlgs.h"
#include "client/ptz/cruisesetdlg.h"
#include "client/ptz/menucontroldlg.h"
#include "client/ptz/prepointsetdlg.h"
#include "client/ptz/ptzhelper.h"
#include "client/video/wndvideoinfo.h"
#include "model/datastore/datacenter.h"
#include "platform/ui/hosts.h"

CPtzSubDialogs::CPtzSubDialogs(IPtzPanelHost& host, PtzDialogServices services)
    : host_(host), services_(std::move(services))
{
    // Built from services_, since the parameter has been moved from by now.
    cruiseDlg_ = std::make_unique<CCruiseSetDlg>(services_, &host_.PanelWindow());
}

// Defined here, where the dialog classes are complete; the header only declares them, and
// unique_ptr needs the full type to delete one.
CPtzSubDialogs::~CPtzSubDialogs() = default;

void CPtzSubDialogs::OnSetPreset()
{
    const WND_VIDEO_INFO* record = host_.Helper().Record(host_.Helper().SelectedWindow());
    CDataCenter* store = host_.Helper().Store();
    // With no record or no store there is no cruise to ask about and the dialog opens. A running
    // cruise returns before the dialog is touched, so one already shown stays as it is.
    if (record != nullptr && store != nullptr && store->RunningCruise(record->cameraId.c_str()) != 0) {
        host_.Helper().MessageBox("One cruise of this camera is running now,can not modify its preset point!");
        return;
    }
    // A live window, shown or hidden, is used again with its inputs cleared. An object whose
    // window is gone counts as none and is replaced.
    if (presetDlg_ && presetDlg_->GetSafeHwnd() != 0) {
        presetDlg_->ClearInputs();
    } else {
        presetDlg_ = std::make_unique<CPrePointSetDlg>(services_, &host_.PanelWindow());
        if (!presetDlg_->Create(&host_.PanelWindow())) {
            // Leaves no half-made dialog behind: PresetDialog() gives null and the next call tries
            // again.
            presetDlg_.reset();
            host_.Helper().MessageBox("Create dialog failed!");
            return;
        }
    }
    // Both paths come through here, so a reused dialog also gets a new list, filled before it is
    // shown.
    presetDlg_->FillPresetList();
    presetDlg_->CenterWindow(&host_.PanelWindow());
    presetDlg_->ShowWindow(SW_SHOW);
}

void CPtzSubDialogs::OnSetCruise()
{
    HidePresetDialog();
    // Runs until the cruise dialog ends, by itself or through CloseCruiseDialog(). The preset
    // dialog hidden above is not brought back afterwards.
    cruiseDlg_->DoModal();
}

void CPtzSubDialogs::OnPtzMenu()
{
    CMenuControlDlg menu(services_, &host_.PanelWindow());
    menu.DoModal();
}

namespace {

// Both AUX dialogs open centred over the main window: the one shown while the other is shown
// over it stands below the other instead (above it when the screen has no room below).
void PlaceBesideSibling(CWnd& dialog, CWnd* sibling)
{
    if (sibling == nullptr || sibling->GetSafeHwnd() == 0 || !sibling->IsWindowVisible())
        return;
    RECT own{};
    RECT other{};
    dialog.GetWindowRect(&own);
    sibling->GetWindowRect(&other);
    // Strict comparisons: windows that merely share an edge do not overlap. One spanning 100 to
    // 400 beside one starting at 400 is left where it stands.
    const bool covers =
        own.left < other.right && other.left < own.right && own.top < other.bottom && other.top < own.bottom;
    if (!covers)
        return;
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int top = other.bottom;
    MONITORINFO screen{};
    if (GetMonitorInfo(MonitorFromWindow(sibling->GetSafeHwnd(), MONITOR_DEFAULTTONEAREST), &screen) &&
        top + height > screen.rcWork.bottom && other.top - height >= screen.rcWork.top)
        top = other.top - height;
    // Only the top changes; left, width and height go back in as measured. A dialog at top 50 over
    // a sibling whose bottom is 300 moves to top 300 when it goes below.
    dialog.MoveWindow(own.left, top, width, height);
}

// Shows an AUX dialog, made on first use; false when it cannot be made. sibling: the other AUX
// dialog (null until made).
template <typename Dialog>
bool ShowAuxDialog(std::unique_ptr<Dialog>& dialog, const PtzDialogServices& services, CWnd* parent, bool enabled,
                   CWnd* sibling)
{
    if (!dialog || dialog->GetSafeHwnd() == 0) {
        dialog = std::make_unique<Dialog>(services, parent);
        if (!dialog->Create(parent)) {
            dialog.reset();
            return false;
        }
        // EnableAuxDialogs() reaches only dialogs that have a window, so a new one has to take the
        // panel's present state here.
        dialog->EnableControls(enabled);
    }
    // One already on the screen just gets the focus and is not placed again, so it stays where the
    // user put it.
    if (dialog->IsWindowVisible()) {
        dialog->SetFocus();
    } else {
        // Placed while still hidden, so that it does not appear over its sibling and then jump.
        PlaceBesideSibling(*dialog, sibling);
        dialog->ShowWindow(SW_SHOW);
    }
    return true;
}

}  // namespace

void CPtzSubDialogs::OnAux1()
{
    // On failure the message comes first and then the whole panel is hidden; aux1_ is null again,
    // so a later call makes a new dialog.
    if (!ShowAuxDialog(aux1_, services_, &host_.PanelWindow(), host_.IsPanelEnabled(), aux2_.get())) {
        host_.Helper().MessageBox("Failed to create windows, maybe OCX is not registered. Please try to restart it!");
        host_.PanelWindow().ShowWindow(SW_HIDE);
    }
}

void CPtzSubDialogs::OnAux2()
{
    if (!ShowAuxDialog(aux2_, services_, &host_.PanelWindow(), host_.IsPanelEnabled(), aux1_.get())) {
        host_.Helper().MessageBox("Failed to create windows, maybe OCX is not registered. Please try to restart it!");
        host_.PanelWindow().ShowWindow(SW_HIDE);
        return;
    }
    // Done on each successful call, also when the dialog was already visible, so it follows the
    // selected window. The return above keeps a failed, null aux2_ from getting here.
    aux2_->RefreshForWindow(host_.Helper().SelectedWindow());
}

bool CPtzSubDialogs::HidePresetDialog()
{
    if (!presetDlg_ || presetDlg_->GetSafeHwnd() == 0 || !presetDlg_->IsWindowVisible())
        return false;
    presetDlg_->ShowWindow(SW_HIDE);
    return true;
}

bool CPtzSubDialogs::CloseCruiseDialog()
{
    if (!cruiseDlg_ || cruiseDlg_->GetSafeHwnd() == 0)
        return false;
    // OnSetCruise() is still inside DoModal() when this runs. The editor is closed first, then
    // EndDialog() ends that modal run; its IDCANCEL result is not read there.
    cruiseDlg_->CloseEditor();
    cruiseDlg_->EndDialog(IDCANCEL);
    return true;
}

// A dialog not made yet is passed over; it asks IsPanelEnabled() when it is first opened.
void CPtzSubDialogs::EnableAuxDialogs(bool enable)
{
    if (aux1_ && aux1_->GetSafeHwnd() != 0)
        aux1_->EnableControls(enable);
    if (aux2_ && aux2_->GetSafeHwnd() != 0)
        aux2_->EnableControls(enable);
}

// The windows are hidden, not destroyed, so the next OnAux1() or OnAux2() shows the same ones
// again.
void CPtzSubDialogs::HideAuxDialogs()
{
    if (aux1_ && aux1_->GetSafeHwnd() != 0 && aux1_->IsWindowVisible())
        aux1_->ShowWindow(SW_HIDE);
    if (aux2_ && aux2_->GetSafeHwnd() != 0 && aux2_->IsWindowVisible())
        aux2_->ShowWindow(SW_HIDE);
}

void CPtzSubDialogs::RefillPresetDialog()
{
    if (presetDlg_ && presetDlg_->GetSafeHwnd() != 0)
        presetDlg_->FillPresetList();
}

void CPtzSubDialogs::RedoPresetDialog()
{
    // The open preset dialog starts again from the panel's list.
    if (presetDlg_ && presetDlg_->GetSafeHwnd() != 0 && presetDlg_->IsWindowVisible())
        OnSetPreset();
}

int CPtzSubDialogs::ForwardToCruiseDialog(const LOGIC_COMMAND& answer)
{
    // The logic thread: the cruise dialog keeps the answer for its waiting UI thread.
    cruiseDlg_->OnSaveAnswer(answer);
    return 0;
}
