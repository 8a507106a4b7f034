// CDevicTreeMenus: the device tree's context menus and their commands: the items a right click
// offers, the matrix-output menu, the decoder a command works on, the TV walls' open and clean,
// the talk command. The panel keeps the state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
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
    CDevicTreeDlg& owner_;
};
