// Puts the TV wall into the main window's reach: the right tool bar's command 10027 opens the
// TV-wall configuration sheet (made on first use with the bottom tool bar as parent, centred;
// shown and reloaded when hidden), the bottom tool bar's "Sarnith Controller" the screen
// controllers' window; the sheet takes the main window's TV-wall project events and is reloaded
// when the configuration handler reloads the TV-wall editors; the controllers' tree follows the
// organisation. The device tree's decoder commands reach the configuration handler, and a camera
// opened onto a chosen decoder output goes there through CMatrixHandler. The sheet's task and
// alarm-link pages are handed in (stand-in pages when none are). Undone before the main
// window goes. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/devtree/devictreedlg.h"
#include "client/tvwall/matrixprojsetdlg.h"
#include "client/tvwall/matrixtaskpageservices.h"

class CQelClientDlg;
class CLiveWiring;
class CVideoDisplayDlg;
class CMatrixTaskSetDlg;

// The task page's services with the live view as the editor's entry: kind 1 takes the grid's
// windows in order from the first shown one (a window without live video takes its place and
// gives no camera) and selects the camera of its selected window.
MatrixTaskPageServices WithLiveViewEntry(MatrixTaskPageServices services, std::function<CVideoDisplayDlg*()> grid);
// The task page's services with the main device tree as the editor's entry: kind 2 takes the
// tree's selected channel for every window, or the selected device's channels one after another
// (windows past its last channel stay empty), and selects that node in the editor's tree; any
// other selection (a department, a TV wall) leaves the wall empty. Other kinds go on to services.
MatrixTaskPageServices WithDeviceTreeEntry(MatrixTaskPageServices services, std::function<CDevicTreeDlg*()> tree);
// What the device tree shows and works on of the client's TV walls: the walls (id, name, the
// live grid's and the tree's TV-wall menus), the TV-wall organisation's departments with the walls
// that carry right 9025, and the screens of a wall that have a decoder (decoder id, 1-based
// output; big screens' parts too).
std::vector<std::pair<int, std::string>> ClientTvWalls();
// A camera opened from the device tree goes to the decoder output marked in the tree as well
// (CMatrixHandler); with no output marked there is nothing to switch and nothing to say, while a
// marked output that cannot take it is a warning.
void SwitchToMarkedOutput(const std::string& camera, const std::string& decoder, int channel);
std::vector<TvWallTreeDepartment> ClientTvWallTree();
std::vector<std::pair<std::string, int>> ClientTvWallScreens(int tvWallId);

class CMatrixDevStatusDlg;
class CSarnithControlDlg;

class CTvWallWiring {
public:
    CTvWallWiring(CQelClientDlg& main, CLiveWiring* live);
    ~CTvWallWiring();
    CTvWallWiring(const CTvWallWiring&) = delete;
    CTvWallWiring& operator=(const CTvWallWiring&) = delete;

    void Start();
    void Stop();

    // The pages of the sheet's task and alarm-link tabs; before the sheet is first made.
    void SetSheetPages(TvWallSheetPages pages) { pages_ = std::move(pages); }

    void OpenSheet();
    // The task editor in in-time mode on a TV wall, filled from the live view (kind 1: the live
    // windows from the first shown one), the sheet made (not shown) when needed.
    void OpenTaskEditor(int wallId, int kind);
    // The task page's services: the program's, with the live view's windows as the entry.
    MatrixTaskPageServices TaskPageServices() const;
    // The program's task page for the sheet: made on these services (the page keeps its copy)
    // and reloaded with the sheet.
    TvWallSheetPage ProgramTaskPage();
    void OpenScreenControllers();
    // The screen controllers' window, none before its first opening.
    CSarnithControlDlg* ScreenControllers() const { return controllers_.get(); }
    CMatrixProjSetDlg* Sheet() const { return sheet_.get(); }

    // A page that only names its tab, for the tabs whose pages have not joined.
    static TvWallSheetPage StandInPage(const std::string& text);

private:
    // The sheet's task editor (none before the sheet is made or with a stand-in task page).
    CMatrixTaskSetDlg* TaskEditor() const;
    void FillDeviceTreeHooks();
    // The sheet, made hidden on first use; false when it could not be made.
    bool MakeSheet();
    // The live grid's "MapToVMS" menu and the main window's task-editor drops.
    void FillLiveViewHooks(bool on);

    CQelClientDlg& main_;
    CLiveWiring* live_;
    bool started_ = false;
    TvWallSheetPages pages_;
    std::function<void(const std::string&)> openMatrixStatus_;
    std::function<void()> reloadTvWallEditors_;
    std::function<void(int)> reloadDeviceTrees_;
    std::unique_ptr<CMatrixProjSetDlg> sheet_;
    std::unique_ptr<CSarnithControlDlg> controllers_;
    std::unique_ptr<CMatrixDevStatusDlg> matrixStatus_;
};
