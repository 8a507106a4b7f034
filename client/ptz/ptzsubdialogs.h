// CPtzSubDialogs: the PTZ panel's sub-dialogs: the preset, cruise, menu and AUX dialogs, made,
// filled, shown, hidden and handed the panel's answers. It owns the dialogs and the services they
// are handed (the panel fills those) and reaches the panel through IPtzPanelHost. UI thread only,
// except ForwardToCruiseDialog (the logic thread).
#pragma once

#include <memory>

#include "client/ptz/ptzdialogservices.h"
#include "client/ptz/ptzpanelhost.h"

class CCruiseSetDlg;
class CPrePointSetDlg;
class COtherOneDlg;
class COtherTwoDlg;

class CPtzSubDialogs {
public:
    // Makes the cruise dialog at once: the answer to its save arrives on the logic thread at any
    // time.
    CPtzSubDialogs(IPtzPanelHost& host, PtzDialogServices services);
    ~CPtzSubDialogs();

    void OnSetPreset();
    void OnSetCruise();
    void OnPtzMenu();
    void OnAux1();
    void OnAux2();
    // Each true when the dialog was shown (open) before.
    bool HidePresetDialog();
    bool CloseCruiseDialog();
    void EnableAuxDialogs(bool enable);
    void HideAuxDialogs();
    // The open preset dialog refilled from the panel's list, or started again from it.
    void RefillPresetDialog();
    void RedoPresetDialog();
    // The answer to a cruise save, handed to the cruise dialog on the logic thread; 0.
    int ForwardToCruiseDialog(const LOGIC_COMMAND& answer);

    // None until first made.
    CPrePointSetDlg* PresetDialog() const { return presetDlg_.get(); }
    CCruiseSetDlg* CruiseDialog() const { return cruiseDlg_.get(); }
    COtherOneDlg* Aux1Dialog() const { return aux1_.get(); }
    COtherTwoDlg* Aux2Dialog() const { return aux2_.get(); }

private:
    IPtzPanelHost& host_;
    const PtzDialogServices services_;
    std::unique_ptr<CPrePointSetDlg> presetDlg_;
    std::unique_ptr<CCruiseSetDlg> cruiseDlg_;
    std::unique_ptr<COtherOneDlg> aux1_;
    std::unique_ptr<COtherTwoDlg> aux2_;
};
