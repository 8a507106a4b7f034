/*
 * Edits one TV-wall task: cameras are dragged from the device tree onto a screen window or into
 * the item list, and the result is stored, sent to the decoders or both. The model holds the items
 * under a screen-window key, the grid draws the screens, and the list shows the items of the
 * current key, so each edit has to reach both list and model. Edits end in WM_TVWALL_PUSH_LIST,
 * which hands the current window to the model. EditTask opens a task for the page, OpenTask starts
 * in in-time mode, and the closed callback reports back to the page.
 */
#include "client/tvwall/matrixtasksetdlg.h"

#include <algorithm>
#include <string>

#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientcontext.h"
#include "client/skin/checkskin.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "model/datastore/devicecodes.h"
#include "model/documents/tvwalltask.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"

namespace {

constexpr unsigned kTreeFlags = 0x200007;  // departments, devices, channels, matrices
constexpr int kDragToTvTask = 3;

}  // namespace

// The model gets the caller's services with four hooks replaced by ones that reach this dialog:
// message box, emptying the name box, focusing it, and the count shown on a screen window. The
// lambda that builds them runs at once, so its reference to services is not kept, while the hooks
// capture this and live with the model. Screens and windows count from 1 in showCount and from 0
// in the grid: screen 2, window 3 becomes ShowStatePicture(1, 2).
CMatrixTaskSetDlg::CMatrixTaskSetDlg(std::function<void(int saved)> closed, const MatrixTaskPageServices& services,
                                     CWnd* parent)
    : CPopDlgFrame("", IDD_MATRIX_TASK_SET, parent, kFrameCloseButton, false),
      monitorpages::Texts(services.context),
      closed_(std::move(closed)),
      services_(services),
      grid_(this, 1, services.context),
      model_([this, &services] {
          MatrixTaskServices s = services.model;
          s.message = [this](const std::string& text) { Box(this, text); };
          s.emptyName = [this] { nameEdit_.SetWindowText(""); };
          s.focusName = [this] { nameEdit_.SetFocus(); };
          s.showCount = [this](int screen, int window, int count) {
              if (grid_.m_hWnd != 0)
                  grid_.ShowStatePicture(screen - 1, window - 1, std::to_string(count).c_str());
          };
          return s;
      }())
{
    RegisterTemplate();
}

CMatrixTaskSetDlg::~CMatrixTaskSetDlg()
{
    // The item list is created with this dialog as its parent, so it is released while the
    // dialog's window still exists.
    itemList_.reset();
    if (m_hWnd != 0)
        DestroyWindow();
}

// IDC_MTASK_GRID_PLACE and IDC_MTASK_LIST_PLACE are placeholders: OnInitDialog reads their
// rectangles and puts the screen grid and the item list there. Moving either control therefore
// means moving its placeholder.
void CMatrixTaskSetDlg::RegisterTemplate()
{
    RegisterDialogTemplateOnce(
        IDD_MATRIX_TASK_SET, 683, 455, WS_POPUP | DS_SETFONT,
        {
            {"Button", "VideoSrc", IDC_MTASK_GROUP_TREE, 4, 18, 110, 430, dlgitem::kGroup},
            {"SysTreeView32", "", IDC_MTASK_TREE, 8, 30, 102, 414,
             WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT},
            {"Static", "MissionName", 0xFFFF, 148, 22, 50, 10, dlgitem::kLabel},
            {"Edit", "", IDC_MTASK_NAME, 200, 20, 140, 13,
             WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {"Static", "TVWall", 0xFFFF, 356, 22, 40, 10, dlgitem::kLabel},
            {"ComboBox", "", IDC_MTASK_WALL, 398, 20, 140, 160,
             WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL},
            {"Button", "In Time Mode", IDC_MTASK_INTIME, 556, 21, 100, 12,
             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
            {"Button", "TVWall", IDC_MTASK_GROUP_WALL, 144, 38, 535, 262, dlgitem::kGroup},
            {"Static", "", IDC_MTASK_GRID_PLACE, 150, 50, 523, 244, dlgitem::kLabel},
            // Wide enough for every column of the item list (715 pixels with the TV-wall layout).
            {"Button", "Include subItem", IDC_MTASK_GROUP_ITEMS, 118, 304, 500, 128, dlgitem::kGroup},
            {"SysListView32", "", IDC_MTASK_LIST_PLACE, 122, 316, 494, 110, WS_CHILD | WS_BORDER | LVS_REPORT},
            {"Button", "Up", IDC_MTASK_UP, 622, 318, 54, 14, dlgitem::kTabStop},
            {"Button", "Down", IDC_MTASK_DOWN, 622, 338, 54, 14, dlgitem::kTabStop},
            {"Button", "Delete", IDC_MTASK_DELETE, 622, 358, 54, 14, dlgitem::kTabStop},
            {"Button", "Init", IDC_MTASK_INIT, 622, 384, 54, 14, dlgitem::kTabStop},
            {"Static", "", IDC_MTASK_ATTENTION, 148, 438, 300, 10, dlgitem::kLabel},
            {"Button", "Save", IDC_MTASK_SAVE, 456, 435, 60, 14, dlgitem::kTabStop},
            {"Button", "Save and Send", IDC_MTASK_SAVE_SEND, 520, 435, 80, 14, dlgitem::kTabStop},
            {"Button", "Cancel", IDC_MTASK_CANCEL, 604, 435, 60, 14, dlgitem::kTabStop},
        });
}

void CMatrixTaskSetDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    DDX_Controls(dx, {
                         {IDC_MTASK_NAME, nameEdit_},
                         {IDC_MTASK_WALL, wallCombo_},
                         {IDC_MTASK_TREE, deviceTree_},
                         {IDC_MTASK_GROUP_TREE, treeGroup_},
                         {IDC_MTASK_GROUP_WALL, wallGroup_},
                         {IDC_MTASK_GROUP_ITEMS, itemsGroup_},
                         {IDC_MTASK_UP, upButton_},
                         {IDC_MTASK_DOWN, downButton_},
                         {IDC_MTASK_DELETE, deleteButton_},
                         {IDC_MTASK_SAVE, saveButton_},
                         {IDC_MTASK_CANCEL, cancelButton_},
                         {IDC_MTASK_SAVE_SEND, saveSendButton_},
                         {IDC_MTASK_INIT, initButton_},
                         {IDC_MTASK_INTIME, inTimeCheck_},
                         {IDC_MTASK_ATTENTION, attention_},
                     });
}

BOOL CMatrixTaskSetDlg::OnInitDialog()
{
    // The base call comes first, since the lines below work on controls that must already be bound
    // to their members.
    CPopDlgFrame::OnInitDialog();
    if (services_.context != nullptr)
        services_.context->TranslateDialog(this);
    qel::bars::SkinEditBox(nameEdit_);
    qel::bars::SkinCheckBoxes(inTimeCheck_);
    for (CWinXPButtonST* b :
         {&upButton_, &downButton_, &deleteButton_, &saveButton_, &cancelButton_, &saveSendButton_, &initButton_})
        b->SetSkinColors();
    // The sink and the drag settings are in place before ReloadDeviceTree fills the tree, because
    // items may ask ItemImage for their pictures from then on.
    deviceTree_.m_sink = this;
    deviceTree_.m_dragEnabled = 1;
    deviceTree_.m_dragKind = kDragToTvTask;
    // The tree is narrow beside the wall: a camera's name scrolls it sideways rather than be cut.
    deviceTree_.ScrollSideways();
    ReloadDeviceTree();
    // This fills the combo box without selecting a wall; EditTask, OpenTask and the reload choose
    // one.
    FillWallCombo();
    RECT place{};
    if (CWnd* placeholder = GetDlgItem(IDC_MTASK_LIST_PLACE)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    if (CWnd* gridPlace = GetDlgItem(IDC_MTASK_GRID_PLACE)) {
        RECT r{};
        gridPlace->GetWindowRect(&r);
        ScreenToClient(&r);
        // The grid may fail to be created. The dialog still works then: later code tests
        // grid_.m_hWnd and falls back on the screens of the wall list.
        if (grid_.Create(this)) {
            // A margin of 3 on each side: a placeholder 300 wide gives a grid 294 wide.
            grid_.MoveWindow(r.left + 3, r.top + 3, r.right - r.left - 6, r.bottom - r.top - 6);
            grid_.ShowWindow(SW_SHOW);
        }
    }
    itemList_ = std::make_unique<CMonitorTaskSubItemsWnd>(0, this, 1, Translate());
    // After a failure itemList_ is null, hence the tests of it in the rest of this code.
    if (!itemList_->Create(this, IDC_MTASK_ITEMS, place))
        itemList_.reset();
    attention_.SetWindowText(Translate()("Attention: In the sync modle, the system only open the last camera vido!"));
    MoveWindow(0, 0, 1024, 739);
    return TRUE;
}

const IOrganizationView* CMatrixTaskSetDlg::View() const
{
    // The organisation hook may itself return null, so callers test the result before they use it.
    return services_.organization ? services_.organization() : &ownView_;
}

std::string CMatrixTaskSetDlg::TaskName() const
{
    // Trimmed for the window push; the save path hands the text to StoreTask as it was typed.
    return monitorpages::Trimmed(nameEdit_.GetWindowText());
}

// ---- The walls ----

std::vector<MatrixTaskWall> CMatrixTaskSetDlg::AllowedWalls() const
{
    std::vector<MatrixTaskWall> walls;
    if (services_.walls) {
        // The hook returns its vector by value, so moving walls out of it takes nothing from the
        // owner. Walls with a rightValue of 0 are left out and never reach the combo box.
        for (MatrixTaskWall& wall : services_.walls()) {
            if (wall.rightValue != 0)
                walls.push_back(std::move(wall));
        }
    }
    return walls;
}

void CMatrixTaskSetDlg::FillWallCombo()
{
    // The position in walls_ is also the position in the combo box, which is how a selection finds
    // its wall. The combo box must be empty before this call and must not sort, or the two would
    // drift apart.
    walls_ = AllowedWalls();
    for (const MatrixTaskWall& wall : walls_)
        wallCombo_.AddString(wall.name);
}

void CMatrixTaskSetDlg::LoadTvWall(const MatrixTaskWall& wall)
{
    int loaded = 0;
    // The grid loads the wall inside the callback, while the pointer is at hand; loaded stays 0 if
    // there is no grid window, no hook or no screen.
    if (grid_.m_hWnd != 0 && services_.withWall)
        services_.withWall(wall.id, [&](const TVWall* found) { loaded = grid_.LoadTvWall(found); });
    if (loaded == 0) {
        // No screens to show (no grid window or the wall is not in the organisation): the
        // screens as the wall list gives them.
        model_.LoadWall(wall.name, wall.screenCount, wall.screens);
        return;
    }
    // The screens are passed empty because TakeGridScreens fills them from the grid right after,
    // so that both sides hold the same records.
    model_.LoadWall(wall.name, grid_.ScreenCount(), {});
    TakeGridScreens(true);
}

void CMatrixTaskSetDlg::TakeGridScreens(bool fresh)
{
    // Copies the grid's screens and selection into the model, replacing the records there. With
    // fresh false, a screen that the model already knows keeps the model's firstDropPending, while
    // split, decoder, name and usable state come from the grid. LoadTvWall passes true, as a newly
    // loaded wall has nothing to keep.
    CMatrixTaskModel::Screens screens;
    for (const auto& entry : grid_.Screens()) {
        const TVWallScreenInfo& info = entry.second;
        MatrixTaskScreen record{info.decoder, info.channel, info.split, info.usable, info.name, info.firstDropPending};
        if (!fresh) {
            auto kept = model_.ScreenRecords().find(entry.first);
            if (kept != model_.ScreenRecords().end())
                record.firstDropPending = kept->second.firstDropPending;
        }
        screens[entry.first] = record;
    }
    model_.RestoreScreens(screens);
    model_.Select(grid_.SelectedScreen(), grid_.SelectedWindow());
}

void CMatrixTaskSetDlg::RestoreGridScreens()
{
    if (grid_.m_hWnd == 0 || grid_.Screens().empty())
        return;
    // The way back from model to grid, for use after the model has changed its splits, as when a
    // task was loaded. Split and firstDropPending alone are carried over; a screen without a
    // record in the model keeps the grid's values.
    std::map<int, TVWallScreenInfo> copy = grid_.Screens();
    for (auto& entry : copy) {
        auto record = model_.ScreenRecords().find(entry.first);
        if (record != model_.ScreenRecords().end()) {
            entry.second.split = record->second.split;
            entry.second.firstDropPending = record->second.firstDropPending;
        }
    }
    grid_.RestoreScreens(copy);
}

void CMatrixTaskSetDlg::ResetSplits()
{
    // With a grid, the grid resets its own splits and the model copies them. Without one, the
    // model's records are set to 1 directly and the first window of the first screen is selected.
    if (grid_.m_hWnd != 0 && !grid_.Screens().empty()) {
        grid_.ResetSplits();
        TakeGridScreens(false);
        return;
    }
    for (auto& screen : model_.ScreenRecords())
        screen.second.split = 1;
    model_.Select(0, 0);
}

void CMatrixTaskSetDlg::ResetForNewTask()
{
    model_.ClearAllItems();
    ResetSplits();
    if (itemList_)
        itemList_->List().DeleteAllItems();
    if (wallCombo_.GetCount() > 0 && !walls_.empty()) {
        wallCombo_.SetCurSel(0);
        currentWall_ = 0;
        LoadTvWall(walls_.front());
        // Loading the wall brought in new screen records with their own splits, so the reset above
        // no longer holds and is done again.
        ResetSplits();
    }
    // Counts come last, when the items are gone and the splits are final.
    model_.ShowAllCounts();
}

void CMatrixTaskSetDlg::ReloadTvWalls()
{
    if (m_hWnd == 0)
        return;
    // The selection is remembered by name, since positions can shift when walls come or go.
    const int selected = wallCombo_.GetCurSel();
    std::string remembered;
    if (selected >= 0)
        wallCombo_.GetLBText(selected, remembered);
    const int before = wallCombo_.GetCount();
    wallCombo_.ResetContent();
    const std::vector<MatrixTaskWall> all = services_.walls ? services_.walls() : std::vector<MatrixTaskWall>{};
    if (all.empty()) {
        walls_.clear();
        if (grid_.m_hWnd != 0)
            grid_.HideScreens();
        // -1 means that no wall is chosen, matching the emptied combo box.
        currentWall_ = -1;
        return;
    }
    FillWallCombo();
    for (size_t i = 0; i < walls_.size(); ++i) {
        // The wall is still there under its name. It is loaded again, as its screens may have
        // changed, and the items built so far are dropped.
        if (!remembered.empty() && walls_[i].name == remembered) {
            wallCombo_.SetCurSel(static_cast<int>(i));
            currentWall_ = static_cast<int>(i);
            LoadTvWall(walls_[i]);
            model_.ClearAllItems();
            ResetSplits();
            if (itemList_)
                itemList_->List().DeleteAllItems();
            model_.ShowAllCounts();
            return;
        }
    }
    // Reached when the remembered wall was not found. The editor starts over on the first wall if
    // no wall was withheld for lack of rights and the list has become shorter: with 3 entries
    // before and 2 now, both allowed, it resets.
    if (walls_.size() == all.size() && before > static_cast<int>(all.size()))
        ResetForNewTask();
}

void CMatrixTaskSetDlg::OnTvWallChanged()
{
    const int sel = wallCombo_.GetCurSel();
    // currentWall_ still holds the previous choice here, while the combo box already shows the new
    // one; the comparison needs both.
    const matrixtaskeditor::WallChange change = matrixtaskeditor::OnWallChosen(currentWall_, sel);
    if (change == matrixtaskeditor::WallChange::Nothing)
        return;
    if (change == matrixtaskeditor::WallChange::Ask &&
        Box(this, matrixtaskeditor::kDropConfigQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        // The combo box has already moved on, so a refusal has to put the old wall back.
        wallCombo_.SetCurSel(currentWall_);
        return;
    }
    currentWall_ = sel;
    // The selection can be -1, and casting that to size_t would give a huge index, so the sign is
    // tested first.
    if (sel >= 0 && static_cast<size_t>(sel) < walls_.size()) {
        LoadTvWall(walls_[static_cast<size_t>(sel)]);
        ResetSplits();
        model_.ShowAllCounts();
        model_.ClearAllItems();
        if (itemList_)
            itemList_->List().DeleteAllItems();
    }
}

// ---- Opening ----

void CMatrixTaskSetDlg::ShowLook(matrixtaskeditor::Mode mode)
{
    const matrixtaskeditor::Look look = matrixtaskeditor::LookOf(mode);
    // title_ is merely stored here; the caller writes it to the title label and the window.
    title_ = Translate()(look.title);
    nameEdit_.EnableWindow(look.nameEditable ? TRUE : FALSE);
    saveButton_.EnableWindow(look.saveEnabled ? TRUE : FALSE);
}

// Fills the editor for a new or a stored task and leaves showing it to the page. A nonzero isNew
// wins over task. In-time mode is switched off before anything is changed, so that filling the
// editor is not treated as live edits. For a stored task the order matters: load the wall, drop
// the old items, load the task's items, then bring the grid in line with the model.
void CMatrixTaskSetDlg::EditTask(int isNew, TVWallTask* task)
{
    const bool wasInTime = model_.InTimeMode();
    model_.SetInTimeMode(false);
    inTimeCheck_.SetCheck(BST_UNCHECKED);
    if (isNew != 0) {
        ShowLook(matrixtaskeditor::Mode::New);
        nameEdit_.SetWindowText("");
        if (wallCombo_.GetCount() > 0) {
            wallCombo_.SetCurSel(0);
            currentWall_ = 0;
        }
        ResetForNewTask();
    } else if (task != nullptr) {
        ShowLook(matrixtaskeditor::Mode::Modify);
        nameEdit_.SetWindowText(task->name);
        for (size_t i = 0; i < walls_.size(); ++i) {
            if (walls_[i].id == task->tvWallCfgId) {
                LoadTvWall(walls_[i]);
                wallCombo_.SetCurSel(static_cast<int>(i));
                currentWall_ = static_cast<int>(i);
                break;
            }
        }
        model_.ClearAllItems();
        model_.LoadTaskItems(task, services_.cameraName);
        // The grid was loaded with the wall's own splits; this hands it those the model holds now
        // that the task is loaded.
        RestoreGridScreens();
        model_.ShowAllCounts();
    }
    TitleLabel().SetText(title_);
    SetWindowText(title_);
    // OnScreenWindowSelected refills the list only if the key changes. If "1-1" was current in the
    // last session, its old rows would stay, so the key is emptied first.
    model_.SetCurrentKey("");
    OnScreenWindowSelected(1, 1);
    // The button texts differ from the normal ones only after in-time mode, so they are restored
    // just in that case.
    if (wasInTime)
        UpdateModeTexts();
    model_.SetNew(isNew != 0);
    model_.SetTask(task);
    // The snapshot is taken after the filling is done: OnCancelButton asks the model whether the
    // task was modified, and loading it must not count as a change.
    model_.TakeSnapshot();
    saveButton_.EnableWindow(matrixtaskeditor::SaveEnabled(false) ? TRUE : FALSE);
}

// Opens the editor directly in in-time mode on a given wall, without the page. Kinds 1 and 2 also
// fill the screens from the live view, if its hook supplies a source. The dialog shows itself at
// the end, unlike EditTask, where the page does that.
void CMatrixTaskSetDlg::OpenTask(int wallId, int kind)
{
    model_.SetInTimeMode(true);
    inTimeCheck_.SetCheck(BST_CHECKED);
    ShowLook(matrixtaskeditor::Mode::InTime);
    TitleLabel().SetText(title_);
    SetWindowText(title_);
    UpdateModeTexts();
    for (size_t i = 0; i < walls_.size(); ++i) {
        if (walls_[i].id == wallId) {
            LoadTvWall(walls_[i]);
            // The splits are reset before the live windows are mapped, because the mapping fills
            // each screen up to its split.
            ResetSplits();
            model_.ClearAllItems();
            if (itemList_)
                itemList_->List().DeleteAllItems();
            wallCombo_.SetCurSel(static_cast<int>(i));
            currentWall_ = static_cast<int>(i);
            break;
        }
    }
    model_.SetNew(true);
    model_.TakeSnapshot();
    std::string id;
    bool isDevice = false;
    // The hook may be unset or report nothing to select; the tree then keeps its selection.
    if (services_.liveSelection && services_.liveSelection(kind, &id, &isDevice))
        SelectTreeItemOf(id, isDevice);
    if (kind == 1 || kind == 2) {
        nameEdit_.SetWindowText("");
        std::function<bool(int, TvWallTaskItem*)> source;
        if (services_.liveSource)
            source = services_.liveSource(kind);
        if (source) {
            // Each screen is filled up to its split: nothing in the program sets another count.
            model_.MapLiveWindows(source);
            // The model has just been filled without the grid's help, so its split and first-drop
            // state are passed on before the counts are drawn.
            RestoreGridScreens();
            model_.ShowAllCounts();
            model_.SetCurrentKey("");
            OnScreenWindowSelected(1, 1);
        }
    }
    CenterWindow();
    ShowWindow(SW_SHOW);
    SetForegroundWindow();
}

void CMatrixTaskSetDlg::SelectTreeItemOf(const std::string& id, bool isDevice)
{
    // Devices and channels have separate look-ups, so isDevice decides which one is asked; an
    // unknown id leaves the selection alone.
    HTREEITEM item = isDevice ? deviceTree_.FindDeviceItem(id) : deviceTree_.FindChannelItem(id);
    if (item != nullptr)
        deviceTree_.SelectItem(item);
}

// ---- The current window and its list ----

void CMatrixTaskSetDlg::RefillItemList()
{
    if (!itemList_)
        return;
    // Rebuilds the rows from the model so that row i is item i of the current key. Cell edits,
    // moves and deletions use the row number as the item's index and rely on this.
    itemList_->List().DeleteAllItems();
    if (const CMatrixTaskModel::Items* items = model_.ItemsOf(model_.CurrentKey())) {
        for (size_t i = 0; i < items->size(); ++i)
            AddItemRow((*items)[i], static_cast<int>(i));
    }
}

void CMatrixTaskSetDlg::AddItemRow(const TvWallTaskItem& item, int position)
{
    if (itemList_) {
        // A preset of -1 is shown as an empty cell, as in the page's list.
        itemList_->InsertRowAt(model_.CurrentKey(), item.name, item.cameraId, item.stayTime,
                               item.preset == -1 ? std::string() : std::to_string(item.preset),
                               StreamText(item.streamType), position);
    }
}

// Makes a screen window current. Both arguments count from 1, while the model's selection counts
// from 0: screen 2, window 3 selects (1, 2) and has the key "2-3". If the grid has screens, its
// own selection is copied and the arguments serve for the key alone.
void CMatrixTaskSetDlg::OnScreenWindowSelected(int screen, int window)
{
    if (grid_.m_hWnd != 0 && !grid_.Screens().empty())
        model_.Select(grid_.SelectedScreen(), grid_.SelectedWindow());
    else
        model_.Select(screen - 1, window - 1);
    const std::string key = CMatrixTaskModel::Key(screen, window);
    if (key != model_.CurrentKey()) {
        model_.SetCurrentKey(key);
        RefillItemList();
    }
    // The title is updated even if the key is unchanged, since a reloaded wall can have other
    // screen names.
    UpdateWallTitle();
}

void CMatrixTaskSetDlg::UpdateWallTitle()
{
    auto& screens = model_.ScreenRecords();
    auto record = screens.find(model_.SelectedScreen());
    // No record for the selected screen, or no window selected (-1), gives the "Select None"
    // title. Otherwise window index 2 of "Screen 2" reads "Screen 2/SubScreen3" before
    // translation.
    if (record == screens.end() || model_.SelectedWindow() == -1) {
        wallGroup_.SetWindowText(Translate()("Select None"));
        return;
    }
    wallGroup_.SetWindowText(record->second.name + "/" + Translate()("SubScreen") +
                             std::to_string(model_.SelectedWindow() + 1));
}

void CMatrixTaskSetDlg::OnScreenSplitChanged(int screen)
{
    // screen counts from 0 here. The new split goes into the model before SendSplitChange, which
    // is given just the screen number. Without a grid record the model's present split is used.
    if (const TVWallScreenInfo* record = grid_.FindScreen(screen))
        model_.SetSplit(screen, record->split);
    model_.Select(grid_.SelectedScreen(), grid_.SelectedWindow());
    model_.SendSplitChange(screen);
    // ShowScreenItemCounts counts screens from 1, hence the + 1.
    model_.ShowScreenItemCounts(model_.SelectedScreen() + 1);
}

void CMatrixTaskSetDlg::OnScreenCommand(int command)
{
    // ScreenCommand is given the command without a screen, so the model's selection has to match
    // the grid's before the call.
    if (grid_.m_hWnd != 0 && !grid_.Screens().empty())
        model_.Select(grid_.SelectedScreen(), grid_.SelectedWindow());
    if (itemList_)
        itemList_->List().DeleteAllItems();
    model_.ScreenCommand(command);
}

// ---- Item list edits ----

int CMatrixTaskSetDlg::OnCellChanged(int, int row, int column, const std::string& text)
{
    // Writes an edited cell back to the model. Columns 4, 5 and 6 are stay time, preset and stream
    // type; another column puts the item back unchanged. A row outside the current window's items
    // is ignored.
    const CMatrixTaskModel::Items* items = model_.ItemsOf(model_.CurrentKey());
    if (items == nullptr || row < 0 || static_cast<size_t>(row) >= items->size())
        return 0;
    // A copy, since RemoveItems below takes the listed item away before the changed one is
    // inserted at the same row.
    TvWallTaskItem item = (*items)[static_cast<size_t>(row)];
    if (column == 4)
        item.stayTime = monitorpages::ReadNumber(text);
    else if (column == 5)
        item.preset = monitorpages::ReadNumber(text);
    else if (column == 6)
        item.streamType = text == Translate()("Major") ? 1 : 2;
    const std::string key = model_.CurrentKey();
    model_.RemoveItems(key, row);
    model_.InsertItem(key, row, item);
    return 0;
}

void CMatrixTaskSetDlg::OnMoveItemUp()
{
    if (!itemList_)
        return;
    const int row = itemList_->SelectedRow();
    if (row < 0)
        return;
    // List and model are swapped together to keep row i equal to item i. Row 0 has no neighbour
    // above, so the model is left alone there.
    if (itemList_->MoveRowUp(row) != 0 && row > 0)
        model_.SwapItems(model_.CurrentKey(), row, row - 1);
    // SendMessage returns after WindowProc has handled the push, so the window's list is handed on
    // in its new order before this method ends.
    SendMessage(WM_TVWALL_PUSH_LIST, 2, 0);
}

void CMatrixTaskSetDlg::OnMoveItemDown()
{
    if (!itemList_)
        return;
    const int row = itemList_->SelectedRow();
    if (row < 0)
        return;
    const CMatrixTaskModel::Items* items = model_.ItemsOf(model_.CurrentKey());
    // The last row has no neighbour below: with 3 items and row 2 selected, 2 + 1 < 3 fails and
    // the model stays as it is.
    if (itemList_->MoveRowDown(row) != 0 && items != nullptr && static_cast<size_t>(row) + 1 < items->size())
        model_.SwapItems(model_.CurrentKey(), row, row + 1);
    SendMessage(WM_TVWALL_PUSH_LIST, 2, 0);
}

void CMatrixTaskSetDlg::OnDeleteItem()
{
    if (!itemList_)
        return;
    const int row = itemList_->SelectedRow();
    if (row < 0)
        return;
    itemList_->DeleteRow(row);
    // The model's item goes together with its row; otherwise every later row would point to the
    // wrong item.
    model_.RemoveItems(model_.CurrentKey(), row);
    SendMessage(WM_TVWALL_PUSH_LIST, 2, 0);
}

// ---- Drops ----

int CMatrixTaskSetDlg::OnNodeDropped(int, IOrganizationView::Node node, int row)
{
    // Takes a tree node dropped on the item list and returns 0 if it was accepted, -1 if it was
    // refused or there is no node or organisation. A department or recorder may bring many
    // cameras, which AddTreeNode places one after another.
    const IOrganizationView* view = View();
    int result = -1;
    if (node != nullptr && view != nullptr) {
        if (const std::string refusal = matrixtaskeditor::CheckListDrop(model_.IsOfflineSource(*view, node));
            !refusal.empty()) {
            Box(this, refusal);
        } else {
            const int rows = itemList_ ? itemList_->List().GetItemCount() : 0;
            // A drop below the last row is pulled back to the end: row 5 on an empty list becomes
            // 0, row 5 of 3 rows becomes 3.
            row = std::clamp(row, 0, rows);
            AddTreeNode(*view, node, &row);
            result = 0;
        }
    }
    SendMessage(WM_TVWALL_PUSH_LIST, 2, 0);
    return result;
}

// Adds each camera below a node to the current window, recursing through departments and devices.
// row is shared by the whole recursion and moves on by one per inserted camera, which keeps tree
// order: a recorder with 4 channels dropped at row 2 fills rows 2 to 5.
int CMatrixTaskSetDlg::AddTreeNode(const IOrganizationView& view, IOrganizationView::Node node, int* row)
{
    const int type = view.Type(node);
    if (type == IOrganizationView::kDepartment) {
        // A department's own devices come before its child departments.
        for (IOrganizationView::Node device : view.ChildDevices(node))
            AddTreeNode(view, device, row);
        for (IOrganizationView::Node department : view.ChildDepartments(node))
            AddTreeNode(view, department, row);
        return 0;
    }
    // An IPC device is a camera itself and is added as one item, while other devices are replaced
    // by their channels.
    const bool ipc =
        type == IOrganizationView::kDevice && GetDeviceTypeCode(view.TypeText(node).c_str()) == DEVICE_TYPE_IPC;
    if (type == IOrganizationView::kDevice && !ipc) {
        for (IOrganizationView::Node channel : view.Channels(node)) {
            if (channel == nullptr)
                return -1;
            AddTreeNode(view, channel, row);
        }
        return 0;
    }
    // Node types that are neither a channel nor an IPC, such as a matrix, add nothing.
    if (type != IOrganizationView::kChannel && !ipc)
        return 0;
    if (const std::string refusal = matrixtaskeditor::CheckCameraDrop(!model_.CurrentKey().empty()); !refusal.empty()) {
        Box(this, refusal);
        return 0;
    }
    TvWallTaskItem item;
    // If the model cannot make an item of the node, nothing is inserted and row stays put, so no
    // gap arises.
    if (!model_.ItemOfNode(view, node, &item))
        return 0;
    // The model and the list get the item at the same position, before row moves on.
    model_.InsertItem(model_.CurrentKey(), *row, item);
    AddItemRow(item, *row);
    *row += 1;
    return 0;
}

void CMatrixTaskSetDlg::DropOnScreenWindow(const std::string& key, HTREEITEM item)
{
    const IOrganizationView* view = View();
    if (view == nullptr || item == nullptr)
        return;
    const auto node = reinterpret_cast<IOrganizationView::Node>(deviceTree_.GetItemData(item));
    if (node == nullptr)
        return;
    // The current key and the item count are noted before the model's drop, because the drop can
    // change both and the code below needs to know what is new.
    const std::string before = model_.CurrentKey();
    const size_t rowsBefore = model_.ItemsOf(key) != nullptr ? model_.ItemsOf(key)->size() : 0;
    if (!model_.DropOnScreenWindow(key, *view, node))
        return;
    // A drop on another window makes that one current, so the list is rebuilt. On the same window
    // just the new items are added: with 1 before and 2 after, row 1 is appended.
    if (key != before) {
        RefillItemList();
    } else if (const CMatrixTaskModel::Items* items = model_.ItemsOf(key)) {
        for (size_t i = rowsBefore; i < items->size(); ++i)
            AddItemRow((*items)[i], static_cast<int>(i));
    }
    UpdateWallTitle();
    SendMessage(WM_TVWALL_PUSH_LIST, 1, 0);
}

bool CMatrixTaskSetDlg::RefuseExpanding(IOrganizationView::Node node) const
{
    const IOrganizationView* view = View();
    // Expanding is refused in in-time mode alone, and there for offline devices and matrices;
    // departments and channels are let through.
    if (!model_.InTimeMode() || view == nullptr || node == nullptr)
        return false;
    const int type = view->Type(node);
    if (type != IOrganizationView::kDevice && type != IOrganizationView::kMatrix)
        return false;
    return model_.IsOfflineSource(*view, node);
}

// ---- Saving, sending and closing ----

void CMatrixTaskSetDlg::OnSave()
{
    // StoreTask returns 0 if the task was not stored, for example because a new task's name is
    // taken. The editor then stays open with its contents.
    if (model_.StoreTask(0, nameEdit_.GetWindowText()) == 0)
        return;
    Close(true);
}

void CMatrixTaskSetDlg::OnSaveAndSend()
{
    if (model_.StoreTask(0, nameEdit_.GetWindowText()) == 0)
        return;
    // In in-time mode the changes have already gone to the decoders as they were made, so sending
    // is left to the normal mode. The task is stored first, and a failed store sends nothing.
    if (!model_.InTimeMode())
        model_.SendTaskToDecoders(0, nameEdit_.GetWindowText());
    Close(true);
}

void CMatrixTaskSetDlg::OnCancelButton()
{
    bool saved = false;
    // In-time mode has no question and so closes at once; otherwise the question depends on
    // whether the task changed since the snapshot.
    const std::string question =
        model_.InTimeMode() ? "" : matrixtaskeditor::CancelQuestion(false, model_.IsModified());
    if (!question.empty() && Box(this, question, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // A save that fails after "Yes" keeps the editor open, so the changes are not lost.
        if (model_.StoreTask(0, nameEdit_.GetWindowText()) == 0)
            return;
        saved = true;
    }
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    // After in-time mode the page is not told, so it does not show the sheet again.
    if (!model_.InTimeMode() && closed_)
        closed_(saved ? 1 : 0);
}

void CMatrixTaskSetDlg::Close(bool saved)
{
    // The callback runs before the dialog is hidden: the page reads Task() and IsNew() from the
    // editor in it and brings the sheet back.
    if (closed_)
        closed_(saved ? 1 : 0);
    ShowWindow(SW_HIDE);
}

void CMatrixTaskSetDlg::OnInitButton()
{
    model_.ClearAllItems();
    ResetSplits();
    if (itemList_)
        itemList_->List().DeleteAllItems();
    // Sent last, when the items are gone and the splits are back to 1, so that the decoders are
    // told of the cleared state.
    model_.SendInit();
}

void CMatrixTaskSetDlg::OnInTimeMode()
{
    model_.SetInTimeMode(!model_.InTimeMode());
    // The check mark is set from the model, so the box and the mode agree however this method was
    // called.
    inTimeCheck_.SetCheck(model_.InTimeMode() ? BST_CHECKED : BST_UNCHECKED);
    saveButton_.EnableWindow(matrixtaskeditor::SaveEnabled(model_.InTimeMode()) ? TRUE : FALSE);
    if (model_.InTimeMode()) {
        // Switching on stores the editor's state without a name and sends the whole task once;
        // from then on single changes follow. Switching off sends nothing.
        model_.StoreTask(1, "");
        model_.SendTaskToDecoders(1, "");
    }
    UpdateModeTexts();
}

void CMatrixTaskSetDlg::UpdateModeTexts()
{
    // The two buttons change their captions but keep their commands: in in-time mode the button
    // that runs OnSaveAndSend reads "Save", which fits, as that method then sends nothing.
    if (model_.InTimeMode()) {
        TitleLabel().SetText(Translate()("MapToVMS"));
        saveButton_.SetWindowText(Translate()("MapToTvWall"));
        saveSendButton_.SetWindowText(Translate()("Save"));
    } else {
        saveButton_.SetWindowText(Translate()("Save"));
        saveSendButton_.SetWindowText(Translate()("Save and Send"));
    }
    saveButton_.Invalidate();
    saveSendButton_.Invalidate();
}

// ---- The device tree ----

int CMatrixTaskSetDlg::ItemImage(IOrganizationView::Node node, CMyTreeCtrl*, int)
{
    // Chooses the picture of a tree node; -1 means none. Devices and matrices use row 2 for an
    // IPC, 18 for an SVR and 1 for the rest, with column 1 when online: an online IPC is Index(2,
    // 1). OnStatusChanged repeats this choice of rows, so change both together.
    const IOrganizationView* view = View();
    if (view == nullptr || node == nullptr)
        return -1;
    const int type = view->Type(node);
    if (type == IOrganizationView::kDevice || type == IOrganizationView::kMatrix) {
        const int code = GetDeviceTypeCode(view->TypeText(node).c_str());
        const int row = code == DEVICE_TYPE_IPC ? 2 : code == DEVICE_TYPE_SVR ? 18 : 1;
        // The status hook, if set, takes precedence over the organisation's own online state; just
        // a status of 1 counts as online.
        const bool online =
            services_.model.deviceStatus ? services_.model.deviceStatus(view->Id(node)) == 1 : view->IsOnline(node);
        return TreeImages::Index(row, online ? 1 : 0);
    }
    if (type == IOrganizationView::kChannel) {
        const int kind = view->CameraKind(node);
        // A channel's picture depends on its camera kind and shows no online state.
        return TreeImages::Index(kind == 1 ? 4 : kind == 2 ? 5 : 3, 0);
    }
    return -1;
}

void CMatrixTaskSetDlg::ReloadDeviceTree()
{
    if (!services_.organization) {
        // The tree's items point into the copy: the tree is emptied before the copy is taken again.
        deviceTree_.Clear();
        ownView_.SetStore(services_.store ? services_.store() : nullptr);
        ownView_.Reload();
    }
    // The view is set again at each reload, because the hook may return a different organisation
    // than last time.
    deviceTree_.SetView(View());
    deviceTree_.LoadTree(kTreeFlags, false, false);
    if (HTREEITEM root = deviceTree_.GetRootItem())
        deviceTree_.Expand(root, TVE_EXPAND);
}

void CMatrixTaskSetDlg::ClearAll()
{
    model_.ClearAllItems();
    if (itemList_)
        itemList_->List().DeleteAllItems();
    // The tree goes before the copy, as its items hold pointers into ownView_.
    deviceTree_.Clear();
    ownView_.Clear();
}

void CMatrixTaskSetDlg::OnStatusChanged(const std::string& id, int kind, int status)
{
    // Kind 1 is a device in the tree and kind 2 a decoder behind the grid's screens. The device's
    // picture is changed in place, so the tree needs no reload and keeps its expanded items.
    if (kind == 1) {
        HTREEITEM item = deviceTree_.FindDeviceItem(id);
        const IOrganizationView* view = View();
        if (item != nullptr && view != nullptr) {
            const auto node = reinterpret_cast<IOrganizationView::Node>(deviceTree_.GetItemData(item));
            const int code = node != nullptr ? GetDeviceTypeCode(view->TypeText(node).c_str()) : 0;
            const int row = code == DEVICE_TYPE_IPC ? 2 : code == DEVICE_TYPE_SVR ? 18 : 1;
            deviceTree_.SetItemImage(item, TreeImages::Index(row, status == 1 ? 1 : 0));
        }
    }
    if (kind == 2 && grid_.m_hWnd != 0) {
        // The grid works out which screens the decoder affects; the model then copies the usable
        // flag from it, leaving split and pending drops alone.
        grid_.SetDecoderOnline(id.c_str(), status);
        for (auto& record : model_.ScreenRecords()) {
            if (const TVWallScreenInfo* info = grid_.FindScreen(record.first))
                record.second.usable = info->usable;
        }
    }
}

void CMatrixTaskSetDlg::OnLogicNotify(const LOGIC_COMMAND& record)
{
    if (m_hWnd == 0)
        return;
    // Connection state 0 empties the items, the list and the tree, and the editor's own copy of
    // the organisation with them.
    if (record.id == LOT_Ui_ConnectionState && records::ConnectionState::Read(record).state == 0) {
        ClearAll();
    } else if (record.id == LOT_Ui_DeviceStatus) {
        const records::DeviceStatus status = records::DeviceStatus::Read(record);
        // fromDevice is passed on as the kind, so 1 reaches the tree and 2 the grid.
        OnStatusChanged(status.deviceId, status.fromDevice, status.status);
    }
}

void CMatrixTaskSetDlg::OnLogicAnswer(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    if (m_hWnd == 0 || request.id != LOT_Cms_DeviceStatus || answer.result != LR_OK)
        return;
    // The answer is read for the status alone; which device it belongs to comes from the request
    // it answers.
    const records::CmsDeviceStatus asked = records::CmsDeviceStatus::Read(request);
    OnStatusChanged(asked.deviceId, asked.table, records::AnswerStatus::Read(answer).status);
}

// ---- Messages ----

void CMatrixTaskSetDlg::CloseFrame()
{
    // The frame's close button takes the same way as Cancel, so unsaved changes are asked about
    // here too.
    OnCancelButton();
}

BOOL CMatrixTaskSetDlg::PreTranslateMessage(MSG* msg)
{
    // Escape and Enter are swallowed before the dialog sees them; otherwise they would act as
    // IDCANCEL and IDOK, for instance while a name is being typed.
    if (msg != nullptr && msg->message == WM_KEYDOWN && (msg->wParam == VK_ESCAPE || msg->wParam == VK_RETURN))
        return TRUE;
    return CPopDlgFrame::PreTranslateMessage(msg);
}

BOOL CMatrixTaskSetDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == CBN_SELCHANGE && id == IDC_MTASK_WALL) {
        OnTvWallChanged();
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
            case IDC_MTASK_CANCEL:
                OnCancelButton();
                return TRUE;
            case IDC_MTASK_UP:
                OnMoveItemUp();
                return TRUE;
            case IDC_MTASK_DOWN:
                OnMoveItemDown();
                return TRUE;
            case IDC_MTASK_DELETE:
                OnDeleteItem();
                return TRUE;
            case IDC_MTASK_SAVE:
                OnSave();
                return TRUE;
            case IDC_MTASK_SAVE_SEND:
                OnSaveAndSend();
                return TRUE;
            case IDC_MTASK_INTIME:
                OnInTimeMode();
                return TRUE;
            case IDC_MTASK_INIT:
                OnInitButton();
                return TRUE;
            // IDOK and IDCANCEL can also arrive as commands; they count as handled, so the base
            // class does not close the dialog past OnSave or OnCancelButton.
            case IDOK:
            case IDCANCEL:
                return TRUE;
            default:
                break;
        }
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}

BOOL CMatrixTaskSetDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_MTASK_TREE && header->code == TVN_ITEMEXPANDING) {
        const auto* tree = reinterpret_cast<const NMTREEVIEW*>(lParam);
        const auto node = reinterpret_cast<IOrganizationView::Node>(deviceTree_.GetItemData(tree->itemNew.hItem));
        // Just expanding can be refused; an open item can still be collapsed. For
        // TVN_ITEMEXPANDING a nonzero result stops the tree from going on.
        const bool refuse = tree->action == TVE_EXPAND && RefuseExpanding(node);
        if (result != nullptr)
            *result = refuse ? 1 : 0;
        return TRUE;
    }
    return CPopDlgFrame::OnNotify(wParam, lParam, result);
}

LRESULT CMatrixTaskSetDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The grid reports here, and the edit methods send themselves the push. A selected screen
    // arrives counted from 1, a changed split's screen from 0, and both are passed on as they are.
    switch (message) {
        case WM_TVWALL_SCREEN_SELECTED:
            OnScreenWindowSelected(static_cast<int>(wParam), static_cast<int>(lParam));
            return 0;
        case WM_TVWALL_SPLIT_CHANGED:
            OnScreenSplitChanged(static_cast<int>(wParam));
            return 0;
        case WM_TVWALL_DECODER_COMMAND:
            OnScreenCommand(static_cast<int>(wParam));
            return 0;
        case WM_TVWALL_PUSH_LIST:
            // wParam tells the model the kind of change: 1 after a drop on a screen window, 2
            // after an edit of the item list.
            return model_.PushWindowList(static_cast<int>(wParam), TaskName());
        default:
            break;
    }
    return CPopDlgFrame::WindowProc(message, wParam, lParam);
}
