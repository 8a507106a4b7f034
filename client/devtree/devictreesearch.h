// CDevicTreeSearch: the device tree's search: the text and mode, the search of the trees and the
// favourites into the result tree, the found favourites' pictures and their opening. The panel
// keeps the state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/devtree/devictreedlg.h"

class CDevicTreeSearch {
public:
    explicit CDevicTreeSearch(CDevicTreeDlg& owner) : owner_(owner) {}

    void SetSearchText(const std::string& text);
    void OnClearSearch();
    void CollapseItemsByImage(int row, int column);
    void SetSearchMode(int mode);
    void RunSearch();
    // The favourites' search and the roads from its results into the grid.
    void SearchFavorites();
    // Favourites found by the search show their camera's organisation picture, state included.
    void RefreshFoundFavorites();
    bool OpenResultFavorite(HTREEITEM item, int window);
    void SearchTree(CMyTreeCtrl& source, int tab);

private:
    CDevicTreeDlg& owner_;
};
