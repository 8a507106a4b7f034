// CMonitorTaskSetDlg: the monitor task editor (dialog 175), a modeless skinned popup owned by the
// task list page. It makes a new task or changes one: the name, the window count and, per window,
// the ordered camera items, filled by dragging departments, devices or channels from the device
// tree onto a list (at most 50 per window) or through the item fields. One list shows all windows
// ("All Windows"), one list per window shows that window; every item stands in both ("twin rows")
// and every change is made to both. OK writes the task into the monitor scheme under its lock and
// uploads the scheme; the edits count as saved only once that succeeded. UI thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "client/monitor/monitorpageservices.h"
#include "client/monitor/monitortasksubitemswnd.h"
#include "client/skin/xpbutton.h"
#include "model/documents/monitortask.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincombo.h"
#include "ui/toolkit/skinedit.h"
#include "ui/toolkit/tabctrl.h"

inline constexpr UINT IDD_MONITOR_TASK_SET = 175;
inline constexpr UINT IDC_TASK_NAME = 1135;
inline constexpr UINT IDC_TASK_WINDOW_COUNT = 1136;
inline constexpr UINT IDC_TASK_ITEM_WINDOW = 1137;
inline constexpr UINT IDC_TASK_CAMERA_NAME = 1394;
inline constexpr UINT IDC_TASK_CAMERA_ID = 1138;
inline constexpr UINT IDC_TASK_STAY = 1302;
inline constexpr UINT IDC_TASK_PRESET = 1011;
inline constexpr UINT IDC_TASK_STREAM = 1147;
inline constexpr UINT IDC_TASK_TABS = 1049;
inline constexpr UINT IDC_TASK_ITEM_ADD = 1303;
inline constexpr UINT IDC_TASK_ITEM_DELETE = 1130;
inline constexpr UINT IDC_TASK_ITEM_UPDATE = 1141;
inline constexpr UINT IDC_TASK_ITEM_CANCEL = 1012;
inline constexpr UINT IDC_TASK_ITEM_UP = 1163;
inline constexpr UINT IDC_TASK_ITEM_DOWN = 1168;
inline constexpr UINT IDC_TASK_OK = 1424;
inline constexpr UINT IDC_TASK_CANCEL = 1134;
inline constexpr UINT IDC_TASK_APPLY = 1133;
inline constexpr UINT IDC_TASK_DROP_HINT = 1459;

class CMonitorTaskSetDlg : public CPopDlgFrame,
                           public CMonitorTaskSubItemsWnd::IEventSink,
                           public ITabEventSink,
                           public monitorpages::Texts {
public:
    QEL_DECLARE_RUNTIME_CLASS(CMonitorTaskSetDlg)

    static constexpr int kLists = monitorpages::kMaxWindows + 1;

    // closed: told when the editor closes, saved when it wrote the task into the scheme (the task
    // page reloads then; may be empty).
    CMonitorTaskSetDlg(std::function<void(bool saved)> closed, const MonitorPageServices& services,
                       CWnd* parent = nullptr);
    ~CMonitorTaskSetDlg() override;
    static void RegisterTemplate();

    // New (isNew 1, task none) or a copy of the task to change.
    void OpenTask(int isNew, const MonitorTask* task);

    void OnWindowCountChanged();
    void BuildWindowLists(int count);
    void CollectItems(MonitorTask* task, int count);
    int SaveTask();
    void OnAddItem();
    void OnUpdateItem();
    void OnDeleteItem();
    void OnMoveItemUp();
    void OnMoveItemDown();
    void OnCancelItemEdit();
    bool LoadSelectedItem(int listId);
    void OnNodeDroppedOnField(IOrganizationView::Node node);
    void OnOK() override;
    void OnCancel() override;

    // IEventSink
    int OnItemDblClk(int listId) override;
    int OnItemSelected(int listId) override;
    int OnNodeDropped(int listId, IOrganizationView::Node node, int row) override;
    int OnCellChanged(int listId, int row, int column, const std::string& text) override;
    // ITabEventSink
    void OnTabActivated(int index, int pageId) override;

    // What the tests and the page look at.
    CMonitorTaskSubItemsWnd* List(int listId) const
    {
        return listId >= 0 && listId < kLists ? lists_[static_cast<size_t>(listId)].get() : nullptr;
    }
    int CurrentListId() const;
    bool IsNew() const { return isNew_ != 0; }
    int Dirty() const { return dirty_; }
    int CurrentCount() const { return currentCount_; }
    const std::string& TaskName() const { return taskName_; }
    CEditEx& NameEdit() { return nameEdit_; }
    CSkinCbx& CountCombo() { return countCombo_; }
    CSkinCbx& WindowCombo() { return windowCombo_; }
    CEditEx& CameraNameEdit() { return cameraNameEdit_; }
    CEditEx& CameraIdEdit() { return cameraIdEdit_; }
    CEditEx& StayEdit() { return stayEdit_; }
    CEditEx& PresetEdit() { return presetEdit_; }
    CSkinCbx& StreamCombo() { return streamCombo_; }
    CTabCtrlSSL& Tabs() { return tabs_; }
    CWinXPButtonST& AddButton() { return addButton_; }
    CWinXPButtonST& UpdateButton() { return updateButton_; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void CloseFrame() override;

private:
    CMonitorTaskSubItemsWnd* MakeList(int listId);
    // The twin of a row: its list (none when the row has no twin) and row there.
    CMonitorTaskSubItemsWnd* FindTwinRow(int listId, int row, int* twinRow) const;
    // The selected row of the current list moved by move (the same row of its twin list too).
    void MoveSelectedItem(int (CMonitorTaskSubItemsWnd::*move)(int row));
    bool ValidateItemFields();
    void ResetItemFields();
    void SetAddMode(bool add);
    int SelectedCount() const;
    std::string SelectedStreamText() const;
    // Inserts one dropped camera into the window's list and list 0; false when the window is full.
    bool InsertDroppedCamera(int window, const std::string& name, const std::string& id, int* windowPos, int* allPos);
    bool DropNode(const IOrganizationView& view, IOrganizationView::Node node, int window, int* windowPos, int* allPos);
    void Close(bool saved);

    std::function<void(bool saved)> closed_;
    const MonitorPageServices& services_;
    int isNew_ = 1;
    std::string taskName_;  // the task being changed (modify)
    MonitorTask editCopy_{0, "", 0};
    int previousCount_ = 1;
    int currentCount_ = 0;
    int dirty_ = 0;
    std::array<std::unique_ptr<CMonitorTaskSubItemsWnd>, kLists> lists_;

    CEditEx nameEdit_, cameraNameEdit_, cameraIdEdit_, stayEdit_, presetEdit_;
    CSkinCbx countCombo_, windowCombo_, streamCombo_;
    CTabCtrlSSL tabs_;
    CWinXPButtonST addButton_, deleteButton_, updateButton_, cancelItemButton_, upButton_, downButton_;
    CWinXPButtonST okButton_, cancelButton_, applyButton_;
};
