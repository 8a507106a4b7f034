// The favourites page, the device panel's "Favorite" tab: the operator's own folders of favourite
// cameras as a tree over the favourites document the configuration holds. Folders are made,
// renamed, ticked, deleted and moved by drag and drop; favourites open in video windows (double
// click, or dragged onto the grid), windows' cameras are added (the grid's add command, or a video
// window dropped on the page), and the icons follow camera states. Every change is made to the
// document and the tree together; the configuration handler uploads the document. UI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/favorites/favoritewindows.h"
#include "client/shell/clientcontext.h"
#include "model/documents/xmlhistoryparser.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/imagelist.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/skinscrollwnd.h"

class CVideoDisplayDlg;
class IMainWindowServices;

enum UserFavoriteControl : UINT {
    IDD_USER_FAVORITE = 312,
    IDC_FAVORITE_NEW_FOLDER = 1644,
    IDC_FAVORITE_DELETE = 1480,
    IDC_FAVORITE_RENAME = 1645,
    IDC_FAVORITE_TREE = 1646,
    IDC_FAVORITE_ADD = 1653,
};

enum UserFavoriteCommand : UINT {
    ID_FAVORITE_NEW_FOLDER = 32939,
    ID_FAVORITE_DELETE = 32940,
    ID_FAVORITE_RENAME = 32941,
    ID_FAVORITE_DELETE_ALL = 32942,
    ID_FAVORITE_DELETE_TICKED = 32943,
};

class CUserFavoriteDlg : public CDialog, private IFavoritePage {
public:
    QEL_DECLARE_RUNTIME_CLASS(CUserFavoriteDlg)

    // What the page asks of the rest of the client (favoriteservices.h).
    using Services = UserFavoriteServices;
    static Services DefaultServices(const ClientContext& context, IMainWindowServices* main, CVideoDisplayDlg* grid);

    CUserFavoriteDlg(CWnd* parent, Services services);
    ~CUserFavoriteDlg() override;

    // Made as a child page of parent at rect, hidden.
    BOOL Create(CWnd* parent, const RECT& rect);
    // Builds the tree from the document, once.
    void FillTree();

    // The context menu's commands.
    void OnNewFolder();
    void OnDeleteItem();
    void OnRename();
    void OnDeleteAll();
    void OnDeleteTicked();
    // The commands a right click on an item offers, in order.
    std::vector<std::pair<UINT, std::string>> MenuFor(HTREEITEM item);
    void OnTreeRightClick(HTREEITEM item);
    // A click; a click on an item's check box ticks or clears everything below it.
    void OnTreeClick(HTREEITEM item);
    void OnTreeDblClk();
    // The end of a label edit with its text (null: cancelled). The page sets the label itself.
    void OnEndLabelEdit(HTREEITEM item, const char* text);

    // Dragging tree items: begun on an item, moved and released at screen points.
    void OnBeginDrag(HTREEITEM item, POINT screenPoint);
    void OnDragMove(POINT screenPoint);
    void OnDragRelease(POINT screenPoint);
    bool IsDragging() const { return dragging_; }
    // Moves the node to the drop target (null: the top level).
    void MoveItem(XMLHistoryBase* node);

    // Video windows.
    void OpenFavorite(XMLFavorite* favorite, int window) { windows_->OpenFavorite(favorite, window); }
    int OpenFolder(XMLDirectory* folder, int* index, int last) { return windows_->OpenFolder(folder, index, last); }
    void AddWindowsToFavorites() { windows_->AddWindowsToFavorites(); }
    void AddWindowToFavorites(int window) { windows_->AddWindowToFavorites(window); }
    // One of device and channel: a device (one favourite, or one per channel unless it is an
    // "IPC"), or a channel.
    void AddCameraNode(const FavoriteDevice* device, const FavoriteChannel* channel, XMLDirectory* folder,
                       const std::string& name)
    {
        windows_->AddCameraNode(device, channel, folder, name);
    }
    void AddFavoriteEntry(const FavoriteDevice& device, const FavoriteChannel* channel, XMLDirectory* folder,
                          HTREEITEM folderItem, const std::string& name)
    {
        windows_->AddFavoriteEntry(device, channel, folder, folderItem, name);
    }
    void OnDropWindow(int window, POINT screenPoint) { windows_->OnDropWindow(window, screenPoint); }
    bool TrackDragOver(POINT screenPoint) { return windows_->TrackDragOver(screenPoint); }
    void UpdateChannelIcons(const std::string& cameraId, int active) { windows_->UpdateChannelIcons(cameraId, active); }
    void UpdateDeviceIcons(const std::string& deviceId, int active) { windows_->UpdateDeviceIcons(deviceId, active); }
    void SelectFavorite(const std::string& cameraId, bool isDevice) { windows_->SelectFavorite(cameraId, isDevice); }

    CTreeCtrlEx& Tree() override { return tree_; }
    CSkinScrollWnd& ScrollFrame() { return scroll_; }
    HTREEITEM RootItem() const override { return root_; }
    XMLHistoryBase* NodeOf(HTREEITEM item) const override;
    HTREEITEM ItemOf(const XMLHistoryBase* node) const override;
    size_t ItemMapSize() const { return items_.size(); }
    XMLHistoryParser* Document() const { return services_.document; }
    const CImageList& Images() const { return images_; }
    // The icon a favourite shows now.
    int FavoriteIcon(const XMLFavorite* favorite) const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnMouseMove(UINT flags, POINT point) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    // IFavoritePage: what the grid's part reaches of the page.
    XMLDirectory* DestinationOf(HTREEITEM item) const override;
    HTREEITEM FolderItem(XMLDirectory* folder) const override;
    void KeepItem(const XMLHistoryBase* node, HTREEITEM item) override { items_[node] = item; }
    void ForEachItem(const std::function<void(const XMLHistoryBase* node, HTREEITEM item)>& visit) const override;
    HTREEITEM DragItem() const override { return dragItem_; }
    bool PageVisible() const override { return IsWindowVisible() != FALSE; }

    void Warn(const std::string& text);
    void MakeIcons();
    void InsertFolderItems(XMLDirectory* folder, HTREEITEM folderItem);
    HTREEITEM InsertNodeItem(XMLHistoryBase* node, HTREEITEM parent, HTREEITEM after);
    bool HoldsDuplicate(XMLDirectory* folder, XMLHistoryBase* node) const;
    // Removes the item with everything below it from the document, the tree and the item map.
    void RemoveItem(HTREEITEM item);
    void ForgetItems(HTREEITEM item);
    bool IsBelow(HTREEITEM item, HTREEITEM ancestor) const;
    bool IsActive(const XMLFavorite* favorite) const;
    void OpenDraggedOnGrid(POINT screenPoint) { windows_->OpenDraggedOnGrid(screenPoint); }
    void EndDrag();

    Services services_;
    CTreeCtrlEx tree_;
    CSkinScrollWnd scroll_;  // around the tree
    CButton newFolder_, delete_, rename_, add_;
    CImageList images_;
    CBrush background_;
    HTREEITEM root_ = nullptr;
    std::map<const XMLHistoryBase*, HTREEITEM> items_;
    int fill_ = 1;
    bool dragging_ = false;
    HTREEITEM dragItem_ = nullptr;
    HTREEITEM dropTarget_ = nullptr;
    std::unique_ptr<CImageList> dragImage_;

    // The part with the video grid, over the tree above.
    std::unique_ptr<CFavoriteWindows> windows_;
};
