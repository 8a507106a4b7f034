// Puts live view into the main window once it has started: the main window's video grid with
// the live-video handler and the right tool bar's
// layout menu and window scale, the colour panel, the device tree (in the right tool bar's frame, or in a column
// between the grid and the right tool bar, shown and hidden by its Tree button), the talk
// handler, the drops from the tree onto the grid, and the command line's start options. Undone (receivers unregistered,
// windows destroyed) before the main window goes. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/mainwnd/startoptions.h"
#include "client/services/mainwndsinks.h"

class CQelClientDlg;
class CVideoDisplayDlg;
class CDevicTreeDlg;
class CAdjustColorDlg;
class CPtzWiring;
class CMonitorHandler;
class QObject;

class CLiveWiring {
public:
    explicit CLiveWiring(CQelClientDlg& main);
    ~CLiveWiring();
    CLiveWiring(const CLiveWiring&) = delete;
    CLiveWiring& operator=(const CLiveWiring&) = delete;

    // Makes the windows and registers them, one step after the other (the grid's links, the tree,
    // PTZ, the window menu, the start options); the start options of commandLine are applied and
    // their video opened ten milliseconds later. False when the main window has no grid or no
    // right tool bar.
    bool Start(const std::string& commandLine);
    void Stop();

    CVideoDisplayDlg* Grid() const { return grid_; }
    CDevicTreeDlg* Tree() const { return tree_.get(); }
    // What the ColorAdjust button runs: makes and places the panel the first time, gives it the
    // focus when it is shown, else shows it with the selected window's values.
    void ShowColourPanel();
    CAdjustColorDlg* ColourPanel() const { return colour_.get(); }
    CPtzWiring* Ptz() const { return ptz_.get(); }
    const StartOptions& Options() const { return options_; }

private:
    class Adapters;

    // The steps of Start, in order; each undone by Stop.
    void LinkGrid(CVideoDisplayDlg& grid);
    void MakeTree(CVideoDisplayDlg& grid);
    void FloatTreeBesideGrid(CVideoDisplayDlg& grid);
    void LinkTree(CVideoDisplayDlg& grid);
    void StartPtz(CVideoDisplayDlg& grid, CMonitorHandler& handler);
    void HookWindowMenu(CVideoDisplayDlg& grid);
    void ApplyStartOptions(CVideoDisplayDlg& grid, const std::string& commandLine);

    // Gives the tree its column between the grid and the right tool bar (the grid narrows), or
    // the grid its whole width while the tree is hidden.
    void PlaceTreeBesideGrid();
    // Beside the right tool bar, level with its ColorAdjust button (placement A).
    void PlaceColourPanel();

    CQelClientDlg& main_;
    CVideoDisplayDlg* grid_ = nullptr;  // the main window's grid, which registers itself
    bool treeFloats_ = false;           // beside the real right tool bar rather than in its frame
    bool treeShown_ = false;
    // The main window's hooks the tree's placement follows (called first).
    std::function<void(bool)> barsFullScreen_;
    std::function<void(bool, int, int)> placeBarControls_;
    // The main window's panel clear and reload before the tree joined them.
    std::function<void()> clearPanelData_;
    std::function<void()> reloadPanelData_;
    std::unique_ptr<CDevicTreeDlg> tree_;
    std::unique_ptr<CAdjustColorDlg> colour_;
    std::unique_ptr<CPtzWiring> ptz_;  // the PTZ panel and its links
    std::unique_ptr<Adapters> adapters_;
    StartOptions options_;
    // The context of the calls this wiring queues for later: they go with it.
    std::unique_ptr<QObject> later_;
};
