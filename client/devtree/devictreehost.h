// IDevicTreeHost: what the device tree panel hands its parts (the search, the status pictures,
// the opening of video, the menus): the organisation shown, the services, the three trees and the
// panel's window, and the few things the panel decides for all of them. Each part keeps its own
// state and reaches the panel only through this. UI thread only.
#pragma once

#include <string>

#include "client/devtree/devictreeparts.h"
#include "client/devtree/devictreeservices.h"

class CUserFavoriteDlg;
class CWnd;

class IDevicTreeHost {
public:
    // The organisation the trees show (null before the panel has its window).
    virtual const IOrganizationView* View() const = 0;
    virtual const DevicTreeServices& PanelServices() const = 0;
    virtual CMyTreeCtrl& OrganizationTree() = 0;
    virtual CMyTreeCtrl& AlarmOutTree() = 0;
    virtual CMyTreeCtrl& ResultTree() = 0;
    // The panel's window: shown, hidden, repainted, the owner of its menus.
    virtual CWnd& PanelWindow() = 0;
    virtual int CurrentTab() const = 0;
    // Whether the search's result tree stands in for the tab's own view.
    virtual bool ResultShown() const = 0;
    // The favourites page of the "Favorite" tab (none before the panel has its window).
    virtual CUserFavoriteDlg* Favorites() const = 0;
    // The TV wall an organisation-tree item stands for (-1: none).
    virtual int TvWallOfItem(HTREEITEM item) const = 0;
    // Whether a device has a sub stream.
    virtual bool HasSubStream(IOrganizationView::Node device) const = 0;
    // Shows the current tab's view or the result tree, as the search has it, and lays them out.
    virtual void ShowViews() = 0;
    // The favourites the search found take their cameras' pictures again.
    virtual void RefreshFoundFavorites() = 0;
    // A command of the panel's menus.
    virtual void RunCommand(UINT command) = 0;

protected:
    ~IDevicTreeHost() = default;
};
