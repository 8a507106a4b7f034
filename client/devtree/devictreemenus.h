// CDevicTreeMenus: the device tree's context menus and their commands: the items a right click
// offers, the matrix-output menu, the decoder a command works on, the TV walls' open and clean,
// the talk command. The panel keeps the state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "client/devtree/devictreedlg.h"

class CDevicTreeMenus {
public:
    explicit CDevicTreeMenus(CDevicTreeDlg& owner) : owner_(owner) {}

    std::vector<TreeMenuItem> ContextMenuFor(HTREEITEM item, CMyTreeCtrl* tree);
    std::vector<TreeMenuItem> MatrixOutputMenu(bool build, bool singleOutput, bool enabled);
    IOrganizationView::Node SelectedOrganizationNode();
    bool DecoderTarget(IOrganizationView::Node node, std::string* id, int32_t* mask) const;
    void OpenTvWall(int tvWallId);
    void CleanTvWall(int tvWallId);
    // The TV wall of the result tree's selected item, else of the organisation tree's (-1: none).
    int SelectedTvWall();
    std::vector<std::string> TvWallNames();
    void OnRightClick(CMyTreeCtrl& tree);
    void OnCommand(UINT command);
    void OnTalkCommand();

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
    // "MatrixOutput" with the TV walls below it when build.
    TreeMenuItem TvWallMenu(const MenuContext& c, bool build);
    bool HasSubStream(Node device) const;
    std::vector<TreeMenuItem> ChannelMenu(Node node, const MenuContext& c);
    std::vector<TreeMenuItem> DeviceMenu(Node node, CMyTreeCtrl* tree, const MenuContext& c);

    CDevicTreeDlg& owner_;
};
