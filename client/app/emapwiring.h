// Puts the e-map into the client: the map-document fetcher as the configuration handler's, the
// e-map window made hidden with the main window (the grid, the data store and the settings as its
// services), shown and hidden by the right tool bar's E-map button, the main window's e-map
// receiver and load hook, the domain-map answer and the map-change notice. Undone before the main
// window goes. UI thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/component/component.h"

class CElectricMapDlg;
class CLiveWiring;
class CQelClientDlg;
struct EMapServices;

class CEMapWiring {
public:
    CEMapWiring(CQelClientDlg& main, CLiveWiring& live);
    ~CEMapWiring();
    CEMapWiring(const CEMapWiring&) = delete;
    CEMapWiring& operator=(const CEMapWiring&) = delete;

    // Makes the window and starts the first fetch; false when the window cannot be made.
    bool Start();
    // Before Start: the map control comes from maker instead of the program folder's registry
    // file (a test's wrapper around the registered control).
    void SetControlMaker(std::function<std::unique_ptr<qel::component::IControl>()> maker)
    {
        controlMaker_ = std::move(maker);
    }
    void Stop();
    CElectricMapDlg* Window() const { return window_.get(); }
    // The E-map button: shows the window, or gives the shown window the focus (its close hides it).
    void OpenWindow();

private:
    class Receiver;
    // The window's services: the program's configuration and data store, the grid, the main window.
    EMapServices MapServices();
    // The configuration handler's map fetcher, domain-map answer and map-change notice, to window.
    void LinkConfigHandler(CElectricMapDlg* window);
    CQelClientDlg& main_;
    CLiveWiring& live_;
    std::unique_ptr<CElectricMapDlg> window_;
    std::unique_ptr<Receiver> receiver_;
    std::function<std::unique_ptr<qel::component::IControl>()> controlMaker_;
};
