/*
 * Lays out a time line of two bars, one for the day and one for a single hour, from positions in a
 * skin file. SetData paints records into one table that feeds both bars and passes the segments to
 * the host, whose HasSegments then decides whether thumbs and clicks do anything. Clicks and drags
 * turn a pixel offset into seconds and end in a seek at the host; a timer brings the played time
 * back through SetTime. The shown hour ties the bars together: it picks the hour bar's cells and
 * completes its minutes and seconds to a time of day.
 */
#include "client/playback/playbackgraphicsdlg.h"

#include <cstdio>
#include <cstring>

#include "client/shell/clientconfig.h"
#include "platform/ui/cdc.h"
#include "platform/ui/dialogtemplates.h"
#include "ui/toolkit/skincommon.h"
#include "ui/toolkit/skinpaint.h"

namespace {

constexpr const char* kSkinFile = "playback_graphics_config.ini";
constexpr COLORREF kTextBrush = RGB(34, 34, 34);
// The time text sits beside the hour thumb, or left of it near the right end.
constexpr int kTextWidth = 45;
constexpr int kTextHeight = 12;
constexpr int kTextGap = 5;
constexpr int kTextFlipEdge = 708;
constexpr int kBarMargin = 5;  // clicks this far above or below a bar count as on it

int Width(const RECT& r)
{
    return r.right - r.left;
}

// Only the height is widened, and the right and bottom edges are excluded: a bar from y 10 to 20
// takes y 5 to 24.
bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top - kBarMargin && p.y < r.bottom + kBarMargin;
}

std::string ClockText(int hour, int minute, int second)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hour, minute, second);
    return text;
}

}  // namespace

CPlaybackGrapicsDlg::CPlaybackGrapicsDlg(ITimeLineHost* host, const ClientContext* context)
    : CDialog(IDD_PLAYBACK_GRAPHICS), host_(host), context_(context)
{
    // Create looks the dialog up by its id, so the template has to be registered before that.
    RegisterTemplate();
    darkBrush_.CreateSolidBrush(kTextBrush);
}

void CPlaybackGrapicsDlg::RegisterTemplate()
{
    // The size here is only the start value; OnInitDialog replaces it when the skin names a
    // positive one.
    RegisterDialogTemplateOnce(IDD_PLAYBACK_GRAPHICS, 380, 46, WS_CHILD | DS_SETFONT, {});
}

BOOL CPlaybackGrapicsDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYBACK_GRAPHICS, parent);
}

BOOL CPlaybackGrapicsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (context_ != nullptr)
        context_->TranslateDialog(this);
    // Without a context both parts are empty, and the skin path is then just a backslash and the
    // file name.
    const std::string root = context_ != nullptr ? context_->RootPath() : std::string();
    const std::string folder = context_ != nullptr ? context_->InterfacePath() : std::string();
    const std::string skin = root + folder + "\\" + kSkinFile;

    const std::string back = qel::toolkit::ReadSkinValue(skin, "MainSettings", "BackImage_Up");
    if (!back.empty())
        LoadBitmapFile(root + folder + "\\" + back, &background_);
    const std::string sizeText = qel::toolkit::ReadSkinValue(skin, "MainSettings", "MainWindow_Size");
    const POINT size = ParsePointText(sizeText);
    if (size.x > 0 && size.y > 0)
        SetWindowPos(nullptr, 0, 0, size.x, size.y, SWP_NOMOVE | SWP_NOZORDER);
    // The text's background colour is read from the size text, as the skins have always had it.
    const COLORREF textBack = qel::toolkit::ParseSkinColor(sizeText);

    // Both rectangles and the thumb size must be read before the controls below are created, and
    // all later thumb placement and pixel-to-time conversion uses them too.
    hourRect_ = ParseRectText(qel::toolkit::ReadSkinValue(skin, "MainButtons", "HourSlider_Position"));
    dayRect_ = ParseRectText(qel::toolkit::ReadSkinValue(skin, "MainButtons", "DaySlider_Position"));
    const POINT thumb = ParsePointText(qel::toolkit::ReadSkinValue(skin, "MainButtons", "Thumb_Size"));
    thumbWidth_ = thumb.x;
    thumbHeight_ = thumb.y;

    hourBar_.Create(hourRect_, this, IDC_HOUR_BAR, timeline::kSecondsPerHour);
    dayBar_.Create(dayRect_, this, IDC_DAY_BAR, timeline::kSecondsPerDay);

    struct ThumbPlace {
        CMyButton* button;
        UINT id;
        const RECT* bar;
    } thumbs[] = {{&dayThumb_, IDC_DAY_THUMB, &dayRect_}, {&hourThumb_, IDC_HOUR_THUMB, &hourRect_}};
    // Each thumb is given its bar's bottom, left edge and width as its track, and starts centred
    // on the bar's left end, which is time zero. The right edge is counted from the left one, so
    // an odd width survives the halving: bar left 20 and thumb width 9 give 16 to 25.
    for (const ThumbPlace& t : thumbs) {
        t.button->m_kind = CMyButton::kThumb;
        t.button->LoadImage(root, folder);
        t.button->m_y = t.bar->bottom;
        t.button->m_origin = t.bar->left;
        t.button->m_length = Width(*t.bar);
        const RECT r{t.bar->left - thumbWidth_ / 2, t.bar->bottom, t.bar->left - thumbWidth_ / 2 + thumbWidth_,
                     t.bar->bottom + thumbHeight_};
        t.button->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, r, this, t.id);
    }

    LOGFONT lf;
    lf.lfHeight = 12;
    std::strncpy(lf.lfFaceName, "MS Shell Dlg", sizeof(lf.lfFaceName) - 1);
    font_.CreateFontIndirect(&lf);
    // The text is placed from the hour thumb's real position, which is in screen coordinates until
    // converted, so the thumb must exist by now.
    RECT hourThumb;
    hourThumb_.GetWindowRect(&hourThumb);
    ScreenToClient(&hourThumb);
    const RECT text{hourThumb.right + kTextGap, hourRect_.bottom + 2, hourThumb.right + kTextGap + kTextWidth,
                    hourRect_.bottom + 2 + kTextHeight};
    // The text carries the same control id as the hour thumb; OnCtlColor recognises it by that id.
    timeText_.Create("00:00:00", WS_CHILD | WS_VISIBLE, text, this, IDC_HOUR_THUMB);
    timeText_.SetFont(&font_);
    timeText_.SetTextColor(context_ != nullptr ? context_->Config().Skin().m_FontColor : COLORREF{0});
    timeText_.SetBkColor(textBack);
    timeText_.SetText("00:00:00");

    // The window takes its shape from the background image, so this needs the bitmap loaded above;
    // without one no region is set.
    if (background_.m_hObject != 0 && CreateBitmapRegion(background_.m_hObject, qel::toolkit::kKeyColor, &region_))
        SetWindowRgn(&region_, TRUE);
    EnableThumbs();
    return TRUE;
}

void CPlaybackGrapicsDlg::SetTickSource(TickSource tick)
{
    // The second bar may take the source over, so the move comes last; moved first, it could leave
    // the other bar an empty one.
    hourBar_.SetTickSource(tick);
    dayBar_.SetTickSource(std::move(tick));
}

void CPlaybackGrapicsDlg::SetData(int querySequence, int filter, const RECORD_QUERY_RESULT* records)
{
    querySequence_ = querySequence;
    // The old segments go first, since Paint below adds the new ones one by one through its
    // callback.
    if (host_ != nullptr)
        host_->ClearSegments();
    const RECORD_FILE_ENTRY* entries = nullptr;
    size_t count = 0;
    int64_t queryStart = 0;
    // With no records the count stays 0 and Paint runs on nothing, which is how a null result
    // empties the bars. A negative total is raised to 0 before the cast, as it would otherwise
    // become a huge unsigned number.
    if (records != nullptr && records->entries) {
        entries = records->entries->data();
        // The held count never reaches past the entries held.
        count = std::min(records->entries->size(), static_cast<size_t>(std::max(records->total, 0)));
        queryStart = records->beginTime;
    }
    table_.Paint(entries, count, queryStart, filter, [this](const timeline::Segment& s) {
        if (host_ != nullptr)
            host_->AddSegment(s.start, s.end);
    });
    // The table is filled even while the bars have no window; only handing over and repainting
    // depend on one.
    if (dayBar_.GetSafeHwnd() != 0) {
        dayBar_.SetData(table_.cells().data());
        dayBar_.Invalidate();
    }
    if (hourBar_.GetSafeHwnd() != 0) {
        hourBar_.SetData(table_.Hour(shownHour_));
        hourBar_.Invalidate();
    }
    // Comes after Paint, because the thumbs are enabled by whether the host now holds segments.
    EnableThumbs();
}

// Empties the table and both bars only; the host's segments, and the thumbs' enabled state that
// follows them, stay as they are.
void CPlaybackGrapicsDlg::Clear()
{
    table_.Clear();
    if (dayBar_.GetSafeHwnd() != 0) {
        dayBar_.SetData(table_.cells().data());
        dayBar_.Invalidate();
    }
    if (hourBar_.GetSafeHwnd() != 0) {
        hourBar_.SetData(table_.Hour(shownHour_));
        hourBar_.Invalidate();
    }
}

// The start joins the shown hour with the minute and second last picked by a drag or a click, and
// the end is fixed at the day's last second. SetTime can change the hour part but not the other
// two.
void CPlaybackGrapicsDlg::GetChosenTimes(int* startHour, int* startMinute, int* startSecond, int* endHour,
                                         int* endMinute, int* endSecond) const
{
    *startHour = shownHour_;
    *startMinute = chosenMinute_;
    *startSecond = chosenSecond_;
    *endHour = 23;
    *endMinute = 59;
    *endSecond = 59;
}

void CPlaybackGrapicsDlg::EnableThumbs()
{
    const BOOL enable = host_ != nullptr && host_->HasSegments() ? TRUE : FALSE;
    if (dayThumb_.GetSafeHwnd() != 0)
        dayThumb_.EnableWindow(enable);
    if (hourThumb_.GetSafeHwnd() != 0)
        hourThumb_.EnableWindow(enable);
}

void CPlaybackGrapicsDlg::ShowHour(int hour)
{
    // An unchanged hour returns early, which spares the hour bar a repaint on each timer tick.
    if (hour < 0 || hour > 23 || hour == shownHour_)
        return;
    shownHour_ = hour;
    if (hourBar_.GetSafeHwnd() != 0) {
        hourBar_.SetData(table_.Hour(hour));
        hourBar_.Invalidate();
    }
}

void CPlaybackGrapicsDlg::PlaceDayThumb(int secondsOfDay)
{
    if (dayThumb_.GetSafeHwnd() == 0)
        return;
    // The product is formed in 64 bits before dividing, as width times seconds can grow large. On
    // a bar 720 wide, 43200 seconds (noon) gives 360, and half the thumb's width is taken off to
    // centre it there.
    const int x = dayRect_.left +
                  static_cast<int>(static_cast<int64_t>(Width(dayRect_)) * secondsOfDay / timeline::kSecondsPerDay) -
                  thumbWidth_ / 2;
    dayThumb_.MoveWindow(x, dayRect_.bottom, thumbWidth_, thumbHeight_);
}

void CPlaybackGrapicsDlg::PlaceHourThumbAndText(int minute, int second)
{
    if (hourThumb_.GetSafeHwnd() == 0)
        return;
    const int u = (minute * 60 + second) * Width(hourRect_) / timeline::kSecondsPerHour;
    const int x = hourRect_.left + u - thumbWidth_ / 2;
    hourThumb_.MoveWindow(x, hourRect_.bottom, thumbWidth_, thumbHeight_);
    const int right = x + thumbWidth_;
    // The 50 is the gap of 5 plus the text width of 45. With the thumb's right edge at 658 the
    // text runs from 663 to 708 and still fits; at 659 it moves to the left side, ending 5 before
    // the thumb.
    const int textX = right + 50 > kTextFlipEdge ? x - 50 : right + kTextGap;
    timeText_.MoveWindow(textX, hourRect_.bottom + 2, kTextWidth, kTextHeight);
    // The hour comes from shownHour_, so callers change the hour before they call this.
    timeText_.SetText(ClockText(shownHour_, minute, second));
    timeText_.Invalidate();
}

void CPlaybackGrapicsDlg::SetTime(int hour, int minute, int second)
{
    // While a thumb is held or a playback is being started, the played time must not move the
    // thumbs.
    if (dragging_ != 0)
        return;
    int seconds = hour * timeline::kSecondsPerHour + minute * 60 + second;
    // Exactly 24:00:00 passes, being equal to the day's length; 24:00:01 is ignored.
    if (seconds > timeline::kSecondsPerDay || seconds < 0)
        return;
    // The end of the day shows as its last second: the table has no hour 24.
    const timeline::ClockTime t = timeline::ClockOf(seconds);
    seconds = t.hour * timeline::kSecondsPerHour + t.minute * 60 + t.second;
    PlaceDayThumb(seconds);
    ShowHour(t.hour);
    PlaceHourThumbAndText(t.minute, t.second);
}

LRESULT CPlaybackGrapicsDlg::OnThumb(UINT message, WPARAM thumb, LPARAM x)
{
    if (host_ == nullptr || !host_->HasSegments())
        return -1;
    const bool day = thumb == IDC_DAY_THUMB;
    const int seconds = day ? timeline::SecondsAt(static_cast<int>(x), Width(dayRect_), timeline::kSecondsPerDay)
                            : timeline::SecondsAt(static_cast<int>(x), Width(hourRect_), timeline::kSecondsPerHour);
    // A press is handled before the range check, so it starts the drag even where the offset gives
    // no valid time.
    if (message == WM_MARKER_PRESSED) {
        dragging_ = 1;
        return 0;
    }
    // A release at an invalid offset ends the drag without a seek; a drag there changes nothing.
    if (seconds < 0) {
        dragging_ = message == WM_MARKER_RELEASED ? 0 : dragging_;
        return -1;
    }
    if (message == WM_MARKER_DRAGGED) {
        if (day) {
            // For example, 45296 seconds is hour 12 with 2096 left over, which is minute 34 and
            // second 56.
            const int hour = seconds / timeline::kSecondsPerHour;
            chosenMinute_ = seconds % timeline::kSecondsPerHour / 60;
            chosenSecond_ = seconds % 60;
            if (hour != 24)
                ShowHour(hour);
            PlaceHourThumbAndText(chosenMinute_, chosenSecond_);
        } else {
            int minute = seconds / 60;
            int second = seconds % 60;
            // The far end of the hour bar gives 3600 seconds, or minute 60; it is held at 59:59 so
            // that the text and the day thumb stay inside the shown hour.
            if (minute >= 60) {
                minute = 59;
                second = 59;
            }
            chosenMinute_ = minute;
            chosenSecond_ = second;
            PlaceDayThumb(shownHour_ * timeline::kSecondsPerHour + minute * 60 + second);
            PlaceHourThumbAndText(minute, second);
        }
        return 0;
    }
    // Released: the play follows the thumb.
    if (day)
        host_->SeekPlayByTime(seconds / timeline::kSecondsPerHour, seconds % timeline::kSecondsPerHour / 60,
                              seconds % 60);
    else
        host_->SeekPlayByTime(shownHour_, seconds / 60, seconds % 60);
    dragging_ = 0;
    return 0;
}

LRESULT CPlaybackGrapicsDlg::OnTimeLineLButtonUp(WPARAM bar, LPARAM x)
{
    if (host_ == nullptr || !host_->HasSegments())
        return -1;
    if (bar == IDC_HOUR_BAR) {
        const int seconds = timeline::SecondsAt(static_cast<int>(x), Width(hourRect_), timeline::kSecondsPerHour);
        if (seconds < 0)
            return -1;
        const int minute = seconds / 60, second = seconds % 60;
        // The seek is handed to the host first, then SetTime moves the thumbs at once instead of
        // waiting for the next timer tick.
        host_->SeekPlayByTime(shownHour_, minute, second);
        SetTime(shownHour_, minute, second);
        chosenMinute_ = minute;
        chosenSecond_ = second;
        return 0;
    }
    if (bar == IDC_DAY_BAR) {
        const int seconds = timeline::SecondsAt(static_cast<int>(x), Width(dayRect_), timeline::kSecondsPerDay);
        if (seconds < 0)
            return -1;
        const int hour = seconds / timeline::kSecondsPerHour;
        const int minute = seconds % timeline::kSecondsPerHour / 60, second = seconds % 60;
        host_->SeekPlayByTime(hour, minute, second);
        SetTime(hour, minute, second);
        // Hour 24, the day bar's far end, is valid for the seek but must not reach shownHour_,
        // which selects the table's cells.
        if (hour < 24)
            shownHour_ = hour;
        chosenMinute_ = minute;
        chosenSecond_ = second;
        return 0;
    }
    return -1;
}

LRESULT CPlaybackGrapicsDlg::OnTimeLineDblClk(WPARAM, LPARAM, bool askSearch)
{
    if (host_ == nullptr)
        return -1;
    // Only a double click reported by a bar window asks for a query first; one on the dialog
    // itself goes straight to the segment check.
    if (askSearch && !host_->HasQueryToPlay())
        return 0;
    if (!host_->HasSegments())
        return -1;
    // Set around the start so that SetTime ignores calls made meanwhile. The timer is started only
    // on success.
    dragging_ = 1;
    if (host_->StartMultiPlay())
        SetTimer(kPlayedTimeTimer, kPlayedTimeMs);
    dragging_ = 0;
    return 0;
}

void CPlaybackGrapicsDlg::StopPlayedTimeTimer()
{
    if (GetSafeHwnd() != 0)
        KillTimer(kPlayedTimeTimer);
}

void CPlaybackGrapicsDlg::OnTimer(UINT_PTR id)
{
    if (id == kPlayedTimeTimer && host_ != nullptr) {
        int hour = 0, minute = 0, second = 0;
        // When the host has no time to show, the thumbs and the text stay where they are.
        if (host_->GetPlayedTime(&hour, &minute, &second))
            SetTime(hour, minute, second);
    }
    CDialog::OnTimer(id);
}

UINT CPlaybackGrapicsDlg::BarAt(POINT point) const
{
    // The hour bar is tested first, so it wins where the widened areas of the two bars overlap.
    if (Inside(hourRect_, point))
        return IDC_HOUR_BAR;
    if (Inside(dayRect_, point))
        return IDC_DAY_BAR;
    return 0;
}

void CPlaybackGrapicsDlg::OnLButtonUp(UINT flags, POINT point)
{
    // The point is in dialog coordinates, while the handler expects an offset from the bar's left
    // edge, as it is measured against the bar's width.
    if (const UINT bar = BarAt(point); bar != 0)
        OnTimeLineLButtonUp(bar, point.x - (bar == IDC_HOUR_BAR ? hourRect_.left : dayRect_.left));
    CDialog::OnLButtonUp(flags, point);
}

void CPlaybackGrapicsDlg::OnLButtonDblClk(UINT flags, POINT point)
{
    if (const UINT bar = BarAt(point); bar != 0)
        OnTimeLineDblClk(bar, point.x, false);
    CDialog::OnLButtonDblClk(flags, point);
}

LRESULT CPlaybackGrapicsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_TIMELINE_CLICK:
            return OnTimeLineLButtonUp(wParam, lParam);
        case WM_TIMELINE_DBLCLK:
            return OnTimeLineDblClk(wParam, lParam, true);
        case WM_MARKER_PRESSED:
        case WM_MARKER_RELEASED:
        case WM_MARKER_DRAGGED:
            return OnThumb(message, wParam, lParam);
        default:
            return CDialog::WindowProc(message, wParam, lParam);
    }
}

BOOL CPlaybackGrapicsDlg::OnEraseBkgnd(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    if (background_.m_hObject != 0)
        qel::toolkit::PaintBitmap(dc, background_.m_hObject, client, 0);
    else
        dc->FillSolidRect(&client, kTextBrush);
    return TRUE;
}

void CPlaybackGrapicsDlg::OnPaint()
{
    CPaintDC dc(this);
    OnEraseBkgnd(&dc);
}

HBRUSH CPlaybackGrapicsDlg::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // This id covers both the hour thumb and the time text. The brush is a member because the
    // caller uses it after this returns.
    if (wnd != nullptr && wnd->GetDlgCtrlID() == IDC_HOUR_THUMB) {
        dc->SetBkMode(TRANSPARENT);
        return &darkBrush_;
    }
    return CDialog::OnCtlColor(dc, wnd, ctlColor);
}
