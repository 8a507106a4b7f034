/*
 * Edits one monitor task in a dialog and writes it to the scheme on save. List 0 shows the rows of
 * all windows and each further list those of one window; with several windows an item stands in
 * both, so an edit in one list is repeated in its twin. OpenTask fills editCopy_, from which
 * OnWindowCountChanged builds the lists. From then on the lists hold the current items, and
 * CollectItems reads them back into editCopy_ or the scheme's task. dirty_ records unsaved edits,
 * and Close tells the owner whether the task was saved.
 */
#include "client/monitor/monitortasksetdlg.h"

#include <cstdio>
#include <string>

#include "client/monitor/monitortaskrules.h"
#include "client/shell/clientcontext.h"
#include "client/shell/monitorrunstate.h"
#include "model/documents/xmlmonitorschemeparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/editimage.h"
#include "ui/toolkit/skincombo.h"

using monitorpages::ReadNumber;

namespace {

// Texts of the window count combo. OpenTask looks up a task's count by its exact text, and index 0
// must stay "1", because a new task selects index 0 and sets previousCount_ to 1.
const char* const kWindowCounts[] = {"1", "4", "6", "8", "9", "13", "16", "20", "25", "36"};
// In seconds, and also the smallest stay the field check accepts.
constexpr int kDefaultStay = 10;

}  // namespace

CMonitorTaskSetDlg::CMonitorTaskSetDlg(std::function<void(bool saved)> closed, const MonitorPageServices& services,
                                       CWnd* parent)
    : CPopDlgFrame("", IDD_MONITOR_TASK_SET, parent, kFrameCloseButton, false),
      monitorpages::Texts(services.context),
      closed_(std::move(closed)),
      services_(services)
{
    // Registered here so that the template exists before the owner calls Create with its id.
    RegisterTemplate();
}

CMonitorTaskSetDlg::~CMonitorTaskSetDlg()
{
    // The window goes while the members it uses still exist; by the time a base destructor ran
    // they would be gone.
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMonitorTaskSetDlg::RegisterTemplate()
{
    // The plain labels share 0xFFFF, the value of IDC_STATIC. A combo's height includes its
    // dropped-down list, hence 120 or 160 beside the 13 of an edit field.
    RegisterDialogTemplateOnce(IDD_MONITOR_TASK_SET, 440, 330, WS_POPUP | DS_SETFONT,
                               {
                                   {"Static", "MissionName", 0xFFFF, 10, 26, 50, 10, dlgitem::kLabel},
                                   {"Edit", "", IDC_TASK_NAME, 62, 24, 120, 13, dlgitem::kEdit},
                                   {"Static", "WindowNum", 0xFFFF, 200, 26, 50, 10, dlgitem::kLabel},
                                   {"ComboBox", "", IDC_TASK_WINDOW_COUNT, 252, 24, 60, 120, dlgitem::kCombo},
                                   {"Static", "Window", 0xFFFF, 10, 46, 50, 10, dlgitem::kLabel},
                                   {"ComboBox", "", IDC_TASK_ITEM_WINDOW, 62, 44, 50, 160, dlgitem::kCombo},
                                   {"Static", "CameraName", 0xFFFF, 116, 46, 52, 10, dlgitem::kLabel},
                                   {"Edit", "", IDC_TASK_CAMERA_NAME, 168, 44, 90, 13, dlgitem::kEdit | ES_READONLY},
                                   {"Static", "CameraID", 0xFFFF, 262, 46, 46, 10, dlgitem::kLabel},
                                   {"Edit", "", IDC_TASK_CAMERA_ID, 308, 44, 120, 13, dlgitem::kEdit | ES_READONLY},
                                   {"Static", "StayTime(s)", 0xFFFF, 10, 64, 50, 10, dlgitem::kLabel},
                                   {"Edit", "", IDC_TASK_STAY, 62, 62, 50, 13, dlgitem::kEdit | ES_NUMBER},
                                   {"Static", "PresetPoint", 0xFFFF, 116, 64, 52, 10, dlgitem::kLabel},
                                   {"Edit", "", IDC_TASK_PRESET, 168, 62, 50, 13, dlgitem::kEdit | ES_NUMBER},
                                   {"Static", "StreamType", 0xFFFF, 262, 64, 46, 10, dlgitem::kLabel},
                                   {"ComboBox", "", IDC_TASK_STREAM, 308, 62, 70, 60, dlgitem::kCombo},
                                   {"Button", "Add", IDC_TASK_ITEM_ADD, 62, 82, 50, 14, dlgitem::kTabStop},
                                   {"Button", "Delete", IDC_TASK_ITEM_DELETE, 118, 82, 50, 14, dlgitem::kTabStop},
                                   {"Button", "Update", IDC_TASK_ITEM_UPDATE, 174, 82, 50, 14, dlgitem::kTabStop},
                                   {"Button", "Cancel", IDC_TASK_ITEM_CANCEL, 230, 82, 50, 14, dlgitem::kTabStop},
                                   {"Static", "DropChannel from rigth devicetree to this list", IDC_TASK_DROP_HINT, 10,
                                    102, 300, 10, dlgitem::kLabel},
                                   {"SysTabControl32", "", IDC_TASK_TABS, 10, 114, 384, 186, WS_CHILD | WS_VISIBLE},
                                   {"Button", "Up", IDC_TASK_ITEM_UP, 400, 170, 32, 14, dlgitem::kTabStop},
                                   {"Button", "Down", IDC_TASK_ITEM_DOWN, 400, 196, 32, 14, dlgitem::kTabStop},
                                   {"Button", "OK", IDC_TASK_OK, 214, 308, 50, 14, dlgitem::kTabStop},
                                   {"Button", "Cancel", IDC_TASK_CANCEL, 270, 308, 50, 14, dlgitem::kTabStop},
                                   {"Button", "Apply", IDC_TASK_APPLY, 326, 308, 50, 14, dlgitem::kTabStop},
                               });
}

void CMonitorTaskSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    // Each id needs its control in RegisterTemplate, and the members can be used only after this
    // has run.
    DDX_Controls(dx, {
                         {IDC_TASK_NAME, nameEdit_},
                         {IDC_TASK_WINDOW_COUNT, countCombo_},
                         {IDC_TASK_ITEM_WINDOW, windowCombo_},
                         {IDC_TASK_CAMERA_NAME, cameraNameEdit_},
                         {IDC_TASK_CAMERA_ID, cameraIdEdit_},
                         {IDC_TASK_STAY, stayEdit_},
                         {IDC_TASK_PRESET, presetEdit_},
                         {IDC_TASK_STREAM, streamCombo_},
                         {IDC_TASK_TABS, tabs_},
                         {IDC_TASK_ITEM_ADD, addButton_},
                         {IDC_TASK_ITEM_DELETE, deleteButton_},
                         {IDC_TASK_ITEM_UPDATE, updateButton_},
                         {IDC_TASK_ITEM_CANCEL, cancelItemButton_},
                         {IDC_TASK_ITEM_UP, upButton_},
                         {IDC_TASK_ITEM_DOWN, downButton_},
                         {IDC_TASK_OK, okButton_},
                         {IDC_TASK_CANCEL, cancelButton_},
                         {IDC_TASK_APPLY, applyButton_},
                     });
}

BOOL CMonitorTaskSetDlg::OnInitDialog()
{
    // The base call comes first because, as in MFC, it runs DoDataExchange, which ties the members
    // to their controls; the combos can't be filled before that.
    CPopDlgFrame::OnInitDialog();
    if (services_.context != nullptr)
        services_.context->TranslateDialog(this);
    for (const char* count : kWindowCounts)
        countCombo_.AddString(count);
    countCombo_.SetCurSel(0);
    // Index 0 is the major stream and index 1 the accessory one. LoadSelectedItem selects by these
    // indexes, so the order of the two calls matters.
    streamCombo_.AddString(Translate()("Major"));
    streamCombo_.AddString(Translate()("Accessory"));
    streamCombo_.SetCurSel(0);
    for (CWinXPButtonST* b : {&addButton_, &deleteButton_, &updateButton_, &cancelItemButton_, &upButton_, &downButton_,
                              &okButton_, &cancelButton_, &applyButton_})
        b->SetSkinColors();
    for (CEditEx* e : {&nameEdit_, &cameraNameEdit_, &cameraIdEdit_, &stayEdit_, &presetEdit_})
        qel::toolkit::ApplySharedEditSkin(*e);
    for (CSkinCbx* c : {&countCombo_, &windowCombo_, &streamCombo_})
        qel::toolkit::ApplySharedComboSkin(*c);
    tabs_.SetEventSink(this);
    tabs_.SetColors(0xC8C8C8, 0xC8C8C8, 0x1E1E1E, 0x343434, 0x343434, 0x1E1E1E, 0x464646);
    ResetItemFields();
    return TRUE;
}

// ---- opening and the lists ----

void CMonitorTaskSetDlg::OpenTask(int isNew, const MonitorTask* task)
{
    // A null task also opens the editor as new, so task is read only in the else branch.
    isNew_ = isNew != 0 || task == nullptr ? 1 : 0;
    // Cleared before OnWindowCountChanged runs below; if it were still set, rows left in the lists
    // by the previous task would be collected into editCopy_.
    dirty_ = 0;
    if (isNew_) {
        title_ = Translate()("NewMonitorMission");
        nameEdit_.EnableWindow(TRUE);
        nameEdit_.SetWindowText("");
        countCombo_.SetCurSel(0);
        previousCount_ = 1;
        taskName_.clear();
        editCopy_.ClearWindows();
        editCopy_.name[0] = '\0';
        editCopy_.id = 0;
    } else {
        title_ = Translate()("ModifyMonitorMission");
        taskName_ = task->name;
        nameEdit_.SetWindowText(taskName_);
        // SaveTask finds the task again by this name, so it can't be edited here.
        nameEdit_.EnableWindow(FALSE);
        // A count that is not in kWindowCounts gives -1 and falls back to index 0, which is one
        // window.
        const int index = countCombo_.FindStringExact(-1, std::to_string(task->windowCount));
        countCombo_.SetCurSel(index >= 0 ? index : 0);
        previousCount_ = task->windowCount;
        editCopy_.CopyFrom(task);
    }
    TitleLabel().SetText(title_);
    SetWindowText(title_);
    SetAddMode(true);
    ResetItemFields();
    streamCombo_.SetCurSel(0);
    currentCount_ = 0;
    // A Win32 combo box sends no CBN_SELCHANGE for a selection made in code, so the lists are
    // built by a direct call.
    OnWindowCountChanged();
}

// Rebuilds the window combo and the lists for the chosen count. With unsaved edits the lists are
// newer than editCopy_, so their rows are collected into it before it is shown again. Going from 9
// to 4 windows then drops the rows of windows 5 to 9, because CollectItems skips windows past
// windowCount. Without edits editCopy_ is left whole and just shown under the new count.
void CMonitorTaskSetDlg::OnWindowCountChanged()
{
    std::string text;
    if (countCombo_.GetCurSel() >= 0)
        countCombo_.GetLBText(countCombo_.GetCurSel(), text);
    const int count = ReadNumber(text);
    windowCombo_.ResetContent();
    for (int w = 1; w <= count; ++w)
        windowCombo_.AddString(std::to_string(w));
    windowCombo_.SetCurSel(0);
    if (dirty_) {
        // Emptied first, since CollectItems adds to what is there and the items would otherwise be
        // doubled.
        for (int w = 0; w < editCopy_.windowCount; ++w)
            if (MonitorTaskWindow* window = editCopy_.GetWindow(w))
                window->ClearItems();
        editCopy_.SetWindowCount(count);
        // The old count tells which list holds the rows, so it is passed here and replaced only at
        // the end. This must run before BuildWindowLists shows editCopy_ in the same lists.
        CollectItems(&editCopy_, previousCount_);
    }
    BuildWindowLists(count);
    previousCount_ = count;
}

// Creates a list on first use and keeps it for later counts and tasks. If Create fails the slot
// stays empty, so the caller gets null and the next call tries again. listId indexes lists_
// directly; BuildWindowLists keeps it between 0 and kMaxWindows.
CMonitorTaskSubItemsWnd* CMonitorTaskSetDlg::MakeList(int listId)
{
    auto& slot = lists_[static_cast<size_t>(listId)];
    if (!slot) {
        auto list = std::make_unique<CMonitorTaskSubItemsWnd>(listId, this, 0, Translate());
        list->SetServices(&services_);
        RECT area{0, 0, 200, 100};
        if (!list->Create(this, IDC_SUBITEMS_FIRST + static_cast<UINT>(listId), area))
            return nullptr;
        list->ShowWindow(SW_HIDE);
        slot = std::move(list);
    }
    return slot.get();
}

void CMonitorTaskSetDlg::BuildWindowLists(int count)
{
    tabs_.RemoveAllPages();
    for (auto& list : lists_)
        if (list)
            list->ShowWindow(SW_HIDE);
    if (count > monitorpages::kMaxWindows || count < 1)
        return;
    for (int id = 0; id <= count; ++id) {
        // A single window needs no tab for all windows: count 1 gives just the tab of window 1,
        // count 4 gives five tabs with the ids 0 to 4.
        if (id == 0 && count == 1)
            continue;
        CMonitorTaskSubItemsWnd* list = MakeList(id);
        if (list == nullptr)
            continue;
        list->ShowTask(&editCopy_, count);
        char title[32];
        std::snprintf(title, sizeof title, Translate()("Window %d").c_str(), id);
        tabs_.AddPage(id == 0 ? Translate()("All Windows") : std::string(title), id, list);
    }
    tabs_.ActivatePage(0);
    currentCount_ = count;
}

// Adds the listed rows to task, reading list 1 for a single window and list 0 otherwise. It clears
// nothing, so the callers empty the windows first. Cells are counted from ItemColumn in the order
// camera name, id, stay, preset, stream; the name is not stored, as the page looks it up by the
// id.
void CMonitorTaskSetDlg::CollectItems(MonitorTask* task, int count)
{
    CMonitorTaskSubItemsWnd* list = List(count == 1 ? 1 : 0);
    if (task == nullptr || list == nullptr)
        return;
    CListCtrlEx& rows = list->List();
    const int item = list->ItemColumn();
    for (int row = 0; row < rows.GetItemCount(); ++row) {
        const int window = count == 1 ? 1 : list->WindowOfRow(row);
        if (window < 1 || window > task->windowCount)
            continue;
        MonitorTaskWindow* target = task->GetWindow(window - 1);
        if (target == nullptr)
            continue;
        const std::string preset = rows.GetItemText(row, item + 3);
        // The stream is recognised by its translated text, 2 for the accessory one and 1 for
        // anything else. An empty preset cell becomes -1, which the page shows as empty again.
        target->AddItem(rows.GetItemText(row, item + 1).c_str(),
                        rows.GetItemText(row, item + 4) == Translate()("Accessory") ? 2 : 1,
                        ReadNumber(rows.GetItemText(row, item + 2)), preset.empty() ? -1 : ReadNumber(preset));
    }
}

// Position and id differ: the first tab has id 0 with several windows but id 1 with a single one.
// The result is -1 while no tab is selected.
int CMonitorTaskSetDlg::CurrentListId() const
{
    const int index = tabs_.GetCurSel();
    return index < 0 ? -1 : tabs_.GetPageId(index);
}

// Finds the same item in the other list; with one window there is none, and the result is null and
// -1. From list 0 the twin's row is the number of rows above it with the same window: with windows
// 1, 1, 2, 2, row 3 has one such row above and so is row 1 of list 2. From a window's list,
// FindItemRow gives the row in list 0. Both lists must keep a window's items in the same order.
CMonitorTaskSubItemsWnd* CMonitorTaskSetDlg::FindTwinRow(int listId, int row, int* twinRow) const
{
    *twinRow = -1;
    if (currentCount_ <= 1 || row < 0)
        return nullptr;
    if (listId == 0) {
        CMonitorTaskSubItemsWnd* all = List(0);
        const int window = all->WindowOfRow(row);
        CMonitorTaskSubItemsWnd* twin = List(window);
        if (twin == nullptr)
            return nullptr;
        int above = 0;
        for (int r = 0; r < row; ++r)
            if (all->WindowOfRow(r) == window)
                ++above;
        *twinRow = above;
        return twin;
    }
    CMonitorTaskSubItemsWnd* all = List(0);
    if (all == nullptr)
        return nullptr;
    *twinRow = all->FindItemRow(listId, row);
    return all;
}

// ---- the item fields ----

void CMonitorTaskSetDlg::ResetItemFields()
{
    presetEdit_.SetWindowText("");
    cameraIdEdit_.SetWindowText("");
    cameraNameEdit_.SetWindowText("");
    stayEdit_.SetWindowText(std::to_string(kDefaultStay));
}

// Add and Update are never enabled together. OnItemDblClk switches to Update; selecting a row,
// cancelling, changing the tab or opening a task switches back.
void CMonitorTaskSetDlg::SetAddMode(bool add)
{
    addButton_.EnableWindow(add ? TRUE : FALSE);
    updateButton_.EnableWindow(add ? FALSE : TRUE);
}

std::string CMonitorTaskSetDlg::SelectedStreamText() const
{
    std::string text;
    if (streamCombo_.GetCurSel() >= 0)
        streamCombo_.GetLBText(streamCombo_.GetCurSel(), text);
    return text;
}

bool CMonitorTaskSetDlg::ValidateItemFields()
{
    const std::string refusal = monitortaskrules::CheckItemFields(
        {stayEdit_.GetWindowText(), presetEdit_.GetWindowText(), windowCombo_.GetCurSel() >= 0,
         cameraIdEdit_.GetWindowText(), streamCombo_.GetCurSel() >= 0});
    if (refusal.empty())
        return true;
    Box(this, refusal);
    return false;
}

// Puts the fields as a new row into the window's own list and, with several windows, into list 0
// too, so that the two remain twins. The window is the combo index plus 1, so index 2 is window 3.
void CMonitorTaskSetDlg::OnAddItem()
{
    if (CurrentListId() < 0 || !ValidateItemFields())
        return;
    const int window = windowCombo_.GetCurSel() + 1;
    const std::string name = cameraNameEdit_.GetWindowText();
    const std::string id = cameraIdEdit_.GetWindowText();
    const int stay = ReadNumber(stayEdit_.GetWindowText());
    const std::string preset = presetEdit_.GetWindowText();
    // An empty preset stays empty; otherwise the cell gets the number as read, not the text as
    // typed.
    const std::string preset2 = preset.empty() ? preset : std::to_string(ReadNumber(preset));
    const std::string stream = SelectedStreamText();
    if (CMonitorTaskSubItemsWnd* list = List(window))
        list->InsertItemRow(window, name, id, stay, preset2, stream, -1);
    if (currentCount_ != 1)
        if (CMonitorTaskSubItemsWnd* all = List(0))
            all->InsertItemRow(window, name, id, stay, preset2, stream, -1);
    ResetItemFields();
    dirty_ = 1;
}

// Changes the stay, preset and stream of the selected row and of its twin. Window and camera
// remain as they are, although ValidateItemFields checks them as well.
void CMonitorTaskSetDlg::OnUpdateItem()
{
    const int listId = CurrentListId();
    CMonitorTaskSubItemsWnd* list = List(listId);
    if (list == nullptr)
        return;
    const int row = list->SelectedRow();
    if (row < 0 || !ValidateItemFields())
        return;
    const int stay = ReadNumber(stayEdit_.GetWindowText());
    const std::string preset = presetEdit_.GetWindowText();
    const std::string presetText = preset.empty() ? preset : std::to_string(ReadNumber(preset));
    const std::string stream = SelectedStreamText();
    int twinRow = -1;
    if (CMonitorTaskSubItemsWnd* twin = FindTwinRow(listId, row, &twinRow))
        twin->UpdateRow(twinRow, stay, presetText, stream);
    list->UpdateRow(row, stay, presetText, stream);
    ResetItemFields();
    dirty_ = 1;
}

void CMonitorTaskSetDlg::OnDeleteItem()
{
    const int listId = CurrentListId();
    CMonitorTaskSubItemsWnd* list = List(listId);
    if (list == nullptr)
        return;
    const int row = list->SelectedRow();
    if (row < 0) {
        Box(this, "Please select a subItem first!");
        return;
    }
    if (Box(this, "Are you sure to delete this item?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    int twinRow = -1;
    // The twin is found and removed first. With list 0 active, the selected row must still be
    // there for the lookup: after DeleteRow, WindowOfRow(row) would answer for the row that moved
    // up into its place.
    if (CMonitorTaskSubItemsWnd* twin = FindTwinRow(listId, row, &twinRow))
        twin->DeleteRow(twinRow);
    list->DeleteRow(row);
    dirty_ = 1;
}

void CMonitorTaskSetDlg::OnMoveItemUp()
{
    MoveSelectedItem(&CMonitorTaskSubItemsWnd::MoveRowUp);
}

void CMonitorTaskSetDlg::OnMoveItemDown()
{
    MoveSelectedItem(&CMonitorTaskSubItemsWnd::MoveRowDown);
}

// Serves both directions: move is applied to the twin and then to the active list, in that order
// because FindTwinRow needs the rows as they were. A move that returns 0 does not mark the task as
// changed.
void CMonitorTaskSetDlg::MoveSelectedItem(int (CMonitorTaskSubItemsWnd::*move)(int row))
{
    const int listId = CurrentListId();
    CMonitorTaskSubItemsWnd* list = List(listId);
    if (list == nullptr || list->SelectedRow() < 0)
        return;
    const int row = list->SelectedRow();
    int twinRow = -1;
    if (CMonitorTaskSubItemsWnd* twin = FindTwinRow(listId, row, &twinRow))
        (twin->*move)(twinRow);
    if ((list->*move)(row) != 0)
        dirty_ = 1;
}

void CMonitorTaskSetDlg::OnCancelItemEdit()
{
    ResetItemFields();
    const int listId = CurrentListId();
    // With no tab, or on the tab of all windows, the window is free to choose and starts at 1. On
    // a window's tab it is fixed to that window, so that a new row lands in the list on view.
    if (listId <= 0) {
        windowCombo_.SetCurSel(0);
        windowCombo_.EnableWindow(TRUE);
    } else {
        windowCombo_.SetCurSel(listId - 1);
        windowCombo_.EnableWindow(FALSE);
    }
    SetAddMode(true);
}

// Copies the selected row into the fields; false means that there was no list or no selection.
// Window and stream turn back into combo indexes, window 3 into index 2 and the accessory stream
// into index 1.
bool CMonitorTaskSetDlg::LoadSelectedItem(int listId)
{
    CMonitorTaskSubItemsWnd* list = List(listId);
    if (list == nullptr)
        return false;
    const int row = list->SelectedRow();
    if (row < 0)
        return false;
    CListCtrlEx& rows = list->List();
    windowCombo_.SetCurSel(list->WindowOfRow(row) - 1);
    const int item = list->ItemColumn();
    cameraNameEdit_.SetWindowText(rows.GetItemText(row, item));
    cameraIdEdit_.SetWindowText(rows.GetItemText(row, item + 1));
    stayEdit_.SetWindowText(rows.GetItemText(row, item + 2));
    presetEdit_.SetWindowText(rows.GetItemText(row, item + 3));
    streamCombo_.SetCurSel(rows.GetItemText(row, item + 4) == Translate()("Accessory") ? 1 : 0);
    return true;
}

void CMonitorTaskSetDlg::OnNodeDroppedOnField(IOrganizationView::Node node)
{
    const IOrganizationView* view = services_.organization ? services_.organization() : nullptr;
    if (view == nullptr || node == nullptr)
        return;
    const int type = view->Type(node);
    // The fields describe one camera, so they take an IPC device or a channel that has a device.
    // Departments and other devices are ignored here, whereas a drop on a list takes the cameras
    // below them.
    const bool ipc = type == IOrganizationView::kDevice && view->TypeText(node) == "IPC";
    const bool channel = type == IOrganizationView::kChannel && view->DeviceOf(node) != nullptr;
    if (!ipc && !channel)
        return;
    cameraIdEdit_.SetWindowText(view->Id(node));
    cameraNameEdit_.SetWindowText(view->Title(node));
}

// ---- the lists' events ----

int CMonitorTaskSetDlg::OnItemDblClk(int listId)
{
    // Starts an update of the row. The window is locked because UpdateRow changes stay, preset and
    // stream but does not move the item to another window.
    if (LoadSelectedItem(listId)) {
        windowCombo_.EnableWindow(FALSE);
        SetAddMode(false);
    }
    return 0;
}

int CMonitorTaskSetDlg::OnItemSelected(int listId)
{
    // A selected row fills the fields but leaves the editor in add mode, so its values can serve
    // as the start of a new row. The window can be changed for that only on the tab of all
    // windows.
    if (LoadSelectedItem(listId)) {
        SetAddMode(true);
        if (listId == 0)
            windowCombo_.EnableWindow(TRUE);
    }
    return 0;
}

// Adds one camera with the default stay, no preset and the major stream, at *windowPos in its
// window's list and at *allPos in list 0. Both positions then advance, so the cameras of one drop
// follow each other: starting at 2, three of them take the rows 2, 3 and 4. False tells DropNode
// to stop, as the list is missing or full.
bool CMonitorTaskSetDlg::InsertDroppedCamera(int window, const std::string& name, const std::string& id, int* windowPos,
                                             int* allPos)
{
    CMonitorTaskSubItemsWnd* list = List(window);
    if (list == nullptr)
        return false;
    if (list->List().GetItemCount() >= monitorpages::kMaxRowsPerWindow) {
        const std::string limit = monitortaskrules::RowLimitText(tabs_.GetCurSel() <= 0);
        if (tabs_.GetCurSel() > 0) {
            Box(this, limit);
        } else {
            char text[96];
            // The text is translated with its %d still in place; with the number filled in it
            // would no longer be the text to look up.
            std::snprintf(text, sizeof text, Translate()(limit).c_str(), window);
            Box(this, text);
        }
        return false;
    }
    const std::string major = Translate()("Major");
    list->InsertItemRow(window, name, id, kDefaultStay, "", major, (*windowPos)++);
    if (currentCount_ > 1)
        if (CMonitorTaskSubItemsWnd* all = List(0))
            all->InsertItemRow(window, name, id, kDefaultStay, "", major, (*allPos)++);
    return true;
}

// Walks down from the dropped node, taking a department's devices before its sub-departments. The
// first false ends the whole walk, so a full window gives one message and not one per camera. With
// room for two, a department of five cameras adds two and is refused at the third; the rows
// already added stay.
bool CMonitorTaskSetDlg::DropNode(const IOrganizationView& view, IOrganizationView::Node node, int window,
                                  int* windowPos, int* allPos)
{
    switch (view.Type(node)) {
        case IOrganizationView::kRoot:
        case IOrganizationView::kDepartment:
            for (IOrganizationView::Node device : view.ChildDevices(node))
                if (!DropNode(view, device, window, windowPos, allPos))
                    return false;
            for (IOrganizationView::Node department : view.ChildDepartments(node))
                if (!DropNode(view, department, window, windowPos, allPos))
                    return false;
            return true;
        // An IPC is one camera under its own id; another device adds its channels, each under the
        // channel's id.
        case IOrganizationView::kDevice:
            if (view.TypeText(node) == "IPC")
                return InsertDroppedCamera(window, view.Title(node), view.Id(node), windowPos, allPos);
            for (IOrganizationView::Node channel : view.Channels(node))
                if (!InsertDroppedCamera(window, view.Title(channel), view.Id(channel), windowPos, allPos))
                    return false;
            return true;
        case IOrganizationView::kChannel:
            if (view.DeviceOf(node) == nullptr)
                return true;
            return InsertDroppedCamera(window, view.Title(node), view.Id(node), windowPos, allPos);
        default:
            return true;
    }
}

// Turns the drop row into a window, a position in that window's list and one in list 0, and lets
// DropNode insert there. The row is clamped, so -1 means the top and a row past the end means the
// end. Returns -1 without a node, a list or a device tree view.
int CMonitorTaskSetDlg::OnNodeDropped(int listId, IOrganizationView::Node node, int row)
{
    if (node == nullptr)
        return -1;
    CMonitorTaskSubItemsWnd* list = List(listId);
    const IOrganizationView* view = services_.organization ? services_.organization() : nullptr;
    if (list == nullptr || view == nullptr)
        return -1;
    const int count = list->List().GetItemCount();
    const int position = std::clamp(row, 0, count);
    CMonitorTaskSubItemsWnd* all = currentCount_ > 1 ? List(0) : nullptr;
    int window = listId;
    int windowPos = position;
    int allPos = 0;
    if (listId > 0) {
        if (all != nullptr) {
            // In list 0 a window's rows end where those of the next window begin, so a drop at the
            // end of the list takes the first row of listId + 1. Inside the list the position is
            // that of the twin row.
            if (position == 0)
                allPos = all->FirstRowOfWindow(listId);
            else if (position == count)
                allPos = all->FirstRowOfWindow(listId + 1);
            else
                allPos = all->FindItemRow(listId, position);
        }
    } else {
        allPos = position;
        if (position == 0) {
            window = count == 0 ? 1 : list->WindowOfRow(0);
            windowPos = 0;
        } else if (position == count) {
            // Below the last row the cameras go to the window after that row's, or stay with the
            // final window. With four windows and a last row of window 2 they go to window 3; with
            // a last row of window 4 they are added at the end of window 4.
            const int last = list->WindowOfRow(count - 1);
            window = last < currentCount_ ? last + 1 : last;
            CMonitorTaskSubItemsWnd* target = List(window);
            windowPos = target != nullptr ? target->List().GetItemCount() : 0;
        } else {
            // Between rows the cameras join the window of the row they are dropped on, ahead of
            // it. With windows 1, 1, 2, 2 a drop at row 3 gives window 2, windowPos 1 and allPos
            // 3.
            window = list->WindowOfRow(position);
            windowPos = 0;
            for (int r = 0; r < position; ++r)
                if (list->WindowOfRow(r) == window)
                    ++windowPos;
        }
    }
    DropNode(*view, node, window, &windowPos, &allPos);
    OnCancelItemEdit();
    dirty_ = 1;
    return 0;
}

// Repeats a cell's new text in the twin list. List 0 has one column more in front of the shared
// ones, so column 4 there is column 3 in a window's list, and the other way round.
int CMonitorTaskSetDlg::OnCellChanged(int listId, int row, int column, const std::string& text)
{
    if (listId == 0) {
        CMonitorTaskSubItemsWnd* all = List(0);
        int twinRow = -1;
        if (CMonitorTaskSubItemsWnd* twin = all != nullptr ? FindTwinRow(0, row, &twinRow) : nullptr)
            twin->List().SetItemText(twinRow, column - 1, text);
    } else if (currentCount_ > 1) {
        // Relies on list 0 holding a window's rows together and in the same order: with windows 1,
        // 1, 2, 2, row 1 of window 2 is row 2 + 1 = 3.
        if (CMonitorTaskSubItemsWnd* all = List(0))
            all->List().SetItemText(all->FirstRowOfWindow(listId) + row, column + 1, text);
    }
    dirty_ = 1;
    return 0;
}

void CMonitorTaskSetDlg::OnTabActivated(int, int pageId)
{
    OnCancelItemEdit();
    // pageId settles the window combo here, whatever CurrentListId gave inside OnCancelItemEdit.
    if (pageId > 0) {
        windowCombo_.SetCurSel(pageId - 1);
        windowCombo_.EnableWindow(FALSE);
    } else {
        windowCombo_.EnableWindow(TRUE);
    }
}

// ---- saving and closing ----

int CMonitorTaskSetDlg::SaveTask()
{
    const monitortaskrules::TaskName checked = monitortaskrules::CheckTaskName(nameEdit_.GetWindowText());
    if (!checked.message.empty()) {
        Box(this, checked.message);
        return 0;
    }
    const std::string& name = checked.name;
    std::string countText;
    if (countCombo_.GetCurSel() >= 0)
        countCombo_.GetLBText(countCombo_.GetCurSel(), countText);
    const int count = ReadNumber(countText);
    // Failures are just noted while the scheme is held and shown afterwards, so that no message
    // box waits for the user under the scheme's lock.
    const char* refusal = nullptr;
    const bool reached = monitorpages::WithScheme(services_, [&](XMLMonitorSchemeParser& scheme) {
        MonitorTask* task = nullptr;
        if (isNew_) {
            // The test for the name and AddTask share one WithScheme call, so the name can't be
            // taken between them by another user of the lock.
            if (scheme.HasTask(name.c_str())) {
                refusal = "This task has exited!";
                return;
            }
            task = scheme.AddTask(name.c_str(), count);
            if (task == nullptr) {
                refusal = "Create task failed!";
                return;
            }
            task->CreateWindows(count);
        } else {
            task = scheme.FindTask(taskName_.c_str());
            if (task == nullptr) {
                refusal = "Create task failed!";
                return;
            }
            task->SetWindowCount(count);
            // The old items go first, as the rows collected below replace them all.
            for (int w = 0; w < task->windowCount; ++w)
                if (MonitorTaskWindow* window = task->GetWindow(w))
                    window->ClearItems();
        }
        CollectItems(task, count);
        // Needed for a new task, whose taskName_ OpenTask had cleared.
        taskName_ = task->name;
    });
    // If the scheme was not reached, the body did not run and refusal is still null.
    if (!reached)
        refusal = "Create task failed!";
    if (refusal != nullptr) {
        Box(this, refusal);
        return 0;
    }
    // Reached only after success, so a refused save leaves the edits marked and Cancel still asks
    // about them.
    dirty_ = 0;
    if (services_.uploadScheme)
        services_.uploadScheme();
    return 1;
}

// Hides the dialog and does not destroy it, since the page opens the same one again. The open flag
// is reset before the callback, so the owner finds the editor already marked as closed.
void CMonitorTaskSetDlg::Close(bool saved)
{
    ShowWindow(SW_HIDE);
    if (CMonitorRunState* run = monitorpages::MonitorRunOf(services_))
        run->SetTaskEditorOpen(0);
    if (closed_)
        closed_(saved);
}

void CMonitorTaskSetDlg::OnOK()
{
    if (SaveTask() != 0)
        Close(true);
}

void CMonitorTaskSetDlg::OnCancel()
{
    bool saved = false;
    if (dirty_) {
        if (Box(this, "You have changed the mission, do you want to save it or not?", MB_YESNO | MB_ICONQUESTION) ==
            IDYES) {
            // A refused save, for example over a name already in use, keeps the editor open with
            // its rows intact.
            if (SaveTask() == 0)
                return;
            saved = true;
        }
        dirty_ = 0;
    }
    Close(saved);
}

void CMonitorTaskSetDlg::CloseFrame()
{
    // Closing by the frame goes the way of Cancel, including the question about unsaved edits.
    OnCancel();
}

BOOL CMonitorTaskSetDlg::PreTranslateMessage(MSG* msg)
{
    // Escape acts as Cancel. Enter is swallowed here, before the dialog's default handling can
    // turn it into a button press.
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
        OnCancel();
        return TRUE;
    }
    if (msg != nullptr && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        return TRUE;
    return CPopDlgFrame::PreTranslateMessage(msg);
}

BOOL CMonitorTaskSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The combo's other notifications end here without effect; only a new selection rebuilds the
    // lists.
    if (id == IDC_TASK_WINDOW_COUNT) {
        if (code == CBN_SELCHANGE)
            OnWindowCountChanged();
        return TRUE;
    }
    if (code != BN_CLICKED)
        return CPopDlgFrame::OnCommand(wParam, lParam);
    switch (id) {
        case IDC_TASK_ITEM_ADD:
            OnAddItem();
            return TRUE;
        case IDC_TASK_ITEM_UPDATE:
            OnUpdateItem();
            return TRUE;
        case IDC_TASK_ITEM_DELETE:
            OnDeleteItem();
            return TRUE;
        case IDC_TASK_ITEM_UP:
            OnMoveItemUp();
            return TRUE;
        case IDC_TASK_ITEM_DOWN:
            OnMoveItemDown();
            return TRUE;
        case IDC_TASK_ITEM_CANCEL:
            OnCancelItemEdit();
            return TRUE;
        case IDC_TASK_OK:
            OnOK();
            return TRUE;
        case IDC_TASK_CANCEL:
            OnCancel();
            return TRUE;
        case IDC_TASK_APPLY:
            return TRUE;
        case IDOK:
            return TRUE;  // Enter does not close the editor
        case IDCANCEL:
            OnCancel();
            return TRUE;
        default:
            return CPopDlgFrame::OnCommand(wParam, lParam);
    }
}

LRESULT CMonitorTaskSetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam carries the node's pointer in both messages. For a drop on a list, lParam adds the
    // row, and the list of the active tab receives it; without a tab the drop is ignored.
    if (message == WM_TREE_DROP_EDIT) {
        OnNodeDroppedOnField(reinterpret_cast<IOrganizationView::Node>(wParam));
        return 0;
    }
    if (message == WM_TREE_DROP_LIST) {
        const int listId = CurrentListId();
        if (listId >= 0)
            OnNodeDropped(listId, reinterpret_cast<IOrganizationView::Node>(wParam), static_cast<int>(lParam));
        return 0;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}
