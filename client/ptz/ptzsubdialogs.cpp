// The PTZ panel's hosting of its sub-dialogs: presets, cruises, the camera menu and the two AUX
// dialogs.
#include "client/ptz/ptzcontroldlg.h"
#include "client/ptz/ptzhelper.h"

void CPTZControlDlg::OnSetPreset() {}

void CPTZControlDlg::OnSetCruise() {}

void CPTZControlDlg::OnPtzMenu() {}

void CPTZControlDlg::OnAux1() {}

void CPTZControlDlg::OnAux2() {}

bool CPTZControlDlg::HidePresetDialog()
{
    return false;
}

bool CPTZControlDlg::CloseCruiseDialog()
{
    return false;
}

void CPTZControlDlg::EnableAuxDialogs(bool enable)
{
    (void)enable;
}

void CPTZControlDlg::HideAuxDialogs() {}

void CPTZControlDlg::RefillPresetDialog() {}

void CPTZControlDlg::RedoPresetDialog() {}

int CPTZControlDlg::ForwardToCruiseDialog(const LOGIC_COMMAND& answer)
{
    (void)answer;
    return 0;
}
