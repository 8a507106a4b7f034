/*
 * Registers the dialog's template, fills its four pickers and turns them into two checked moments.
 * The preset day has to be set before the window is made, because OnInitDialog is where it is
 * read. OnOK reads the pickers and passes them to CheckSpan, which writes start_ and end_ when the
 * span is accepted; a refusal shows a translated text and leaves the dialog open. CheckSpan and
 * SpanCheckText use no window, so the rules can be exercised without a dialog.
 */
#include "client/playback/playbacktimedownloaddlg.h"

#include <ctime>
#include <utility>

#include "client/shell/initlanguage.h"
#include "platform/ui/dialogitems.h"
#include "platform/ui/dialogtemplates.h"
#include "platform/ui/localmoment.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

namespace {

// The limit is exclusive: a span of exactly 86400 seconds is already refused.
constexpr int64_t kDaySeconds = 24 * 3600;
const char* const kPrompt = "System Prompt";

// Today's date at 00:00:00 (local time).
SYSTEMTIME TodayAtMidnight()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    SYSTEMTIME s;
    // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 become 2026 and 12.
    s.wYear = static_cast<WORD>(t.tm_year + 1900);
    s.wMonth = static_cast<WORD>(t.tm_mon + 1);
    s.wDay = static_cast<WORD>(t.tm_mday);
    return s;
}

}  // namespace

namespace timedownload {

// Returns the untranslated text, which OnOK passes through the translator. kValid falls to the
// default and gives an empty string, never null.
const char* SpanCheckText(SpanCheck check)
{
    switch (check) {
        case SpanCheck::kStartNotBeforeEnd:
            return "Time start time be less than end time!";
        case SpanCheck::kDayOrLonger:
            return "Time interval must be less than 24 hours!";
        case SpanCheck::kAcrossYears:
            return "Time download can not across the years!";
        default:
            return "";
    }
}

// The first failed check decides the answer, so a span that is both too long and across years
// reports its length. Equal moments count as not before the end. 31 December 23:00 to 1 January
// 01:00 is only two hours long, yet is refused because the years differ. On a refusal neither
// output is written; either pointer may be null.
SpanCheck CheckSpan(const SYSTEMTIME& startDate, const SYSTEMTIME& startTime, const SYSTEMTIME& endDate,
                    const SYSTEMTIME& endTime, int64_t* start, int64_t* end)
{
    const int64_t from = LocalMoment(startDate, startTime);
    const int64_t to = LocalMoment(endDate, endTime);
    if (from >= to)
        return SpanCheck::kStartNotBeforeEnd;
    if (to - from >= kDaySeconds)
        return SpanCheck::kDayOrLonger;
    if (startDate.wYear != endDate.wYear)
        return SpanCheck::kAcrossYears;
    if (start != nullptr)
        *start = from;
    if (end != nullptr)
        *end = to;
    return SpanCheck::kValid;
}

}  // namespace timedownload

CPlaybackTimeDownloadDlg::CPlaybackTimeDownloadDlg(CWnd* parent, Translator translate)
    : CPopDlgFrame("", IDD_PLAYBACK_TIMEDOWNLOAD, parent, kFrameCloseButton, true), translate_(std::move(translate))
{
    // Create and the modal run find the template by its id, so it has to be registered before
    // either of them; the constructor covers both.
    RegisterTemplate();
}

void CPlaybackTimeDownloadDlg::RegisterTemplate()
{
    const DWORD picker = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    RegisterDialogTemplateOnce(
        IDD_PLAYBACK_TIMEDOWNLOAD, 214, 104, WS_POPUP | DS_SETFONT,
        {
            {"Static", "StartTime", IDC_TIMEDL_START_LABEL, 12, 30, 44, 10, dlgitem::kLabel},
            {"SysDateTimePick32", "", IDC_TIMEDL_START_DATE, 60, 28, 74, 13, picker},
            {"SysDateTimePick32", "", IDC_TIMEDL_START_TIME, 138, 28, 64, 13, picker | DTS_TIMEFORMAT | DTS_UPDOWN},
            {"Static", "endtime", IDC_TIMEDL_END_LABEL, 12, 52, 44, 10, dlgitem::kLabel},
            {"SysDateTimePick32", "", IDC_TIMEDL_END_DATE, 60, 50, 74, 13, picker},
            {"SysDateTimePick32", "", IDC_TIMEDL_END_TIME, 138, 50, 64, 13, picker | DTS_TIMEFORMAT | DTS_UPDOWN},
            {"Button", "OK", IDOK, 50, 78, 50, 16, dlgitem::kTabStop | BS_DEFPUSHBUTTON},
            {"Button", "Cancel", IDCANCEL, 114, 78, 50, 16, dlgitem::kTabStop},
        });
}

BOOL CPlaybackTimeDownloadDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK_TIMEDOWNLOAD, parent);
}

// Only stores the numbers. An impossible date such as 31 February is dealt with in OnInitDialog,
// when the pickers refuse it.
void CPlaybackTimeDownloadDlg::SetPresetDate(int year, int month, int day)
{
    presetYear_ = year;
    presetMonth_ = month;
    presetDay_ = day;
}

void CPlaybackTimeDownloadDlg::DoDataExchange(CDataExchange* dx)
{
    CPopDlgFrame::DoDataExchange(dx);
    // OnInitDialog uses these members right after its base call, so a control added to the
    // template needs its entry here before it is touched there.
    DDX_Controls(dx, {
                         {IDC_TIMEDL_START_DATE, startDate_},
                         {IDC_TIMEDL_START_TIME, startTime_},
                         {IDC_TIMEDL_END_DATE, endDate_},
                         {IDC_TIMEDL_END_TIME, endTime_},
                         {IDC_TIMEDL_START_LABEL, startLabel_},
                         {IDC_TIMEDL_END_LABEL, endLabel_},
                         {IDOK, okButton_},
                         {IDCANCEL, cancelButton_},
                     });
}

BOOL CPlaybackTimeDownloadDlg::OnInitDialog()
{
    CPopDlgFrame::OnInitDialog();
    translate_.Dialog(this);
    for (CWinXPButtonST* button : {&okButton_, &cancelButton_}) {
        button->SetRounded(true);
        button->SetSkinColors();
    }
    // The labels draw their own text in the skin's colour.
    labelFont_.CreatePointFont(90, "DejaVu Sans");
    // The keys are the same strings as the labels' texts in the template; change both together.
    for (auto [label, text] : {std::pair{&startLabel_, "StartTime"}, std::pair{&endLabel_, "endtime"}}) {
        label->SetFont(&labelFont_);
        label->SetTextColor(qel::toolkit::GetSharedSkin().fontColor);
        label->SetText(translate_(text));
    }
    const SYSTEMTIME today = TodayAtMidnight();
    // Both times of day start at 00:00:00; both dates at the preset day, or today without one.
    startTime_.SetTime(&today);
    // Both ends open on the same date and time, so OK on an untouched dialog is refused as
    // kStartNotBeforeEnd until the operator moves one of them.
    endTime_.SetTime(&today);
    SYSTEMTIME day = today;
    // Year 0 marks that no preset was given; month and day are not looked at then.
    if (presetYear_ != 0) {
        SYSTEMTIME preset;
        preset.wYear = static_cast<WORD>(presetYear_);
        preset.wMonth = static_cast<WORD>(presetMonth_);
        preset.wDay = static_cast<WORD>(presetDay_);
        day = preset;
    }
    // A preset that is no date leaves the pickers at today.
    if (startDate_.SetTime(&day) == FALSE)
        startDate_.SetTime(&today);
    // Each date picker falls back on its own, with the same test, so both end on the same day.
    if (endDate_.SetTime(&day) == FALSE)
        endDate_.SetTime(&today);
    return TRUE;
}

void CPlaybackTimeDownloadDlg::OnOK()
{
    SYSTEMTIME startDate, startTime, endDate, endTime;
    startDate_.GetTime(&startDate);
    startTime_.GetTime(&startTime);
    endDate_.GetTime(&endDate);
    endTime_.GetTime(&endTime);
    // start_ and end_ are passed directly: a refused attempt leaves their former values, and a
    // later valid one overwrites both.
    const timedownload::SpanCheck check =
        timedownload::CheckSpan(startDate, startTime, endDate, endTime, &start_, &end_);
    if (check != timedownload::SpanCheck::kValid) {
        const std::string text = translate_(timedownload::SpanCheckText(check));
        if (messageBox_)
            messageBox_(text, translate_(kPrompt), MB_ICONEXCLAMATION);
        else
            ShowMessageBoxEx(this, text, translate_(kPrompt), MB_ICONEXCLAMATION);
        // Returning without EndDialog keeps the dialog and the chosen values on screen for
        // correction.
        return;
    }
    EndDialog(IDOK);
}

BOOL CPlaybackTimeDownloadDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The frame's close button arrives as a command with its own id, not IDCANCEL, and is turned
    // into a cancel here, so start_ and end_ are not set by it.
    if (LOWORD(wParam) == IDC_TIMEDL_CLOSE) {
        OnCancel();
        return TRUE;
    }
    return CPopDlgFrame::OnCommand(wParam, lParam);
}
