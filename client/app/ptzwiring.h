// Puts the PTZ panel into the main window: the panel made (hidden) as the main window's child,
// opened and placed by the right tool bar's PTZ button, the PTZ helper's services (the data store,
// the main window, the grid's records and video-window control, the client's settings), the
// panel as the main window's PTZ receiver and wheel, the grid's selection and PTZ events, the
// configuration handler's hooks and the live-video handler's clean-up. Undone before the main
// window goes. UI thread only.
#pragma once

#include <memory>

class CPTZControlDlg;
class CQelClientDlg;
class CVideoDisplayDlg;

class CPtzWiring {
public:
    CPtzWiring(CQelClientDlg& main, CVideoDisplayDlg& grid);
    ~CPtzWiring();
    CPtzWiring(const CPtzWiring&) = delete;
    CPtzWiring& operator=(const CPtzWiring&) = delete;

    // False when the panel cannot be made.
    bool Start();
    void Stop();
    CPTZControlDlg* Panel() const { return panel_.get(); }
    // The grid's selection after a click, double click or context menu.
    void OnWindowSelected(int window);
    // The right tool bar's PTZ button: shows the panel beside the bar, or gives the shown panel the
    // focus (its Close hides it).
    void ShowPanel();

private:
    CQelClientDlg& main_;
    CVideoDisplayDlg& grid_;
    std::unique_ptr<CPTZControlDlg> panel_;
};
