// The device tree panel: the organisation in three tabs (organisation, alarm outputs,
// favourites), a search over the current tab, tree icons that follow device status, live viewing
// and talk, and the roads from a tree item into the video grid (double click, drop, the context
// menu's streams, the serial keyboard). UI thread only.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/devtree/devictreehost.h"
#include "client/devtree/organizationsnapshot.h"
#include "client/favorites/userfavoritedlg.h"
#include "client/services/mainwndsinks.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/skinscrollwnd.h"
#include "ui/toolkit/windowcodes.h"

class ClientContext;
class CDataCenter;
class CMonitorHandler;
class CTabCtrlEx;
class CVideoDisplayDlg;
class IMainWindowServices;
struct WND_VIDEO_INFO;

class CDevicTreeMenus;
class CDevicTreeOpener;
class CDevicTreeSearch;
class CDevicTreeStatus;

class CDevicTreeDlg : public CDialog, public CMyTreeCtrl::ISink, public ILogicEventSink, private IDevicTreeHost {
public:
    QEL_DECLARE_RUNTIME_CLASS(CDevicTreeDlg)

    // What the panel asks of the rest of the client (devictreeservices.h).
    using Services = DevicTreeServices;
    static Services DefaultServices(const ClientContext& context, IMainWindowServices* main, CVideoDisplayDlg* grid);

    CDevicTreeDlg(CWnd* parent, Services services);
    ~CDevicTreeDlg() override;
    // The services, for the program's wiring to fill hooks of later parts (UI thread).
    Services& WiringServices() { return services_; }

    // The data store whose organisation the panel shows (the current logic module's unless set).
    void SetDataStore(CDataCenter* store) { snapshot_.SetStore(store); }
    // Made as a child of parent at rect; the organisation view is the data store's copy unless a
    // view is given (tests).
    BOOL Create(CWnd* parent, const RECT& rect, const IOrganizationView* view = nullptr);

    void ReloadTrees(int withAlarmOut);
    void SelectTab(int tabId);
    void ClearTrees();
    void CollapseOfflineDevices();
    void SelectCameraItem(const std::string& cameraId, bool isDevice);
    void SetSearchText(const std::string& text);
    void SetSearchMode(int mode);
    // Empties the search text (the search result goes with it).
    void OnClearSearch();
    // Collapses the device items of the organisation tree whose image is the image table's entry
    // (row, column).
    void CollapseItemsByImage(int row, int column);

    // ILogicEventSink (each 0, or -1 when the panel has no window).
    void OnLogicNotify(const LOGIC_COMMAND& record) override { HandleNotify(record); }
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override
    {
        HandleAnswer(request, answer);
    }
    int HandleNotify(const LOGIC_COMMAND& record);
    int HandleAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);

    // Opening video.
    int OpenFromTree(HTREEITEM item, int window, int treeKind, int switchToOutput);
    int OpenAllChannels(HTREEITEM deviceItem, int* window, int lastWindow);
    int OpenDepartment(HTREEITEM item, int* window, int lastWindow, int enabled);
    void OpenSelected();
    // The serial keyboard: the selected item of the "AlarmOut" tab, an alarm output of a device,
    // is opened (alarm-output control 1).
    void OpenSelectedAlarmOut();
    // The serial keyboard's digits: 2 and 8 select the previous and next visible item of the
    // shown tree (wrapping), 4 and 6 the previous and next tab page, 5 expands the selected item
    // or, when it has no children, opens it.
    void SteerByKeyboard(int digit);
    void OpenWithStream(int streamType);
    // The double clicks of the organisation and the result tree on an item.
    void OnOrganizationDblClick(HTREEITEM item);
    void OnResultDblClick(HTREEITEM item);

    // Status, viewing and talk.
    void UpdateDeviceStatus(const std::string& id, int kind, int status);
    void UpdateViewImage(const std::string& id, bool isDevice, bool viewing);
    void UpdateTalkState(const std::string& deviceId, int channel, bool talking, bool notify);

    // Context menus: the items a right click on the item of a tree offers (empty: no menu).
    std::vector<TreeMenuItem> ContextMenuFor(HTREEITEM item, CMyTreeCtrl* tree);
    void OnCommand(UINT command);
    // The decoder and output mask a decoder command works on for a node: a decoder gives all its
    // outputs (bits 0 to count - 1 for "NVD" and "SNVD", every bit otherwise), an output of a
    // decoder its own bit; any other node its own id and mask 0. False for no node.
    bool DecoderTarget(IOrganizationView::Node node, std::string* id, int32_t* mask) const;
    // A TV wall: its task editor (kind 2), and the clean of every screen with a decoder (1616 type
    // 2 for all windows, then type 3 with split 1, on the screen's 0-based output).
    void OpenTvWall(int tvWallId);
    void CleanTvWall(int tvWallId);
    // The TV wall an item of the organisation tree stands for (-1: not a TV-wall item).
    int TvWallOfItem(HTREEITEM item) const override;
    // The organisation tree's TV-wall items made again from Services::tvWallTree (the rest of the
    // tree stays): for TV walls that arrive or change after the tree was loaded.
    void ReloadTvWallItems();

    // CMyTreeCtrl::ISink
    int ItemImage(IOrganizationView::Node node, CMyTreeCtrl* tree, int extra) override;
    int ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl* tree, int extra) override;

    // The favourites page (made with the panel).
    CUserFavoriteDlg* Favorites() const override { return favorites_.get(); }
    CMyTreeCtrl& OrganizationTree() override { return organizationTree_; }
    CMyTreeCtrl& AlarmOutTree() override { return alarmOutTree_; }
    CMyTreeCtrl& ResultTree() override { return resultTree_; }
    CTabCtrlEx& TabControl() { return *tab_; }
    int CurrentTab() const override { return currentTab_; }
    int SearchMode() const;
    bool ResultShown() const override;
    const std::string& TabOrder() const { return tabOrder_; }
    const IOrganizationView* View() const override { return view_; }
    const std::string& SelectedDecoder() const;

protected:
    BOOL OnInitDialog() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    // The panel and its controls wear the skin's dialog and edit colours.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    // IDevicTreeHost: what the parts below reach of the panel.
    const DevicTreeServices& PanelServices() const override { return services_; }
    CWnd& PanelWindow() override { return *this; }
    bool HasSubStream(IOrganizationView::Node device) const override;
    void ShowViews() override;
    void RefreshFoundFavorites() override;
    void RunCommand(UINT command) override { OnCommand(command); }

    void OnTabChanged();
    void ShowFavoritesPage();
    bool RefuseExpand(CMyTreeCtrl& tree, HTREEITEM item);
    // A favourite the search found at a result item of the "Favorite" tab, opened in window;
    // false when the item is none.
    bool OpenFoundFavorite(HTREEITEM item, int window);
    // Each department's walls under the item it pairs with, then its sub-departments with that
    // item's children, then the next department with the next sibling.
    void AddTvWallItems(HTREEITEM item, const std::vector<TvWallTreeDepartment>& departments);
    void Layout();

    Services services_;
    const IOrganizationView* view_ = nullptr;
    COrganizationSnapshot snapshot_;
    std::unique_ptr<CTabCtrlEx> tab_;
    CMyTreeCtrl organizationTree_;
    CMyTreeCtrl alarmOutTree_;
    CMyTreeCtrl resultTree_;
    // Around the three trees, in their order.
    CSkinScrollWnd scrollFrames_[3];
    CBrush dialogBrush_;
    CBrush editBrush_;
    std::string tabOrder_;
    std::map<int, std::string> tabNames_;
    // The organisation tree's TV-wall items (they carry no organisation node) and their walls.
    std::map<HTREEITEM, int> tvWallItems_;
    std::unique_ptr<CUserFavoriteDlg> favorites_;
    int currentTab_ = kTabOrganize;
    bool reloading_ = false;

    // The parts, each with the state it changes; they reach the panel as IDevicTreeHost.
    std::unique_ptr<CDevicTreeSearch> searchRole_;
    std::unique_ptr<CDevicTreeStatus> statusRole_;
    std::unique_ptr<CDevicTreeOpener> openerRole_;
    std::unique_ptr<CDevicTreeMenus> menuRole_;
};
