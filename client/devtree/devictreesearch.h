// CDevicTreeSearch: the device tree panel's search: the search row (the text, its clear button and
// the mode button), the mode (by channel or by device), and the result tree filled from the
// current tab's tree or the favourites page, with the favourites it found and their pictures.
// It reaches the panel through IDevicTreeHost. UI thread only.
#pragma once

#include <map>
#include <string>

#include "client/devtree/devictreehost.h"
#include "platform/ui/controls.h"

class CDevicTreeSearch {
public:
    // A favourite the search found: its result item carries no organisation node.
    struct FoundFavorite {
        std::string id;
        bool isDevice = false;
    };

    explicit CDevicTreeSearch(IDevicTreeHost& host) : host_(host) {}

    // The search row's controls, children of parent: the text, the clear button, the mode button.
    void CreateControls(CWnd* parent);
    // The row across the top of the panel, width wide; the clear button takes the text's right end
    // while a result is shown.
    void Place(int width);

    void SetSearchText(const std::string& text);
    // 0 by channel, 1 by device.
    void SetSearchMode(int mode);
    int SearchMode() const { return mode_; }
    bool ResultShown() const { return resultShown_; }
    // The mode button: the two modes in a menu under it, owned by owner.
    void OnModeButton(CWnd* owner);
    // Fills the result tree from the text (an empty text shows the tab's own view).
    void RunSearch();
    // The favourites found take the pictures of their cameras' organisation items.
    void RefreshFoundFavorites();
    // The favourite a result item stands for (null: none).
    const FoundFavorite* FavoriteAt(HTREEITEM item) const;
    // Forgets the favourites found (the result tree was emptied).
    void ForgetResults() { found_.clear(); }

private:
    void SearchFavorites(const std::string& text);
    void SearchTree(CMyTreeCtrl& source, int tab, const std::string& text);

    IDevicTreeHost& host_;
    CEdit text_;
    CButton clear_;
    CButton modeButton_;
    int mode_ = 0;
    bool resultShown_ = false;
    std::map<HTREEITEM, FoundFavorite> found_;
};
