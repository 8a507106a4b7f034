/*
 * Searches one day's alarm logs for the chosen tree node, one query at a time, and passes the
 * records found to the record list. A click on a calendar day makes SearchAlarms turn node, type
 * and times into queries under rising sequence numbers. SendCurrent stores the query at the
 * cursor, sends its number and starts a timer. OnAnswerArrived marks the answer and AddResult
 * keeps its records; both must run before OnAlarmAnswer, which moves the cursor and sends the next
 * query. A timeout, a closed list or a new search ends the run.
 */
#include "client/playback/playbackalarmsearchdlg.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/shell/initlanguage.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/playbackrecords.h"
#include "model/datastore/datacenter.h"
#include "model/datastore/devicecodes.h"
#include "platform/ui/cdc.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/popdlgframe.h"
#include "ui/toolkit/skincommon.h"

using namespace alarmsearch;

namespace {

constexpr int32_t kOnline = 1;
constexpr unsigned kTreeFlags = 15;  // departments, devices, channels, alarm inputs
constexpr const char* kSkinFile = "playback_search_alarm_config.ini";
// The alarm types of a channel under "All Alarm".
constexpr int32_t kChannelTypes[] = {kVideoLose, kMove, kVideoCover, kOtherChannelAlarm};

// Every query of the page is built here, so all of them ask the center source. Fields not set here
// stay zero.
ALARM_QUERY MakeQuery(const std::string& deviceId, int32_t number, int32_t type, int64_t begin, int64_t end)
{
    ALARM_QUERY q{};
    OV_CopyString(q.deviceId, deviceId.c_str());
    q.channelNo = number;
    q.startTime = begin;
    q.endTime = end;
    q.reserved1 = kCenterSource;
    q.alarmType = type;
    return q;
}

// A child of a device (a channel or an alarm input) under the type chosen for its device.
void AddChildQueries(const IOrganizationView& view, IOrganizationView::Node child, const std::string& deviceId,
                     int32_t type, int64_t begin, int64_t end, std::vector<ALARM_QUERY>* queries)
{
    const int kind = view.Type(child);
    const int32_t number = view.ChannelNumber(child);
    // One query asks for one type, so "all" on a channel becomes four queries, one for each entry
    // of kChannelTypes. The alarm input type adds nothing for a channel.
    if (kind == IOrganizationView::kChannel) {
        if (type == kAll) {
            for (int32_t t : kChannelTypes)
                queries->push_back(MakeQuery(deviceId, number, t, begin, end));
        } else if (type != kOutAlarm) {
            queries->push_back(MakeQuery(deviceId, number, type, begin, end));
        }
    } else if (kind == IOrganizationView::kAlarmIn) {
        // An alarm input only has alarms of its own type, so a search for motion, for example,
        // adds nothing here.
        if (type == kAll || type == kOutAlarm)
            queries->push_back(MakeQuery(deviceId, number, kOutAlarm, begin, end));
    }
}

// Adds the queries of one device with its channels and alarm inputs. A recorder with 3 channels
// and 2 inputs gives 3 * 4 + 2 = 14 queries for all types, but 3 for motion alone. A camera with 2
// inputs gives 4 + 2 = 6 for all types.
void AddDeviceQueries(const IOrganizationView& view, IOrganizationView::Node device, int32_t type, int64_t begin,
                      int64_t end, const std::function<bool(IOrganizationView::Node)>& isCamera,
                      std::vector<ALARM_QUERY>* queries)
{
    const std::string id = view.Id(device);
    std::vector<IOrganizationView::Node> inputs;
    for (int i = 0; i < view.AlarmInCount(device); ++i) {
        if (IOrganizationView::Node input = view.AlarmIn(device, i))
            inputs.push_back(input);
    }
    // Without an isCamera function each device is treated as one with separate channels.
    if (isCamera && isCamera(device)) {
        // A camera is its own channel (number 0); its children are its alarm inputs.
        if (type == kAll) {
            for (int32_t t : kChannelTypes)
                queries->push_back(MakeQuery(id, 0, t, begin, end));
        } else if (type != kOutAlarm) {
            queries->push_back(MakeQuery(id, 0, type, begin, end));
            // A single channel type does not concern the inputs, so the loop below is skipped. All
            // types and the alarm input type go on to it.
            return;
        }
        for (IOrganizationView::Node input : inputs)
            queries->push_back(MakeQuery(id, view.ChannelNumber(input), kOutAlarm, begin, end));
        return;
    }
    for (IOrganizationView::Node channel : view.Channels(device))
        AddChildQueries(view, channel, id, type, begin, end, queries);
    for (IOrganizationView::Node input : inputs)
        AddChildQueries(view, input, id, type, begin, end, queries);
}

// Goes through the whole subtree, departments below this one first and then its own devices. This
// order is also the order in which the queries are numbered and sent. A department without devices
// adds nothing.
void AddDepartmentQueries(const IOrganizationView& view, IOrganizationView::Node department, int32_t type,
                          int64_t begin, int64_t end, const std::function<bool(IOrganizationView::Node)>& isCamera,
                          std::vector<ALARM_QUERY>* queries)
{
    for (IOrganizationView::Node child : view.ChildDepartments(department))
        AddDepartmentQueries(view, child, type, begin, end, isCamera, queries);
    for (IOrganizationView::Node device : view.ChildDevices(department))
        AddDeviceQueries(view, device, type, begin, end, isCamera, queries);
}

}  // namespace

// ---- rules ---------------------------------------------------------------------------------

namespace alarmsearch {

// Gives the rows of the type box for a kind of node; the labels are keys still to be translated. A
// channel is not offered the alarm input type, and an alarm input gets a single row in a disabled
// box. Any other kind, the root included, gets all five rows.
std::vector<TypeEntry> TypeEntries(int nodeKind, bool* enabled)
{
    *enabled = true;
    if (nodeKind == IOrganizationView::kChannel)
        return {{"move", kMove}, {"Video Cover", kVideoCover}, {"Video Lose", kVideoLose}};
    if (nodeKind == IOrganizationView::kAlarmIn) {
        *enabled = false;
        return {{"OutAlarm", kOutAlarm}};
    }
    return {{"move", kMove},
            {"Video Cover", kVideoCover},
            {"Video Lose", kVideoLose},
            {"OutAlarm", kOutAlarm},
            {"All Alarm", kAll}};
}

// Turns a local date and time into seconds since 1970. On failure it returns false and leaves *out
// as it was.
bool DayAt(int year, int month, int day, int hour, int minute, int second, int64_t* out)
{
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        return false;
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so March 2012 is stored as 112 and 2.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative value lets mktime find out whether daylight saving time applies on that day; a
    // fixed 0 would put summer times off by an hour where it does.
    t.tm_isdst = -1;
    const std::time_t value = std::mktime(&t);
    // The range check above lets day 31 pass in every month. mktime carries a surplus over, so 31
    // February 2012 becomes 2 March, and the changed day shows that the date does not exist.
    if (value == static_cast<std::time_t>(-1) || t.tm_mday != day)
        return false;  // 31 February and the like
    *out = static_cast<int64_t>(value);
    return true;
}

// Appends the queries for a node. False means that the node cannot be searched: it is null, of
// another kind, or a channel or input without a device. True with nothing appended means that the
// node is valid but has nothing of this type; SearchAlarms shows a different message for each
// case.
bool QueriesFor(const IOrganizationView& view, IOrganizationView::Node node, int32_t type, int64_t begin, int64_t end,
                const std::function<bool(IOrganizationView::Node)>& isCamera, std::vector<ALARM_QUERY>* queries)
{
    if (node == nullptr)
        return false;
    switch (view.Type(node)) {
        case IOrganizationView::kDepartment:
            AddDepartmentQueries(view, node, type, begin, end, isCamera, queries);
            return true;
        case IOrganizationView::kDevice:
            AddDeviceQueries(view, node, type, begin, end, isCamera, queries);
            return true;
        case IOrganizationView::kChannel:
        case IOrganizationView::kAlarmIn: {
            // A query names the device id and a number on that device, so a channel or input
            // cannot be searched without its device.
            IOrganizationView::Node device = view.DeviceOf(node);
            if (device == nullptr)
                return false;
            // An alarm input is searched for its own alarms whatever the type.
            const int32_t asked = view.Type(node) == IOrganizationView::kAlarmIn ? kOutAlarm : type;
            // A single node gives exactly one query. The type "all" is passed on as it is, not
            // split into the four channel types as it is below a device.
            queries->push_back(MakeQuery(view.Id(device), view.ChannelNumber(node), asked, begin, end));
            return true;
        }
        default:
            return false;
    }
}

// Builds the list title while a search runs. Untranslated, 2 of 5 gives "Finding the 2/5 Alarm
// Port...". Two numbers of up to 11 characters with the blanks and the slash need at most 25, so
// the buffer is large enough.
std::string ProgressTitle(const std::function<std::string(const std::string&)>& translate, int answered, int total)
{
    char count[32];
    std::snprintf(count, sizeof(count), " %d/%d ", answered, total);
    auto tr = [&translate](const char* text) { return translate ? translate(text) : std::string(text); };
    return tr("Finding the") + count + tr("Alarm Port...");
}

}  // namespace alarmsearch

// ---- the skin ------------------------------------------------------------------------------

void CPlaybackAlarmSearchDlgBmp::LoadControls()
{
    LoadPageButtons({"Title", "Title2", "Title3", "Title4"});
    const std::string& path = SkinFilePath();
    CreateSkinComboBox("Alarm", "CmbButtons", path, &m_alarmType, IDC_ALARMSEARCH_TYPE, true);
    CreateSkinStatic("Alarm", "StaticText", path, &m_typeLabel);
    CreateSkinStatic("BegTime", "StaticText", path, &m_beginLabel);
    CreateSkinStatic("EndTime", "StaticText", path, &m_endLabel);
    m_alarmType.SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    // The size is in tenths of a point, so 80 is 8 points.
    m_labelFont.CreatePointFont(80, "DejaVu Sans");
    for (CStaticEx* label : {&m_typeLabel, &m_beginLabel, &m_endLabel})
        label->SetFont(&m_labelFont);
    m_typeLabel.SetText(qel::toolkit::Translate("AlarmType"));
    m_beginLabel.SetText(qel::toolkit::Translate("begintime"));
    m_endLabel.SetText(qel::toolkit::Translate("endtime"));
}

// ---- the page ------------------------------------------------------------------------------

CPlaybackAlarmSearchDlg::CPlaybackAlarmSearchDlg(AlarmSearchHost host)
    : CSearchPageOver(IDD_PLAYBACK_ALARMSEARCH, std::move(host), searchpage::kPageAlarm, true,
                      {{"Button", "AlarmList", IDC_ALARMSEARCH_ALARMLIST, 2, 400, 50, 14, searchpage::kItemStyle},
                       {"Static", "Only support search center alarm logs", IDC_ALARMSEARCH_PROMPT, 2, 380, 160, 16,
                        WS_CHILD | WS_VISIBLE}})
{
    SetSearchBoxStyle({2, 0, true});
    SetRecordListButton(IDC_ALARMSEARCH_ALARMLIST);
}

CPlaybackAlarmSearchDlg::~CPlaybackAlarmSearchDlg()
{
    // The window is destroyed while the page's own members still exist. If this were left to the
    // base class, messages sent during the destruction would come after those members are gone.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
}

BOOL CPlaybackAlarmSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateItems();
    // The skin has to be loaded before the controls are placed, since the SkinRect calls below ask
    // it for their positions.
    LoadSkin(kSkinFile);
    CreateTrees(SkinRect("Tree_Position", RECT{4, 80, 246, 300}));

    // The begin time of day starts at 00:00:00 of today; the end is set when the page is shown.
    begin_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT,
                  SkinRect("BeginTime_Ctrl_Position", RECT{90, 334, 246, 356}), this, IDC_ALARMSEARCH_BEGIN);
    end_.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT,
                SkinRect("EndTime_Ctrl_Position", RECT{90, 360, 246, 382}), this, IDC_ALARMSEARCH_END);
    SetTimes(0, 0, 0, 23, 59, 59);
    SetEndTimeNow();

    Place(IDC_ALARMSEARCH_ALARMLIST, SkinRect("Btn_Position", RECT{4, 598, 100, 620}), true);
    RECT prompt = SkinRect("Prompt_Static_Ctrl", RECT{4, 572, 246, 594});
    // Only the top edge moves, so the text field grows upwards: the rectangle given above goes
    // from 22 to 27 pixels in height.
    if (!ChineseLanguage() && !host_.chineseLanguage)
        prompt.top -= 5;  // two lines of the longer text
    Place(IDC_ALARMSEARCH_PROMPT, prompt, true);
    if (CWnd* item = GetDlgItem(IDC_ALARMSEARCH_PROMPT))
        item->SetWindowText(PageHost().translate("Only support search center alarm logs"));
    PlaceSearchBox(true);
    // Both brushes are members because OnCtlColor returns pointers to them for as long as the
    // window is painted.
    editBrush_.CreateSolidBrush(qel::toolkit::GetSharedSkin().editBkColor);
    backBrush_.CreateSolidBrush(qel::toolkit::GetSharedSkin().dialogCtrlBkColor);

    // Before any node is chosen the box holds the channel types with "move" chosen.
    bool enabled = true;
    // The order in which the arguments are evaluated does not matter here: enabled starts as true
    // and a channel leaves it true. For an alarm input the two would have to be separated, as
    // OnTreeSelection does.
    FillTypeBox(TypeEntries(IOrganizationView::kChannel, &enabled), enabled, kMove);

    // A click on a day in the calendar is what starts a search. If the calendar cannot be created,
    // the page still opens without it.
    calendar_.SetOwner(PlaybackMonthGrid::kAlarmSearch,
                       [this](int year, int month, int day) { SearchAlarms(year, month, day); });
    if (calendar_.Create(this)) {
        calendar_.MoveWindow(SkinRect("Data_Ctrl_Position", RECT{5, 384, 245, 568}));
        calendar_.ShowWindow(SW_SHOW);
        calendar_.SetDayTip(PageHost().translate("Click the day to active alarm search!"));
    }
    MakeModeMenu();
    OnSearchMode(0);
    ReloadTree();
    EnablePageButtons();
    if (skin_.m_btnAlarm.GetSafeHwnd() != 0)
        skin_.m_btnAlarm.SetFixedState(1);
    return TRUE;
}

void CPlaybackAlarmSearchDlg::MakeModeMenu()
{
    // The menu must exist first, because the pictures are attached to its items by their command.
    MakeSearchMenu(false);
    const struct {
        UINT command;
        int picture;
        CBitmap* bitmap;
    } modes[] = {{searchpage::kByChannel, IDB_ALARMSEARCH_BY_CHANNEL, &byChannelBitmap_},
                 {searchpage::kByDevice, IDB_ALARMSEARCH_BY_DEVICE, &byDeviceBitmap_}};
    const std::string root = host_.context != nullptr ? host_.context->RootPath() : std::string();
    for (const auto& mode : modes) {
        // The menu does not copy the pictures, so they are kept in members. A picture that cannot
        // be loaded leaves its item with text only. The same picture serves the checked and the
        // unchecked state.
        if (LoadBitmapResource(root, mode.picture, mode.bitmap))
            CSearchPage::SearchMenu().SetMenuItemBitmaps(mode.command, MF_BYCOMMAND, mode.bitmap, mode.bitmap);
    }
}

HBRUSH CPlaybackAlarmSearchDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // The base class is called for its effects on the device context only; its brush is dropped in
    // favour of the page's own.
    CDialog::OnCtlColor(dc, wnd, ctlColor);
    dc->SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
    if (ctlColor == CTLCOLOR_EDIT) {
        dc->SetBkColor(qel::toolkit::GetSharedSkin().editBkColor);
        return &editBrush_;
    }
    dc->SetBkMode(TRANSPARENT);
    return &backBrush_;
}

// ---- controls --------------------------------------------------------------------------------

std::vector<std::string> CPlaybackAlarmSearchDlg::TypeLabels() const
{
    std::vector<std::string> labels;
    const CSkinCbx& box = skin_.m_alarmType;
    // Before the skin has created the box, the list of labels is empty.
    if (box.GetSafeHwnd() == 0)
        return labels;
    for (int i = 0; i < box.GetCount(); ++i) {
        std::string text;
        box.GetLBText(i, text);
        labels.push_back(text);
    }
    return labels;
}

BOOL CPlaybackAlarmSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The commands shared by the search pages are tried first, and the dialog gets only those they
    // leave.
    if (OnPageCommand(id, HIWORD(wParam)))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CPlaybackAlarmSearchDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Only a change of selection in the main tree refills the type box. The notice still goes on
    // to the dialog afterwards.
    if (header != nullptr && header->idFrom == searchpage::kTree && header->code == TVN_SELCHANGED)
        OnTreeSelection();
    return CDialog::OnNotify(wParam, lParam, result);
}

void CPlaybackAlarmSearchDlg::OnPageTimer(UINT_PTR id)
{
    if (id == kQueryTimer)
        OnQueryTimeout();
}

// Refills the type box and keeps each type code as the data of its row, where ChosenType and
// SelectType read it. If no entry has the code in selected, no row is chosen and ChosenType
// answers with all types.
void CPlaybackAlarmSearchDlg::FillTypeBox(const std::vector<TypeEntry>& entries, bool enabled, int32_t selected)
{
    CSkinCbx& box = skin_.m_alarmType;
    if (box.GetSafeHwnd() == 0)
        return;
    box.EnableWindow(TRUE);
    box.ResetContent();
    for (const TypeEntry& entry : entries) {
        const int row = box.AddString(PageHost().translate(entry.label));
        // Going through an unsigned 32-bit value keeps a negative code from being widened to 64
        // bits with its sign; ChosenType undoes the same steps.
        box.SetItemData(row, static_cast<uintptr_t>(static_cast<uint32_t>(entry.code)));
        if (entry.code == selected)
            box.SetCurSel(row);
    }
    box.EnableWindow(enabled ? TRUE : FALSE);
    box.Invalidate();
}

int32_t CPlaybackAlarmSearchDlg::ChosenType() const
{
    const CSkinCbx& box = skin_.m_alarmType;
    const int row = box.GetSafeHwnd() != 0 ? box.GetCurSel() : -1;
    if (row < 0)
        return kAll;  // an untouched box
    return static_cast<int32_t>(static_cast<uint32_t>(box.GetItemData(row)));
}

// When no row has the code, the present choice stays and false is returned.
bool CPlaybackAlarmSearchDlg::SelectType(int32_t code)
{
    CSkinCbx& box = skin_.m_alarmType;
    for (int i = 0; box.GetSafeHwnd() != 0 && i < box.GetCount(); ++i) {
        if (static_cast<int32_t>(static_cast<uint32_t>(box.GetItemData(i))) == code) {
            box.SetCurSel(i);
            return true;
        }
    }
    return false;
}

void CPlaybackAlarmSearchDlg::OnTreeSelection()
{
    HTREEITEM item = tree_.GetSafeHwnd() != 0 ? tree_.GetSelectedItem() : nullptr;
    auto node = item != nullptr ? reinterpret_cast<Node>(tree_.GetItemData(item)) : nullptr;
    // With nothing selected the kind counts as root, which gives the full list of types in an
    // enabled box.
    const int kind = node != nullptr ? view_->Type(node) : IOrganizationView::kRoot;
    bool enabled = true;
    const std::vector<TypeEntry> entries = TypeEntries(kind, &enabled);
    // Nothing is chosen: an untouched box asks for every type.
    FillTypeBox(entries, enabled, 0);
}

void CPlaybackAlarmSearchDlg::SetTimes(int beginHour, int beginMinute, int beginSecond, int endHour, int endMinute,
                                       int endSecond)
{
    // Reads the picker first and changes only the time of day, so its date stays. A picker that
    // does not exist yet or holds no valid time is left alone.
    auto set = [](CDateTimeCtrl& control, int hour, int minute, int second) {
        SYSTEMTIME t{};
        if (control.GetSafeHwnd() == 0 || control.GetTime(&t) != GDT_VALID)
            return;
        t.wHour = static_cast<WORD>(hour);
        t.wMinute = static_cast<WORD>(minute);
        t.wSecond = static_cast<WORD>(second);
        control.SetTime(&t);
    };
    set(begin_, beginHour, beginMinute, beginSecond);
    set(end_, endHour, endMinute, endSecond);
}

void CPlaybackAlarmSearchDlg::SetEndTimeNow()
{
    if (end_.GetSafeHwnd() != 0)
        end_.SetTime(std::time(nullptr));
}

// ---- the search ------------------------------------------------------------------------------

bool CPlaybackAlarmSearchDlg::IsCameraDevice(Node device) const
{
    const std::string id = view_->Id(device);
    // The data store's device type decides when the store knows the device. The type text of the
    // tree is used only without a store or when the lookup fails.
    if (host_.store != nullptr) {
        auto info = std::make_unique<DEVICE_INFO>();
        if (host_.store->GetDeviceInfo(id.c_str(), info.get()) == 0)
            return info->deviceType == DEVICE_TYPE_IPC;
    }
    return view_->TypeText(device) == "IPC";
}

// Drops the search and everything kept for it, in the store as well as here. Answers that come
// later are ignored, because the current sequence is 0 and matches none.
void CPlaybackAlarmSearchDlg::ForgetSearch()
{
    StopTimer();
    if (host_.store != nullptr) {
        // Goes over all queries, sent or not, since each answered one may still have its query and
        // result in the store.
        for (const auto& [sequence, query] : queries_) {
            (void)query;
            host_.store->RemoveAlarmQuery(sequence);
            host_.store->RemoveAlarmQueryResult(sequence);
        }
    }
    queries_.clear();
    // Clearing the map makes the old cursor invalid. At the end position, SendCurrent and
    // OnAlarmAnswer both return without doing anything.
    cursor_ = queries_.end();
    results_ = AlarmResultPages{};
    currentSequence_ = 0;
    answerArrived_ = false;
    searching_ = false;
    total_ = 0;
    answered_ = 0;
}

// Starts a search for the day clicked in the calendar. The checks come in a fixed order, and those
// after ForgetSearch leave the page without results when they fail.
void CPlaybackAlarmSearchDlg::SearchAlarms(int year, int month, int day)
{
    // Tested before anything is cleared, so a refused click leaves the earlier results on show.
    if (host_.store != nullptr && host_.store->Visitor() != 0) {
        Warn(PageHost().translate("Can't support search center alarm records in monitor and playback visitor model!"));
        return;
    }
    // A new search ends the one in progress: a late answer of it no longer matches.
    if (host_.clearRecordList)
        host_.clearRecordList();
    ForgetSearch();
    if (host_.setRecordListTitle)
        host_.setRecordListTitle("");

    SYSTEMTIME from{}, to{};
    if (begin_.GetTime(&from) != GDT_VALID || end_.GetTime(&to) != GDT_VALID)
        return;
    int64_t begin = 0, end = 0;
    // The date comes from the calendar and only the time of day from the pickers, so both ends lie
    // on the same day. A span from 22:00 to 02:00 does not run past midnight; it is refused below.
    if (!DayAt(year, month, day, from.wHour, from.wMinute, from.wSecond, &begin) ||
        !DayAt(year, month, day, to.wHour, to.wMinute, to.wSecond, &end))
        return;
    // Equal times are refused too, as the span would be empty.
    if (begin >= end) {
        Warn(PageHost().translate("Begin time must less than end time!"));
        return;
    }
    Node node = SelectedNode(false, false);
    std::vector<ALARM_QUERY> built;
    if (node == nullptr ||
        !QueriesFor(
            *view_, node, ChosenType(), begin, end, [this](Node device) { return IsCameraDevice(device); }, &built)) {
        Warn(PageHost().translate("Please select a node!"));
        return;
    }
    // Happens, for example, when the alarm input type is chosen for a department whose devices
    // have no alarm inputs.
    if (built.empty()) {
        Warn(PageHost().translate("No Alarms to find"));
        return;
    }
    int32_t last = 0;
    for (const ALARM_QUERY& query : built) {
        int32_t sequence = host_.nextSequence ? host_.nextSequence() : last + 1;
        // The numbers must rise, whatever the host returns: after 7, another 7 or a counter that
        // begins again at 1 both become 8. As last starts at 0, no query gets the number 0, which
        // stands for "no query in progress".
        if (sequence <= last)
            sequence = last + 1;  // the map's order is the order of sending
        queries_[sequence] = query;
        last = sequence;
    }
    cursor_ = queries_.begin();
    total_ = static_cast<int>(queries_.size());
    answered_ = 0;
    QEL_LOG(LOG_INFO, "playback: alarm search of %d quer%s", total_, total_ == 1 ? "y" : "ies");
    // The list has to be visible before the first query leaves, because OnAlarmAnswer takes a
    // hidden list as a sign to stop.
    if (host_.recordListVisible && !host_.recordListVisible())
        ShowRecordList();
    // Set before sending, since OnAlarmAnswer ignores answers while it is false.
    searching_ = true;
    SendCurrent();
}

void CPlaybackAlarmSearchDlg::SendCurrent()
{
    if (cursor_ == queries_.end())
        return;
    currentSequence_ = cursor_->first;
    answerArrived_ = false;
    // The command carries only the sequence number, so the query itself must be in the store
    // before the command is sent.
    if (host_.store != nullptr)
        host_.store->SetAlarmQuery(currentSequence_, cursor_->second);
    LOGIC_COMMAND c{};
    c.id = LOT_Alarm_Query;
    c.kind = LK_REQUEST;
    records::KeyedRequest{.key = currentSequence_}.Write(c);
    if (host_.sendCommand)
        host_.sendCommand(c);
    // Each query gets the full waiting time of its own. The return value of sendCommand is not
    // used; a query that stays unanswered ends through this timer.
    StartTimer();
}

void CPlaybackAlarmSearchDlg::StartTimer()
{
    StartPageTimer(kQueryTimer, host_.recordSearchTimeoutMs);
}

void CPlaybackAlarmSearchDlg::StopTimer()
{
    StopPageTimer(kQueryTimer);
}

void CPlaybackAlarmSearchDlg::OnAnswerArrived()
{
    StopTimer();
    // After a timeout or a cleared search the current sequence is 0, so a late answer does not set
    // the mark.
    answerArrived_ = currentSequence_ != 0;
}

void CPlaybackAlarmSearchDlg::AddResult(int32_t sequence, const ALARM_QUERY_RESULT& result)
{
    // Records are taken only from the query in progress. An answer without records adds no page,
    // so an empty page list means that nothing has been found so far.
    if (sequence == 0 || sequence != currentSequence_ || !result.records || result.records->empty())
        return;
    results_.pages.push_back(result.records);
}

void CPlaybackAlarmSearchDlg::ShowFoundAlarms()
{
    if (host_.showAlarms)
        host_.showAlarms(results_);
}

// Goes on after an answer: it sends the next query or, after the last one, shows the outcome.
// Nothing happens unless OnAnswerArrived has marked an answer.
void CPlaybackAlarmSearchDlg::OnAlarmAnswer()
{
    if (!answerArrived_)
        return;  // no answer of the query in progress
    // The mark is used up here, so a second notice for the same query cannot move the cursor
    // twice.
    answerArrived_ = false;
    if (!searching_ || cursor_ == queries_.end())
        return;
    if (host_.recordListVisible && !host_.recordListVisible()) {
        // The operator closed the list: the queries left are not sent.
        searching_ = false;
        return;
    }
    ++cursor_;
    // Covers the pages of all answers so far, not just this one, so "No alarm" appears only when
    // every query came back empty.
    const bool found = !results_.pages.empty();
    if (cursor_ == queries_.end()) {
        searching_ = false;
        if (!found) {
            Warn(PageHost().translate("No alarm"));
            return;
        }
        ShowFoundAlarms();
        ShowRecordList();
        if (host_.setRecordListTitle)
            host_.setRecordListTitle("");
        return;
    }
    // The last answer returns above without being counted: with 5 queries the title runs from 1/5
    // to 4/5 and is then cleared.
    ++answered_;
    if (found) {
        ShowFoundAlarms();
        if (host_.setRecordListTitle)
            host_.setRecordListTitle(ProgressTitle(host_.translate, answered_, total_));
    }
    SendCurrent();
}

// One unanswered query ends the whole search, and those after it are not sent. Pages already shown
// stay in the list, and the remaining entries are removed by the next ForgetSearch.
void CPlaybackAlarmSearchDlg::OnQueryTimeout()
{
    StopTimer();
    if (host_.store != nullptr && currentSequence_ != 0)
        host_.store->RemoveAlarmQuery(currentSequence_);
    // Logged before the number is reset to 0, so that the message names the query.
    QEL_LOG(LOG_WARNING, "playback: alarm query %d got no answer", currentSequence_);
    currentSequence_ = 0;
    answerArrived_ = false;
    searching_ = false;
    Warn(PageHost().translate("Query Timeout"));
}

void CPlaybackAlarmSearchDlg::ClearResults()
{
    // Also ends a search still running, so that its answers cannot fill the list again after it
    // has been cleared.
    ForgetSearch();
    if (host_.clearRecordList)
        host_.clearRecordList();
}

// ---- the trees -------------------------------------------------------------------------------

int CPlaybackAlarmSearchDlg::DeviceImageFor(Node device, int32_t) const
{
    // The data store's type and state, whatever the notice said.
    const bool online = host_.store != nullptr && host_.store->GetDeviceStatus(view_->Id(device).c_str()) == kOnline;
    auto info = std::make_unique<DEVICE_INFO>();
    int32_t type = 0;
    // Without a store, or for a device it does not know, the type stays 0.
    if (host_.store != nullptr && host_.store->GetDeviceInfo(view_->Id(device).c_str(), info.get()) == 0)
        type = info->deviceType;
    // Cameras take image row 2, servers row 18 and other types row 1; the second index tells
    // online (1) from offline (0).
    const int row = type == DEVICE_TYPE_IPC ? 2 : type == DEVICE_TYPE_SVR ? 18 : 1;
    return TreeImages::Index(row, online ? 1 : 0);
}

int CPlaybackAlarmSearchDlg::ItemImage(Node node, CMyTreeCtrl*, int)
{
    if (node == nullptr)
        return -1;
    const int kind = view_->Type(node);
    if (kind != IOrganizationView::kDevice && kind != IOrganizationView::kMatrix)
        return -1;  // the shared table's choice
    // Devices and matrices get their picture from the store's present state; the state argument is
    // not used, so 0 is passed.
    return DeviceImageFor(node, 0);
}

void CPlaybackAlarmSearchDlg::ReloadTree()
{
    ReloadTrees(kTreeFlags, false);
}
