// CPlaybackGrapicsDlg: the playback window's time line, a day bar of 24 hours and an hour bar of
// the shown hour painted from the records of one record query, a thumb on each and the time text.
// A click on a bar seeks the playing window, a dropped thumb seeks, a double click starts the
// playback by time; timer 1 follows the played time once such a start succeeded.
// It reaches the playback window only through ITimeLineHost. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "client/playback/timelineshowwnd.h"
#include "client/playback/timelinetable.h"
#include "client/shell/clientcontext.h"
#include "model/datastore/datastorerecords.h"
#include "platform/ui/cdialog.h"
#include "platform/ui/gdi.h"
#include "ui/toolkit/mybutton.h"
#include "ui/toolkit/staticex.h"

// What the time line asks of the playback window.
class ITimeLineHost {
public:
    virtual ~ITimeLineHost() = default;
    // The record segment map of the shown records.
    virtual void ClearSegments() = 0;
    virtual void AddSegment(int64_t start, int64_t end) = 0;
    virtual bool HasSegments() = 0;
    // Seeks the playing windows to a time of the shown day, through the seek timer (hour 24 is
    // the end of the day).
    virtual void SeekPlayByTime(int hour, int minute, int second) = 0;
    // Starts the playback by time of the record search's query; true on success.
    virtual bool StartMultiPlay() = 0;
    // Whether the record search has a query to play.
    virtual bool HasQueryToPlay() = 0;
    // The played time of the selected window; false when there is none to show.
    virtual bool GetPlayedTime(int* hour, int* minute, int* second) = 0;
};

enum PlaybackGraphicsControl : UINT {
    IDD_PLAYBACK_GRAPHICS = 196,
    IDC_HOUR_BAR = 2024,
    IDC_DAY_BAR = 2025,
    IDC_DAY_THUMB = 3024,
    IDC_HOUR_THUMB = 3025,
};

class CPlaybackGrapicsDlg : public CDialog {
public:
    QEL_DECLARE_RUNTIME_CLASS(CPlaybackGrapicsDlg)
    static constexpr UINT_PTR kPlayedTimeTimer = 1;
    static constexpr UINT kPlayedTimeMs = 1000;

    // context: the language of its texts, its interface set and the skin's text colour (none:
    // the texts as they are, no skin).
    explicit CPlaybackGrapicsDlg(ITimeLineHost* host, const ClientContext* context = nullptr);
    static void RegisterTemplate();
    BOOL Create(CWnd* parent);

    // Shows the records of a query (records null: none) under a type filter.
    void SetData(int querySequence, int filter, const RECORD_QUERY_RESULT* records);
    void Clear();
    void GetChosenTimes(int* startHour, int* startMinute, int* startSecond, int* endHour, int* endMinute,
                        int* endSecond) const;
    void SetTime(int hour, int minute, int second);
    void EnableThumbs();
    // Timer 1 ends with the playback window's resources.
    void StopPlayedTimeTimer();

    // The bar windows share one click clock (tests hand their own).
    void SetTickSource(TickSource tick);

    int QuerySequence() const { return querySequence_; }
    int ShownHour() const { return shownHour_; }
    int ChosenMinute() const { return chosenMinute_; }
    int ChosenSecond() const { return chosenSecond_; }
    const timeline::DayTable& Table() const { return table_; }
    CTimeLineShowWnd& HourBar() { return hourBar_; }
    CTimeLineShowWnd& DayBar() { return dayBar_; }
    CMyButton& DayThumb() { return dayThumb_; }
    CStaticEx& TimeText() { return timeText_; }
    RECT DayRect() const { return dayRect_; }
    RECT HourRect() const { return hourRect_; }

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor) override;
    void OnLButtonUp(UINT flags, POINT point) override;
    void OnLButtonDblClk(UINT flags, POINT point) override;

private:
    LRESULT OnTimeLineLButtonUp(WPARAM bar, LPARAM x);
    LRESULT OnTimeLineDblClk(WPARAM bar, LPARAM x, bool askSearch);
    LRESULT OnThumb(UINT message, WPARAM thumb, LPARAM x);
    void ShowHour(int hour);
    void PlaceDayThumb(int secondsOfDay);
    void PlaceHourThumbAndText(int minute, int second);
    // Which bar's rectangle (widened by 5 pixels up and down) holds point: the bar's id or 0.
    UINT BarAt(POINT point) const;

    ITimeLineHost* host_;
    const ClientContext* const context_;
    timeline::DayTable table_;
    int querySequence_ = 0;
    int shownHour_ = 0;
    int chosenMinute_ = 0;
    int chosenSecond_ = 0;
    int dragging_ = 0;
    RECT hourRect_{}, dayRect_{};
    int thumbWidth_ = 0, thumbHeight_ = 0;
    CTimeLineShowWnd hourBar_, dayBar_;
    CMyButton dayThumb_, hourThumb_;
    CStaticEx timeText_;
    CFont font_;
    CBrush darkBrush_;
    CBitmap background_;
    CRgn region_;
};
