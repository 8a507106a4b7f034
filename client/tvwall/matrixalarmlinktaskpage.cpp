/*
 * Shows the alarm-link missions, the window links of the selected one and the periods of the day
 * in which missions apply, and hands mission editing to one hidden editor dialog that it reuses.
 * Missions are matched between the controls and the document by name, so each handler looks the
 * mission up again instead of keeping a pointer. Period edits change only the list control until
 * OnApplyPeriods rebuilds the document's periods from it, whereas deleting a mission changes the
 * document at once. Both of these then upload the document and publish it. The controls must exist
 * before LoadMissions fills them, so the page has to be created first.
 */
#include "client/tvwall/matrixalarmlinktaskpage.h"

#include <ctime>
#include <vector>

#include "client/monitor/monitorpageservices.h"
#include "client/shell/clientcontext.h"
#include "client/tvwall/matrixalarmlinktasksetdlg.h"
#include "model/documents/xmlalarmlinktvwallparser.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/columnfit.h"
#include "ui/toolkit/popdlgframe.h"

using matrixalarmlink::MinutesOfText;
using matrixalarmlink::TimeText;

namespace {

// These ids tie the group boxes in RegisterTemplate to their members in DoDataExchange; both
// places must use the same ones.
constexpr UINT IDC_ALP_FRAME_MISSION = 1099;
constexpr UINT IDC_ALP_FRAME_LINKS = 1100;
constexpr UINT IDC_ALP_FRAME_PERIOD = 1101;
constexpr UINT IDC_ALP_FRAME_PERIODS = 1102;

}  // namespace

// The Texts base reads services.context before the member initialiser moves the services, since
// bases are built first. The template is registered here so that it exists by the time Create
// looks for it.
CMatrixAlarmLinkTaskPage::CMatrixAlarmLinkTaskPage(MatrixAlarmLinkServices services, CWnd* parent)
    : CDialog(IDD_MATRIX_ALARMLINK_PAGE, parent), monitorpages::Texts(services.context), services_(std::move(services))
{
    RegisterTemplate();
}

CMatrixAlarmLinkTaskPage::~CMatrixAlarmLinkTaskPage()
{
    // The editor goes first because its callbacks hold this page's pointer and reach its controls.
    editor_.reset();
    if (m_hWnd != 0)
        DestroyWindow();
}

void CMatrixAlarmLinkTaskPage::RegisterTemplate()
{
    // The template registry outlives a single page, so a second page finds the template there and
    // does not register it again.
    if (FindDialogTemplate(IDD_MATRIX_ALARMLINK_PAGE) != nullptr)
        return;
    DialogTemplate t;
    t.id = IDD_MATRIX_ALARMLINK_PAGE;
    t.cx = 520;
    t.cy = 300;
    t.style = WS_CHILD | DS_SETFONT;
    const DWORD list = WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    // Positions are written in the unscaled 520 x 300 layout; a new item must use the same units,
    // because the loop below shrinks them all. Update starts disabled, matching the state in which
    // Add is available.
    t.items = {
        {"Button", "Mission", IDC_ALP_FRAME_MISSION, 4, 4, 130, 270, dlgitem::kGroup},
        {"SysTreeView32", "", IDC_ALP_MISSIONS, 10, 16, 118, 252, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP},
        {"Button", "New", IDC_ALP_NEW, 6, 280, 40, 14, dlgitem::kTabStop},
        {"Button", "Modify", IDC_ALP_MODIFY, 50, 280, 40, 14, dlgitem::kTabStop},
        {"Button", "Delete", IDC_ALP_DELETE, 94, 280, 40, 14, dlgitem::kTabStop},
        {"Button", "Include subItem", IDC_ALP_FRAME_LINKS, 140, 4, 376, 130, dlgitem::kGroup},
        {"SysListView32", "", IDC_ALP_LINKS, 146, 16, 364, 112, list},
        {"Button", "Period Settings", IDC_ALP_FRAME_PERIOD, 140, 138, 376, 40, dlgitem::kGroup},
        {"Static", "MissionName", 0xFFFF, 146, 154, 66, 10, dlgitem::kLabel},
        {"ComboBox", "", IDC_ALP_MISSION_COMBO, 214, 152, 86, 120,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL},
        {"Static", "StartTime", 0xFFFF, 306, 154, 50, 10, dlgitem::kLabel},
        {"SysDateTimePick32", "", IDC_ALP_START, 358, 152, 46, 13,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT | DTS_UPDOWN},
        {"Static", "EndTime", 0xFFFF, 410, 154, 46, 10, dlgitem::kLabel},
        {"SysDateTimePick32", "", IDC_ALP_END, 458, 152, 46, 13,
         WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_TIMEFORMAT | DTS_UPDOWN},
        {"Button", "Include SubItem", IDC_ALP_FRAME_PERIODS, 140, 182, 376, 94, dlgitem::kGroup},
        {"SysListView32", "", IDC_ALP_PERIODS, 146, 194, 364, 76, list},
        {"Button", "Add", IDC_ALP_ADD_PERIOD, 316, 280, 46, 14, dlgitem::kTabStop},
        {"Button", "Delete", IDC_ALP_DELETE_PERIOD, 366, 280, 46, 14, dlgitem::kTabStop},
        {"Button", "Update", IDC_ALP_UPDATE_PERIOD, 416, 280, 46, 14, dlgitem::kTabStop | WS_DISABLED},
        {"Button", "Apply", IDC_ALP_APPLY, 466, 280, 46, 14, dlgitem::kTabStop},
    };
    // Laid out on 520 x 300 and drawn four fifths as large, so that the whole page, its buttons
    // included, fits the sheet's tab area as the other TV-wall pages do.
    for (DialogItemTemplate& item : t.items) {
        // Integer division rounds down: a button at x 6 with height 14 ends up at 4 with height
        // 11. The page itself becomes 416 x 240.
        item.x = item.x * 4 / 5;
        item.y = item.y * 4 / 5;
        item.cx = item.cx * 4 / 5;
        item.cy = item.cy * 4 / 5;
    }
    t.cx = t.cx * 4 / 5;
    t.cy = t.cy * 4 / 5;
    RegisterDialogTemplate(t);
}

void CMatrixAlarmLinkTaskPage::DoDataExchange(CDataExchange* dx)
{
    DDX_Controls(dx, {
                         {IDC_ALP_MISSIONS, missionTree_},
                         {IDC_ALP_LINKS, linkList_},
                         {IDC_ALP_PERIODS, periodList_},
                         {IDC_ALP_NEW, newButton_},
                         {IDC_ALP_MODIFY, modifyButton_},
                         {IDC_ALP_DELETE, deleteButton_},
                         {IDC_ALP_ADD_PERIOD, addButton_},
                         {IDC_ALP_DELETE_PERIOD, deletePeriodButton_},
                         {IDC_ALP_UPDATE_PERIOD, updateButton_},
                         {IDC_ALP_APPLY, applyButton_},
                         {IDC_ALP_FRAME_MISSION, missionFrame_},
                         {IDC_ALP_FRAME_LINKS, linkFrame_},
                         {IDC_ALP_FRAME_PERIOD, periodFrame_},
                         {IDC_ALP_FRAME_PERIODS, periodListFrame_},
                         {IDC_ALP_MISSION_COMBO, missionCombo_},
                         {IDC_ALP_START, startPicker_},
                         {IDC_ALP_END, endPicker_},
                     });
}

BOOL CMatrixAlarmLinkTaskPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (services_.context != nullptr)
        services_.context->TranslateDialog(this);
    monitorpages::FitToTabArea(*this);
    // Other methods read the period columns back by index: 1 is the mission name, 2 the start and
    // 3 the end. Reordering the heads below would break conflict checks, Apply and mission
    // deletion.
    periodList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // Each head is kept readable in the header's font, widening a column that would cut it.
    int period = 0;
    for (const auto& [head, width] : std::vector<std::pair<const char*, int>>{
             {"SerialNum", 50}, {"MissionName", 100}, {"StartTime", 80}, {"EndTime", 80}})
        periodList_.InsertColumn(period++, Translate()(head), LVCFMT_CENTER,
                                 qel::toolkit::ColumnWidthForHead(periodList_, Translate()(head), width));
    linkList_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    // The order of these heads must match the column numbers that FillMissionLinks writes.
    int column = 0;
    for (const auto& [head, width] : std::vector<std::pair<const char*, int>>{{"SerialNum", 30},
                                                                              {"Window", 35},
                                                                              {"AlarmSrcID", 90},
                                                                              {"LinkCameraID", 90},
                                                                              {"StayTime(s)", 70},
                                                                              {"Preset", 50},
                                                                              {"StreamType", 75},
                                                                              {"AlarmType", 75}})
        linkList_.InsertColumn(column++, Translate()(head), LVCFMT_CENTER,
                               qel::toolkit::ColumnWidthForHead(linkList_, Translate()(head), width));
    for (CWinXPButtonST* b : {&newButton_, &modifyButton_, &deleteButton_, &addButton_, &deletePeriodButton_,
                              &updateButton_, &applyButton_})
        b->SetSkinColors();
    for (CXGroupBox* frame : {&missionFrame_, &linkFrame_, &periodFrame_, &periodListFrame_})
        frame->SetFont("MS Shell Dlg", 8);
    startPicker_.SetFormat("HH:mm");
    endPicker_.SetFormat("HH:mm");
    // Both pickers start at the present time, so ReadPeriod normally refuses the pair until one of
    // them is changed, as the end must be later than the start.
    startPicker_.SetTime(std::time(nullptr));
    endPicker_.SetTime(std::time(nullptr));
    // Only the periods are filled here; the mission tree and combo stay empty until LoadMissions
    // is called.
    FillPeriodList();
    // One editor serves the page for its whole life. It reports back through these two callbacks,
    // and OpenMission decides what it shows each time.
    editor_ = std::make_unique<CMatrixAlarmLinkTaskSetDlg>(
        services_, CMatrixAlarmLinkTaskSetDlg::PageLink{.closed = [this](int saved) { OnEditorClosed(saved); },
                                                        .showSheet = [this] { ShowSheet(true); }});
    // The editor is a child of the top-level window rather than of this page, so hiding the sheet
    // does not have to hide the editor too when the two differ.
    editor_->Create(IDD_MATRIX_ALARMLINK_EDITOR, GetTopLevelParent());
    editor_->ShowWindow(SW_HIDE);
    return TRUE;
}

HBRUSH CMatrixAlarmLinkTaskPage::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    return FrameCtlColor(dc, wnd, ctlColor, &background_, &editBrush_);
}

// Asked for on each use and may be null, so callers check it before touching the document.
XMLAlarmLinkTvWallParser* CMatrixAlarmLinkTaskPage::Document() const
{
    return services_.document ? services_.document() : nullptr;
}

void CMatrixAlarmLinkTaskPage::Publish()
{
    if (services_.publish)
        services_.publish();
}

void CMatrixAlarmLinkTaskPage::Upload()
{
    if (services_.upload)
        services_.upload();
}

// A callback set through SetSheetVisibility replaces the default entirely. Without one, the sheet
// is taken to be the page's grandparent, above the tab control, and nothing happens if that window
// is absent.
void CMatrixAlarmLinkTaskPage::ShowSheet(bool show)
{
    if (showSheet_) {
        showSheet_(show);
        return;
    }
    if (CWnd* tabs = GetParent(); tabs != nullptr && tabs->GetParent() != nullptr)
        tabs->GetParent()->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Rebuilds every control from the document. Names are collected before any control is filled,
// because a selection notice leads to FindMissionByName, which moves the same document cursor as
// this walk.
void CMatrixAlarmLinkTaskPage::LoadMissions()
{
    missionTree_.DeleteAllItems();
    missionCombo_.ResetContent();
    linkList_.DeleteAllItems();
    XMLAlarmLinkTvWallParser* document = Document();
    std::vector<std::string> names;
    if (document != nullptr) {
        for (AlarmLinkCfg* cfg = document->GetFirstCfg(); cfg != nullptr; cfg = document->GetNextCfg())
            names.emplace_back(cfg->name);
        // An empty document passes null here, which FillMissionLinks ignores; the link list was
        // already emptied above.
        FillMissionLinks(document->GetFirstCfg());
    }
    for (const std::string& name : names) {
        missionTree_.InsertItem(name);
        missionCombo_.AddString(name);
    }
    // The period list follows the document at every load, so that "Apply" never writes a list
    // older than the document (after an import) back over it.
    FillPeriodList();
    // Selecting an item that is already selected sends no change notice, so in that case the
    // handler is called directly to fill the link list.
    if (HTREEITEM first = missionTree_.GetRootItem()) {
        if (missionTree_.GetSelectedItem() == first)
            OnMissionSelChanged();
        else
            missionTree_.SelectItem(first);
    }
}

// Controls are reloaded first and the processor then gets the imported content. Nothing is
// uploaded from here.
void CMatrixAlarmLinkTaskPage::OnDocumentImported()
{
    LoadMissions();
    Publish();
}

// Finds the mission by the tree text; if two missions share a name, both rows show the links of
// the one with the lower id.
void CMatrixAlarmLinkTaskPage::OnMissionSelChanged()
{
    HTREEITEM item = missionTree_.GetSelectedItem();
    XMLAlarmLinkTvWallParser* document = Document();
    if (item == nullptr || document == nullptr)
        return;
    if (AlarmLinkCfg* mission = matrixalarmlink::FindMissionByName(*document, missionTree_.GetItemText(item)))
        FillMissionLinks(mission);
}

// A null mission leaves the list as it was, while a mission whose wall is gone leaves it empty,
// because the rows are cleared before the wall is looked up.
void CMatrixAlarmLinkTaskPage::FillMissionLinks(AlarmLinkCfg* mission)
{
    if (mission == nullptr)
        return;
    linkList_.DeleteAllItems();
    const std::vector<AlarmLinkWall> walls = services_.tvWalls ? services_.tvWalls() : std::vector<AlarmLinkWall>();
    const AlarmLinkWall* wall = matrixalarmlink::FindWall(walls, mission->tvWallCfgId);
    if (wall == nullptr)
        return;
    // Serves as the row index and, plus one, as the number shown, counting on across screens and
    // windows.
    int serial = 0;
    for (int32_t screen = 0; screen < wall->ScreenCount(); ++screen) {
        // The wall sets how many screens are visited and the mission how many windows each has, so
        // links on screens beyond the wall's present count are not listed.
        for (int32_t window = 0; window < mission->GetSplitNum(screen); ++window) {
            // The link cursor lives in the mission, so the body must not start another walk over
            // the same mission's window links.
            for (AlarmLinkCfgWindow* link = mission->GetFirstWindowLink(screen, window); link != nullptr;
                 link = mission->GetNextWindowLink()) {
                // A link knows only its window settings; the camera and preset come from its
                // policy, the alarm source from the policy's device, and the alarm type from that
                // device's owner.
                AlarmLinkCfgPolicy* policy = link->GetOwner();
                AlarmLinkCfgDevice* device = policy->GetOwner();
                const int row = linkList_.InsertItem(serial, std::to_string(serial + 1));
                ++serial;
                // Indexes count from zero and the cell from one: screen 0, window 1 is shown as
                // "1-2".
                linkList_.SetItemText(row, 1, std::to_string(screen + 1) + "-" + std::to_string(window + 1));
                linkList_.SetItemText(row, 2, device->GetId());
                linkList_.SetItemText(row, 3, policy->cameraId);
                linkList_.SetItemText(row, 4, std::to_string(link->stay));
                // A preset of 255 is shown as an empty cell; other values are shown as they are.
                linkList_.SetItemText(row, 5,
                                      policy->prePoint == 255 ? std::string() : std::to_string(policy->prePoint));
                linkList_.SetItemText(row, 6, StreamText(link->subStream));
                linkList_.SetItemText(row, 7, Translate()(matrixalarmlink::AlarmTypeKey(device->GetOwner()->type)));
            }
        }
    }
}

void CMatrixAlarmLinkTaskPage::OnNewMission()
{
    // The sheet is hidden before the editor appears, and OnEditorClosed brings it back whether or
    // not anything was saved.
    ShowSheet(false);
    editor_->OpenMission(1, nullptr);
    editor_->CenterWindow();
    editor_->ShowWindow(SW_SHOW);
}

// Reached from the Modify button and from a double click in the tree. An empty tree returns
// silently, while a tree without a selection asks for one.
void CMatrixAlarmLinkTaskPage::OnModifyMission()
{
    if (missionTree_.GetRootItem() == nullptr)
        return;
    HTREEITEM item = missionTree_.GetSelectedItem();
    if (item == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    XMLAlarmLinkTvWallParser* document = Document();
    const std::string name = missionTree_.GetItemText(item);
    AlarmLinkCfg* mission = document != nullptr ? matrixalarmlink::FindMissionByName(*document, name) : nullptr;
    if (mission == nullptr)
        return;
    // The walls are fetched afresh, since a wall may have been removed after the mission was made.
    // The editor opens only if the mission's wall is still there; otherwise deletion is offered.
    const std::vector<AlarmLinkWall> walls = services_.tvWalls ? services_.tvWalls() : std::vector<AlarmLinkWall>();
    if (matrixalarmlink::FindWall(walls, mission->tvWallCfgId) != nullptr) {
        ShowSheet(false);
        editor_->OpenMission(0, mission);
        editor_->CenterWindow();
        editor_->ShowWindow(SW_SHOW);
        return;
    }
    if (Box(this, "The TvWall Program had been deleted,would you want to delete the mission?",
            MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK)
        DeleteMission(item, name);
}

void CMatrixAlarmLinkTaskPage::OnDeleteMission()
{
    if (missionTree_.GetRootItem() == nullptr)
        return;
    HTREEITEM item = missionTree_.GetSelectedItem();
    if (item == nullptr) {
        Box(this, "You must selcet a task item first!");
        return;
    }
    // Anything but Yes, closing the box included, leaves the mission alone.
    if (Box(this, "Are you sure to delete this mission?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteMission(item, missionTree_.GetItemText(item));
}

// Removes the mission's periods and then the mission from the document, brings the combo, period
// list and tree into line, and uploads and publishes last, so both see the finished document. Both
// callers confirm with the user beforehand.
void CMatrixAlarmLinkTaskPage::DeleteMission(HTREEITEM item, const std::string& name)
{
    XMLAlarmLinkTvWallParser* document = Document();
    AlarmLinkCfg* mission = document != nullptr ? matrixalarmlink::FindMissionByName(*document, name) : nullptr;
    if (mission == nullptr)
        return;
    // Copied because the mission pointer must not be used once DeleteCfg has removed the record.
    const int32_t id = mission->id;
    if (document->FindCfg(id) == nullptr) {
        Box(this, "Failed to delete!");
        return;
    }
    // Ids are gathered first and deleted afterwards, so that no period is removed while the
    // document's period cursor is still walking over them.
    std::vector<int32_t> periods;
    for (LinkPeriod* p = document->periods.GetFirstPeriod(); p != nullptr; p = document->periods.GetNextPeriod())
        if (p->alarmschemeId == id)
            periods.push_back(p->id);
    for (int32_t period : periods)
        document->periods.DeletePeriod(period);
    if (document->DeleteCfg(id) != 0) {
        Box(this, "Failed to delete!");
        return;
    }
    const int entry = missionCombo_.FindStringExact(-1, name);
    if (entry >= 0)
        missionCombo_.DeleteString(entry);
    // Runs from the bottom up because each deletion moves later rows up. Going down, with rows 1
    // and 2 both matching, deleting row 1 would move the other into its place and skip it.
    for (int row = periodList_.GetItemCount() - 1; row >= 0; --row)
        if (periodList_.GetItemText(row, 1) == name)
            periodList_.DeleteItem(row);
    // Closes the gaps in the serial column, since conflict messages name a period by that number.
    for (int row = 0; row < periodList_.GetItemCount(); ++row)
        periodList_.SetItemText(row, 0, std::to_string(row + 1));
    // The callback gets a mission name and looks it up in the document again; a name not found
    // gives null, which FillMissionLinks accepts.
    monitorpages::RemoveTreeRow(missionTree_, item, linkList_, [this](const std::string& next) {
        if (XMLAlarmLinkTvWallParser* doc = Document())
            FillMissionLinks(matrixalarmlink::FindMissionByName(*doc, next));
    });
    Upload();
    Publish();
}

// The editor's closing callback, where 1 means that the mission was saved. The sheet is shown
// again first, so every early return still leaves it visible.
void CMatrixAlarmLinkTaskPage::OnEditorClosed(int saved)
{
    ShowSheet(true);
    if (saved != 1)
        return;
    XMLAlarmLinkTvWallParser* document = Document();
    // Looked up by the editor's id, which also works for a mission just created and not yet in the
    // tree.
    AlarmLinkCfg* mission = document != nullptr ? document->FindCfg(editor_->MissionId()) : nullptr;
    if (mission == nullptr)
        return;
    if (editor_->IsNewMission() == 1) {
        HTREEITEM item = missionTree_.InsertItem(mission->name);
        missionCombo_.AddString(mission->name);
        // Selecting the new row raises the selection notice, and that fills the link list; an
        // edited mission is already in the tree, so its links are refreshed directly below.
        missionTree_.SelectItem(item);
    } else {
        FillMissionLinks(mission);
    }
}

void CMatrixAlarmLinkTaskPage::FillPeriodList()
{
    // Before the list control has a window there is nothing to fill. With a window but no document
    // the list is left empty.
    if (periodList_.GetSafeHwnd() == 0)
        return;
    periodList_.DeleteAllItems();
    XMLAlarmLinkTvWallParser* document = Document();
    if (document == nullptr)
        return;
    struct Row {
        int32_t mission;
        std::string begin, end;
    };
    // The periods are copied out first, so the document's walk is over before missions are looked
    // up and the list control is changed.
    std::vector<Row> rows;
    for (LinkPeriod* p = document->periods.GetFirstPeriod(); p != nullptr; p = document->periods.GetNextPeriod())
        rows.push_back({p->alarmschemeId, TimeText(p->beginHour, p->beginMinute), TimeText(p->endHour, p->endMinute)});
    for (size_t i = 0; i < rows.size(); ++i) {
        AlarmLinkCfg* mission = document->FindCfg(rows[i].mission);
        const int row = periodList_.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        // A period whose mission no longer exists still gets a row, with an empty name.
        periodList_.SetItemText(row, 1, mission != nullptr ? std::string(mission->name) : std::string());
        periodList_.SetItemText(row, 2, rows[i].begin);
        periodList_.SetItemText(row, 3, rows[i].end);
    }
}

// Gives -1 when no row is selected, which callers test before using the row.
int CMatrixAlarmLinkTaskPage::SelectedPeriodRow() const
{
    return periodList_.GetNextItem(-1, LVNI_SELECTED);
}

// Empty when nothing is chosen in the combo; ReadPeriod has already ruled that out for Add and
// Update.
std::string CMatrixAlarmLinkTaskPage::SelectedComboText() const
{
    std::string text;
    if (missionCombo_.GetCurSel() >= 0)
        missionCombo_.GetLBText(missionCombo_.GetCurSel(), text);
    return text;
}

// The control needs a full date, so today's local one is filled in around the given time.
// PickerText reads back only the hour and minute, so the date has no effect on a period.
void CMatrixAlarmLinkTaskPage::SetPickerTime(CDateTimeCtrl& picker, int hour, int minute)
{
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(local.tm_year + 1900);
    time.wMonth = static_cast<WORD>(local.tm_mon + 1);
    time.wDay = static_cast<WORD>(local.tm_mday);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    picker.SetTime(&time);
}

// A picker without a valid time gives an empty text, which MinutesOfText turns into -1 and
// ReadPeriod then refuses.
std::string CMatrixAlarmLinkTaskPage::PickerText(const CDateTimeCtrl& picker)
{
    SYSTEMTIME time{};
    if (picker.GetTime(&time) != GDT_VALID)
        return {};
    return TimeText(time.wHour, time.wMinute);
}

// Copies the selected period into the combo and the two pickers. With no selection they keep their
// contents.
void CMatrixAlarmLinkTaskPage::ShowSelectedPeriod()
{
    const int row = SelectedPeriodRow();
    if (row < 0)
        return;
    // The mission of exactly the row's name; the first one the name begins only when none has it.
    const std::string name = periodList_.GetItemText(row, 1);
    int index = missionCombo_.FindStringExact(-1, name);
    // Entered only when no exact match was found, and stops at the first hit: a row named "Hall"
    // would pick the entry "Hall 2". If nothing fits, the index stays -1 and the combo ends up
    // with no selection.
    for (int i = 0; index < 0 && i < missionCombo_.GetCount(); ++i) {
        std::string entry;
        missionCombo_.GetLBText(i, entry);
        if (entry.compare(0, name.size(), name) == 0)
            index = i;
    }
    missionCombo_.SetCurSel(index);
    // Columns 2 and 3 hold the start and the end. "08:30" comes back as 510 minutes, which splits
    // into 510 / 60 = 8 and 510 % 60 = 30; an unreadable cell leaves its picker alone.
    for (auto [picker, column] : {std::pair{&startPicker_, 2}, std::pair{&endPicker_, 3}}) {
        const int minutes = MinutesOfText(periodList_.GetItemText(row, column));
        if (minutes >= 0)
            SetPickerTime(*picker, minutes / 60, minutes % 60);
    }
}

// A double click on a row switches from adding to updating by enabling Update in place of Add. A
// double click on empty space has no selected row and changes neither button.
void CMatrixAlarmLinkTaskPage::OnPeriodDblClk()
{
    ShowSelectedPeriod();
    if (SelectedPeriodRow() >= 0) {
        addButton_.EnableWindow(FALSE);
        updateButton_.EnableWindow(TRUE);
    }
}

// Runs on each item-changed notice of the period list and returns the buttons to adding, so update
// mode lasts only until the list next changes.
void CMatrixAlarmLinkTaskPage::OnPeriodChanged()
{
    ShowSelectedPeriod();
    addButton_.EnableWindow(TRUE);
    updateButton_.EnableWindow(FALSE);
}

// Gives the picker times as minutes of the day, or shows a message and returns false. The outputs
// are to be used only after true.
bool CMatrixAlarmLinkTaskPage::ReadPeriod(int* start, int* end)
{
    if (missionCombo_.GetCurSel() < 0) {
        Box(this, "Please select a task firstly!");
        return false;
    }
    *start = MinutesOfText(PickerText(startPicker_));
    *end = MinutesOfText(PickerText(endPicker_));
    // The end must be later on the same day. 22:00 to 06:00 gives 1320 and 360 and is refused, so
    // a night needs two periods, such as 22:00-23:59 and 00:00-06:00.
    if (*start < 0 || *end <= *start) {
        Box(this, "The time is invalid!");
        return false;
    }
    return true;
}

// Checks against the rows on screen rather than the document, so periods not yet applied count
// too. Returns the first conflicting row or -1.
int CMatrixAlarmLinkTaskPage::ConflictingRow(int start, int end, int except) const
{
    for (int row = 0; row < periodList_.GetItemCount(); ++row) {
        // Add passes -1, which equals no row, so every row is checked; Update passes the row being
        // changed.
        if (row == except)
            continue;
        const int s = MinutesOfText(periodList_.GetItemText(row, 2));
        const int e = MinutesOfText(periodList_.GetItemText(row, 3));
        if (matrixalarmlink::PeriodsConflict(start, end, s, e))
            return row;
    }
    return -1;
}

void CMatrixAlarmLinkTaskPage::OnAddPeriod()
{
    int start = 0;
    int end = 0;
    if (!ReadPeriod(&start, &end))
        return;
    // Refusing overlaps here and in Update means that no minute of the day belongs to two periods
    // entered through this page.
    if (const int row = ConflictingRow(start, end, -1); row >= 0) {
        char text[128];
        // The number is the row index plus one, the same as the serial shown in the list.
        std::snprintf(text, sizeof text, Translate()("The time is conflict with Period %d!").c_str(), row + 1);
        Box(this, text);
        return;
    }
    // The new row goes to the end, whatever its time: with two rows present it gets index 2 and
    // serial "3". The document stays unchanged until Apply.
    const int count = periodList_.GetItemCount();
    const int row = periodList_.InsertItem(count, std::to_string(count + 1));
    periodList_.SetItemText(row, 1, SelectedComboText());
    periodList_.SetItemText(row, 2, PickerText(startPicker_));
    periodList_.SetItemText(row, 3, PickerText(endPicker_));
}

void CMatrixAlarmLinkTaskPage::OnUpdatePeriod()
{
    const int selected = SelectedPeriodRow();
    if (selected < 0) {
        Box(this, "Please select a subItem first!");
        return;
    }
    int start = 0;
    int end = 0;
    if (!ReadPeriod(&start, &end))
        return;
    // The selected row is left out, since otherwise a change of mission alone, with the times
    // kept, would conflict with the row itself.
    if (const int row = ConflictingRow(start, end, selected); row >= 0) {
        char text[128];
        std::snprintf(text, sizeof text, Translate()("The time is conflict with Period %d!").c_str(), row + 1);
        Box(this, text);
        return;
    }
    // The serial in column 0 stays, because the row keeps its place. As with Add, only the list
    // changes here.
    periodList_.SetItemText(selected, 1, SelectedComboText());
    periodList_.SetItemText(selected, 2, PickerText(startPicker_));
    periodList_.SetItemText(selected, 3, PickerText(endPicker_));
}

void CMatrixAlarmLinkTaskPage::OnDeletePeriod()
{
    const int selected = SelectedPeriodRow();
    if (selected < 0) {
        Box(this, "Please select a subItem first!");
        return;
    }
    if (Box(this, "Are you sure to delete this item?", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Rows below move up by one, so numbering restarts at the deleted index: after deleting row 1
    // of four, the rows now at 1 and 2 become "2" and "3".
    periodList_.DeleteItem(selected);
    for (int row = selected; row < periodList_.GetItemCount(); ++row)
        periodList_.SetItemText(row, 0, std::to_string(row + 1));
}

// Makes the document's periods equal to the list: the old ones are cleared and each row is added
// anew, so applying an empty list removes them all.
void CMatrixAlarmLinkTaskPage::OnApplyPeriods()
{
    XMLAlarmLinkTvWallParser* document = Document();
    if (document == nullptr)
        return;
    document->periods.Clear();
    for (int row = 0; row < periodList_.GetItemCount(); ++row) {
        const int begin = MinutesOfText(periodList_.GetItemText(row, 2));
        const int end = MinutesOfText(periodList_.GetItemText(row, 3));
        // Each row takes the next id from the document's counter, so a period's id does not
        // survive an Apply and must not be kept elsewhere.
        LinkPeriod* period = document->periods.AddPeriod(++document->periods.idCreator);
        if (period == nullptr)
            continue;
        // Minutes of the day split back into hour and minute: 23:59 is 1439, giving 23 and 59.
        period->beginHour = begin / 60;
        period->beginMinute = begin % 60;
        period->endHour = end / 60;
        period->endMinute = end % 60;
        // The row knows its mission only by name, so the id is looked up here; a name the document
        // lacks gives 0.
        AlarmLinkCfg* mission = matrixalarmlink::FindMissionByName(*document, periodList_.GetItemText(row, 1));
        period->alarmschemeId = mission != nullptr ? mission->id : 0;
        period->enable = 0;
        period->name[0] = '\0';
    }
    // Both run once, after the last row is in, so neither the upload nor the alarm processor gets
    // a half-filled period list.
    Upload();
    Publish();
}

// Routes button clicks to the handlers; other notifications and unknown ids go on to CDialog.
BOOL CMatrixAlarmLinkTaskPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case IDC_ALP_NEW:
                OnNewMission();
                return TRUE;
            case IDC_ALP_MODIFY:
                OnModifyMission();
                return TRUE;
            case IDC_ALP_DELETE:
                OnDeleteMission();
                return TRUE;
            case IDC_ALP_ADD_PERIOD:
                OnAddPeriod();
                return TRUE;
            case IDC_ALP_UPDATE_PERIOD:
                OnUpdatePeriod();
                return TRUE;
            case IDC_ALP_DELETE_PERIOD:
                OnDeletePeriod();
                return TRUE;
            case IDC_ALP_APPLY:
                OnApplyPeriods();
                return TRUE;
            // Swallowed because CDialog's default for these ids ends the dialog, which Enter or
            // Escape could otherwise trigger on the embedded page.
            case IDOK:
            case IDCANCEL:
                return TRUE;  // a page does not close
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Routes notices by the control that sent them. Selection changes refresh the link list, double
// clicks start an edit, and anything not handled goes on to CDialog.
BOOL CMatrixAlarmLinkTaskPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == IDC_ALP_MISSIONS) {
        if (header->code == TVN_SELCHANGED) {
            OnMissionSelChanged();
            return TRUE;
        }
        if (header->code == NM_DBLCLK) {
            OnModifyMission();
            return TRUE;
        }
    }
    if (header != nullptr && header->idFrom == IDC_ALP_PERIODS) {
        if (header->code == NM_DBLCLK) {
            OnPeriodDblClk();
            return TRUE;
        }
        // This notice also arrives for changes other than selection, so its handler must tolerate
        // having no selected row; ShowSelectedPeriod returns early then.
        if (header->code == LVN_ITEMCHANGED) {
            OnPeriodChanged();
            return TRUE;
        }
    }
    return CDialog::OnNotify(wParam, lParam, result);
}
