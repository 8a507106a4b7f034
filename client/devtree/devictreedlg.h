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

// The panel's dialog template and controls.
enum DeviceTreeControl : UINT {
    IDD_DEVICE_TREE = 134,
    IDC_DEVTREE_TAB = 1053,
    IDC_DEVTREE_ORGANIZATION = 1006,
    IDC_DEVTREE_ALARMOUT = 1151,
    IDC_DEVTREE_RESULT = 1586,
    IDC_DEVTREE_SEARCH = 1012,
    IDC_DEVTREE_CLEAR = 1476,
    IDC_DEVTREE_SEARCH_MODE = 1590,
};

// Commands of the panel's menus (its talk item, ID_TREE_START_TALK, is in the client's catalogue: the
// control keyboard sends that id too).
enum DeviceTreeCommand : UINT {
    ID_TREE_SEARCH = 32788,
    ID_TREE_CONFIG = 32789,
    ID_TREE_CANCEL_OUTPUT = 32790,
    ID_TREE_MATRIX_OUTPUT = 32817,
    ID_TREE_MAJOR = 32826,
    ID_TREE_ACCESSORY = 32827,
    ID_TREE_SEARCH_BY_DEVICE = 32835,
    ID_TREE_SEARCH_BY_CHANNEL = 32837,
    ID_TREE_OPEN_TVWALL = 32946,
    ID_TREE_CLEAN_TVWALL = 32947,
    ID_TREE_PROJECT_FIRST = 34000,
    ID_TREE_TASK_FIRST = 34200,
    ID_TREE_TVWALL_FIRST = 34900,
    ID_TREE_MATRIX_STATUS = 35000,
};

// Tab ids.
enum DeviceTreeTab : int { kTabOrganize = 0, kTabAlarmOut = 1, kTabFavorite = 2 };

// Tree kinds an item comes from when it is opened.
enum TreeKind : int { kTreeKindOrganization = 1, kTreeKindResult = 2 };

// A department of the TV-wall organisation as the organisation tree shows it: the walls the
// client may use (id, name) and the sub-departments, each in the organisation's order.
struct TvWallTreeDepartment {
    std::vector<std::pair<int, std::string>> walls;
    std::vector<TvWallTreeDepartment> departments;
};

// One item of a context menu as the panel builds it (shown with TrackPopupMenu).
struct TreeMenuItem {
    UINT command = 0;
    std::string text;
    bool enabled = true;
    bool popup = false;  // "MatrixOutput": a sub-menu of TV walls
    std::vector<TreeMenuItem> children;
};

class CDevicTreeKeyboard;
class CDevicTreeMenus;
class CDevicTreeOpener;
class CDevicTreeSearch;
class CDevicTreeStatus;

class CDevicTreeDlg : public CDialog, public CMyTreeCtrl::ISink, public ILogicEventSink {
public:
    QEL_DECLARE_RUNTIME_CLASS(CDevicTreeDlg)

    // What the panel asks of the rest of the client; DefaultServices(context, ...) wires the main window it is
    // handed, the video grid beside it, the client's configuration and the live-video handler
    // (client/app does); tests give their own.
    struct Services {
        // The client context the services were made from (null in a test that gives none).
        const ClientContext* context = nullptr;
        // The live-video handler: its window records, and the open of a camera in a window
        // (CMonitorHandler::OpenCamera unless given).
        CMonitorHandler* monitor = nullptr;
        std::function<void(const std::string& id, bool isDevice, const std::string& title, int window, int stream)>
            openCamera;
        // The video-window control's selected window (-1 none) and the last window of the layout.
        std::function<int()> selectedWindow;
        std::function<int()> lastWindow;
        // A text in a video window (colour value 0).
        std::function<void(int window, const std::string& text)> showWindowText;
        // The warning message box.
        std::function<void(const std::string& text, const std::string& caption)> messageBox;
        std::function<void(const std::string& text)> notice;
        std::function<int(const std::string& id, bool isDevice, int window)> chooseStreamType;
        std::function<bool()> projectRunning;
        std::function<bool()> projectEditing;
        std::function<bool()> enableDirectMatrix;
        std::function<bool()> hideEmptyDepartments;
        std::function<bool()> visitorMode;
        std::function<void(const std::string& camera, const std::string& decoder, int channel)> switchToOutput;
        Translator translate;
        // The live state of a channel (3: its live session is open).
        std::function<int(const std::string& channelId)> channelLiveState;
        // Whether a device has a sub stream ("assiststream" 1).
        std::function<bool(const std::string& deviceId)> hasSubStream;
        // The talk handler: its target (device id, empty when no talk runs; channel number, -1 for
        // the whole device), and the operations of the talk command.
        std::function<std::pair<std::string, int>()> talkTarget;
        std::function<bool(const std::string& deviceId, bool byChannel, int channel)> isTalkingWith;
        std::function<void()> stopTalk;
        std::function<void(const std::string& deviceId, int channel, bool byChannel, const std::string& channelId)>
            startTalk;
        // Whether the data store knows a device (its status is not "absent").
        std::function<bool(const std::string& deviceId)> deviceKnown;
        // The client's TV walls (id, name) in list order, and the TV-wall task editor on one.
        std::function<std::vector<std::pair<int, std::string>>()> tvWalls;
        std::function<void(int tvWallId)> openTvWallTask;
        // The TV-wall organisation's departments with the walls that carry right 9025, shown in
        // the organisation tree under the items they pair with by position.
        std::function<std::vector<TvWallTreeDepartment>()> tvWallTree;
        // Decoder outputs: the monitor scheme's project and task names for the matrix-output menu,
        // a monitor project or task put on decoder outputs (request 1615; mask bit n: output n),
        // the cancel of decoder outputs (request 1617), a TV wall's screens that have a decoder
        // (decoder id, 1-based output channel), the matrix control request (1616: decoder id,
        // type, tvIndex, value) and a matrix's status panel.
        std::function<std::pair<std::vector<std::string>, std::vector<std::string>>()> monitorSchemeNames;
        std::function<void(const std::string& project, const std::string& decoderId, int32_t mask)>
            outputMonitorProject;
        std::function<void(const std::string& task, const std::string& decoderId, int32_t mask)> outputMonitorTask;
        std::function<void(const std::string& id, int32_t mask)> cancelMatrixOutput;
        std::function<std::vector<std::pair<std::string, int>>(int tvWallId)> tvWallScreens;
        std::function<void(const std::string& decoderId, int32_t type, int32_t tvIndex, int32_t value)>
            sendMatrixControl;
        std::function<void(const std::string& matrixId)> openMatrixStatus;
        // Alarm-output control: 1 open, 2 close (device id, output number).
        std::function<void(int action, const std::string& deviceId, int number)> alarmOutControl;
        // The window of a render handle in the video grid (-1 none).
        std::function<int(int32_t handle)> findWindowByHandle;
        // "Qel_Config.ini" of the program folder.
        std::string configFile;
        // The favourites page of the "Favorite" tab.
        CUserFavoriteDlg::Services favorites;
    };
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
    int TvWallOfItem(HTREEITEM item) const;
    // The organisation tree's TV-wall items made again from Services::tvWallTree (the rest of the
    // tree stays): for TV walls that arrive or change after the tree was loaded.
    void ReloadTvWallItems();

    // CMyTreeCtrl::ISink
    int ItemImage(IOrganizationView::Node node, CMyTreeCtrl* tree, int extra) override;
    int ItemColor(IOrganizationView::Node node, COLORREF* color, CMyTreeCtrl* tree, int extra) override;

    // The favourites page (made with the panel).
    CUserFavoriteDlg* Favorites() const { return favorites_.get(); }
    CMyTreeCtrl& OrganizationTree() { return organizationTree_; }
    CMyTreeCtrl& AlarmOutTree() { return alarmOutTree_; }
    CMyTreeCtrl& ResultTree() { return resultTree_; }
    CTabCtrlEx& TabControl() { return *tab_; }
    int CurrentTab() const { return currentTab_; }
    int SearchMode() const { return searchMode_; }
    bool ResultShown() const { return resultShown_; }
    const std::string& TabOrder() const { return tabOrder_; }
    const IOrganizationView* View() const { return view_; }
    const std::string& SelectedDecoder() const { return decoderId_; }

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
    IOrganizationView::Node NodeOf(CMyTreeCtrl& tree, HTREEITEM item) const;
    bool IsIpc(IOrganizationView::Node node) const;
    bool IsDeviceOrMatrix(IOrganizationView::Node node) const;
    bool ParentIsDeviceOrMatrix(IOrganizationView::Node channel) const;
    void ShowText(int window, const std::string& text);
    void OnTabChanged();
    void ShowFavoritesPage();
    bool RefuseExpand(CMyTreeCtrl& tree, HTREEITEM item);
    // Each department's walls under the item it pairs with, then its sub-departments with that
    // item's children, then the next department with the next sibling.
    void AddTvWallItems(HTREEITEM item, const std::vector<TvWallTreeDepartment>& departments);
    void Layout();

    // The roles: each holds the code of one part over the state below.
    friend class CDevicTreeMenus;
    friend class CDevicTreeKeyboard;
    friend class CDevicTreeSearch;
    friend class CDevicTreeStatus;
    friend class CDevicTreeOpener;
    std::unique_ptr<CDevicTreeMenus> menuRole_;
    std::unique_ptr<CDevicTreeKeyboard> keyboardRole_;
    std::unique_ptr<CDevicTreeSearch> searchRole_;
    std::unique_ptr<CDevicTreeStatus> statusRole_;
    std::unique_ptr<CDevicTreeOpener> openerRole_;

    Services services_;
    const IOrganizationView* view_ = nullptr;
    COrganizationSnapshot snapshot_;
    std::unique_ptr<CTabCtrlEx> tab_;
    CMyTreeCtrl organizationTree_;
    CMyTreeCtrl alarmOutTree_;
    CMyTreeCtrl resultTree_;
    // Around the three trees, in their order.
    CSkinScrollWnd scrollFrames_[3];
    CEdit search_;
    CButton clear_;
    CButton searchModeButton_;
    CBrush dialogBrush_;
    CBrush editBrush_;
    std::string tabOrder_;
    std::map<int, std::string> tabNames_;
    std::vector<std::string> tvWallIds_;
    // The organisation tree's TV-wall items (they carry no organisation node) and their walls.
    std::map<HTREEITEM, int> tvWallItems_;
    // The project and task names of the last matrix-output menu, by command offset.
    std::vector<std::string> outputProjects_, outputTasks_;
    std::multimap<std::string, HTREEITEM> resultIds_;
    // Favourites found by the search: their result items carry no organisation node.
    struct FoundFavorite {
        std::string id;
        bool isDevice = false;
    };
    std::map<HTREEITEM, FoundFavorite> resultFavorites_;
    std::unique_ptr<CUserFavoriteDlg> favorites_;
    std::string decoderId_;
    int decoderChannel_ = 0;
    int currentTab_ = kTabOrganize;
    int searchMode_ = 0;
    bool reloading_ = false;
    bool resultShown_ = false;
};
