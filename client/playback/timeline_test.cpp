// The playback time line offscreen: record sets painted into the day table and onto the bars
// (checked by pixel), the cross-midnight rules, the filters, the click guard with an injected
// clock, the thumbs, the end of the day and a bar without width.
#include <gtest/gtest.h>

#include <QImage>
#include <ctime>
#include <memory>
#include <vector>

#include "client/playback/playbackgraphicsdlg.h"
#include "client/services/bartestsupport.h"

namespace {

using qel::bars::testing::ProgramFolder;

// The playback window as the time line sees it.
class TimeLineHostDouble : public ITimeLineHost {
public:
    // The double keeps what the time line sends it (segments, seeks, starts) and answers from
    // plain fields that a test sets beforehand, so a test can check both directions without a real
    // playback window.
    void ClearSegments() override { segments.clear(); }
    void AddSegment(int64_t start, int64_t end) override { segments.push_back({start, end}); }
    // Answered from the stored segments, so it turns true only once SetData has handed over at
    // least one through AddSegment.
    bool HasSegments() override { return !segments.empty(); }
    void SeekPlayByTime(int hour, int minute, int second) override { seeks.push_back({hour, minute, second}); }
    bool StartMultiPlay() override
    {
        // Counted before the answer is given, so a start that is told to fail still shows up in
        // starts.
        ++starts;
        return startSucceeds;
    }
    bool HasQueryToPlay() override { return queryToPlay; }
    bool GetPlayedTime(int* hour, int* minute, int* second) override
    {
        // With nothing played the three outputs are left untouched, so a caller may read them only
        // after true.
        if (!played)
            return false;
        *hour = playedTime.hour;
        *minute = playedTime.minute;
        *second = playedTime.second;
        return true;
    }

    std::vector<timeline::Segment> segments;
    std::vector<timeline::ClockTime> seeks;
    int starts = 0;
    bool startSucceeds = true;
    bool queryToPlay = true;
    bool played = false;
    timeline::ClockTime playedTime;
};

// 2026-12-13 00:00:00 (the tests run with TZ=UTC).
constexpr int64_t kDay = 1796860800;
// Seconds since 1970 for a clock time on the day that lies day days from kDay. A negative day
// reaches back: At(-1, 23, 50) is kDay - 86400 + 85800, ten minutes before midnight. The LL keeps
// the sum in 64 bits.
int64_t At(int day, int hour, int minute, int second = 0)
{
    return kDay + day * 86400LL + hour * 3600 + minute * 60 + second;
}

// The default length stands for a file with content; a test passes 0 to get an empty one. The
// times are narrowed to the 32 bits of the entry, which kDay and its neighbouring days fit.
RECORD_FILE_ENTRY Entry(int type, int64_t begin, int64_t end, int32_t length = 1024)
{
    RECORD_FILE_ENTRY e{};
    e.type = static_cast<uint8_t>(type);
    e.beginTime = static_cast<uint32_t>(begin);
    e.endTime = static_cast<uint32_t>(end);
    e.fileLength = length;
    return e;
}

RECORD_QUERY_RESULT Result(std::vector<RECORD_FILE_ENTRY> entries)
{
    RECORD_QUERY_RESULT r;
    // The count is taken before the entries are moved away on the next line; afterwards the vector
    // could no longer be relied on for it.
    r.total = static_cast<int32_t>(entries.size());
    r.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    r.beginTime = kDay;
    r.endTime = kDay + 86399;
    return r;
}

// Qt keeps red in the high colour byte and COLORREF in the low one, so the pixel is taken apart
// and packed again before it can be compared with the time line's colours.
COLORREF PixelColour(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

class TimeLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder comes first because the dialog is given its context, and the owner window
        // before the dialog that is created over it.
        folder_ = std::make_unique<ProgramFolder>();
        owner_.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 120}, nullptr, 0);
        dlg_ = std::make_unique<CPlaybackGrapicsDlg>(&host_, &folder_->Context());
        ASSERT_TRUE(dlg_->Create(&owner_));
        dlg_->ShowWindow(SW_SHOW);
        // The dialog reads its clock from tick_, so a test moves time by adding to the field and
        // never has to sleep.
        dlg_->SetTickSource([this] { return tick_; });
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the dialog goes while its owner window, the
        // host and the folder's context still exist.
        dlg_->DestroyWindow();
        dlg_.reset();
        owner_.DestroyWindow();
        folder_.reset();
    }
    int DayWidth() const { return dlg_->DayRect().right - dlg_->DayRect().left; }
    int HourWidth() const { return dlg_->HourRect().right - dlg_->HourRect().left; }
    // The bar as drawn, one pixel per cell once it is as wide as it has cells.
    static QImage Shot(CTimeLineShowWnd& bar, int width)
    {
        // The window rectangle is in screen coordinates while MoveWindow wants the parent's, hence
        // the conversion. Only the width changes; the bar keeps its place and height. The pending
        // messages are then run so that the grab shows the new size.
        RECT r;
        bar.GetWindowRect(&r);
        bar.GetParent()->ScreenToClient(&r);
        bar.MoveWindow(r.left, r.top, width, r.bottom - r.top);
        qel::ui::ProcessPendingMessages(20);
        return bar.GetWidget()->grab().toImage();
    }

    std::unique_ptr<ProgramFolder> folder_;
    CWnd owner_;
    TimeLineHostDouble host_;
    std::unique_ptr<CPlaybackGrapicsDlg> dlg_;
    uint32_t tick_ = 1000;
};

// Cells of one colour from first to last (inclusive).
struct Span {
    int first;
    int last;
    COLORREF colour;
};

TEST_F(TimeLineTest, RecordSetsPaintTheirSecondsByTypeAcrossMidnightAndUnderTheFilter)
{
    using namespace timeline;
    // Spans are seconds of the day with both ends included, while a record's end is not painted:
    // 10:10 to 10:11 is 36600 to 36659, and 36660 is normal again. The first two cases hold the
    // same records in opposite order and expect the same picture, so motion wins over normal
    // whichever comes first. Records across midnight are cut to the day: 23:50 to 00:20 leaves
    // 85800 to 86399 on the first day and 0 to 1199 on the second.
    const struct Case {
        const char* name;
        std::vector<RECORD_FILE_ENTRY> entries;
        int filter;
        size_t segments;
        std::vector<Span> spans;  // the rest of the day shows no record
    } cases[] = {
        {"normal with motion inside",
         {Entry(6, At(0, 10, 0), At(0, 10, 30)), Entry(3, At(0, 10, 10), At(0, 10, 11))},
         kFilterAll,
         2,
         {{36000, 36599, kNormalColour}, {36600, 36659, kMotionColour}, {36660, 37799, kNormalColour}}},
        {"motion before the normal record",
         {Entry(3, At(0, 10, 10), At(0, 10, 11)), Entry(6, At(0, 10, 0), At(0, 10, 30))},
         kFilterAll,
         2,
         {{36000, 36599, kNormalColour}, {36600, 36659, kMotionColour}, {36660, 37799, kNormalColour}}},
        {"into the next day", {Entry(2, At(0, 23, 50), At(1, 0, 20))}, kFilterAll, 1, {{85800, 86399, kAlarmColour}}},
        {"from the day before",
         {Entry(8, At(-1, 23, 50), At(0, 0, 20))},
         kFilterAll,
         1,
         {{0, 1199, kVideoCoverColour}}},
        {"video loss only",
         {Entry(7, At(0, 1, 0), At(0, 1, 1)), Entry(2, At(0, 2, 0), At(0, 2, 1)), Entry(6, At(0, 3, 0), At(0, 3, 1))},
         kFilterVideoLoss,
         1,
         {{3600, 3659, kVideoLossColour}}},
        {"card, empty, unknown types and a backward record",
         {Entry(5, At(0, 4, 0), At(0, 5, 0)), Entry(6, At(0, 6, 0), At(0, 7, 0), 0), Entry(9, At(0, 8, 0), At(0, 9, 0)),
          Entry(0, At(0, 8, 0), At(0, 9, 0)), Entry(4, At(0, 12, 0), At(0, 11, 0))},
         kFilterAll,
         1,
         {}},
        {"normal never hides an alarm",
         {Entry(2, At(0, 5, 0, 10), At(0, 5, 0, 20)), Entry(1, At(0, 5, 0), At(0, 5, 1))},
         kFilterNormal,
         1,
         {{18000, 18059, kNormalColour}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on one dialog and one host, so the counts and colours below hold only if
        // SetData drops what the case before left behind.
        const RECORD_QUERY_RESULT result = Result(c.entries);
        dlg_->SetData(7, c.filter, &result);
        EXPECT_EQ(dlg_->QuerySequence(), 7);
        EXPECT_EQ(host_.segments.size(), c.segments);
        std::vector<COLORREF> expected(kSecondsPerDay, kNoRecord);
        for (const Span& s : c.spans)
            for (int i = s.first; i <= s.last; ++i)
                expected[static_cast<size_t>(i)] = s.colour;
        // Mismatches are added up and checked once, so a wrong table gives one failure with a
        // count instead of up to 86400 of them.
        int wrong = 0;
        for (int i = 0; i < kSecondsPerDay; ++i)
            wrong += dlg_->Table().At(i) != expected[static_cast<size_t>(i)];
        EXPECT_EQ(wrong, 0);
        // The hour bar of each painted hour, one pixel a second.
        for (const Span& s : c.spans) {
            // The hour is taken from the span's first second, so a span in the table must stay
            // within one hour: 36660 to 37799 is all in hour 10, which runs to 39599.
            const int hour = s.first / kSecondsPerHour;
            dlg_->SetTime(hour, 0, 0);
            ASSERT_EQ(dlg_->ShownHour(), hour);
            const QImage shot = Shot(dlg_->HourBar(), kSecondsPerHour);
            ASSERT_EQ(shot.width(), kSecondsPerHour);
            int off = 0;
            // At 3600 pixels x is the second within the hour, so hour 10 at x = 600 is compared
            // with cell 36600.
            for (int x = 0; x < kSecondsPerHour; ++x)
                off += PixelColour(shot, x, 2) != expected[static_cast<size_t>(hour * kSecondsPerHour + x)];
            EXPECT_EQ(off, 0) << "hour " << hour;
        }
        // The day bar at its own width: the middle of every span of a few pixels shows its colour.
        const QImage day = Shot(dlg_->DayBar(), DayWidth());
        for (const Span& s : c.spans) {
            // Narrow spans are skipped because rounding could put their middle on a neighbour's
            // pixel. On a bar of 680 pixels, for example, a minute comes to 59 * 680 / 86400 = 0
            // and is left out, while 0 to 1199 comes to 9 and is checked.
            if ((s.last - s.first) * DayWidth() / kSecondsPerDay < 3)
                continue;
            const int x = static_cast<int>(static_cast<int64_t>(s.first + s.last) / 2 * DayWidth() / kSecondsPerDay);
            EXPECT_EQ(PixelColour(day, x, 2), s.colour) << "day x " << x;
        }
    }
}

TEST_F(TimeLineTest, TwoClicksWithinTheGuardSeekOnceAndClicksNeedRecords)
{
    CTimeLineShowWnd& bar = dlg_->HourBar();
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 2));
    EXPECT_TRUE(host_.seeks.empty());  // nothing shown: refused
    // Moves the clock on, so that the guard cannot be what decides the next click.
    tick_ += 1000;

    const RECORD_QUERY_RESULT result = Result({Entry(6, At(0, 10, 0), At(0, 11, 0))});
    dlg_->SetData(1, timeline::kFilterAll, &result);
    dlg_->SetTime(10, 0, 0);
    const int x = HourWidth() / 2;  // half past
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 2));
    // Only 500 after the accepted click, so the second one must be dropped and the seek count
    // stays at 1.
    tick_ += 500;
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, 2));
    ASSERT_EQ(host_.seeks.size(), 1u);
    EXPECT_EQ(host_.seeks[0].hour, 10);
    EXPECT_EQ(host_.seeks[0].minute, 30);
    EXPECT_EQ(dlg_->TimeText().GetText(), "10:30:00");
    tick_ += 300;  // 800 after the accepted one
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(0, 2));
    ASSERT_EQ(host_.seeks.size(), 2u);
    EXPECT_EQ(host_.seeks[1].minute, 0);

    // The day bar's click names the hour too.
    dlg_->DayBar().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(DayWidth() / 4, 2));
    // This click comes at the same tick as the hour bar's last accepted one and still seeks, so
    // one bar's guard does not hold back the other. A quarter of the day is hour 6.
    ASSERT_EQ(host_.seeks.size(), 3u);
    EXPECT_EQ(host_.seeks[2].hour, 6);
    EXPECT_EQ(dlg_->ShownHour(), 6);
}

TEST_F(TimeLineTest, ADoubleClickStartsThePlayByTimeAndTimerOneFollowsThePlayedTime)
{
    // A double click needs both shown records and a query to play. Each is missing once before the
    // third double click, with both present, starts the play.
    dlg_->HourBar().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 2));
    EXPECT_EQ(host_.starts, 0);
    const RECORD_QUERY_RESULT result = Result({Entry(6, At(0, 10, 0), At(0, 11, 0))});
    dlg_->SetData(1, timeline::kFilterAll, &result);
    host_.queryToPlay = false;
    dlg_->HourBar().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 2));
    EXPECT_EQ(host_.starts, 0);
    host_.queryToPlay = true;
    dlg_->HourBar().SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 2));
    EXPECT_EQ(host_.starts, 1);

    host_.played = true;
    host_.playedTime = {10, 20, 30};
    // The timer message is sent by hand, so the played time is taken over at once and without
    // waiting for a real timer.
    dlg_->SendMessage(WM_TIMER, CPlaybackGrapicsDlg::kPlayedTimeTimer);
    EXPECT_EQ(dlg_->ShownHour(), 10);
    EXPECT_EQ(dlg_->TimeText().GetText(), "10:20:30");
}

TEST_F(TimeLineTest, ThumbsDragWithoutSeekingAndSeekWhenDropped)
{
    EXPECT_EQ(dlg_->SendMessage(WM_MARKER_PRESSED, IDC_DAY_THUMB, 0), -1);  // no records
    const RECORD_QUERY_RESULT result = Result({Entry(6, At(0, 0, 0), At(0, 23, 0))});
    dlg_->SetData(1, timeline::kFilterAll, &result);
    EXPECT_TRUE(dlg_->DayThumb().IsWindowEnabled());

    EXPECT_EQ(dlg_->SendMessage(WM_MARKER_PRESSED, IDC_DAY_THUMB, 0), 0);
    // Half the day's width is 43200 seconds, hour 12. Dragging moves only the shown time; the host
    // hears of it when the thumb is released.
    dlg_->SendMessage(WM_MARKER_DRAGGED, IDC_DAY_THUMB, DayWidth() / 2);
    EXPECT_TRUE(host_.seeks.empty());
    EXPECT_EQ(dlg_->ShownHour(), 12);
    dlg_->SetTime(3, 0, 0);  // the play does not move the thumb while it is held
    EXPECT_EQ(dlg_->ShownHour(), 12);
    // Dropped at the right end: the end of the day.
    dlg_->SendMessage(WM_MARKER_RELEASED, IDC_DAY_THUMB, DayWidth());
    ASSERT_EQ(host_.seeks.size(), 1u);
    EXPECT_EQ(host_.seeks[0].hour, 24);
    EXPECT_EQ(host_.seeks[0].minute, 0);

    // The hour thumb at its right end reads 59:59 of the shown hour.
    dlg_->SendMessage(WM_MARKER_PRESSED, IDC_HOUR_THUMB, 0);
    dlg_->SendMessage(WM_MARKER_DRAGGED, IDC_HOUR_THUMB, HourWidth());
    EXPECT_EQ(dlg_->ChosenMinute(), 59);
    EXPECT_EQ(dlg_->ChosenSecond(), 59);
    // The seek stays in hour 12, where the day thumb was last dragged, and not at the 24 it was
    // dropped on. A quarter of the hour is 900 seconds, so minute 15.
    dlg_->SendMessage(WM_MARKER_RELEASED, IDC_HOUR_THUMB, HourWidth() / 4);
    ASSERT_EQ(host_.seeks.size(), 2u);
    EXPECT_EQ(host_.seeks[1].hour, 12);
    EXPECT_EQ(host_.seeks[1].minute, 15);
    int h = 0, m = 0, s = 0, eh = 0, em = 0, es = 0;
    dlg_->GetChosenTimes(&h, &m, &s, &eh, &em, &es);
    EXPECT_EQ(h, 12);
    // The chosen end is compared as one number: 23:59:59 is 82800 + 3540 + 59 = 86399, the last
    // second of the day.
    EXPECT_EQ(eh * 3600 + em * 60 + es, 86399);
}

TEST_F(TimeLineTest, TheEndOfTheDayShowsItsLastSecond)
{
    const RECORD_QUERY_RESULT result = Result({Entry(6, At(0, 23, 0), At(0, 23, 59, 59))});
    dlg_->SetData(1, timeline::kFilterAll, &result);
    // 24:00:00 is second 86400, one past the last cell. It is accepted as the day's end and shown
    // as 23:59:59 in hour 23; one second more is refused and leaves the text as it was.
    dlg_->SetTime(24, 0, 0);
    EXPECT_EQ(dlg_->ShownHour(), 23);
    EXPECT_EQ(dlg_->TimeText().GetText(), "23:59:59");
    dlg_->SetTime(24, 0, 1);  // past the day: ignored
    EXPECT_EQ(dlg_->TimeText().GetText(), "23:59:59");
}

TEST(TimeLineBars, ABarWithoutWidthRefusesClicksAndDrags)
{
    ProgramFolder folder;
    // Both slider positions begin and end at 40, which gives bars of width zero. The file has to
    // be written before the dialog is created, since the layout is read from it.
    folder.Dir().Write("Interface/Default/playback_graphics_config.ini",
                       "[MainSettings]\r\nMainWindow_Size=760,92\r\nThumb_Up=timeline_thumb.bmp\r\n[MainButtons]\r\n"
                       "HourSlider_Position=40,12,40,28\r\nDaySlider_Position=40,52,40,68\r\nThumb_Size=11,20\r\n");
    CWnd owner;
    owner.Create(nullptr, "owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 120}, nullptr, 0);
    TimeLineHostDouble host;
    CPlaybackGrapicsDlg dlg(&host, &folder.Context());
    ASSERT_TRUE(dlg.Create(&owner));
    const RECORD_QUERY_RESULT result = Result({Entry(6, At(0, 1, 0), At(0, 2, 0))});
    dlg.SetData(1, timeline::kFilterAll, &result);
    // A position is turned into a time by the bar's width, so with width zero there is no answer:
    // clicks, drags and drops return -1 and no seek reaches the host, although records are loaded.
    EXPECT_EQ(dlg.SendMessage(WM_TIMELINE_CLICK, IDC_DAY_BAR, 0), -1);
    EXPECT_EQ(dlg.SendMessage(WM_TIMELINE_CLICK, IDC_HOUR_BAR, 0), -1);
    dlg.SendMessage(WM_MARKER_PRESSED, IDC_DAY_THUMB, 0);
    EXPECT_EQ(dlg.SendMessage(WM_MARKER_RELEASED, IDC_DAY_THUMB, 0), -1);
    EXPECT_EQ(dlg.SendMessage(WM_MARKER_DRAGGED, IDC_HOUR_THUMB, 0), -1);
    EXPECT_TRUE(host.seeks.empty());
    dlg.DestroyWindow();
    owner.DestroyWindow();
}

TEST(TimeLineRuns, RunsNarrowerThanAPixelStillShow)
{
    std::vector<COLORREF> cells(86400, timeline::kNoRecord);
    for (int i = 300; i <= 340; ++i)  // 2.36 to 2.68 pixels of 680
        cells[static_cast<size_t>(i)] = timeline::kMotionColour;
    const auto runs = timeline::RunsOf(cells.data(), 86400, 680);
    // No record, motion, no record. Both ends of the motion run fall in pixel 2, which would leave
    // it no width, so it takes pixel 1 and the last run starts at 2, where it ends.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].colour, timeline::kMotionColour);
    EXPECT_EQ(runs[1].left, 1);  // widened one pixel to the left
    EXPECT_EQ(runs[1].right, 2);
    EXPECT_EQ(runs[2].left, 2);
    EXPECT_EQ(runs[2].right, 680);
    // Zero width gives -1 here too, instead of a division by zero.
    EXPECT_EQ(timeline::SecondsAt(10, 0, 3600), -1);
}

}  // namespace
