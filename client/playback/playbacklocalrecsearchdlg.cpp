/*
 * Searches the local database for the record files of one calendar day and the node selected in
 * the device tree. A day click reaches Search through SearchByDate, which reports problems in a
 * box, while SearchShownDay runs the same search silently. Search clears the old results, joins
 * the day with the two pickers' times in DaySpan, runs one query for each step from QuerySteps
 * into results_, and hands that map to the host. The host's list works on the page's own map, so
 * its rows have to go before the records do.
 */
#include "client/playback/playbacklocalrecsearchdlg.h"

#include <algorithm>
#include <ctime>

#include "base/log/clogger.h"
#include "client/shell/initlanguage.h"
#include "client/skin/checkskin.h"
#include "model/datastore/devicecodes.h"
#include "platform/ui/cdc.h"
#include "platform/ui/localmoment.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using namespace localsearch;

namespace {

constexpr unsigned kTreeFlags = 7;           // departments, devices, channels
const COLORREF kPageBack = RGB(30, 35, 43);  // the skin's background behind "Limit equipment"
constexpr const char* kSkinFile = "playback_search_local_config.ini";

}  // namespace

// ---- rules ---------------------------------------------------------------------------------

namespace localsearch {

// On refusal *from and *to keep their old values, so callers must test the return value. The range
// check alone lets a day such as 31 February through; a -1 from LocalMoment is the second refusal.
bool DaySpan(int year, int month, int day, const SYSTEMTIME& begin, const SYSTEMTIME& end, int64_t* from, int64_t* to)
{
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    // Just the time of day is taken from the pickers, whatever date they hold: a picker at
    // 2000-01-01 08:00:00 with 5 March 2012 chosen gives 2012-03-05 08:00:00.
    auto at = [&](const SYSTEMTIME& time) {
        return LocalMoment(year, month, day, time.wHour, time.wMinute, time.wSecond);
    };
    const int64_t first = at(begin);
    const int64_t last = at(end);
    if (first == -1 || last == -1 || first > last)
        return false;
    *from = first;
    *to = last;
    return true;
}

}  // namespace localsearch

// ---- the skin ------------------------------------------------------------------------------

void CPlaybackLocalRecListDlgBmp::LoadControls()
{
    LoadPageButtons({"Title", "Title2", "Title3", "Title4"});
    const std::string& path = SkinFilePath();
    CreateSkinStatic("BegTime", "StaticText", path, &m_beginLabel);
    CreateSkinStatic("EndTime", "StaticText", path, &m_endLabel);
    // The size is in tenths of a point, so 80 means 8 points.
    m_labelFont.CreatePointFont(80, "DejaVu Sans");
    m_beginLabel.SetFont(&m_labelFont);
    m_endLabel.SetFont(&m_labelFont);
    m_beginLabel.SetText(qel::toolkit::Translate("begintime"));
    m_endLabel.SetText(qel::toolkit::Translate("endtime"));
}

// ---- the page ------------------------------------------------------------------------------

CPlaybackLocalRecSearchDlg::CPlaybackLocalRecSearchDlg(LocalRecordSearchHost host)
    : CSearchPageOver(IDD_PLAYBACK_LOCALSEARCH, std::move(host), searchpage::kPageLocal, true,
                      {{"Button", "Limit equipment", IDC_LOCALSEARCH_LIMIT, 2, 160, 100, 12,
                        searchpage::kItemStyle | BS_AUTOCHECKBOX},
                       {"SysDateTimePick32", "", IDC_LOCALSEARCH_BEGIN, 40, 176, 80, 13,
                        searchpage::kItemStyle | DTS_TIMEFORMAT | DTS_UPDOWN},
                       {"SysDateTimePick32", "", IDC_LOCALSEARCH_END, 40, 192, 80, 13,
                        searchpage::kItemStyle | DTS_TIMEFORMAT | DTS_UPDOWN},
                       {"Button", "FileList", IDC_LOCALSEARCH_FILELIST, 2, 400, 50, 14, searchpage::kItemStyle}})
{
    SetRecordListButton(IDC_LOCALSEARCH_FILELIST);
}

CPlaybackLocalRecSearchDlg::~CPlaybackLocalRecSearchDlg()
{
    // The window goes first, while the pickers, calendar and brush still exist; as members they
    // are destroyed only after this body ends.
    if (GetSafeHwnd() != 0)
        DestroyWindow();
    FreeResults();
}

BOOL CPlaybackLocalRecSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    TranslateItems();
    // The picker controls exist only once the dialog is set up, so they are bound here, before the
    // first SetTime.
    begin_.SubclassDlgItem(IDC_LOCALSEARCH_BEGIN, this);
    end_.SubclassDlgItem(IDC_LOCALSEARCH_END, this);

    // The begin picker starts at 00:00:00 of today.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    SYSTEMTIME midnight;
    // tm_year counts from 1900 and tm_mon from 0: March 2012 arrives as 112 and 2 and is stored as
    // 2012 and 3.
    midnight.wYear = static_cast<WORD>(today.tm_year + 1900);
    midnight.wMonth = static_cast<WORD>(today.tm_mon + 1);
    midnight.wDay = static_cast<WORD>(today.tm_mday);
    begin_.SetTime(&midnight);
    // The end picker starts at the day's last second: left at the time the page was made (the page
    // lives as long as the playback window), it would leave out every file recorded since.
    SYSTEMTIME lastSecond = midnight;
    lastSecond.wHour = 23;
    lastSecond.wMinute = 59;
    lastSecond.wSecond = 59;
    end_.SetTime(&lastSecond);

    LoadSkin(kSkinFile);
    CreateTrees(SkinRect("Tree_Position", RECT{4, 80, 246, 300}));
    Place(IDC_LOCALSEARCH_FILELIST, SkinRect("Btn_Position", RECT{4, 598, 80, 620}), true);
    Place(IDC_LOCALSEARCH_BEGIN, SkinRect("BeginTime_Ctrl_Position", RECT{84, 334, 246, 356}), true);
    Place(IDC_LOCALSEARCH_END, SkinRect("EndTime_Ctrl_Position", RECT{84, 360, 246, 382}), true);
    Place(IDC_LOCALSEARCH_LIMIT, SkinRect("CmbButtons", "Alarm_Position", RECT{4, 306, 246, 326}), true);
    checkBrush_.CreateSolidBrush(kPageBack);
    // The box itself in the skin's text colour: the platform's own draws it dark on the dark page.
    if (CWnd* limit = GetDlgItem(IDC_LOCALSEARCH_LIMIT))
        qel::bars::SkinCheckBoxes(*limit);
    PlaceSearchBox(false);

    // The callback holds a bare this, which is sound because calendar_ is a member and cannot
    // outlive the page.
    calendar_.SetOwner(PlaybackMonthGrid::kLocalRecordSearch,
                       [this](int year, int month, int day) { SearchByDate(year, month, day); });
    // The page carries on if the calendar can't be created; SearchShownDay checks for its window
    // for that reason.
    if (calendar_.Create(this)) {
        calendar_.MoveWindow(SkinRect("Data_Ctrl_Position", RECT{5, 386, 245, 594}));
        calendar_.ShowWindow(SW_SHOW);
    }

    ReloadDeviceTree();
    MakeSearchMenu(true);
    OnSearchMode(0);
    EnablePageButtons();
    return TRUE;
}

// The base class answers first and its brush stands for every control but the check box. The
// address of checkBrush_ is handed out, so the brush has to live as long as the page.
HBRUSH CPlaybackLocalRecSearchDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    HBRUSH brush = CDialog::OnCtlColor(dc, wnd, ctlColor);
    if (wnd != nullptr && wnd->GetDlgCtrlID() == static_cast<int>(IDC_LOCALSEARCH_LIMIT)) {
        dc->SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
        dc->SetBkMode(TRANSPARENT);
        return &checkBrush_;
    }
    return brush;
}

// The search mode button is taken first, whatever its notification code, then the commands the
// base page knows, then the check box. Whatever is left goes to CDialog.
BOOL CPlaybackLocalRecSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == searchpage::kSearchMode) {
        TrackSearchMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON);
        return TRUE;
    }
    if (OnPageCommand(id, code))
        return TRUE;
    switch (id) {
        case IDC_LOCALSEARCH_LIMIT:
            // The new state comes from limitEquipment_, not from the box, which also toggles
            // itself. SetLimitEquipment then sets the box to match, so the two can't drift apart.
            if (code == BN_CLICKED)
                SetLimitEquipment(!limitEquipment_);
            return TRUE;
        default:
            break;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// ---- the trees -------------------------------------------------------------------------------

void CPlaybackLocalRecSearchDlg::ReloadDeviceTree()
{
    ReloadTrees(kTreeFlags, true);
}

// Searches read the field, not the box, so it is set even when the control isn't there. Results
// already listed stay as they are; the change counts from the next search.
void CPlaybackLocalRecSearchDlg::SetLimitEquipment(bool on)
{
    limitEquipment_ = on;
    if (auto* box = dynamic_cast<CButton*>(GetDlgItem(IDC_LOCALSEARCH_LIMIT)))
        box->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
}

// ---- the search ------------------------------------------------------------------------------

void CPlaybackLocalRecSearchDlg::FreeResults()
{
    // The map object itself stays, so a reference obtained from Results() remains valid but finds
    // it empty.
    results_.clear();
}

// Gives the day of the latest search, including one that was refused or found nothing, and zeros
// before the first.
void CPlaybackLocalRecSearchDlg::LastDay(int* year, int* month, int* day) const
{
    *year = lastYear_;
    *month = lastMonth_;
    *day = lastDay_;
}

void CPlaybackLocalRecSearchDlg::SearchByDate(int year, int month, int day)
{
    Search(year, month, day, true);
}

void CPlaybackLocalRecSearchDlg::SearchShownDay()
{
    int year = 0, month = 0, day = 0;
    if (calendar_.GetSafeHwnd() == 0)
        return;
    // A day still at 0 after this call counts as no day chosen, and nothing is searched.
    calendar_.GetSelectedDate(&year, &month, &day);
    if (day > 0)
        Search(year, month, day, false);
}

// Clearing comes before the checks, so a refused search leaves no results from the day before.
// When the host supplies clearResults, that callback must call FreeResults, or the new records
// would join the old ones in results_.
void CPlaybackLocalRecSearchDlg::Search(int year, int month, int day, bool asked)
{
    // The record list lets go of the previous day's rows before their records are freed.
    if (host_.clearResults)
        host_.clearResults();
    else
        FreeResults();
    lastYear_ = year;
    lastMonth_ = month;
    lastDay_ = day;
    SYSTEMTIME begin, end;
    begin_.GetTime(&begin);
    end_.GetTime(&end);
    if (host_.loadRecordFolder)
        host_.loadRecordFolder();

    Node node = SelectedNode(true, false);
    if (node == nullptr) {
        if (asked)
            Warn(PageHost().translate("Please select a node!"));
        return;
    }
    int64_t from = 0, to = 0;
    if (!DaySpan(year, month, day, begin, end, &from, &to)) {
        if (asked)
            Warn(PageHost().translate("Time start time be less than end time!"));
        return;
    }
    // The steps all add to the same map. With the limit off, an NVR "nvr-1" is one query by
    // device; with it on, it becomes two by channel, "nvr-1-0" and "nvr-1-1".
    for (const QueryStep& step : QuerySteps(*view_, node, limitEquipment_)) {
        // Without a database the map stays empty and the search ends as one that found nothing.
        if (host_.database == nullptr)
            break;
        // The id fills just the argument that fits the step's mode, and the other two stay empty:
        // step {1, "ipc-1"} passes "", "ipc-1", "" and mode 1.
        const std::string& id = step.id;
        // A failed query adds nothing; the others go on.
        if (host_.database->QueryLocalRecords(results_, static_cast<time_t>(from), static_cast<time_t>(to),
                                              step.mode == kQueryByDepartment ? id : std::string(),
                                              step.mode == kQueryByDevice ? id : std::string(),
                                              step.mode == kQueryByChannel ? id : std::string(), step.mode) != 0)
            QEL_LOG(LOG_WARNING, "playback: local record query of %s (mode %d) failed", id.c_str(), step.mode);
    }
    // The status text is emptied for a silent search too; only the box depends on asked.
    if (results_.empty()) {
        if (host_.emptyStatus)
            host_.emptyStatus();
        if (asked)
            Warn(PageHost().translate("No Record"));
        return;
    }
    // The host receives results_ by reference, so the records must stay in place until the next
    // search clears them.
    if (host_.listRecords)
        host_.listRecords(results_);
}
