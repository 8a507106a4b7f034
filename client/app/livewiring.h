// Puts live view into the main window once it has started: the video grid in the video panel's
// frame with the live-video handler, the device tree in the right tool bar's frame, the talk
// handler, the drops from the tree onto the grid, and the command line's start options. Undone
// (receivers unregistered, windows destroyed) before the main window goes. UI thread only.
#pragma once

#include <memory>
#include <string>

#include "client/mainwnd/mainwndsinks.h"
#include "client/mainwnd/startoptions.h"

class CQelClientDlg;
class CVideoDisplayDlg;
class CDevicTreeDlg;

class CLiveWiring {
public:
    explicit CLiveWiring(CQelClientDlg& main);
    ~CLiveWiring();
    CLiveWiring(const CLiveWiring&) = delete;
    CLiveWiring& operator=(const CLiveWiring&) = delete;

    // Makes the windows and registers them; the start options of commandLine are applied and
    // their video opened ten milliseconds later. False when the main window has no frames.
    bool Start(const std::string& commandLine);
    void Stop();

    CVideoDisplayDlg* Grid() const { return grid_.get(); }
    CDevicTreeDlg* Tree() const { return tree_.get(); }
    const StartOptions& Options() const { return options_; }

private:
    class Adapters;

    CQelClientDlg& main_;
    std::unique_ptr<CVideoDisplayDlg> grid_;
    std::unique_ptr<CDevicTreeDlg> tree_;
    std::unique_ptr<Adapters> adapters_;
    StartOptions options_;
};
