// Puts the alarm schemes into the client: the bottom tool bar's alarm-scheme command opens the
// alarm scheme dialog (made on first use), the main window's pop-up hiding hides it and its
// configuration dialog, the dialog takes the main window's connection notices as its receiver,
// the panels' reload and the configuration handler's device-tree reload reach its configuration
// dialog, the schedule is the main window's and the map flashing the e-map window's. Undone
// before the main window goes. UI thread only.
#pragma once

#include <functional>
#include <memory>

class CAlarmSchemeDlg;
class CEMapWiring;
class CQelClientDlg;

class CAlarmCfgWiring {
public:
    // emap may be null (no map to stop flashing).
    CAlarmCfgWiring(CQelClientDlg& main, CEMapWiring* emap);
    ~CAlarmCfgWiring();
    CAlarmCfgWiring(const CAlarmCfgWiring&) = delete;
    CAlarmCfgWiring& operator=(const CAlarmCfgWiring&) = delete;

    void Start();
    void Stop();
    // The bottom tool bar's command.
    void OpenSchemeDialog();
    CAlarmSchemeDlg* Dialog() const { return dialog_.get(); }

private:
    class Receiver;
    CQelClientDlg& main_;
    CEMapWiring* emap_;
    bool started_ = false;
    std::unique_ptr<CAlarmSchemeDlg> dialog_;
    std::unique_ptr<Receiver> receiver_;
    std::function<void()> hidePopupPanels_;
    std::function<void()> reloadPanelData_;
    std::function<void(int flag)> reloadDeviceTrees_;
};
