// CMatrixTaskSetDlg: the TV-wall task editor (dialog 335), a skinned popup owned by the TV-wall
// task page. The operator picks a TV wall, clicks a screen window to make it current and drags
// cameras from the editor's own device tree onto the item list (inserted at the drop row) or onto a
// screen window (appended to that window's list); each window's list is its play order. Save
// stores the task in the client's TV-wall scheme and uploads it; "Save and Send" also sends it to
// the decoders; in in-time mode every change reaches the decoders at once. The lists, the screens
// and the requests live in CMatrixTaskModel; this class is its window. UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/devtree/organizationsnapshot.h"
#include "client/monitor/monitortasksubitemswnd.h"
#include "client/services/mainwndsinks.h"
#include "client/skin/xpbutton.h"
#include "client/tvwall/matrixtaskeditorrules.h"
#include "client/tvwall/matrixtaskmodel.h"
#include "client/tvwall/matrixtaskpageservices.h"
#include "client/tvwall/videowndmanagedlg.h"
#include "platform/ui/controls.h"
#include "ui/toolkit/devicetree.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"
#include "ui/toolkit/windowcodes.h"

class TVWallTask;

inline constexpr UINT IDD_MATRIX_TASK_SET = 335;
inline constexpr UINT IDC_MTASK_NAME = 1135;
inline constexpr UINT IDC_MTASK_WALL = 1663;
inline constexpr UINT IDC_MTASK_TREE = 1439;
inline constexpr UINT IDC_MTASK_LIST_PLACE = 1122;
inline constexpr UINT IDC_MTASK_GROUP_TREE = 1099;
inline constexpr UINT IDC_MTASK_GROUP_WALL = 1100;
inline constexpr UINT IDC_MTASK_GROUP_ITEMS = 1101;
inline constexpr UINT IDC_MTASK_UP = 1163;
inline constexpr UINT IDC_MTASK_DOWN = 1168;
inline constexpr UINT IDC_MTASK_DELETE = 1130;
inline constexpr UINT IDC_MTASK_SAVE = 1118;
inline constexpr UINT IDC_MTASK_CANCEL = 1134;
inline constexpr UINT IDC_MTASK_SAVE_SEND = 1119;
inline constexpr UINT IDC_MTASK_INIT = 1120;
inline constexpr UINT IDC_MTASK_INTIME = 1014;
inline constexpr UINT IDC_MTASK_GRID_PLACE = 1664;
inline constexpr UINT IDC_MTASK_ATTENTION = 1059;
inline constexpr UINT IDC_MTASK_ITEMS = 34850;

// The editor sends itself WM_TVWALL_PUSH_LIST to push the current window's list, wParam the mode.
class CMatrixTaskSetDlg : public CPopDlgFrame,
                          public CMonitorTaskSubItemsWnd::IEventSink,
                          public CMyTreeCtrl::ISink,
                          public ILogicEventSink,
                          public monitorpages::Texts {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMatrixTaskSetDlg)

    // closed: told when the editor closes, 1 when it saved (the task page reloads then; may be
    // empty).
    CMatrixTaskSetDlg(std::function<void(int saved)> closed, const MatrixTaskPageServices& services,
                      CWnd* parent = nullptr);
    ~CMatrixTaskSetDlg() override;
    static void RegisterTemplate();

    // ---- What the page and the program call ----
    void EditTask(int isNew, TVWallTask* task);
    void OpenTask(int wallId, int kind);
    // A drop of a tree item on screen window key ("s-w").
    void DropOnScreenWindow(const std::string& key, HTREEITEM item);
    void ReloadTvWalls();
    void ReloadDeviceTree();
    void ClearAll();
    // A device (kind 1) or decoder (kind 2) changed its status.
    void OnStatusChanged(const std::string& id, int kind, int status);
    // ILogicEventSink (the main window's TV-wall task receiver): a lost CMS connection empties the
    // tree and the lists; status notifications and the answers to status requests reach
    // OnStatusChanged. Nothing while the editor has no window.
    void OnLogicNotify(const LOGIC_COMMAND& record) override;
    void OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer) override;

    // ---- The operator's actions ----
    void OnScreenWindowSelected(int screen, int window);
    // The grid changed the split of a screen (0-based).
    void OnScreenSplitChanged(int screen);
    void OnScreenCommand(int command);
    void OnTvWallChanged();
    void OnMoveItemUp();
    void OnMoveItemDown();
    void OnDeleteItem();
    void OnSave();
    void OnSaveAndSend();
    void OnCancelButton();
    void OnInitButton();
    void OnInTimeMode();
    // Refused (true) when in-time mode is on and the node is an offline device or matrix.
    bool RefuseExpanding(IOrganizationView::Node node) const;

    // IEventSink
    int OnItemDblClk(int) override { return 0; }
    int OnItemSelected(int) override { return 0; }
    int OnNodeDropped(int listId, IOrganizationView::Node node, int row) override;
    int OnCellChanged(int listId, int row, int column, const std::string& text) override;
    // CMyTreeCtrl::ISink
    int ItemImage(IOrganizationView::Node node, CMyTreeCtrl* tree, int extra) override;
    int ItemColor(IOrganizationView::Node, COLORREF*, CMyTreeCtrl*, int) override { return 0; }

    // ---- What the page and the tests look at ----
    CMatrixTaskModel& Model() { return model_; }
    bool IsNew() const { return model_.IsNew(); }
    bool InTimeMode() const { return model_.InTimeMode(); }
    std::string TaskName() const;
    TVWallTask* Task() const { return model_.Task(); }
    CEditEx& NameEdit() { return nameEdit_; }
    CSkinCbx& WallCombo() { return wallCombo_; }
    CMyTreeCtrl& DeviceTree() { return deviceTree_; }
    CMonitorTaskSubItemsWnd* ItemList() const { return itemList_.get(); }
    CWinXPButtonST& SaveButton() { return saveButton_; }
    CButton& WallGroup() { return wallGroup_; }
    CVideoWndManageDlg& Grid() { return grid_; }
    int CurrentWall() const { return currentWall_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CloseFrame() override;

private:
    // The title, the name box and Save as the mode has them.
    void ShowLook(matrixtaskeditor::Mode mode);
    const IOrganizationView* View() const;
    std::vector<MatrixTaskWall> AllowedWalls() const;
    void FillWallCombo();
    // The screens of a wall into the model (fresh records) and the grid.
    void LoadTvWall(const MatrixTaskWall& wall);
    void ResetSplits();
    // The grid's records and selection into the model (fresh: flags set as after a load).
    void TakeGridScreens(bool fresh);
    // The model's splits into the grid's records and controls.
    void RestoreGridScreens();
    void ResetForNewTask();
    void RefillItemList();
    void AddItemRow(const TvWallTaskItem& item, int position);
    void UpdateModeTexts();
    void UpdateWallTitle();
    int AddTreeNode(const IOrganizationView& view, IOrganizationView::Node node, int* row);
    void SelectTreeItemOf(const std::string& id, bool isDevice);
    void Close(bool saved);

    std::function<void(int saved)> closed_;
    const MatrixTaskPageServices& services_;
    CVideoWndManageDlg grid_;
    CMatrixTaskModel model_;
    int currentWall_ = -1;
    std::string title_;
    std::unique_ptr<CMonitorTaskSubItemsWnd> itemList_;
    std::vector<MatrixTaskWall> walls_;  // the combo's walls, in its order

    CEditEx nameEdit_;
    CSkinCbx wallCombo_;
    CMyTreeCtrl deviceTree_;
    // The tree's organisation when the services give none: the data store's, copied at each reload.
    COrganizationSnapshot ownView_;
    CButton treeGroup_, wallGroup_, itemsGroup_;
    CWinXPButtonST upButton_, downButton_, deleteButton_, saveButton_, cancelButton_, saveSendButton_, initButton_;
    CButton inTimeCheck_;
    CStatic attention_;
};
