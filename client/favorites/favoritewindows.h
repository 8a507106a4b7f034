// CFavoriteWindows: the favourites page's part with the video grid: a favourite or a folder opened
// in the grid's windows (one camera a window from the selected one, a running monitor project
// refusing), windows added to the favourites (the selected folder, duplicates refused), favourites
// dragged onto the grid and windows dropped on the tree, and the icons and the selection that
// follow the cameras' live state. The page keeps the state and its entry points; this class holds
// the code. UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/cwnd.h"

class CUserFavoriteDlg;
class XMLDirectory;
class XMLFavorite;
struct FavoriteChannel;
struct FavoriteDevice;

class CFavoriteWindows {
public:
    explicit CFavoriteWindows(CUserFavoriteDlg& dlg) : dlg_(dlg) {}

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
    CUserFavoriteDlg& dlg_;
};
