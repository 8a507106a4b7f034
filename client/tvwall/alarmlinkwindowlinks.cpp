// The alarm-link editor's window links: the links a window of the TV wall holds (dropped from the
// mapped tree, listed, edited in their cells, deleted) and the counts the grid shows.
#include "client/tvwall/alarmlinkwindowlinks.h"

#include <cstring>

#include "client/monitor/monitorpageservices.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "model/documents/xmlalarmlinktvwallparser.h"

using matrixalarmlink::AlarmTypeKey;
using matrixalarmlink::CopyId;

namespace {

constexpr int kMaxShownCount = 6;

}  // namespace

void CAlarmLinkWindowLinks::AddLinkToWindow(HTREEITEM item, const std::string& text)
{
    const LinkKey* key = dlg_.KeyOf(item);
    if (key == nullptr)
        return;
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
        return;
    const int screen = monitorpages::ReadNumber(text.substr(0, dash)) - 1;
    const int window = monitorpages::ReadNumber(text.substr(dash + 1)) - 1;
    AlarmLinkCfg* mission = dlg_.Mission();
    if (mission != nullptr) {
        AlarmLinkSource source;
        std::memcpy(source.deviceId, key->source, sizeof source.deviceId);
        std::memcpy(source.cameraId, key->camera, sizeof source.cameraId);
        source.type = key->type;
        if (!mission->AddWindowLink(source, screen, window, 1, 20)) {
            Box(&dlg_, "This window has kidnappered thie alarm type!");
            return;
        }
    }
    dlg_.selectedScreen_ = screen;
    dlg_.selectedWindow_ = window;
    ShowLinkCount(screen, window);
    FillLinkList(screen, window);
    dlg_.state_.Edited();
}

int CAlarmLinkWindowLinks::LinkCount(int screen, int window)
{
    if (dlg_.missionId_ == -1)
        return 0;
    AlarmLinkCfg* mission = dlg_.Mission();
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
    if (n >= 0 && dlg_.grid_.GetSafeHwnd() != 0)
        dlg_.grid_.ShowStatePicture(screen, window, std::to_string(n).c_str());
}

void CAlarmLinkWindowLinks::ShowScreenLinkCounts(int screen)
{
    const TVWallScreenInfo* record = dlg_.grid_.FindScreen(screen);
    const int split = record != nullptr ? record->split : 0;
    for (int window = 0; window < split; ++window)
        ShowLinkCount(screen, window);
}

std::vector<int32_t> CAlarmLinkWindowLinks::ScreenSplits() const
{
    std::vector<int32_t> out;
    for (const auto& [screen, record] : dlg_.grid_.Screens())
        out.push_back(record.split);
    return out;
}

void CAlarmLinkWindowLinks::FillLinkList(int screen, int window)
{
    dlg_.linkList_.DeleteAllItems();
    AlarmLinkCfg* mission = dlg_.Mission();
    if (mission == nullptr)
        return;
    int serial = 0;
    for (AlarmLinkCfgWindow* link = mission->GetFirstWindowLink(screen, window); link != nullptr;
         link = mission->GetNextWindowLink()) {
        AlarmLinkCfgPolicy* policy = link->GetOwner();
        AlarmLinkCfgDevice* device = policy->GetOwner();
        const int row = dlg_.linkList_.InsertItem(serial, std::to_string(serial + 1));
        ++serial;
        dlg_.linkList_.SetItemText(row, 1, std::to_string(screen + 1) + "-" + std::to_string(window + 1));
        dlg_.linkList_.SetItemText(row, 2, device->GetId());
        dlg_.linkList_.SetItemText(row, 3, policy->cameraId);
        dlg_.linkList_.SetItemText(row, 4, std::to_string(link->stay));
        dlg_.linkList_.SetItemText(row, 5, policy->prePoint == 255 ? std::string() : std::to_string(policy->prePoint));
        dlg_.linkList_.SetItemText(row, 6, StreamText(link->subStream));
        dlg_.linkList_.SetItemText(row, 7, Translate()(AlarmTypeKey(device->GetOwner()->type)));
    }
}

void CAlarmLinkWindowLinks::OnScreenWindowSelected(int screen, int window)
{
    dlg_.HidePicker();
    dlg_.selectedScreen_ = screen - 1;
    dlg_.selectedWindow_ = window - 1;
    FillLinkList(screen - 1, window - 1);
}

void CAlarmLinkWindowLinks::OnScreenSplitChanged(int screen)
{
    ShowScreenLinkCounts(screen);
    dlg_.state_.Edited();
}

void CAlarmLinkWindowLinks::UpdateLinkFromRow(int row)
{
    AlarmLinkCfg* mission = dlg_.Mission();
    if (mission == nullptr)
        return;
    AlarmLinkSource source;
    CopyId(source.deviceId, dlg_.linkList_.GetItemText(row, 2));
    CopyId(source.cameraId, dlg_.linkList_.GetItemText(row, 3));
    source.type = matrixalarmlink::AlarmTypeFromText(Translate(), dlg_.linkList_.GetItemText(row, 7));
    const int stay = monitorpages::ReadNumber(dlg_.linkList_.GetItemText(row, 4));
    const int stream = dlg_.linkList_.GetItemText(row, 6) == Translate()("Major") ? 1 : 2;
    mission->SetWindowLinkParams(dlg_.selectedScreen_, dlg_.selectedWindow_, source, stream, stay);
}

void CAlarmLinkWindowLinks::EditStay(int row, const std::string& text)
{
    if (row < 0 || row >= dlg_.linkList_.GetItemCount())
        return;
    const std::string cell = dlg_.linkList_.GetItemText(row, 4);
    if (text == cell)
        return;
    if (const std::string message = AlarmLinkEditorState::CheckStay(text); !message.empty()) {
        Box(&dlg_, message);
        return;
    }
    dlg_.linkList_.SetItemText(row, 4, text);
    UpdateLinkFromRow(row);
    dlg_.state_.Edited();
}

void CAlarmLinkWindowLinks::EditStream(int row, const std::string& text)
{
    if (row < 0 || row >= dlg_.linkList_.GetItemCount())
        return;
    const std::string camera = dlg_.linkList_.GetItemText(row, 3);
    const bool sub = dlg_.services_.hasSubStream && dlg_.services_.hasSubStream(camera);
    std::string value = text;
    if (!sub) {
        // No second stream: no editor opens, an auxiliary stream becomes the main one.
        if (dlg_.linkList_.GetItemText(row, 6) != Translate()("Accessory"))
            return;
        value = Translate()("Major");
    }
    if (value == dlg_.linkList_.GetItemText(row, 6))
        return;
    dlg_.linkList_.SetItemText(row, 6, value);
    UpdateLinkFromRow(row);
    dlg_.state_.Edited();
}

void CAlarmLinkWindowLinks::OnLinkListClick(int row, int column)
{
    if (row < 0 || row >= dlg_.linkList_.GetItemCount() || (column != 4 && column != 6))
        return;
    dlg_.editRow_ = row;
    dlg_.editColumn_ = column;
    RECT cell{};
    dlg_.linkList_.GetItemRect(row, &cell);
    int left = cell.left;
    for (int c = 0; c < column; ++c)
        left += dlg_.linkList_.GetColumnWidth(c);
    cell.left = left;
    cell.right = left + dlg_.linkList_.GetColumnWidth(column);
    dlg_.linkList_.ClientToScreen(&cell);
    dlg_.ScreenToClient(&cell);
    const std::string text = dlg_.linkList_.GetItemText(row, column);
    if (column == 4) {
        dlg_.stayEdit_.MoveWindow(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top);
        dlg_.stayEdit_.SetWindowText(text);
        dlg_.stayEdit_.ShowWindow(SW_SHOW);
        dlg_.stayEdit_.SetFocus();
        dlg_.stayEdit_.SetSel(0, -1);
        return;
    }
    const std::string camera = dlg_.linkList_.GetItemText(row, 3);
    if (dlg_.services_.hasSubStream && dlg_.services_.hasSubStream(camera)) {
        dlg_.streamCombo_.MoveWindow(cell.left - 1, cell.top, cell.right - cell.left, cell.bottom - cell.top + 50);
        dlg_.streamCombo_.ShowWindow(SW_SHOW);
        dlg_.streamCombo_.SetFocus();
        const int index = dlg_.streamCombo_.FindStringExact(-1, text);
        dlg_.streamCombo_.SetCurSel(index >= 0 ? index : 0);
        return;
    }
    EditStream(row, text);  // no second stream: an auxiliary stream becomes the main one
}

void CAlarmLinkWindowLinks::OnStayEditKillFocus()
{
    if (!dlg_.stayEdit_.IsWindowVisible())
        return;
    dlg_.stayEdit_.ShowWindow(SW_HIDE);
    if (dlg_.editRow_ < 0 || dlg_.editRow_ >= dlg_.linkList_.GetItemCount())
        return;
    const std::string cell = dlg_.linkList_.GetItemText(dlg_.editRow_, 4);
    const std::string text = dlg_.stayEdit_.GetWindowText();
    EditStay(dlg_.editRow_, text);
    if (dlg_.linkList_.GetItemText(dlg_.editRow_, 4) != text)
        dlg_.stayEdit_.SetWindowText(cell);  // refused: the edit gets the cell's text back
}

void CAlarmLinkWindowLinks::OnStreamComboKillFocus()
{
    if (!dlg_.streamCombo_.IsWindowVisible())
        return;
    dlg_.streamCombo_.ShowWindow(SW_HIDE);
    if (dlg_.editRow_ < 0 || dlg_.editRow_ >= dlg_.linkList_.GetItemCount() || dlg_.streamCombo_.GetCurSel() < 0)
        return;
    std::string text;
    dlg_.streamCombo_.GetLBText(dlg_.streamCombo_.GetCurSel(), text);
    EditStream(dlg_.editRow_, text);
}

void CAlarmLinkWindowLinks::OnDeleteLink()
{
    const int row = dlg_.linkList_.GetNextItem(-1, LVNI_SELECTED);
    const AlarmLinkEditorState::Step step = AlarmLinkEditorState::CheckDeleteLink(row);
    if (!step.question) {
        Box(&dlg_, step.message);
        return;
    }
    if (Box(&dlg_, step.message, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const auto [screen, window] = AlarmLinkEditorState::WindowOf(dlg_.linkList_.GetItemText(row, 1));
    AlarmLinkSource source;
    CopyId(source.deviceId, dlg_.linkList_.GetItemText(row, 2));
    CopyId(source.cameraId, dlg_.linkList_.GetItemText(row, 3));
    source.type = matrixalarmlink::AlarmTypeFromText(Translate(), dlg_.linkList_.GetItemText(row, 7));
    AlarmLinkCfg* mission = dlg_.Mission();
    if (mission != nullptr && mission->RemoveWindowLink(screen, window, source)) {
        ShowLinkCount(screen, window);
        dlg_.linkList_.DeleteItem(row);
    }
}
