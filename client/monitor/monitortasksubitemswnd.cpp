/*
 * Keeps camera items as rows of cell text that the user can edit in place; nothing here writes
 * back to the MonitorTask. ShowTask or the insert methods put rows in, and a click passes through
 * OnNotify to BeginCellEdit, which lays an edit or combo box over the cell and notes its row and
 * column. When that control loses the focus, EndCellEdit or EndStreamEdit takes the text and tells
 * the sink. The column tables, the filling and the editing must agree on one column order. The
 * window has to be created first, because OnCreate makes the list and its columns.
 */
#include "client/monitor/monitortasksubitemswnd.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/documents/monitortask.h"
#include "ui/toolkit/columnfit.h"

using monitorpages::ReadNumber;

namespace {

struct Column {
    const char* heading;
    int width;
};

// The columns of a layout: variant 0 with and without "Window", variant 1.
const std::vector<Column>& ColumnsOf(int variant, bool windowColumn)
{
    // Camera name, camera id, stay, preset and stream stand in this order in each table, since
    // ItemColumn() + 0 to + 4 address them. Here ItemColumn() is 2, so the stream is column 6.
    static const std::vector<Column> allWindows = {{"SerialNum", 40}, {"Window", 60},      {"CameraName", 135},
                                                   {"CameraID", 110}, {"StayTime(s)", 85}, {"PresetPoint", 65},
                                                   {"StreamType", 85}};
    static const std::vector<Column> oneWindow = {{"SerialNum", 40},   {"CameraName", 135}, {"CameraID", 110},
                                                  {"StayTime(s)", 85}, {"PresetPoint", 65}, {"StreamType", 85}};
    // The blank zero-width column holds the preset's place, so the stream stays at column 6 as in
    // allWindows. Without it StreamColumn() would point past the last column.
    static const std::vector<Column> tvWall = {{"SerialNum", 50},  {"Window", 75},       {"CameraName", 200},
                                               {"CameraID", 180},  {"StayTime(s)", 100}, {"", 0},
                                               {"StreamType", 110}};
    // This layout has a "Window" column whatever windowColumn says, while the column helpers count
    // one only for listId 0, so variant 1 goes with listId 0.
    if (variant == 1)
        return tvWall;
    return windowColumn ? allWindows : oneWindow;
}

}  // namespace

CMonitorTaskSubItemsWnd::CMonitorTaskSubItemsWnd(int listId, IEventSink* sink, int variant, Translator translate)
    : monitorpages::Texts(std::move(translate)), listId_(listId), sink_(sink), variant_(variant)
{
}

BOOL CMonitorTaskSubItemsWnd::Create(CWnd* parent, UINT id, const RECT& rect)
{
    return CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int CMonitorTaskSubItemsWnd::OnCreate(void* createStruct)
{
    CWnd::OnCreate(createStruct);
    RECT client{};
    GetClientRect(&client);
    list_.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, client, this,
                 IDC_SUBITEMS_LIST);
    list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list_.EnableOwnerDraw();
    const RECT small{0, 0, 40, 20};
    // Made without WS_VISIBLE, as is the combo box: both stay hidden until BeginCellEdit places
    // them over a cell, so this size is only a start value.
    edit_.Create(WS_CHILD | WS_BORDER | ES_CENTER | ES_NUMBER, small, this, IDC_SUBITEMS_EDIT);
    streamCombo_.Create(WS_CHILD | CBS_DROPDOWNLIST, RECT{0, 0, 80, 70}, this, IDC_SUBITEMS_STREAM);
    // These texts must come from the same translator as the stream cells, because BeginCellEdit
    // finds the current entry by comparing texts. "Major" is entry 0, which is also the fallback
    // there.
    streamCombo_.AddString(Translate()("Major"));
    streamCombo_.AddString(Translate()("Accessory"));
    streamCombo_.SetCurSel(0);
    const std::vector<Column>& columns = ColumnsOf(variant_, HasWindowColumn());
    // Each head is kept readable in the header's font, widening a column that would cut it (the
    // TV-wall layout's hidden preset column keeps its zero width).
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string head = columns[i].heading[0] ? Translate()(columns[i].heading) : std::string();
        const int width =
            head.empty() ? columns[i].width : qel::toolkit::ColumnWidthForHead(list_, head, columns[i].width);
        list_.InsertColumn(static_cast<int>(i), head, LVCFMT_CENTER, width);
    }
    return 0;
}

void CMonitorTaskSubItemsWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // A size message may come before OnCreate has made the list.
    if (list_.GetSafeHwnd() != 0)
        list_.MoveWindow(0, 0, cx, cy);
}

// ---- filling and reading ----

void CMonitorTaskSubItemsWnd::ShowTask(MonitorTask* task, int count)
{
    // Emptied before the null test, so a null task leaves a blank list and not the rows of the
    // previous one.
    list_.DeleteAllItems();
    rowCount_ = 0;
    if (task == nullptr)
        return;
    // List ids count windows from 1 and the task counts them from 0, so list 3 shows GetWindow(2).
    // count plays no part in this case.
    if (listId_ > 0) {
        AddWindowRows(task->GetWindow(listId_ - 1));
        return;
    }
    // The smaller of the two counts wins: count 4 with a task of 9 windows fills windows 0 to 3. A
    // count of 0 or less fills nothing.
    const int windows = std::min(count, static_cast<int>(task->windowCount));
    for (int w = 0; w < windows; ++w)
        AddWindowRows(task->GetWindow(w));
}

void CMonitorTaskSubItemsWnd::AddWindowRows(MonitorTaskWindow* window)
{
    if (window == nullptr)
        return;
    const int item = ItemColumn();
    // GetNextItem() takes no position, so the walk's place is kept outside this loop. Do not start
    // another walk over the same window in the body.
    for (MonitorTaskItem* it = window->GetFirstItem(); it != nullptr; it = window->GetNextItem()) {
        // rowCount_ runs on across windows: if the first window has 3 items, the second one's
        // first row is numbered 4.
        const int row = list_.InsertItem(rowCount_, std::to_string(rowCount_ + 1));
        if (HasWindowColumn())
            list_.SetItemText(row, 1, std::to_string(window->index + 1));
        const std::string id = it->channelId;
        list_.SetItemText(row, item, services_ ? monitorpages::CameraName(*services_, id) : std::string());
        list_.SetItemText(row, item + 1, id);
        list_.SetItemText(row, item + 2, std::to_string(it->stayTime));
        // A preset of -1 means none and is shown blank; EndCellEdit accepts a blank preset for the
        // same reason.
        list_.SetItemText(row, item + 3, it->preset == -1 ? std::string() : std::to_string(it->preset));
        list_.SetItemText(row, item + 4, Translate()(it->streamType == 1 ? "Major" : "Accessory"));
        ++rowCount_;
    }
}

// Puts one item in at position, or behind the rows of its own window when position is outside 0 to
// the row count. A position within range is taken as it is, so the caller must keep the rows of a
// window together and the windows ascending; moving rows and FirstRowOfWindow depend on that.
void CMonitorTaskSubItemsWnd::InsertItemRow(int window, const std::string& cameraName, const std::string& cameraId,
                                            int stay, const std::string& presetText, const std::string& streamText,
                                            int position)
{
    const int count = list_.GetItemCount();
    if (position < 0 || position > count) {
        position = count;
        // Looks for the first row of a later window. With rows of windows 1, 1, 3 and a new item
        // for window 2, the row goes in at 2, before window 3; with no later window it goes at the
        // end.
        if (HasWindowColumn())
            for (int row = 0; row < count; ++row)
                if (WindowOfRow(row) > window) {
                    position = row;
                    break;
                }
    }
    const int row = list_.InsertItem(position, std::to_string(position + 1));
    if (HasWindowColumn())
        list_.SetItemText(row, 1, std::to_string(window));
    const int item = ItemColumn();
    list_.SetItemText(row, item, cameraName);
    list_.SetItemText(row, item + 1, cameraId);
    list_.SetItemText(row, item + 2, std::to_string(stay));
    list_.SetItemText(row, item + 3, presetText);
    list_.SetItemText(row, item + 4, streamText);
    // The rows below have moved down by one, so their serial numbers are written again.
    Renumber(row);
}

// Differs from InsertItemRow in taking the window as ready text and in not searching for its
// place: a position out of range means the end of the list.
void CMonitorTaskSubItemsWnd::InsertRowAt(const std::string& windowText, const std::string& cameraName,
                                          const std::string& cameraId, int stay, const std::string& presetText,
                                          const std::string& streamText, int position)
{
    const int count = list_.GetItemCount();
    if (position < 0 || position > count)
        position = count;
    const int row = list_.InsertItem(position, std::to_string(position + 1));
    const std::string cells[] = {windowText, cameraName, cameraId, std::to_string(stay), presetText, streamText};
    // cells[c] belongs to column c + 1, as column 0 is the serial number. The column count bounds
    // the loop as well, so no cell is set beyond the last column.
    for (int c = 0; c < 6 && c + 1 < list_.GetColumnCount(); ++c)
        list_.SetItemText(row, c + 1, cells[c]);
    Renumber(row);
}

void CMonitorTaskSubItemsWnd::DeleteRow(int row)
{
    if (row < 0 || row >= list_.GetItemCount())
        return;
    list_.DeleteItem(row);
    // The row that followed now has this index. If the last row was deleted, Renumber finds
    // nothing to do.
    Renumber(row);
}

// Meant for changes the owner already knows of: the sink is not called. A row out of range is
// ignored.
void CMonitorTaskSubItemsWnd::UpdateRow(int row, int stay, const std::string& presetText, const std::string& streamText)
{
    if (row < 0 || row >= list_.GetItemCount())
        return;
    list_.SetItemText(row, StayColumn(), std::to_string(stay));
    list_.SetItemText(row, PresetColumn(), presetText);
    list_.SetItemText(row, StreamColumn(), streamText);
}

// Returns 1 when the item moved and 0 when it could not: at the top, out of range, or when the row
// above belongs to another window. The selection follows the item, so repeated calls with
// SelectedRow() carry it further up.
int CMonitorTaskSubItemsWnd::MoveRowUp(int row)
{
    if (row <= 0 || row >= list_.GetItemCount())
        return 0;
    if (HasWindowColumn() && WindowOfRow(row) != WindowOfRow(row - 1))
        return 0;
    SwapItemCells(row, row - 1);
    SelectRow(row - 1);
    return 1;
}

// The counterpart of MoveRowUp with the same results; the last row and the last row of a window
// stay where they are.
int CMonitorTaskSubItemsWnd::MoveRowDown(int row)
{
    if (row < 0 || row + 1 >= list_.GetItemCount())
        return 0;
    if (HasWindowColumn() && WindowOfRow(row) != WindowOfRow(row + 1))
        return 0;
    SwapItemCells(row, row + 1);
    SelectRow(row + 1);
    return 1;
}

// Finds the list row of the k-th item of a window, k counted from 0. Without a "Window" column the
// list holds one window, so k is the row and is returned without a range check.
int CMonitorTaskSubItemsWnd::FindItemRow(int window, int k) const
{
    if (!HasWindowColumn())
        return k;
    int seen = 0;
    // seen goes up only on rows of the wanted window. If window 2 has rows 3 and 4, k = 1 passes
    // row 3 with seen 0 and returns row 4.
    for (int row = 0; row < list_.GetItemCount(); ++row)
        if (WindowOfRow(row) == window && seen++ == k)
            return row;
    return -1;
}

// Gives the place where a window's rows start or would start, relying on ascending window numbers.
// With rows of windows 1, 1, 3 it returns 2 for window 2, and the row count 3 for window 4.
int CMonitorTaskSubItemsWnd::FirstRowOfWindow(int window) const
{
    if (!HasWindowColumn())
        return 0;
    const int count = list_.GetItemCount();
    for (int row = 0; row < count; ++row)
        if (WindowOfRow(row) >= window)
            return row;
    return count;
}

int CMonitorTaskSubItemsWnd::HasAssistStream(const std::string& cameraId) const
{
    return services_ != nullptr && monitorpages::HasSubStream(*services_, cameraId) ? 1 : 0;
}

int CMonitorTaskSubItemsWnd::WindowOfRow(int row) const
{
    return HasWindowColumn() ? ReadNumber(list_.GetItemText(row, 1)) : listId_;
}

int CMonitorTaskSubItemsWnd::SelectedRow() const
{
    // The search starts before row 0; -1 comes back when nothing is selected.
    return list_.GetNextItem(-1, LVNI_SELECTED);
}

void CMonitorTaskSubItemsWnd::SelectRow(int row)
{
    const int old = SelectedRow();
    if (old >= 0 && old != row)
        list_.SetItemSelected(old, FALSE);
    list_.SetItemSelected(row, TRUE);
    list_.SetSelectionMark(row);
    list_.EnsureVisible(row, FALSE);
}

void CMonitorTaskSubItemsWnd::Renumber(int from)
{
    for (int row = std::max(from, 0); row < list_.GetItemCount(); ++row)
        list_.SetItemText(row, 0, std::to_string(row + 1));
}

// Exchanges the item cells only. Serial number and "Window" belong to the place in the list and
// stay, so no renumbering is needed after a move.
void CMonitorTaskSubItemsWnd::SwapItemCells(int a, int b)
{
    for (int c = ItemColumn(); c <= StreamColumn(); ++c) {
        const std::string first = list_.GetItemText(a, c);
        list_.SetItemText(a, c, list_.GetItemText(b, c));
        list_.SetItemText(b, c, first);
    }
}

// ---- in-place editing ----

RECT CMonitorTaskSubItemsWnd::CellRect(int row, int column) const
{
    RECT rect{};
    list_.GetItemRect(row, &rect);
    // The cell's left edge is the row's left edge plus the widths of the columns before it. With
    // the allWindows widths unchanged and the row at 0, column 4 starts at 40 + 60 + 135 + 110 =
    // 345 and ends at 430.
    int left = rect.left;
    for (int c = 0; c < column; ++c)
        left += list_.GetColumnWidth(c);
    rect.left = left;
    rect.right = left + list_.GetColumnWidth(column);
    return rect;
}

void CMonitorTaskSubItemsWnd::BeginCellEdit(int row, int column)
{
    if (row < 0 || column < 0 || row >= list_.GetItemCount())
        return;
    if (column != StayColumn() && column != PresetColumn() && column != StreamColumn())
        return;
    if (variant_ == 1 && column == PresetColumn())
        return;  // the hidden preset column
    // The end methods run on a loss of focus and get no cell passed, so they read it from here.
    editRow_ = row;
    editColumn_ = column;
    const RECT cell = CellRect(row, column);
    if (column == StreamColumn()) {
        const std::string text = list_.GetItemText(row, column);
        // The combo box opens only for a camera that has a sub stream. For others there is nothing
        // to choose, and a cell that still says "Accessory" is set to "Major".
        if (HasAssistStream(list_.GetItemText(row, ItemColumn() + 1)) == 1) {
            // A combo box's height includes its open list, hence the extra 50: a cell 20 high
            // gives 70.
            streamCombo_.MoveWindow(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top + 50);
            streamCombo_.ShowWindow(SW_SHOW);
            streamCombo_.SetFocus();
            const int index = streamCombo_.FindStringExact(-1, text);
            streamCombo_.SetCurSel(index >= 0 ? index : 0);
            editing_ = true;
        } else if (text == Translate()("Accessory")) {
            list_.SetItemText(row, column, Translate()("Major"));
        }
        return;
    }
    edit_.MoveWindow(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
    edit_.SetWindowText(list_.GetItemText(row, column));
    edit_.ShowWindow(SW_SHOW);
    edit_.SetFocus();
    // Selects the whole text, so typing replaces the old value.
    edit_.SetSel(0, -1);
    editing_ = true;
}

void CMonitorTaskSubItemsWnd::EndCellEdit()
{
    if (!edit_.IsWindowVisible() && !editing_)
        return;
    // Cleared before hiding, because hiding a focused control can take its focus and call this
    // method again through OnKillFocus. The test at the top then turns that call away once the
    // edit is hidden.
    editing_ = false;
    edit_.ShowWindow(SW_HIDE);
    // The row may have been deleted while its editor was open; the text is then dropped.
    if (editRow_ < 0 || editRow_ >= list_.GetItemCount())
        return;
    const std::string old = list_.GetItemText(editRow_, editColumn_);
    const std::string text = edit_.GetWindowText();
    // Leaving a cell unchanged is no change: no range check and no call to the sink.
    if (text == old)
        return;
    if (editColumn_ == StayColumn()) {
        const char* refusal = nullptr;
        if (text.empty())
            refusal = "Stay time can't be empty!";
        else if (const int stay = ReadNumber(text); stay < monitorpages::kMinStay || stay > monitorpages::kMaxStay)
            refusal = "The stay time should be between 10 seconds and 12 hours!";
        // The cell has not been written yet, so a refused stay time leaves the old value in the
        // list and the sink hears nothing.
        if (refusal != nullptr) {
            edit_.SetWindowText(old);
            Box(this, refusal);
            return;
        }
    } else if (editColumn_ == PresetColumn() && !text.empty()) {
        const int preset = ReadNumber(text);
        if (preset < monitorpages::kMinPreset || preset > monitorpages::kMaxPreset) {
            Box(this, "Preset pos value must between 1 and 128!");
            return;
        }
    }
    // Written before the sink is called, so a sink that reads the list back finds the new text.
    list_.SetItemText(editRow_, editColumn_, text);
    if (sink_ != nullptr)
        sink_->OnCellChanged(listId_, editRow_, editColumn_, text);
}

// Reached by choosing an entry and by losing the focus. The first call hides the combo box, and a
// later one stops at the visibility test, so a choice is reported once.
void CMonitorTaskSubItemsWnd::EndStreamEdit()
{
    if (!streamCombo_.IsWindowVisible())
        return;
    editing_ = false;
    streamCombo_.ShowWindow(SW_HIDE);
    const int column = StreamColumn();
    if (editRow_ < 0 || editRow_ >= list_.GetItemCount())
        return;
    std::string chosen;
    const int index = streamCombo_.GetCurSel();
    if (index >= 0)
        streamCombo_.GetLBText(index, chosen);
    // chosen stays empty when the combo box has no selection, and the cell then keeps its text.
    if (chosen.empty() || chosen == list_.GetItemText(editRow_, column))
        return;
    list_.SetItemText(editRow_, column, chosen);
    if (sink_ != nullptr)
        sink_->OnCellChanged(listId_, editRow_, column, chosen);
}

void CMonitorTaskSubItemsWnd::CCellEdit::OnKillFocus(CWnd* newWnd)
{
    CEdit::OnKillFocus(newWnd);
    owner_.EndCellEdit();
}

void CMonitorTaskSubItemsWnd::CStreamCombo::OnKillFocus(CWnd* newWnd)
{
    CComboBox::OnKillFocus(newWnd);
    owner_.EndStreamEdit();
}

// ---- events ----

BOOL CMonitorTaskSubItemsWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_SUBITEMS_LIST) {
        // NMITEMACTIVATE begins with an NMHDR, so the pointer can be read as either; the longer
        // form is used only for the click.
        const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
        switch (header->code) {
            case NM_CLICK:
                // A click beside the rows gives item -1, which BeginCellEdit ignores.
                BeginCellEdit(item->iItem, item->iSubItem);
                return TRUE;
            case LVN_ITEMCHANGED:
                // The sink gets the list id alone and has to ask SelectedRow() for the row. Its
                // answer is passed on where the caller takes a result.
                if (sink_ != nullptr && result != nullptr)
                    *result = sink_->OnItemSelected(listId_);
                else if (sink_ != nullptr)
                    sink_->OnItemSelected(listId_);
                return TRUE;
            case NM_DBLCLK:
                if (sink_ != nullptr)
                    sink_->OnItemDblClk(listId_);
                return TRUE;
            default:
                break;
        }
    }
    return CWnd::OnNotify(wParam, lParam, result);
}

BOOL CMonitorTaskSubItemsWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A stream chosen from the open list ends the stream edit as leaving it does.
    if (LOWORD(wParam) == IDC_SUBITEMS_STREAM && HIWORD(wParam) == CBN_SELCHANGE) {
        EndStreamEdit();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

LRESULT CMonitorTaskSubItemsWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam carries the dropped node and lParam the row. No row is added here: that is left to
    // the sink, and the message returns 0 whatever the sink answers.
    if (message == WM_TREE_DROP_LIST) {
        if (sink_ != nullptr)
            sink_->OnNodeDropped(listId_, reinterpret_cast<IOrganizationView::Node>(wParam), static_cast<int>(lParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
