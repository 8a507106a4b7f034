// Puts the monitor scheme's pages into the main window's reach: the bottom tool bar's monitor
// settings command makes the monitor project sheet on its first use (the bottom tool bar its
// parent) and shows, centres and reloads it whenever it is hidden; the main window learns where
// the sheet (or its task editor) stands so that device-tree drops there open no video; the pages
// reach the device tree of the live view (its organisation for drops, its search, its collapse).
// Undone (the opener forgotten, the hook given back, the sheet destroyed) before the main window
// goes. UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "client/monitor/monitorpageservices.h"
#include "platform/ui/wintypes.h"

class CQelClientDlg;
class CLiveWiring;
class CMonitorProjSetDlg;

class CMonitorPagesWiring {
public:
    // live: the live view whose device tree the pages use (none: no tree).
    CMonitorPagesWiring(CQelClientDlg& main, CLiveWiring* live);
    ~CMonitorPagesWiring();
    CMonitorPagesWiring(const CMonitorPagesWiring&) = delete;
    CMonitorPagesWiring& operator=(const CMonitorPagesWiring&) = delete;

    void Start();
    void Stop();

    // The monitor settings command: made the first time, shown, centred and reloaded when hidden.
    void OpenSheet();
    CMonitorProjSetDlg* Sheet() const { return sheet_.get(); }
    // The services the pages are given: the defaults and the live view's device tree.
    MonitorPageServices Services();
    // The screen rectangle of the sheet, or of its task editor while that is shown; false when
    // neither is shown.
    bool SettingsRect(RECT* screenRect) const;

private:
    CQelClientDlg& main_;
    CLiveWiring* live_;
    bool started_ = false;
    std::function<bool(RECT*)> settingsRect_;
    std::unique_ptr<CMonitorProjSetDlg> sheet_;
};
