// CPtzSubDialogs: the PTZ panel's sub-dialogs: the preset, cruise, menu and auxiliary dialogs
// opened, filled, hidden and handed the panel's answers. The panel keeps the dialogs; this class
// holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/ptz/ptzcontroldlg.h"

class CPtzSubDialogs {
public:
    explicit CPtzSubDialogs(CPTZControlDlg& owner) : owner_(owner) {}

    void MakeDialogServices();
    void OnSetPreset();
    void OnSetCruise();
    void OnPtzMenu();
    void OnAux1();
    void OnAux2();
    bool HidePresetDialog();
    bool CloseCruiseDialog();
    void EnableAuxDialogs(bool enable);
    // The hosted sub-dialogs (ptzsubdialogs.cpp).
    void HideAuxDialogs();
    void RefillPresetDialog();
    void RedoPresetDialog();
    int ForwardToCruiseDialog(const LOGIC_COMMAND& answer);

private:
    CPTZControlDlg& owner_;
};
