// CDevicTreeMenus: the device tree's context menus and their commands: the items a right click
// offers, the matrix-output menu, the decoder a command works on, the TV walls' open and clean,
// the talk command. It keeps what the last menus offered (the TV walls, the monitor projects and
// tasks behind their command numbers) and reaches the panel through IDevicTreeHost. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/devtree/devictreehost.h"

class CDevicTreeMenus {
public:
    explicit CDevicTreeMenus(IDevicTreeHost& host) : host_(host) {}

    std::vector<TreeMenuItem> ContextMenuFor(HTREEITEM item, CMyTreeCtrl* tree);
    bool DecoderTarget(IOrganizationView::Node node, std::string* id, int32_t* mask) const;
    void OpenTvWall(int tvWallId);
    void CleanTvWall(int tvWallId);
    // A right click on the selected item of tree: its menu, then the command chosen.
    void OnRightClick(CMyTreeCtrl& tree);
    // The menus' commands (the streams and the search modes are the panel's).
    void OnCommand(UINT command);

private:
    using Node = IOrganizationView::Node;
    // What the menus of one right click read alike: visitor mode, the talk running (and to
    // what: a device id and a channel, -1 for the device) and the TV walls.
    struct MenuContext {
        bool visitor = false;
        std::pair<std::string, int> target;
        bool talkRuns = false;
        std::vector<std::string> tvWalls;
    };
    const IOrganizationView& View() const { return *host_.View(); }
    const DevicTreeServices& Services() const { return host_.PanelServices(); }
    std::vector<TreeMenuItem> MatrixOutputMenu(bool build, bool singleOutput, bool enabled);
    Node SelectedOrganizationNode();
    // The TV wall of the result tree's selected item, else of the organisation tree's (-1: none).
    int SelectedTvWall();
    std::vector<std::string> TvWallNames();
    void OnTalkCommand();
    // "MatrixOutput" with the TV walls below it when build.
    TreeMenuItem TvWallMenu(const MenuContext& c, bool build);
    bool HasSubStream(Node device) const;
    std::vector<TreeMenuItem> ChannelMenu(Node node, const MenuContext& c);
    std::vector<TreeMenuItem> DeviceMenu(Node node, CMyTreeCtrl* tree, const MenuContext& c);

    IDevicTreeHost& host_;
    // The TV walls of the last menu, by command offset, and the monitor projects and tasks of the
    // last matrix-output menu.
    std::vector<std::string> tvWallIds_;
    std::vector<std::string> outputProjects_, outputTasks_;
};
