// Puts live view into the main window once it has started: the video grid (the main window's own,
// or one made in the video panel's frame) with the live-video handler, the device tree (in the
// right tool bar's frame, or floating beside the right tool bar, shown and hidden by its Tree
// button), the talk handler, the drops from the tree onto the grid, and the command line's start
// options. Undone (receivers unregistered, windows destroyed) before the main window goes. UI
// thread only.
#pragma once

#include <memory>
#include <string>

#include "client/mainwnd/startoptions.h"
#include "client/services/mainwndsinks.h"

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

    CVideoDisplayDlg* Grid() const { return grid_ ? grid_.get() : mainGrid_; }
    CDevicTreeDlg* Tree() const { return tree_.get(); }
    const StartOptions& Options() const { return options_; }

private:
    class Adapters;

    // Puts the floating tree beside the right tool bar, below the title bar, and shows it.
    void PlaceFloatingTree();

    CQelClientDlg& main_;
    std::unique_ptr<CVideoDisplayDlg> grid_;  // made here when the main window has a frame instead
    CVideoDisplayDlg* mainGrid_ = nullptr;    // the main window's own grid, which registers itself
    bool treeFloats_ = false;
    std::unique_ptr<CDevicTreeDlg> tree_;
    std::unique_ptr<Adapters> adapters_;
    StartOptions options_;
};
