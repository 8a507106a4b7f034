// The alarm-link editor's window links: the links a window of the TV wall holds (dropped from the
// mapped tree, listed, edited in their cells, deleted) and the counts the grid shows.
#include "client/tvwall/alarmlinkwindowlinks.h"

#include <cstring>

#include "client/monitor/monitorpageservices.h"
#include "client/tvwall/alarmlinkeditorstate.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "platform/ui/ccombobox.h"
#include "ui/toolkit/listctrlex.h"
#include "ui/toolkit/skinedit.h"

using matrixalarmlink::AlarmTypeKey;
using matrixalarmlink::CopyId;

namespace {

// The highest count a window's picture shows: a window with nine links still shows 6. The link
// list itself has no such limit.
constexpr int kMaxShownCount = 6;

}  // namespace

// Turns a dropped camera item into a link of one window. The text names the target as
// screen-window, counted from 1, while the mission counts from 0: "2-3" means screen 1, window 2.
// Items that stand for no mapping and texts without a dash are ignored.
void CAlarmLinkWindowLinks::AddLinkToWindow(HTREEITEM item, const std::string& text)
{
    const LinkKey* key = c_.mappings.KeyOf(item);
    if (key == nullptr)
        return;
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
        return;
    const int screen = monitorpages::ReadNumber(text.substr(0, dash)) - 1;
    const int window = monitorpages::ReadNumber(text.substr(dash + 1)) - 1;
    AlarmLinkCfg* mission = Mission();
    if (mission != nullptr) {
        AlarmLinkSource source;
        std::memcpy(source.deviceId, key->source, sizeof source.deviceId);
        std::memcpy(source.cameraId, key->camera, sizeof source.cameraId);
        source.type = key->type;
        // The mission can refuse the link. The user is then told, and the selection, the list and
        // the count stay as they were.
        if (!mission->AddWindowLink(source, screen, window, 1, 20)) {
            Box(&c_.editor, "This window has kidnappered thie alarm type!");
            return;
        }
    }
    // The target becomes the selected window, so that the list filled below and later edits of its
    // rows refer to the same window.
    selectedScreen_ = screen;
    selectedWindow_ = window;
    ShowLinkCount(screen, window);
    FillLinkList(screen, window);
    Edited();
}

// Counts a window's links up to kMaxShownCount. It gives 0 while no mission is open, and -1 when
// one is reported open but cannot be had; ShowLinkCount leaves the picture unchanged for -1.
int CAlarmLinkWindowLinks::LinkCount(int screen, int window)
{
    if (!editor_.hasMission || !editor_.hasMission())
        return 0;
    AlarmLinkCfg* mission = Mission();
    if (mission == nullptr)
        return -1;
    int n = 0;
    for (AlarmLinkCfgWindow* link = mission->GetFirstWindowLink(screen, window); link != nullptr && n < kMaxShownCount;
         link = mission->GetNextWindowLink())
        ++n;
    return n;
}

void CAlarmLinkWindowLinks::ShowLinkCount(int screen, int window)
{
    const int n = LinkCount(screen, window);
    if (n >= 0 && c_.grid.GetSafeHwnd() != 0)
        c_.grid.ShowStatePicture(screen, window, std::to_string(n).c_str());
}

// Refreshes the count of each window from 0 up to the screen's split; a split of 4 gives windows 0
// to 3. A screen the grid does not know counts as split 0, and nothing is drawn.
void CAlarmLinkWindowLinks::ShowScreenLinkCounts(int screen)
{
    const TVWallScreenInfo* record = c_.grid.FindScreen(screen);
    const int split = record != nullptr ? record->split : 0;
    for (int window = 0; window < split; ++window)
        ShowLinkCount(screen, window);
}

// The splits follow the order of the grid's Screens(); the screen numbers themselves are not
// returned.
std::vector<int32_t> CAlarmLinkWindowLinks::ScreenSplits() const
{
    std::vector<int32_t> out;
    for (const auto& [screen, record] : c_.grid.Screens())
        out.push_back(record.split);
    return out;
}

// Lists a window's links, one row each. The rows are more than display: UpdateLinkFromRow and
// OnDeleteLink rebuild a link's identity from the texts in columns 2, 3 and 7, so column order and
// contents must stay in step with them.
void CAlarmLinkWindowLinks::FillLinkList(int screen, int window)
{
    c_.linkList.DeleteAllItems();
    AlarmLinkCfg* mission = Mission();
    if (mission == nullptr)
        return;
    int serial = 0;
    // GetNextWindowLink takes no position, so the mission keeps the place in the walk. LinkCount
    // walks the same way and must not be called inside this loop.
    for (AlarmLinkCfgWindow* link = mission->GetFirstWindowLink(screen, window); link != nullptr;
         link = mission->GetNextWindowLink()) {
        // A link knows its policy, the policy its device and the device its type; the camera, the
        // source id and the alarm type of the row come from that chain.
        AlarmLinkCfgPolicy* policy = link->GetOwner();
        AlarmLinkCfgDevice* device = policy->GetOwner();
        const int row = c_.linkList.InsertItem(serial, std::to_string(serial + 1));
        ++serial;
        c_.linkList.SetItemText(row, 1, std::to_string(screen + 1) + "-" + std::to_string(window + 1));
        c_.linkList.SetItemText(row, 2, device->GetId());
        c_.linkList.SetItemText(row, 3, policy->cameraId);
        c_.linkList.SetItemText(row, 4, std::to_string(link->stay));
        c_.linkList.SetItemText(row, 5, policy->prePoint == 255 ? std::string() : std::to_string(policy->prePoint));
        c_.linkList.SetItemText(row, 6, StreamText(link->subStream));
        // The type is stored as translated text. Reading it back with AlarmTypeFromText relies on
        // the same translator.
        c_.linkList.SetItemText(row, 7, Translate()(AlarmTypeKey(device->GetOwner()->type)));
    }
}

void CAlarmLinkWindowLinks::SelectFirstWindow()
{
    selectedScreen_ = 0;
    selectedWindow_ = 0;
    FillLinkList(0, 0);
}

// The grid reports screen and window counted from 1, the members and the mission count from 0: (1,
// 1) selects screen 0, window 0. The picker is hidden first, if the editor supplied a way to do
// so.
void CAlarmLinkWindowLinks::OnScreenWindowSelected(int screen, int window)
{
    if (editor_.hidePicker)
        editor_.hidePicker();
    selectedScreen_ = screen - 1;
    selectedWindow_ = window - 1;
    FillLinkList(screen - 1, window - 1);
}

// A new split changes which windows the screen has, so their counts are shown again before the
// change is reported to the editor.
void CAlarmLinkWindowLinks::OnScreenSplitChanged(int screen)
{
    ShowScreenLinkCounts(screen);
    Edited();
}

// Reads the row's texts and passes stay and stream to the mission for the link they identify. An
// edit must therefore be in its cell before this is called. The row is taken to belong to the
// selected window; its column 1 is not consulted.
void CAlarmLinkWindowLinks::UpdateLinkFromRow(int row)
{
    AlarmLinkCfg* mission = Mission();
    if (mission == nullptr)
        return;
    AlarmLinkSource source;
    CopyId(source.deviceId, c_.linkList.GetItemText(row, 2));
    CopyId(source.cameraId, c_.linkList.GetItemText(row, 3));
    source.type = matrixalarmlink::AlarmTypeFromText(Translate(), c_.linkList.GetItemText(row, 7));
    const int stay = monitorpages::ReadNumber(c_.linkList.GetItemText(row, 4));
    // Stream 1 is the main one, shown as "Major" in the editor's language; another text counts as
    // stream 2.
    const int stream = c_.linkList.GetItemText(row, 6) == Translate()("Major") ? 1 : 2;
    mission->SetWindowLinkParams(selectedScreen_, selectedWindow_, source, stream, stay);
}

// Applies a new stay to cell and mission. A row that no longer exists or an unchanged text does
// nothing, so the mission is not reported as edited without need. A text CheckStay refuses brings
// up its message and leaves the cell alone.
void CAlarmLinkWindowLinks::EditStay(int row, const std::string& text)
{
    if (row < 0 || row >= c_.linkList.GetItemCount())
        return;
    const std::string cell = c_.linkList.GetItemText(row, 4);
    if (text == cell)
        return;
    if (const std::string message = AlarmLinkEditorState::CheckStay(text); !message.empty()) {
        Box(&c_.editor, message);
        return;
    }
    c_.linkList.SetItemText(row, 4, text);
    UpdateLinkFromRow(row);
    Edited();
}

void CAlarmLinkWindowLinks::EditStream(int row, const std::string& text)
{
    if (row < 0 || row >= c_.linkList.GetItemCount())
        return;
    const std::string camera = c_.linkList.GetItemText(row, 3);
    // Without the hasSubStream service a camera counts as having no second stream.
    const bool sub = services_.hasSubStream && services_.hasSubStream(camera);
    std::string value = text;
    if (!sub) {
        // No second stream: no editor opens, an auxiliary stream becomes the main one.
        if (c_.linkList.GetItemText(row, 6) != Translate()("Accessory"))
            return;
        value = Translate()("Major");
    }
    // Choosing the stream already shown ends here, before mission and editor are touched.
    if (value == c_.linkList.GetItemText(row, 6))
        return;
    c_.linkList.SetItemText(row, 6, value);
    UpdateLinkFromRow(row);
    Edited();
}

// Opens the editor for the clicked cell: an edit for the stay (column 4), a combo for the stream
// (column 6). Clicks on other columns or below the rows are ignored. The value is applied when
// that control loses the focus.
void CAlarmLinkWindowLinks::OnLinkListClick(int row, int column)
{
    if (row < 0 || row >= c_.linkList.GetItemCount() || (column != 4 && column != 6))
        return;
    editRow_ = row;
    editColumn_ = column;
    RECT cell{};
    c_.linkList.GetItemRect(row, &cell);
    // The cell's left edge is the row's left plus the widths of the columns before it. With widths
    // 40, 60, 100 and 100, column 4 starts 300 pixels into the row.
    int left = cell.left;
    for (int c = 0; c < column; ++c)
        left += c_.linkList.GetColumnWidth(c);
    cell.left = left;
    cell.right = left + c_.linkList.GetColumnWidth(column);
    // The cell editors are placed in the editor's coordinates and not in the list's, so the
    // rectangle goes through screen coordinates.
    c_.linkList.ClientToScreen(&cell);
    c_.editor.ScreenToClient(&cell);
    const std::string text = c_.linkList.GetItemText(row, column);
    if (column == 4) {
        c_.stayEdit.MoveWindow(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
        c_.stayEdit.SetWindowText(text);
        c_.stayEdit.ShowWindow(SW_SHOW);
        c_.stayEdit.SetFocus();
        // Selects the whole text, so that typing replaces the old stay.
        c_.stayEdit.SetSel(0, -1);
        return;
    }
    const std::string camera = c_.linkList.GetItemText(row, 3);
    if (services_.hasSubStream && services_.hasSubStream(camera)) {
        c_.streamCombo.MoveWindow(cell.left - 1, cell.top, cell.right - cell.left, cell.bottom - cell.top + 50);
        c_.streamCombo.ShowWindow(SW_SHOW);
        c_.streamCombo.SetFocus();
        // Searches the list from its start for the cell's text and falls back to the first entry
        // when the text is not in it.
        const int index = c_.streamCombo.FindStringExact(-1, text);
        c_.streamCombo.SetCurSel(index >= 0 ? index : 0);
        return;
    }
    EditStream(row, text);  // no second stream: an auxiliary stream becomes the main one
}

// Applies the stay when the edit loses the focus. The edit is hidden before the text is checked,
// so a further focus loss, for instance while the message box is up, stops at the visibility test.
void CAlarmLinkWindowLinks::OnStayEditKillFocus()
{
    if (!c_.stayEdit.IsWindowVisible())
        return;
    c_.stayEdit.ShowWindow(SW_HIDE);
    // The list may have been refilled while the edit was open, so the remembered row is checked
    // against the present row count.
    if (editRow_ < 0 || editRow_ >= c_.linkList.GetItemCount())
        return;
    const std::string cell = c_.linkList.GetItemText(editRow_, 4);
    const std::string text = c_.stayEdit.GetWindowText();
    EditStay(editRow_, text);
    if (c_.linkList.GetItemText(editRow_, 4) != text)
        c_.stayEdit.SetWindowText(cell);  // refused: the edit gets the cell's text back
}

// Works like the stay edit's handler: hide first, then apply. With nothing selected in the combo
// the cell keeps its stream.
void CAlarmLinkWindowLinks::OnStreamComboKillFocus()
{
    if (!c_.streamCombo.IsWindowVisible())
        return;
    c_.streamCombo.ShowWindow(SW_HIDE);
    if (editRow_ < 0 || editRow_ >= c_.linkList.GetItemCount() || c_.streamCombo.GetCurSel() < 0)
        return;
    std::string text;
    c_.streamCombo.GetLBText(c_.streamCombo.GetCurSel(), text);
    EditStream(editRow_, text);
}

// Deletes the selected row's link after a question. Without a selected row GetNextItem gives -1,
// and CheckDeleteLink decides from the row whether there is a question to ask or just a message to
// show.
void CAlarmLinkWindowLinks::OnDeleteLink()
{
    const int row = c_.linkList.GetNextItem(-1, LVNI_SELECTED);
    const AlarmLinkEditorState::Step step = AlarmLinkEditorState::CheckDeleteLink(row);
    if (!step.question) {
        Box(&c_.editor, step.message);
        return;
    }
    if (Box(&c_.editor, step.message, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The window comes from the row's own column 1 and not from the selected window, so the link
    // removed is the one the row names.
    const auto [screen, window] = AlarmLinkEditorState::WindowOf(c_.linkList.GetItemText(row, 1));
    AlarmLinkSource source;
    CopyId(source.deviceId, c_.linkList.GetItemText(row, 2));
    CopyId(source.cameraId, c_.linkList.GetItemText(row, 3));
    source.type = matrixalarmlink::AlarmTypeFromText(Translate(), c_.linkList.GetItemText(row, 7));
    AlarmLinkCfg* mission = Mission();
    // The row goes only after the mission has removed the link, so a link the mission did not
    // remove stays listed.
    if (mission != nullptr && mission->RemoveWindowLink(screen, window, source)) {
        ShowLinkCount(screen, window);
        c_.linkList.DeleteItem(row);
    }
}
