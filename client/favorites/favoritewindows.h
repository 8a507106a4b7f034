// CFavoriteWindows: the favourites page's part with the video grid: a favourite or a folder opened
// in the grid's windows (one camera a window from the selected one, a running monitor project
// refusing), windows added to the favourites (the selected folder, duplicates refused), favourites
// dragged onto the grid and windows dropped on the tree, and the icons and the selection that
// follow the cameras' live state. It keeps no state of its own: it reaches the page's tree through
// IFavoritePage and the client through the page's services. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/favorites/favoriteservices.h"
#include "platform/ui/cwnd.h"

class CTreeCtrlEx;

// What the grid's part reaches of the favourites page: the tree and the document node behind
// each of its items.
class IFavoritePage {
public:
    virtual CTreeCtrlEx& Tree() = 0;
    virtual HTREEITEM RootItem() const = 0;
    virtual XMLHistoryBase* NodeOf(HTREEITEM item) const = 0;
    virtual HTREEITEM ItemOf(const XMLHistoryBase* node) const = 0;
    // The folder an item stands for as a destination (null: the top level), and the item of a
    // folder (the root for the top level).
    virtual XMLDirectory* DestinationOf(HTREEITEM item) const = 0;
    virtual HTREEITEM FolderItem(XMLDirectory* folder) const = 0;
    // A node added to the document is shown at item.
    virtual void KeepItem(const XMLHistoryBase* node, HTREEITEM item) = 0;
    // Every node shown, with its item.
    virtual void ForEachItem(const std::function<void(const XMLHistoryBase* node, HTREEITEM item)>& visit) const = 0;
    // The item being dragged (null: none).
    virtual HTREEITEM DragItem() const = 0;
    virtual bool PageVisible() const = 0;

protected:
    ~IFavoritePage() = default;
};

class CFavoriteWindows {
public:
    CFavoriteWindows(IFavoritePage& page, const UserFavoriteServices& services) : page_(page), services_(services) {}

    void OpenFavorite(XMLFavorite* favorite, int window);
    int OpenFolder(XMLDirectory* folder, int* index, int last);
    void OpenDraggedOnGrid(POINT screenPoint);
    void AddWindowsToFavorites();
    void AddWindowToFavorites(int window);
    void AddCameraNode(const FavoriteDevice* device, const FavoriteChannel* channel, XMLDirectory* folder,
                       const std::string& name);
    void AddFavoriteEntry(const FavoriteDevice& device, const FavoriteChannel* channel, XMLDirectory* folder,
                          HTREEITEM folderItem, const std::string& name);
    void OnDropWindow(int window, POINT screenPoint);
    bool TrackDragOver(POINT screenPoint);
    void UpdateChannelIcons(const std::string& cameraId, int active);
    void UpdateDeviceIcons(const std::string& deviceId, int active);
    void SelectFavorite(const std::string& cameraId, bool isDevice);

private:
    IFavoritePage& page_;
    const UserFavoriteServices& services_;
};
