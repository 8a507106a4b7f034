// CPlaybackMyMonthDlg: the month calendar of the search pages. It shows a month as 42 day
// buttons under year and month arrows, marks today and the chosen day, and tells its owner page
// of a chosen day through the hook it is handed. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "client/playback/playbackmonthgrid.h"
#include "client/playback/timelineshowwnd.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/loadbmp.h"
#include "ui/toolkit/skinbutton.h"
#include "ui/toolkit/staticex.h"

struct SearchPageHost;

enum PlaybackMonthControl : UINT {
    IDD_PLAYBACK_MONTH = 195,
    IDC_MONTH_YEAR_L = 10032,
    IDC_MONTH_YEAR_R = 10033,
    IDC_MONTH_MONTH_L = 10034,
    IDC_MONTH_MONTH_R = 10035,
    IDC_MONTH_DAY_FIRST = 10036,
    IDC_MONTH_DAY_LAST = 10077,
    IDC_MONTH_COMMAND_END = 10078,
};

// The calendar's skin ("playback_month_config.ini" of the interface set).
class CPlaybackMyMonthDlgBmp : public CLoadBmp {
public:
    CxSkinButton m_btnYearL, m_btnYearR, m_btnMonthL, m_btnMonthR;
    CxSkinButton m_days[PlaybackMonthGrid::kButtons];
    CStaticEx m_year, m_month;
    CStaticEx m_weekdays[7];
    CFont m_weekdayFont;  // a size smaller: the short names fit their columns

protected:
    void LoadControls() override;
};

class CPlaybackMyMonthDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackMyMonthDlg)
    // The owner's day operation (the record search's SearchByDate, the alarm search's or the
    // local record search's), with the shown year and month and the chosen day.
    using DayChosen = std::function<void(int year, int month, int day)>;

    // host: the owning page's, whose context gives the language and the interface set (none, or
    // none in it: the texts as they are, no skin). It outlives the calendar.
    explicit CPlaybackMyMonthDlg(const SearchPageHost* host = nullptr);
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    void SetOwner(int ownerKind, DayChosen onDayChosen);
    // The record search sets it after a search; an answer, the final time-out or a reset clears it.
    void SetLocked(bool locked) { grid_.locked = locked; }
    bool IsLocked() const { return grid_.locked; }
    void GetSelectedDate(int* year, int* month, int* day) const { grid_.GetSelectedDate(year, month, day); }
    // false when the date is refused.
    bool SetMonth(int year, int month);
    // Shows the month of `today` with today chosen and marked (initialisation does it with the clock).
    void ShowToday(int year, int month, int day);
    void SetTickSource(TickSource tick) { tick_ = std::move(tick); }

    const PlaybackMonthGrid& Grid() const { return grid_; }
    // The tooltip of every day cell (once the calendar is made).
    void SetDayTip(const std::string& tip);
    CPlaybackMyMonthDlgBmp& Skin() { return skin_; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

private:
    void ShowMonth();
    void ShowStates();

    const SearchPageHost* host_ = nullptr;
    PlaybackMonthGrid grid_;
    CPlaybackMyMonthDlgBmp skin_;
    DayChosen onDayChosen_;
    TickSource tick_;
    CRgn region_;
};
