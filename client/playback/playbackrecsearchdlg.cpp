/*
 * Searches a day's recordings for a camera selected in the device tree or for several gathered in
 * the multi-play list. A click on a calendar day runs SearchByDate, which clears the last search,
 * builds one RECORD_QUERY per accepted camera and sends the first; QueryNext moves on to the one
 * after. A query travels by sequence number: its contents lie in the store and the command carries
 * the number. rows_ holds the chosen cameras and queries_ the searches made from them, while
 * single_ stands in when queries_ is empty. A timer watches the wait for an answer and
 * OnQueryTimeout repeats, advances or gives up.
 */
#include "client/playback/playbackrecsearchdlg.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/shell/initlanguage.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/cdc.h"
#include "platform/ui/localmoment.h"
#include "platform/ui/sysinfo.h"
#include "platform/win/filepath.h"
#include "platform/win/process.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using namespace recsearch;

namespace {

constexpr DWORD kRecSearchRadio = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;

// Compared with what GetDeviceStatus returns, and also assumed when there is no store, so cameras
// then count as offline.
constexpr int32_t kOffline = 2;
constexpr unsigned kTreeFlags = 0x200007;  // departments, devices, channels, matrices
// Measured on the resolved path: 259 characters are accepted, while 260 are reported as if the
// tool did not exist.
constexpr size_t kMaxToolPath = 259;
const COLORREF kRadioBack = RGB(150, 199, 239);
const COLORREF kRadioText = RGB(0, 0, 0);
constexpr const char* kSkinFile = "playback_search_config.ini";

// strnlen stops at the first zero byte or at size, so a field filled to its last byte with no
// terminator is not read past its end.
std::string Text(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

}  // namespace

// ---- rules ---------------------------------------------------------------------------------

namespace recsearch {

// Finds the row by its first number, then takes the column for the source: uiType 5 gives 8 for
// source 3 but 5 for sources 1 and 2. A source outside 1 to 3, or a type without a row such as 2,
// gives 6.
int RecordTypeFor(int source, int uiType)
{
    // The operator's type, the type a device (source 1 or 2) asks for, the type the centre (3) asks for.
    static constexpr int kRecordTypes[][3] = {{1, 1, 1}, {3, 2, 2}, {4, 3, 3}, {5, 5, 8}, {6, 6, 7}};
    if (source < 1 || source > 3)
        return 6;
    for (const auto& row : kRecordTypes)
        if (row[0] == uiType)
            return source == 3 ? row[2] : row[1];
    return 6;
}

// Both ends are inclusive, from 0:00:00 to 23:59:59 of the day. The outputs are written only on
// success, so a caller's values survive a refused date.
bool DayRange(int year, int month, int day, int64_t* start, int64_t* end)
{
    // A coarse check that does not know month lengths: 31 April passes here, and what becomes of
    // it depends on LocalMoment.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // The two ends are converted separately, because adding 86399 seconds to the first would miss
    // 23:59:59 on a day when the clocks change.
    const int64_t first = LocalMoment(year, month, day);
    const int64_t last = LocalMoment(year, month, day, 23, 59, 59);
    if (first == -1 || last == -1)
        return false;
    *start = first;
    *end = last;
    return true;
}

// Adds a separator only where one is missing: "/opt/app" and "/opt/app/" with tool 2 both give
// "/opt/app/tools/tool_2/Kolvex". An empty folder gives a relative path.
std::string ToolProgram(const std::string& programFolder, int tool)
{
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder + "tools/tool_" + std::to_string(tool) + "/Kolvex";
}

// Tool 2 is started with the single argument "second"; other numbers get an empty list.
std::vector<std::string> ToolArguments(int tool)
{
    if (tool == 2)
        return {"second"};
    return {};
}

}  // namespace recsearch

// ---- the skin ------------------------------------------------------------------------------

void PlaybackRecSearchDlgBmp::LoadControls()
{
    LoadPageButtons({"RecordSearch", "AlarmSearch", "LocalPlayback", "TagSearch"});
    const std::string& path = SkinFilePath();
    // The id given here is the one OnCommand answers with OnMultiPlayToggled.
    CreateSkinButton("MultiPlay", "MainButtons", path, &m_btnMultiPlay, IDC_RECSEARCH_MULTIPLAY);
    CreateSkinStatic("MultiPlayEnable", "StaticText", path, &m_multiPlayLabel);
    m_btnMultiPlay.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    m_btnMultiPlay.SetText(qel::toolkit::Translate("MultiPlay"));
    // The size is in tenths of a point, so 80 means 8 points. The label borrows the font without
    // owning it, which is why the font is a member and not a local.
    m_labelFont.CreatePointFont(80, "DejaVu Sans");
    m_multiPlayLabel.SetFont(&m_labelFont);
    m_multiPlayLabel.SetText(qel::toolkit::Translate("MultiPlay enable"));
}

// ---- the page ------------------------------------------------------------------------------

CPlaybackRecSearchDlg::CPlaybackRecSearchDlg(RecordSearchHost host)
    : CSearchPageOver(IDD_PLAYBACK_RECSEARCH, std::move(host), searchpage::kPageRecord, true,
                      {{"Button", "all", IDC_RECSEARCH_ALL, 2, 160, 44, 12, kRecSearchRadio | WS_GROUP},
                       {"Button", "", IDC_RECSEARCH_DEVICE, 50, 160, 12, 12, kRecSearchRadio},
                       {"Static", "device", IDC_RECSEARCH_DEVICE_LABEL, 62, 160, 40, 12, WS_CHILD | WS_VISIBLE},
                       {"Button", "", IDC_RECSEARCH_PLATFORM, 104, 160, 12, 12, kRecSearchRadio},
                       {"Static", "platform", IDC_RECSEARCH_PLATFORM_LABEL, 116, 160, 46, 12, WS_CHILD | WS_VISIBLE},
                       {"Button", "FileList", IDC_RECSEARCH_FILELIST, 2, 400, 50, 14, searchpage::kItemStyle},
                       {"Button", "TimeDownload", IDC_RECSEARCH_TIMEDOWNLOAD, 56, 400, 50, 14, searchpage::kItemStyle},
                       {"Button", "Convert", IDC_RECSEARCH_CONVERT, 110, 400, 52, 14, searchpage::kItemStyle},
                       {"Static", "", IDC_RECSEARCH_QUERY_STATUS, 2, 390, 80, 8, WS_CHILD},
                       {"Static", "", IDC_RECSEARCH_DEVICE_NAME, 84, 390, 80, 8, WS_CHILD}})
{
    // OnCommand has no case for this button; the page base is told its id instead.
    SetRecordListButton(IDC_RECSEARCH_FILELIST);
}

CPlaybackRecSearchDlg::~CPlaybackRecSearchDlg()
{
    // The window goes while this class's members still exist. Left to a base destructor, it would
    // close after the lists, the brush and the menu its handlers use were gone.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

BOOL CPlaybackRecSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateItems();
    // Must precede the SkinRect calls below, which read their positions from the loaded skin.
    LoadSkin(kSkinFile);

    // The trees, the multi-play list and the calendar, placed from [MainControl].
    const RECT listRect = SkinRect("List_Position", RECT{4, 290, 246, 378});
    CreateTrees(SkinRect("Tree_Position", RECT{4, 80, 246, 240}));
    // A node dragged out of the tree comes back as WM_TREE_DROP_LIST in WindowProc.
    tree_.m_dragEnabled = 1;
    // Single selection matters: the handlers ask for the first selected row and treat it as the
    // current one.
    list_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, listRect, this,
                 IDC_RECSEARCH_MULTIPLAY_LIST);
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // The column is 4 pixels narrower than the list: a list from 4 to 246 is 242 wide and gets a
    // column of 238.
    list_.InsertColumn(0, PageHost().translate("MutiPlay Channel List"), LVCFMT_LEFT,
                       listRect.right - listRect.left - 4);
    PlaceChoice();
    PlaceSearchBox(true);
    Place(IDC_RECSEARCH_CONVERT, SkinRect("ConvertBtn_Position", RECT{164, 598, 246, 620}),
          !ChineseLanguage() && !host_.chineseLanguage);
    Place(IDC_RECSEARCH_FILELIST, SkinRect("FileListBtn_Position", RECT{4, 598, 80, 620}), true);
    Place(IDC_RECSEARCH_TIMEDOWNLOAD, SkinRect("TimeDownloadBtn_Position", RECT{84, 598, 160, 620}), true);
    radioBrush_.CreateSolidBrush(kRadioBack);

    calendar_.SetOwner(PlaybackMonthGrid::kRecordSearch,
                       [this](int year, int month, int day) { SearchByDate(year, month, day); });
    if (calendar_.Create(this)) {
        calendar_.MoveWindow(SkinRect("Data_Ctrl_Position", RECT{5, 382, 245, 594}));
        calendar_.ShowWindow(SW_SHOW);
    }
    convertMenu_.CreatePopupMenu();
    convertMenu_.AppendMenu(MF_STRING, ID_RECSEARCH_CONVERT_TOOL1, PageHost().translate("ConvertTool1").c_str());
    convertMenu_.AppendMenu(MF_STRING, ID_RECSEARCH_CONVERT_TOOL2, PageHost().translate("ConvertTool2").c_str());
    MakeSearchMenu(false);
    OnSearchMode(0);
    ReloadDeviceTree();
    // A visitor session cannot ask the platform, so that radio is disabled and the choice is moved
    // to the device. This comes before ShowChoice, which then checks the right radio.
    if (host_.store != nullptr && host_.store->Visitor() != 0) {
        if (CWnd* platform = GetDlgItem(IDC_RECSEARCH_PLATFORM))
            platform->EnableWindow(FALSE);
        choice_ = kDevice;
    }
    ShowChoice();
    EnablePageButtons();
    return TRUE;
}

// The skin keys do not match the choices they place: Radio_All_Position holds "device",
// Radio_Dev_Position holds "platform" and Radio_Any_Position holds "all".
void CPlaybackRecSearchDlg::PlaceChoice()
{
    // The radio buttons: "device" and "platform" are a radio with a label after it.
    RECT r = SkinRect("Radio_All_Position", RECT{74, 244, 150, 262});
    // The first 20 pixels take the radio and the rest its label: a rectangle from 74 to 150 gives
    // a radio at 74 to 94 and a label at 94 to 150.
    Place(IDC_RECSEARCH_DEVICE, RECT{r.left, r.top, r.left + 20, r.bottom}, true);
    Place(IDC_RECSEARCH_DEVICE_LABEL, RECT{r.left + 20, r.top, r.right, r.bottom}, true);
    r = SkinRect("Radio_Dev_Position", RECT{154, 244, 236, 262});
    Place(IDC_RECSEARCH_PLATFORM, RECT{r.left, r.top, r.left + 20, r.bottom}, true);
    // This label reaches 10 pixels past the skin's rectangle, so 154 to 236 puts it at 174 to 246.
    Place(IDC_RECSEARCH_PLATFORM_LABEL, RECT{r.left + 20, r.top, r.right + 10, r.bottom}, true);
    if (CWnd* label = GetDlgItem(IDC_RECSEARCH_DEVICE_LABEL))
        label->SetWindowText(PageHost().translate("device"));
    if (CWnd* label = GetDlgItem(IDC_RECSEARCH_PLATFORM_LABEL))
        label->SetWindowText(PageHost().translate("platform"));
    Place(IDC_RECSEARCH_ALL, SkinRect("Radio_Any_Position", RECT{4, 244, 70, 262}), true);
}

HBRUSH CPlaybackRecSearchDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (wnd == nullptr)
        return brush;
    const int id = wnd->GetDlgCtrlID();
    // The radios and the labels beside them share the light band: dark text on it, whatever the
    // skin's text colour (a light one on a dark skin would not read there).
    const bool radio = id >= static_cast<int>(IDC_RECSEARCH_ALL) && id <= static_cast<int>(IDC_RECSEARCH_PLATFORM);
    const bool label =
        id == static_cast<int>(IDC_RECSEARCH_DEVICE_LABEL) || id == static_cast<int>(IDC_RECSEARCH_PLATFORM_LABEL);
    if (radio || label) {
        // Without this the text would be drawn on a box of the device context's own background
        // colour instead of on the brush.
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(kRadioText);
        // The brush is used after this returns, so it has to be a member that lives as long as the
        // dialog.
        return &radioBrush_;
    }
    return brush;
}

// ---- controls --------------------------------------------------------------------------------

void CPlaybackRecSearchDlg::ShowChoice()
{
    // The order must follow the values of choice_, since the loop compares the index with it. Each
    // radio is set explicitly because SetCheck does not clear the others of its group.
    const UINT ids[] = {IDC_RECSEARCH_ALL, IDC_RECSEARCH_DEVICE, IDC_RECSEARCH_PLATFORM};
    for (int i = 0; i < 3; ++i) {
        if (auto* radio = dynamic_cast<CButton*>(GetDlgItem(static_cast<int>(ids[i]))))
            radio->SetCheck(i == choice_ ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CPlaybackRecSearchDlg::SetChoice(int choice)
{
    // Values out of range go to the nearest end, so -1 becomes 0 and 5 becomes 2. The new choice
    // affects queries built later; those already made keep their source.
    choice_ = std::clamp(choice, 0, 2);
    if (host_.store != nullptr && host_.store->Visitor() != 0 && choice_ == kPlatform)
        choice_ = kDevice;
    ShowChoice();
}

BOOL CPlaybackRecSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // The page base gets the command first, and what it handles never reaches the switch.
    if (OnPageCommand(id, code))
        return TRUE;
    switch (id) {
        case IDC_RECSEARCH_TIMEDOWNLOAD:
            OnTimeDownload();
            return TRUE;
        case IDC_RECSEARCH_CONVERT: {
            POINT p{};
            GetCursorPos(&p);
            // The chosen entry arrives as another command to this window and lands in the tool
            // cases below. The menu expects screen coordinates, which is what GetCursorPos gives.
            convertMenu_.TrackPopupMenu(TPM_LEFTALIGN, p.x, p.y, this);
            return TRUE;
        }
        case ID_RECSEARCH_CONVERT_TOOL1:
            OnConvertTool(1);
            return TRUE;
        case ID_RECSEARCH_CONVERT_TOOL2:
            OnConvertTool(2);
            return TRUE;
        case IDC_RECSEARCH_MULTIPLAY:
            OnMultiPlayToggled();
            return TRUE;
        case IDC_RECSEARCH_ALL:
        case IDC_RECSEARCH_DEVICE:
        case IDC_RECSEARCH_PLATFORM:
            // The three ids must be consecutive, in the order all, device, platform, because the
            // difference is the choice: all gives 0, device 1 and platform 2.
            if (code == BN_CLICKED)
                SetChoice(static_cast<int>(id - IDC_RECSEARCH_ALL));
            return TRUE;
        default:
            break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CPlaybackRecSearchDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A double click adds with dropped set to false, so a channel of an offline device is taken
    // here although a drag would refuse it.
    if (header != nullptr && header->idFrom == searchpage::kTree && header->code == NM_DBLCLK) {
        if (HTREEITEM item = tree_.GetSelectedItem())
            AddMultiPlayNode(reinterpret_cast<Node>(tree_.GetItemData(item)), false);
        return TRUE;
    }
    if (header != nullptr && header->idFrom == IDC_RECSEARCH_MULTIPLAY_LIST) {
        if (header->code == NM_DBLCLK) {
            const int row = list_.GetNextItem(-1, LVNI_SELECTED);
            if (row >= 0)
                RemoveMultiPlayRow(row);
            return TRUE;
        }
        if (header->code == LVN_ITEMCHANGED) {
            const auto* item = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
            // Moving the selection from row 0 to row 1 changes both items. Comparing with the
            // selected row lets only row 1 refresh the view and ignores the row that lost the
            // selection.
            if (item->iItem >= 0 && list_.GetNextItem(-1, LVNI_SELECTED) == item->iItem)
                OnMultiPlayRowSelected(item->iItem);
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

LRESULT CPlaybackRecSearchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // wParam carries the dragged node itself.
    if (message == WM_TREE_DROP_LIST) {
        AddMultiPlayNode(reinterpret_cast<Node>(wParam), true);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CPlaybackRecSearchDlg::OnPageTimer(UINT_PTR id)
{
    if (id == kQueryTimer)
        OnQueryTimeout();
}

// ---- the trees -------------------------------------------------------------------------------

void CPlaybackRecSearchDlg::ReloadDeviceTree()
{
    ReloadTrees(kTreeFlags, false);
}

void CPlaybackRecSearchDlg::ClearTrees()
{
    CSearchPage::ClearTrees();
    ResetMultiPlay();
}

// Returns 1 when an item was selected, otherwise 0. The id is tried as a device first; if the
// store knows no such device it is taken as a channel and found through its device's tree item.
int CPlaybackRecSearchDlg::SelectCamera(const std::string& cameraId)
{
    if (host_.store == nullptr || tree_.GetSafeHwnd() == 0)
        return 0;
    auto device = std::make_unique<DEVICE_INFO>();
    HTREEITEM item = nullptr;
    if (host_.store->GetDeviceInfo(cameraId.c_str(), device.get()) == 0) {
        auto it = idMap_.find(cameraId);
        item = it != idMap_.end() ? it->second : nullptr;
    } else {
        CHANNEL_INFO channel{};
        if (host_.store->GetChannelInfo(cameraId.c_str(), &channel) != 0)
            return 0;
        auto it = idMap_.find(Text(channel.deviceId, sizeof(channel.deviceId)));
        if (it == idMap_.end())
            return 0;
        item = tree_.GetChildItem(it->second);
        // The channel number is used as a position among the device's children, counted from 0:
        // number 2 takes the third child. If the children run out, item is null and the call
        // returns 0.
        for (int n = 0; item != nullptr && n < channel.number; ++n)
            item = tree_.GetNextSiblingItem(item);
    }
    if (item == nullptr)
        return 0;
    tree_.ExpandToItem(item);
    tree_.SelectItem(item);
    tree_.EnsureVisible(item);
    return 1;
}

// ---- cameras ---------------------------------------------------------------------------------

bool CPlaybackRecSearchDlg::CameraOf(Node node, Camera* camera) const
{
    if (node == nullptr)
        return false;
    // Two kinds of node count as a camera: a device of type IPC, searched as a whole, and a
    // channel. For a channel, deviceId names the parent, whose status decides whether it is
    // offline. The output is filled only once the checks have passed.
    const int type = view_->Type(node);
    if (type == IOrganizationView::kDevice) {
        const std::string id = view_->Id(node);
        auto device = std::make_unique<DEVICE_INFO>();
        if (host_.store == nullptr || host_.store->GetDeviceInfo(id.c_str(), device.get()) != 0 ||
            device->deviceType != DEVICE_TYPE_IPC)
            return false;
        camera->node = node;
        camera->id = id;
        camera->deviceId = id;
        camera->name = view_->Title(node);
        camera->isDevice = 1;
        camera->channel = 0;
        return true;
    }
    if (type == IOrganizationView::kChannel) {
        Node device = view_->DeviceOf(node);
        if (device == nullptr)
            return false;
        camera->node = node;
        camera->id = view_->Id(node);
        camera->deviceId = view_->Id(device);
        // A device "Gate" with a channel "Cam 2" is shown as "Gate-Cam 2".
        camera->name = view_->Title(device) + "-" + view_->Title(node);
        camera->isDevice = 0;
        camera->channel = view_->ChannelNumber(node);
        return true;
    }
    return false;
}

bool CPlaybackRecSearchDlg::SelectedCamera(Camera* camera) const
{
    return CameraOf(SelectedNode(true, true), camera);
}

// Decides whether an offline camera may still be queried, and can change the choice while doing
// so. Asking the device alone is refused, asking the platform passes, and "all" is turned into
// "platform" before passing.
bool CPlaybackRecSearchDlg::PassesOfflineRule(const Camera& camera, bool showText)
{
    const int32_t status = host_.store != nullptr ? host_.store->GetDeviceStatus(camera.deviceId.c_str()) : kOffline;
    if (status != kOffline)
        return true;
    if (choice_ == kDevice) {
        if (showText)
            Warn(PageHost().translate("Device is offline, you can't query device records"));
        return false;
    }
    if (choice_ == kAll) {
        // The switch is lasting: the radios show it, and rows handled later in the same
        // BuildQueries loop are asked with the new choice too.
        choice_ = kPlatform;
        ShowChoice();
    }
    return true;
}

RECORD_QUERY CPlaybackRecSearchDlg::MakeQuery(const Camera& camera, int64_t start, int64_t end) const
{
    RECORD_QUERY q{};
    OV_CopyString(q.id, camera.id.c_str());
    q.wholeDevice = camera.isDevice;
    q.channel = camera.channel;
    const int32_t visitor = host_.store != nullptr ? host_.store->Visitor() : 0;
    // Moves the choice from 0..2 to the 1..3 that RecordTypeFor expects. A visitor gets 2 whatever
    // the radios say.
    q.source = visitor != 0 ? 2 : choice_ + 1;
    // Type 1 maps to 1 for all three sources, so the source makes no difference to the type here.
    q.type = RecordTypeFor(q.source, 1);
    q.beginTime = start;
    q.endTime = end;
    q.retries = 0;
    q.visitor = visitor;
    return q;
}

// ---- the queries -----------------------------------------------------------------------------

bool CPlaybackRecSearchDlg::BuildQueries(int year, int month, int day)
{
    int64_t start = 0, end = 0;
    if (!DayRange(year, month, day, &start, &end))
        return false;
    // With rows in the multi-play list, the selection in the tree is ignored.
    if (!rows_.empty()) {
        queries_.clear();
        for (const Camera& camera : rows_) {
            // A refused row is left out without stopping the others; the search fails only when no
            // row is accepted.
            if (!PassesOfflineRule(camera, true))
                continue;
            queries_.push_back(MakeQuery(camera, start, end));
        }
        return !queries_.empty();
    }
    Camera camera;
    if (!SelectedCamera(&camera)) {
        Warn(PageHost().translate("Please select a camera!"));
        return false;
    }
    if (!PassesOfflineRule(camera, true))
        return false;
    single_ = MakeQuery(camera, start, end);
    return true;
}

void CPlaybackRecSearchDlg::SearchByDate(int year, int month, int day)
{
    // While an answer is awaited, a further day is ignored, so a running query is not replaced
    // halfway.
    if (timerRunning_)
        return;
    const int window = host_.selectedWindow ? host_.selectedWindow() : -1;
    // The busy check applies to window indexes 0 to 35. Without a selectedWindow callback the
    // index is -1 and the check is skipped.
    if (window >= 0 && window <= 35 && host_.windowBusy && host_.windowBusy(window)) {
        Warn(PageHost().translate("this window is playing,Please select other window!"));
        return;
    }
    // A host with its own reset replaces the local one. Either way the old search is cleared
    // before new queries are built.
    if (host_.resetSearch)
        host_.resetSearch();
    else
        ResetQueries();
    if (rows_.empty()) {
        Camera camera;
        if (!SelectedCamera(&camera)) {
            Warn(PageHost().translate("Please select a camera!"));
            return;
        }
    }
    if (!BuildQueries(year, month, day))
        return;
    // Sends just the first query; the rest wait in queries_ until QueryNext reaches them.
    StartQuery(0);
    // Follows StartQuery, so that a selection notice raised here finds the first query's sequence
    // already assigned.
    if (list_.GetItemCount() > 0) {
        list_.SetItemSelected(0, TRUE);
        list_.SetSelectionMark(0);
    }
    if (host_.showRecordSearch)
        host_.showRecordSearch();
    // Has to come after the reset above, which unlocks the calendar. ResetQueries and
    // QueryTimedOut lift this lock.
    calendar_.SetLocked(true);
}

void CPlaybackRecSearchDlg::StartQuery(int row)
{
    if (host_.store == nullptr)
        return;
    // With entries in queries_ the row is an index into them. Without any, single_ is the sole
    // query and answers to row 0 alone.
    RECORD_QUERY* query = nullptr;
    if (!queries_.empty()) {
        if (row < 0 || row >= static_cast<int>(queries_.size()))
            return;
        query = &queries_[static_cast<size_t>(row)];
        currentIndex_ = row;
    } else {
        if (row != 0)
            return;
        query = &single_;
    }
    // Each send gets a new number, including a repeat. Without a host counter the last number plus
    // one is used, so numbering starts at 1 after a reset.
    const int32_t sequence = host_.nextSequence ? host_.nextSequence() : currentSequence_ + 1;
    query->sequence = sequence;
    // The store must hold the query before the command goes out, because the command names it by
    // sequence and carries neither camera nor times.
    host_.store->SetRecordQuery(sequence, *query);
    currentSequence_ = sequence;
    SendRecordQuery(sequence, query->visitor, kListSearch);
}

// Returns 0 when another query was started and 1 when none is left. With three queries and
// currentIndex_ at 1, a call starts index 2 and the next call returns 1. A single search always
// gives 1.
int CPlaybackRecSearchDlg::QueryNext()
{
    if (currentIndex_ + 1 < static_cast<int>(queries_.size())) {
        StartQuery(currentIndex_ + 1);
        return 0;
    }
    return 1;
}

int CPlaybackRecSearchDlg::GetQueryCount() const
{
    if (!queries_.empty())
        return static_cast<int>(queries_.size());
    // Sequence 0 means never sent, since MakeQuery leaves it at 0 and StartQuery fills it in.
    return single_.sequence != 0 ? 1 : 0;
}

// For a row without a query, exact decides the answer: true gives 0, false gives the single
// search's sequence, provided queries_ is empty.
int32_t CPlaybackRecSearchDlg::GetQuerySequence(int row, bool exact) const
{
    const bool exists = row >= 0 && row < static_cast<int>(queries_.size());
    if (exists)
        return queries_[static_cast<size_t>(row)].sequence;
    if (exact)
        return 0;
    return queries_.empty() ? single_.sequence : 0;
}

int32_t CPlaybackRecSearchDlg::ShownSequence() const
{
    if (queries_.empty())
        return single_.sequence;
    int row = list_.GetSafeHwnd() != 0 ? list_.GetNextItem(-1, LVNI_SELECTED) : -1;
    // With nothing selected, or a selected row beyond the queries, the first query is the one
    // shown.
    if (row < 0 || row >= static_cast<int>(queries_.size()))
        row = 0;
    return queries_[static_cast<size_t>(row)].sequence;
}

void CPlaybackRecSearchDlg::SendRecordQuery(int32_t sequence, int32_t visitor, int32_t mode)
{
    // Kept so that a repeated single query or time span download goes out in the mode it was first
    // sent in.
    lastMode_ = mode;
    LOGIC_COMMAND c{};
    c.id = LOT_Play_QueryRecord;
    c.kind = LK_REQUEST;
    records::PlayQueryRecord{.queryId = sequence, .fromDevice = visitor, .mode = mode}.Write(c);
    QEL_LOG(LOG_INFO, "playback: record query %d sent (mode %d)", sequence, mode);
    // The timer starts even if the host has no sendCommand, so the wait still ends through
    // OnQueryTimeout.
    if (host_.sendCommand)
        host_.sendCommand(c);
    StartTimer();
}

void CPlaybackRecSearchDlg::StartTimer()
{
    BeginWait(true);
    StartPageTimer(kQueryTimer, host_.recordSearchTimeoutMs);
    timerRunning_ = true;
}

void CPlaybackRecSearchDlg::StopTimer()
{
    // The flag ties EndWait to a wait that was started, so callers such as ResetQueries may come
    // here when nothing is running.
    if (!timerRunning_)
        return;
    timerRunning_ = false;
    StopPageTimer(kQueryTimer);
    EndWait();
}

void CPlaybackRecSearchDlg::EndQueryWait()
{
    StopTimer();
}

void CPlaybackRecSearchDlg::ResetQueries()
{
    // The wait ends first, so the timer cannot fire for queries that are being removed.
    EndQueryWait();
    if (host_.store != nullptr) {
        if (single_.sequence != 0) {
            host_.store->RemoveRecordQuery(single_.sequence);
            host_.store->RemoveRecordQueryResult(single_.sequence);
        }
        for (const RECORD_QUERY& q : queries_) {
            host_.store->RemoveRecordQuery(q.sequence);
            host_.store->RemoveRecordQueryResult(q.sequence);
        }
    }
    // rows_ and the visible list are left as they are, so the same cameras can be searched again
    // for another day.
    single_ = RECORD_QUERY{};
    queries_.clear();
    currentIndex_ = 0;
    currentSequence_ = 0;
    // Nothing is awaited any more: the calendar takes days again.
    calendar_.SetLocked(false);
}

void CPlaybackRecSearchDlg::QueryTimedOut()
{
    Warn(PageHost().translate("Query Timeout"));
    // The last try is over: a day may be chosen again.
    calendar_.SetLocked(false);
}

void CPlaybackRecSearchDlg::OnQueryTimeout()
{
    // Ends the expired wait before anything else; a repeat or the next row starts a new one of its
    // own.
    EndQueryWait();
    if (host_.store == nullptr)
        return;
    if (!queries_.empty()) {
        if (currentIndex_ < 0 || currentIndex_ >= static_cast<int>(queries_.size()))
            return;
        RECORD_QUERY& row = queries_[static_cast<size_t>(currentIndex_)];
        host_.store->RemoveRecordQuery(row.sequence);
        // Counting the first send, a row goes out at most kMaxRetries + 1 times.
        if (row.retries < kMaxRetries) {
            // StartQuery gives the same entry a new sequence and does not resize queries_, so the
            // reference row stays valid for the count below.
            StartQuery(currentIndex_);
            ++row.retries;
            return;
        }
        QEL_LOG(LOG_WARNING, "playback: record query of %s got no answer", Text(row.id, sizeof(row.id)).c_str());
        // A camera that never answers is logged and the next one is tried. The user sees the
        // timeout message only when no row follows.
        if (QueryNext() != 0)
            QueryTimedOut();
        return;
    }
    RECORD_QUERY held{};
    // The count is read from the store's copy, because a time span download keeps its query there
    // and not in single_.
    if (host_.store->GetRecordQuery(currentSequence_, &held) == 0 && held.retries < kMaxRetries) {
        RECORD_QUERY copy = held;
        ++copy.retries;
        host_.store->RemoveRecordQuery(currentSequence_);
        const int32_t sequence = host_.nextSequence ? host_.nextSequence() : currentSequence_ + 1;
        copy.sequence = sequence;
        host_.store->SetRecordQuery(sequence, copy);
        currentSequence_ = sequence;
        // Only a list search moves single_ to the new number; repeating a download must not change
        // which result the list shows.
        if (lastMode_ == kListSearch)
            single_.sequence = sequence;
        single_.retries = copy.retries;
        SendRecordQuery(sequence, copy.visitor, lastMode_);
        return;
    }
    QueryTimedOut();
}

// ---- the multi-play list ---------------------------------------------------------------------

void CPlaybackRecSearchDlg::ResetMultiPlay()
{
    // Clears just the flag and the button. Unlike switching off by hand, this leaves rows_,
    // queries_ and the list filled.
    multiPlay_ = false;
    if (skin_.m_btnMultiPlay.GetSafeHwnd() != 0) {
        skin_.m_btnMultiPlay.SetFixedState(0);
        skin_.m_btnMultiPlay.Invalidate();
    }
}

void CPlaybackRecSearchDlg::OnMultiPlayToggled()
{
    multiPlay_ = !multiPlay_;
    if (skin_.m_btnMultiPlay.GetSafeHwnd() != 0) {
        skin_.m_btnMultiPlay.SetFixedState(multiPlay_ ? 1 : 0);
        skin_.m_btnMultiPlay.Invalidate();
    }
    // Switching on needs no more: the rows are added afterwards by double click or drag.
    if (multiPlay_)
        return;
    // Off: every row goes as a double click would take it.
    for (const RECORD_QUERY& q : queries_) {
        if (host_.stopPlaybacksOfChannelItem)
            host_.stopPlaybacksOfChannelItem(q);
    }
    if (CWnd* label = GetDlgItem(IDC_RECSEARCH_QUERY_STATUS))
        label->SetWindowText("");
    if (host_.refreshWindows)
        host_.refreshWindows();
    // The loop above needs the queries to stop their playbacks, so they are cleared after it. Rows
    // and list items go together, because a list row number is also an index into rows_.
    queries_.clear();
    rows_.clear();
    currentIndex_ = 0;
    list_.DeleteAllItems();
}

bool CPlaybackRecSearchDlg::AddMultiPlayNode(Node node, bool dropped)
{
    // Nothing is added while multi-play is off or once the list holds kMaxMultiPlay rows.
    if (!multiPlay_ || list_.GetItemCount() >= kMaxMultiPlay || node == nullptr)
        return false;
    Camera camera;
    if (!CameraOf(node, &camera))
        return false;  // not a camera: refused without a word
    // Applies to dragged channels only; a camera that is itself a device is taken even when
    // offline.
    if (dropped && camera.isDevice == 0 && host_.store != nullptr &&
        host_.store->GetDeviceStatus(camera.deviceId.c_str()) == kOffline)
        return false;
    // A duplicate has both the same id and the same kind, so a device and a channel that share an
    // id can stand side by side.
    for (const Camera& other : rows_) {
        if (other.isDevice == camera.isDevice && other.id == camera.id)
            return false;
    }
    const int row = list_.InsertItem(list_.GetItemCount(), camera.name);
    list_.SetItemData(row, reinterpret_cast<uintptr_t>(node));
    // Appended just as the list item was, which keeps list row n and rows_[n] the same camera.
    rows_.push_back(camera);
    return true;
}

void CPlaybackRecSearchDlg::RemoveMultiPlayRow(int row)
{
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    const Camera& camera = rows_[static_cast<size_t>(row)];
    // Searched by id and kind instead of by row number, because rows refused by the offline rule
    // or added after the search have no query.
    auto query = std::find_if(queries_.begin(), queries_.end(), [&](const RECORD_QUERY& q) {
        return Text(q.id, sizeof(q.id)) == camera.id && q.wholeDevice == camera.isDevice;
    });
    if (query != queries_.end()) {
        if (host_.stopPlaybacksOfChannelItem)
            host_.stopPlaybacksOfChannelItem(*query);
        // The host needs the query to stop its playbacks and the index needs the iterator, so both
        // steps come before the erase.
        const int index = static_cast<int>(query - queries_.begin());
        queries_.erase(query);
        // Keeps the position in step with the shortened list: with currentIndex_ at 2, removing
        // query 1 makes it 1, still the same query. It never drops below 0.
        if (currentIndex_ >= index && currentIndex_ > 0)
            --currentIndex_;
    }
    rows_.erase(rows_.begin() + row);
    list_.DeleteItem(row);
    // The row above takes the selection: removing row 3 selects row 2, and removing row 0 selects
    // the new row 0.
    const int above = std::max(0, row - 1);
    if (list_.GetItemCount() > 0) {
        list_.SetItemSelected(above, TRUE);
        list_.SetSelectionMark(above);
    }
}

void CPlaybackRecSearchDlg::OnMultiPlayRowSelected(int row)
{
    // Asks for an exact match, so a row without a query passes 0 and not the sequence of a single
    // search.
    if (host_.refreshTypeView)
        host_.refreshTypeView(GetQuerySequence(row, true));
}

// ---- download by time span, the conversion tool ----------------------------------------------

void CPlaybackRecSearchDlg::OnTimeDownload()
{
    Camera camera;
    if (!SelectedCamera(&camera)) {
        Warn(PageHost().translate("Please select a camera!"));
        return;
    }
    // A missing store counts as no right, which also guarantees a store for the rest of the
    // method. Checking here, before the offline rule, means a refused camera cannot change the
    // choice.
    if (host_.store == nullptr || host_.store->CheckRight(camera.id.c_str(), camera.isDevice != 0, false,
                                                          RIGHT_DOWNLOAD) != RIGHT_CHECK_GRANTED) {
        Warn(PageHost().translate("No right to download") + "-" + camera.id);
        return;
    }
    if (!PassesOfflineRule(camera, true))
        return;
    int year = 0, month = 0, day = 0;
    calendar_.GetSelectedDate(&year, &month, &day);
    int64_t start = 0, end = 0;
    // The calendar's day is handed to the host, which fills in the span; a false answer or a
    // missing callback ends the download quietly.
    if (!host_.timeSpan || !host_.timeSpan(year, month, day, camera.name, &start, &end))
        return;
    // A reversed span is dropped without a message, while equal ends are let through.
    if (end < start)
        return;
    RECORD_QUERY q = MakeQuery(camera, start, end);
    const int32_t sequence = host_.nextSequence ? host_.nextSequence() : currentSequence_ + 1;
    q.sequence = sequence;
    // The query lives in the store under currentSequence_ and is not copied to single_, so the
    // list search keeps its own sequence.
    host_.store->SetRecordQuery(sequence, q);
    currentSequence_ = sequence;
    SendRecordQuery(sequence, q.visitor, kTimeSpanDownload);
}

void CPlaybackRecSearchDlg::OnConvertTool(int tool)
{
    const std::string wanted = ToolProgram(host_.programFolder, tool);
    const std::string program = qel::ResolvePath(wanted);
    std::error_code error;
    // The overload with an error code reports a failed lookup as false instead of throwing, so an
    // unreadable path is treated like a missing tool.
    const bool present = std::filesystem::is_regular_file(program, error);
    if (program.size() > kMaxToolPath || !present) {
        QEL_LOG(LOG_WARNING, "playback: conversion tool %s not found", wanted.c_str());
        const std::string text = PageHost().translate("ToolNotExist");
        Box(text, text, MB_ICONEXCLAMATION);
        return;
    }
    const std::vector<std::string> args = ToolArguments(tool);
    // The host's own starter is preferred when it is set. A negative result means the start
    // failed, which is logged without telling the user.
    const pid_t pid = host_.startProcess ? host_.startProcess(program, args) : qel::StartProcess(program, args);
    if (pid < 0)
        QEL_LOG(LOG_WARNING, "playback: conversion tool %s could not be started", program.c_str());
}
