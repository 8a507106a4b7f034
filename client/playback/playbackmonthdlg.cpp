/*
 * Puts the month grid on screen and turns button commands back into grid operations. The grid
 * holds the date state and decides which clicks count; this window copies its answers to the
 * skin's buttons, with cell i of the grid being m_days[i] throughout. A changed month goes through
 * ShowMonth, which ends in ShowStates, while an accepted day click needs only ShowStates and then
 * calls the owner's hook.
 */
#include "client/playback/playbackmonthdlg.h"

#include <ctime>
#include <string>

#include "client/playback/searchpage.h"
#include "client/shell/clientcontext.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/skincommon.h"

namespace {

constexpr const char* kSkinFile = "playback_month_config.ini";
constexpr const char* kWeekdayKeys[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr const char* kWeekdayTexts[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

}  // namespace

void CPlaybackMyMonthDlgBmp::LoadControls()
{
    const std::string& path = SkinFilePath();
    CreateSkinButton("Year_L", "MainButtons", path, &m_btnYearL, IDC_MONTH_YEAR_L);
    CreateSkinButton("Year_R", "MainButtons", path, &m_btnYearR, IDC_MONTH_YEAR_R);
    CreateSkinButton("Month_L", "MainButtons", path, &m_btnMonthL, IDC_MONTH_MONTH_L);
    CreateSkinButton("Month_R", "MainButtons", path, &m_btnMonthR, IDC_MONTH_MONTH_R);
    const COLORREF dayText = qel::toolkit::GetSharedSkin().fontColor;
    for (int i = 0; i < PlaybackMonthGrid::kButtons; ++i) {
        // The skin file counts the days from 1, the array and the command ids from 0: Day_1 is
        // m_days[0] with id 10036, and Day_42 is m_days[41] with id 10077.
        CreateSkinButton("Day_" + std::to_string(i + 1), "MainButtons", path, &m_days[i],
                         IDC_MONTH_DAY_FIRST + static_cast<UINT>(i));
        m_days[i].SetTextColor(dayText);
    }
    CreateSkinStatic("Year", "StaticText", path, &m_year);
    CreateSkinStatic("Month", "StaticText", path, &m_month);
    m_weekdayFont.CreatePointFont(75, "DejaVu Sans");
    for (int i = 0; i < 7; ++i) {
        CreateSkinStatic(kWeekdayKeys[i], "StaticText", path, &m_weekdays[i]);
        m_weekdays[i].SetFont(&m_weekdayFont);
        m_weekdays[i].SetText(qel::toolkit::Translate(kWeekdayTexts[i]));
    }
}

CPlaybackMyMonthDlg::CPlaybackMyMonthDlg(const SearchPageHost* host)
    : CDialog(IDD_PLAYBACK_MONTH), host_(host), tick_(SystemTick)
{
    // The template must be registered before Create asks for it by id.
    RegisterTemplate();
}

void CPlaybackMyMonthDlg::RegisterTemplate()
{
    RegisterDialogTemplateOnce(IDD_PLAYBACK_MONTH, 112, 105, WS_CHILD | DS_SETFONT, {});
}

BOOL CPlaybackMyMonthDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK_MONTH, parent);
}

// The kind decides whether the lock counts: the grid ignores it for the local record search and
// refuses day clicks under it for the others.
void CPlaybackMyMonthDlg::SetOwner(int ownerKind, DayChosen onDayChosen)
{
    grid_.ownerKind = ownerKind;
    onDayChosen_ = std::move(onDayChosen);
}

void CPlaybackMyMonthDlg::SetDayTip(const std::string& tip)
{
    for (CxSkinButton& day : skin_.m_days) {
        // Buttons without a window are skipped and the tip is not stored, so a call before the
        // calendar is made has no lasting effect.
        if (day.GetSafeHwnd() != 0)
            day.SetToolTipText(tip);
    }
}

BOOL CPlaybackMyMonthDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const ClientContext* context = host_ != nullptr ? host_->context : nullptr;
    if (context != nullptr)
        context->TranslateDialog(this);
    const std::string folder = context != nullptr ? context->InterfacePath() : std::string();
    skin_.Init(this, folder + "\\" + kSkinFile, folder, context != nullptr ? context->RootPath() : std::string(), 0);
    if (CreateBitmapRegion(skin_.backNormal_.m_hObject, qel::toolkit::kKeyColor, &region_))
        SetWindowRgn(&region_, TRUE);
    const time_t now = time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    // The C library counts years from 1900 and months from 0, so 126 and 1 mean February 2026.
    // This follows the skin's Init because ShowMonth needs the controls, and it restarts the grid:
    // a month set before the window was made is replaced by today's.
    ShowToday(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
    return TRUE;
}

void CPlaybackMyMonthDlg::ShowToday(int year, int month, int day)
{
    grid_.Start(year, month, day);
    ShowMonth();
}

bool CPlaybackMyMonthDlg::SetMonth(int year, int month)
{
    // A refused month leaves both the grid and the buttons as they were.
    if (!grid_.SetMonth(year, month))
        return false;
    ShowMonth();
    return true;
}

void CPlaybackMyMonthDlg::ShowMonth()
{
    // Without the skin's controls only the grid holds the month; there is nothing to write to yet.
    if (skin_.m_year.GetSafeHwnd() == 0)
        return;
    skin_.m_year.SetText(std::to_string(grid_.year()));
    skin_.m_month.SetText(std::to_string(grid_.month()));
    skin_.m_year.Invalidate();
    skin_.m_month.Invalidate();
    for (int i = 0; i < PlaybackMonthGrid::kButtons; ++i) {
        CxSkinButton& button = skin_.m_days[i];
        const int day = grid_.DayAt(i);
        button.SetText(day > 0 ? std::to_string(day) : std::string());
        // Cells before the 1st and after the last day are blank and disabled. In February 2000,
        // which starts on a Tuesday, cell 0 is blank, cells 1 to 29 carry the days and cell 30 is
        // blank again.
        button.EnableWindow(day > 0 ? TRUE : FALSE);
    }
    ShowStates();
}

void CPlaybackMyMonthDlg::ShowStates()
{
    // All the cells are refreshed because one click can change two: the new chosen day and the one
    // that loses the mark.
    for (int i = 0; i < PlaybackMonthGrid::kButtons; ++i) {
        CxSkinButton& button = skin_.m_days[i];
        if (button.GetSafeHwnd() == 0)
            continue;
        button.SetFixedState(grid_.StateOf(i));
        button.Invalidate();
    }
}

BOOL CPlaybackMyMonthDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    switch (id) {
        case IDC_MONTH_YEAR_L:
            grid_.MoveMonth(PlaybackMonthGrid::kYearBack);
            ShowMonth();
            return TRUE;
        case IDC_MONTH_YEAR_R:
            grid_.MoveMonth(PlaybackMonthGrid::kYearOn);
            ShowMonth();
            return TRUE;
        case IDC_MONTH_MONTH_L:
            grid_.MoveMonth(PlaybackMonthGrid::kMonthBack);
            ShowMonth();
            return TRUE;
        case IDC_MONTH_MONTH_R:
            grid_.MoveMonth(PlaybackMonthGrid::kMonthOn);
            ShowMonth();
            return TRUE;
        default:
            break;
    }
    // The range takes in IDC_MONTH_COMMAND_END, one past the last button. It gives index 42, which
    // DayAt answers with 0, so ClickDay refuses it and the command just ends here.
    if (id >= IDC_MONTH_DAY_FIRST && id <= IDC_MONTH_COMMAND_END) {
        // The marks are updated before the hook runs, so the owner finds the calendar already
        // showing the new day. A refused click, whether locked, repeated or on an empty cell,
        // still counts as handled but tells the owner nothing.
        if (grid_.ClickDay(static_cast<int>(id - IDC_MONTH_DAY_FIRST), tick_())) {
            ShowStates();
            int year = 0, month = 0, day = 0;
            grid_.GetSelectedDate(&year, &month, &day);
            if (onDayChosen_)
                onDayChosen_(year, month, day);
        }
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CPlaybackMyMonthDlg::OnPaint()
{
    CPaintDC dc(this);
    skin_.DrawBackground(&dc);
}
