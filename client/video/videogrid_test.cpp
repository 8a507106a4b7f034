// The video grid and the live-video handler with a recording main window (offscreen): the layout
// table, growing the layout to fit, the shown page, opening and closing with the requests they
// send, refusals in the window, moves and their refusals, stream states, re-opens on the grid's
// timer, and the windows kept across a lost CMS connection.
#include <gtest/gtest.h>

#include "client/shell/uidepfun.h"
#include "client/video/monitorhandler.h"
#include "client/video/videodisplaydlg.h"
#include "logic/core/records/devicerecords.h"
#include "logic/core/records/liverecords.h"
#include "logic/live/realmonitorprocessor.h"
#include "model/datastore/datacenter.h"
#include "platform/videownd/videowndctrl.h"

namespace {

// Stands between the handler and a real main window. It only stores what it is given, so a test
// reads the requests in sending order and itself plays the other side through OnLogicNotify and
// OnAnswer.
struct RecordingMain : IMainWindowServices {
    int SendCommand(LOGIC_COMMAND& command) override
    {
        // A copy is kept, so sent.back() still holds the request after the caller's command has
        // gone out of scope.
        sent.push_back(command);
        return 0;
    }
    void SetWindowState(int, int) override {}
    // As the main window does: the window's text is cleared.
    void ClearWindowTitle(int window) override
    {
        // The pointer is null until SetUp has made the grid, so a title cleared during creation is
        // skipped.
        if (control != nullptr) {
            control->SetWindowText(window, "");
        }
    }
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    void AddInfoText(const std::string& text) override { infos.push_back(text); }
    void ShowWindowText(int, const std::string&, COLORREF) override {}
    void KillTimer(UINT_PTR) override {}
    // Counts by command id over the whole test, not since the last check. Tests therefore take the
    // count before a step and compare it with that count plus the expected number.
    int Count(int id) const
    {
        int n = 0;
        for (const auto& c : sent) {
            n += c.id == id ? 1 : 0;
        }
        return n;
    }
    // Borrowed from the fixture's grid, not owned.
    CDrelmarctrl1* control = nullptr;
    std::vector<LOGIC_COMMAND> sent;
    std::vector<std::string> notices;
    std::vector<std::string> infos;
};

// Joins a real handler, its window records and a real 800 x 600 grid to the recording main window.
// The tests set record fields directly when they need a state that no request here can produce,
// such as an alarm-linked window.
class VideoGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        handler_.SetRecords(&records_);
        handler_.SetMainWindow(&main_);
        // The identity translation lets the tests compare window texts with the untranslated
        // strings.
        handler_.SetTranslator([](const std::string& text) { return text; });
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a grid
        // without a window.
        ASSERT_TRUE(parent_.Create("Main", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        CVideoDisplayDlg::Settings settings;
        settings.divisionScreen = 16;
        ASSERT_TRUE(grid_.Create(&parent_, RECT{0, 0, 800, 600}, settings));
        main_.control = &grid_.Control();
    }
    // Builds the stream report as the handler receives it: the window is named by its render
    // handle, not its index, and the handler has to find the window from that. The camera must be
    // the one the window holds at that moment, otherwise the report is ignored.
    LOGIC_COMMAND StreamState(int window, int32_t state, const std::string& camera)
    {
        LOGIC_COMMAND n{};
        n.id = LOT_Ui_LiveState;
        n.kind = LK_NOTIFY;
        records::LiveState{.code = state, .window = grid_.Control().GetRenderHandle(window), .cameraId = camera}.Write(
            n);
        return n;
    }

    // The order of these members matters. The grid's constructor stores its sink and control in
    // handler_, so the handler must exist first. Destruction runs in reverse: the grid goes before
    // its parent window, and both go before the handler, the main window and the records they use.
    CVideoWindowRecords records_;
    RecordingMain main_;
    CMonitorHandler handler_;
    CWnd parent_;
    CVideoDisplayDlg grid_{&handler_};
};

// SetLayoutForCount picks the smallest standard layout that holds the count: 10 does not fit in 9,
// so it gives 13, and 26 does not fit in 25, so it gives 36. Counts outside 1 to 36 give one
// window.
TEST_F(VideoGridTest, LayoutTableAndMenuItems)
{
    EXPECT_EQ(grid_.LayoutCount(), 16);  // DivisionScreen at start
    const std::vector<std::pair<int, int>> table = {
        {0, 1},   {1, 1},   {2, 4},   {4, 4},   {5, 6},   {6, 6},   {7, 8},   {8, 8},   {9, 9},   {10, 13},
        {13, 13}, {14, 16}, {16, 16}, {17, 20}, {20, 20}, {21, 25}, {25, 25}, {26, 36}, {36, 36}, {37, 1}};
    // One grid runs through all rows, so a row also shows that the previous layout does not
    // linger: 37 gives 1 although 36 windows were shown just before.
    for (const auto& [n, layout] : table) {
        grid_.SetLayoutForCount(n);
        EXPECT_EQ(grid_.LayoutCount(), layout) << n;
        EXPECT_EQ(grid_.CheckedLayoutItem(), CVideoDisplayDlg::LayoutItemFor(layout)) << n;
    }
    EXPECT_EQ(CVideoDisplayDlg::LayoutItemFor(36), ID_LAYOUT_36);
    EXPECT_EQ(CVideoDisplayDlg::LayoutItemFor(13), ID_LAYOUT_13);
    // The grid's message with 2: two windows, the one-window item checked.
    grid_.SendMessage(WM_VIDEO_SET_LAYOUT, 2, 0);
    // The message takes its count as it stands, whereas SetLayoutForCount(2) rounds up to 4.
    EXPECT_EQ(grid_.LayoutCount(), 2);
    EXPECT_EQ(grid_.ControlWindow()->WindowCount(), 2);
    EXPECT_EQ(grid_.CheckedLayoutItem(), ID_LAYOUT_1);
}

// The menu is wired after the grid started with DivisionScreen windows: it is ticked at once.
TEST_F(VideoGridTest, AMenuWiredAfterTheStartIsToldTheLayoutShown)
{
    std::vector<int> checked;
    grid_.SetLayoutItemChecker([&checked](int item) { checked.push_back(item); });
    // SetLayoutItemChecker calls the new checker itself because the grid already has a window. No
    // layout change is needed for this first entry.
    EXPECT_EQ(checked, std::vector<int>{ID_LAYOUT_16});
    grid_.SetLayoutForCount(9);
    // Comparing the whole list also shows that one layout change makes exactly one call.
    EXPECT_EQ(checked, (std::vector<int>{ID_LAYOUT_16, ID_LAYOUT_9}));
    // The checker holds a reference to the local vector, and the grid outlives this test body.
    // Removing it keeps a later layout change or the teardown from writing to a destroyed vector.
    grid_.SetLayoutItemChecker(nullptr);
}

// The steps share one grid and build on each other: the busy marks, selection and layout left by
// one step are the starting point of the next.
TEST_F(VideoGridTest, ShownPageAndGrowingToFit)
{
    EXPECT_EQ(grid_.GetFirstVisibleWindow(), 0);
    EXPECT_EQ(grid_.GetLastVisibleWindow(), 15);
    EXPECT_TRUE(grid_.IsWindowShown(15));
    EXPECT_FALSE(grid_.IsWindowShown(16));
    EXPECT_EQ(grid_.FirstShownWindow(), 0);
    // A video in window 3 with the 16-window page shown changes nothing.
    records_.GetWindowInfo(3)->busy = 1;
    EXPECT_EQ(grid_.GrowLayoutToFit(), 0);
    EXPECT_EQ(grid_.LayoutCount(), 16);
    // A video in window 20: 25 windows.
    records_.GetWindowInfo(20)->busy = 1;
    // Windows are counted from 0, so window 20 needs 21 windows, and the next standard layout is
    // 25.
    EXPECT_EQ(grid_.GrowLayoutToFit(), 1);
    EXPECT_EQ(grid_.LayoutCount(), 25);
    EXPECT_EQ(grid_.GetLastVisibleWindow(), 24);
    // The selection moves on until the end of the page.
    grid_.Control().SelectWindow(23);
    EXPECT_EQ(grid_.SelectNextWindow(), 24);
    // At the end of the page the result is -1; the selection does not wrap round to the first
    // window.
    EXPECT_EQ(grid_.SelectNextWindow(), -1);
    // Fewer windows allowed than the page shows: the selection stays on the last one allowed.
    grid_.Control().SelectWindow(22);
    // A maximum of 23 allows windows 0 to 22. The page still reaches window 24, so here the
    // maximum, not the page, stops the selection.
    grid_.Control().SetMaxWindows(23);
    EXPECT_EQ(grid_.SelectNextWindow(), -1);
    EXPECT_EQ(grid_.Control().GetSelectedWindow(), 22);
    grid_.Control().SetMaxWindows(36);
    // Double click in the one-window layout does not enlarge; in four windows it does.
    grid_.OnSetLayout(1, 0);
    grid_.OnControlDblClick();
    EXPECT_FALSE(grid_.IsEnlarged());
    grid_.OnSetLayout(4, 0);
    grid_.OnControlDblClick();
    EXPECT_TRUE(grid_.IsEnlarged());
    // Windows 3 and 20 are still marked busy, yet an enlarged grid is not grown.
    EXPECT_EQ(grid_.GrowLayoutToFit(), 0);
    // The count is the same four windows as before; the call still has an effect, because it ends
    // the enlargement.
    grid_.OnSetLayout(4, 1);
    EXPECT_FALSE(grid_.IsEnlarged());
    // Window scale 4:3 in an 800 x 600 grid fills it; 16:9 leaves bands above and below.
    grid_.SetWindowScale(ID_SCALE_16_9);
    RECT r{};
    grid_.ControlWindow()->GetClientRect(&r);
    // At the full width of 800 the height is 800 * 9 / 16 = 450, which leaves 150 pixels for the
    // two bands.
    EXPECT_EQ(r.bottom - r.top, 450);
    grid_.SetWindowScale(ID_SCALE_FILL);
    grid_.ControlWindow()->GetClientRect(&r);
    EXPECT_EQ(r.bottom - r.top, 600);
}

TEST_F(VideoGridTest, OpeningSendsTheOpenRequestAndShowsTheOpeningText)
{
    handler_.SetWindowTextColour(RGB(0, 200, 0));
    // The arguments are the camera, the device flag, the window and the stream type, as the
    // request read back below shows.
    ASSERT_EQ(handler_.OpenVideo("ch1_1_1", 0, 2, 1), 0);
    ASSERT_EQ(main_.Count(LOT_Live_Open), 1);
    EXPECT_EQ(main_.sent.back().kind, LK_NOTIFY);
    const records::LiveOpen open = records::LiveOpen::Read(main_.sent.back());
    EXPECT_EQ(open.isDevice, 0);
    EXPECT_EQ(open.streamType, 1);
    // The open request names the window by its render handle, while the close request further down
    // carries the plain index.
    EXPECT_EQ(open.window, grid_.Control().GetRenderHandle(2));
    EXPECT_EQ(open.cameraId, "ch1_1_1");
    const WND_VIDEO_INFO& r = *records_.GetWindowInfo(2);
    // The record is taken as soon as the request is sent, before any stream state arrives. This is
    // how a second open of the same camera can be recognised.
    EXPECT_EQ(r.busy, 1);
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(r.playState, 1);
    EXPECT_EQ(grid_.ControlWindow()->WindowText(2), "Opening the video");
    EXPECT_EQ(grid_.ControlWindow()->WindowTextColour(2), RGB(0, 200, 0));

    // The same camera and stream again: nothing.
    handler_.OpenVideo("ch1_1_1", 0, 2, 1);
    EXPECT_EQ(main_.Count(LOT_Live_Open), 1);
    // Another camera: the first is stopped (1002 with the window in the stored-request field).
    handler_.OpenVideo("ch1_1_2", 0, 2, 1);
    EXPECT_EQ(main_.Count(LOT_Live_CloseWindow), 1);
    EXPECT_EQ(main_.Count(LOT_Live_Open), 2);
    // A monitor-project window showing the camera becomes live without a request.
    WND_VIDEO_INFO& p = *records_.GetWindowInfo(5);
    // The project window is made by hand, with the same camera and stream type that the next call
    // asks for.
    p.busy = 1;
    p.kind = 3;
    p.cameraId = "ch9";
    p.streamType = 1;
    handler_.OpenVideo("ch9", 0, 5, 1);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(main_.Count(LOT_Live_Open), 2);

    // Playing: the text goes, the video shows.
    handler_.OnLogicNotify(StreamState(2, LIVE_PLAYING, "ch1_1_2"));
    EXPECT_EQ(grid_.ControlWindow()->WindowText(2), "");
    EXPECT_FALSE(grid_.ControlWindow()->ShowsBackground(2));
    EXPECT_TRUE(handler_.LivePlayedSinceReconnect());
    // A report for another camera in that window changes nothing.
    handler_.OnLogicNotify(StreamState(2, LIVE_CONNECT_FAILED, "ch1_1_1"));
    EXPECT_EQ(records_.GetWindowInfo(2)->busy, 1);

    // Closing: 1002, the record reset, the background shown.
    const size_t before = main_.sent.size();
    handler_.CloseVideo(2);
    ASSERT_EQ(main_.sent.size(), before + 1);
    EXPECT_EQ(main_.sent.back().id, LOT_Live_CloseWindow);
    EXPECT_EQ(records::LiveWindow::Read(main_.sent.back()).windowIndex, 2);
    EXPECT_EQ(records::LiveWindow::Read(main_.sent.back()).cameraId, "ch1_1_2");
    EXPECT_EQ(records_.GetWindowInfo(2)->busy, 0);
    EXPECT_TRUE(grid_.ControlWindow()->ShowsBackground(2));
}

TEST_F(VideoGridTest, RefusedOpenShowsTheTextAndMovesTheSelection)
{
    // The store is empty, so the lookup of camera ch404 fails and the open is refused.
    CDataCenter store;
    handler_.SetDataStore(&store);
    grid_.Control().SelectWindow(4);
    // The result is 0 although nothing was opened. A caller learns of the refusal from the record
    // and the window's text, not from the return value.
    EXPECT_EQ(handler_.OpenCamera("ch404", 0, "Gate", 4, 1), 0);
    EXPECT_EQ(grid_.ControlWindow()->WindowText(4), "Device [Name: Gate,Channel id:ch404] is removed");
    EXPECT_EQ(grid_.ControlWindow()->WindowTextColour(4), 0u);
    EXPECT_EQ(records_.GetWindowInfo(4)->busy, 0);
    // Moving on after a refusal leaves the message readable in window 4, as the next camera would
    // go to window 5.
    EXPECT_EQ(grid_.Control().GetSelectedWindow(), 5);
    EXPECT_EQ(main_.Count(LOT_Live_Open), 0);
    // No camera name: refused without a text.
    EXPECT_EQ(handler_.OpenCamera("ch1", 0, "", 5, 1), 0);
    EXPECT_EQ(grid_.ControlWindow()->WindowText(5), "");
    // The handler keeps only a pointer and lives longer than this local store, so the store has to
    // be detached before the body ends.
    handler_.SetDataStore(nullptr);
}

TEST_F(VideoGridTest, FailedStreamsOfReopenWindowsRetryEverySecond)
{
    handler_.OpenVideo("ch1", 0, 0, 1);
    // This flag decides what a failed connection does: with it the window stays busy and waits for
    // the timer, without it the record is reset, as window 1 shows at the end.
    records_.GetWindowInfo(0)->reopen = 1;
    handler_.OnLogicNotify(StreamState(0, LIVE_CONNECT_FAILED, "ch1"));
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 1);
    EXPECT_TRUE(grid_.ControlWindow()->ShowsBackground(0));
    // Taken after the failure, so the only open still to be counted is the one the timer sends.
    const int opens = main_.Count(LOT_Live_Open);
    // The grid's timer fires after 1000 ms and sends the open again (kind 2, no answer kept).
    for (int i = 0; i < 600 && main_.Count(LOT_Live_Open) == opens; ++i) {
        qel::ui::ProcessPendingMessages(50);
    }
    ASSERT_EQ(main_.Count(LOT_Live_Open), opens + 1);
    EXPECT_EQ(main_.sent.back().kind, LK_NOTIFY);
    EXPECT_FALSE(grid_.ControlWindow()->ShowsBackground(0));
    // Error 19 (no right) resets the window instead.
    handler_.OnLogicNotify(StreamState(0, LIVE_NO_RIGHT, "ch1"));
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 0);
    // Without the re-open flag an error resets the window.
    handler_.OpenVideo("ch2", 0, 1, 1);
    handler_.OnLogicNotify(StreamState(1, LIVE_CONNECT_FAILED, "ch2"));
    EXPECT_EQ(records_.GetWindowInfo(1)->busy, 0);
}

// A double-clicked window whose open was lost with its connection (a media server's or the CMS's)
// stays the operator's: it says why it is empty and is opened again every second until it plays.
TEST_F(VideoGridTest, AnOpenLostWithItsConnectionSaysSoAndIsOpenedAgainEverySecond)
{
    CDataCenter store;
    handler_.SetDataStore(&store);
    handler_.OpenVideo("ch2", 0, 1, 1);
    handler_.OnLogicNotify(StreamState(1, LR_CONNECTION_LOST, "ch2"));
    // The reference stays good through the later reports, because the handler changes the window's
    // record in place.
    const WND_VIDEO_INFO& r = *records_.GetWindowInfo(1);
    EXPECT_EQ(r.busy, 1);
    // Nobody set the flag here: the handler sets it for a lost connection, whereas
    // LIVE_CONNECT_FAILED would have reset this window.
    EXPECT_EQ(r.reopen, 1);
    EXPECT_TRUE(grid_.ControlWindow()->ShowsBackground(1));
    EXPECT_EQ(grid_.ControlWindow()->WindowText(1), "[ch2]\nConnection to the server lost, please check the network!");
    const int opens = main_.Count(LOT_Live_Open);
    for (int i = 0; i < 600 && main_.Count(LOT_Live_Open) == opens; ++i) {
        qel::ui::ProcessPendingMessages(50);
    }
    ASSERT_EQ(main_.Count(LOT_Live_Open), opens + 1);
    EXPECT_EQ(records::LiveOpen::Read(main_.sent.back()).cameraId, "ch2");
    handler_.OnLogicNotify(StreamState(1, LIVE_PLAYING, "ch2"));
    // Playing ends the retries, so a later failed connection is treated like that of any window
    // without the flag.
    EXPECT_EQ(r.reopen, 0);
    EXPECT_EQ(grid_.ControlWindow()->WindowText(1), "");
    handler_.SetDataStore(nullptr);
}

// A move needs at least one busy window and neither side alarm-linked or in playback; a running
// project refuses it in any case.
TEST_F(VideoGridTest, MovesSwapRecordsUnlessRefused)
{
    handler_.OpenVideo("ch1", 0, 0, 1);
    EXPECT_TRUE(grid_.MayMoveVideo(0, 1));
    EXPECT_FALSE(grid_.MayMoveVideo(2, 3));  // both idle
    grid_.OnControlVideoMoved(0, 1);
    EXPECT_EQ(records_.GetWindowInfo(1)->cameraId, "ch1");
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 0);
    ASSERT_EQ(main_.Count(LOT_Live_ExchangeWindows), 1);
    const records::LiveExchange exchange = records::LiveExchange::Read(main_.sent.back());
    // The request describes the state before the move: A is window 0 with ch1, although the
    // records already show ch1 in window 1.
    EXPECT_EQ(exchange.indexA, 0);
    EXPECT_EQ(exchange.indexB, 1);
    EXPECT_EQ(exchange.cameraA, "ch1");
    EXPECT_EQ(exchange.cameraB, "");
    // Alarm-linked and playback windows do not move; nothing moves while a project runs.
    records_.GetWindowInfo(3)->busy = 1;
    records_.GetWindowInfo(3)->kind = 2;
    // Window 1 holds a live video that may move, so the refusal comes from the target window
    // alone.
    EXPECT_FALSE(grid_.MayMoveVideo(1, 3));
    records_.GetWindowInfo(4)->busy = 2;
    EXPECT_FALSE(grid_.MayMoveVideo(1, 4));
    grid_.SetMonitorProjectState([] { return 3; });
    // Without the project this would be allowed, as it is the same case as the first move: a live
    // window and an idle one.
    EXPECT_FALSE(grid_.MayMoveVideo(1, 2));
}

TEST_F(VideoGridTest, WindowsAreKeptAcrossALostConnection)
{
    // No live video played yet: nothing is saved.
    handler_.OpenVideo("ch1", 0, 0, 1);
    // The windows are closed either way; only the saving depends on whether a live video has
    // played.
    handler_.OnCmsDisconnected();
    EXPECT_TRUE(handler_.SavedWindows().items.empty());
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 0);

    grid_.OnSetLayout(4, 0);
    handler_.OpenVideo("ch1", 0, 0, 1);
    handler_.OpenVideo("ch3", 0, 2, 2);
    // Only window 0 plays, yet ch3 is saved too: one played video is enough for the whole page.
    handler_.OnLogicNotify(StreamState(0, LIVE_PLAYING, "ch1"));
    // The command's payload stays zeroed, and the handler takes that as the lost connection.
    LOGIC_COMMAND lost{};
    lost.id = LOT_Ui_ConnectionState;
    lost.kind = LK_NOTIFY;
    handler_.OnLogicNotify(lost);
    // One item is saved for each of the four shown windows, idle ones included, so an item's
    // position gives its window.
    ASSERT_EQ(handler_.SavedWindows().items.size(), 4u);
    EXPECT_EQ(handler_.SavedWindows().items[2].cameraId, "ch3");
    EXPECT_EQ(handler_.SavedWindows().items[2].streamType, 2);
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 0);
    EXPECT_EQ(records_.GetWindowInfo(2)->busy, 0);

    const int opens = main_.Count(LOT_Live_Open);
    LOGIC_COMMAND back{};
    back.id = LOT_Ui_ReloginResult;
    back.kind = LK_NOTIFY;
    handler_.OnLogicNotify(back);
    // Only the two items with a camera are opened again; the two idle ones send nothing.
    EXPECT_EQ(main_.Count(LOT_Live_Open), opens + 2);
    EXPECT_EQ(records_.GetWindowInfo(0)->cameraId, "ch1");
    EXPECT_EQ(records_.GetWindowInfo(0)->reopen, 1);
    EXPECT_EQ(records_.GetWindowInfo(2)->cameraId, "ch3");
    EXPECT_EQ(records_.GetWindowInfo(2)->streamType, 2);
    // The saved list is used up and the played mark is cleared. A second loss before anything
    // plays would therefore save nothing, as in the first part of this test.
    EXPECT_TRUE(handler_.SavedWindows().items.empty());
    EXPECT_FALSE(handler_.LivePlayedSinceReconnect());
}

// The notice is given a camera and no window, so the handler has to find the windows showing that
// camera. The reason then decides between opening again and closing.
TEST_F(VideoGridTest, VideoClosedBySystemReopensOrClosesWithText)
{
    handler_.OpenVideo("ch1", 0, 0, 1);
    handler_.OpenVideo("ch2", 0, 1, 1);
    LOGIC_COMMAND ended{};
    ended.id = LOT_Ui_LiveEnded;
    ended.kind = LK_NOTIFY;
    // "Monitor closed by server": opened again.
    records::LiveEnded{.reason = LIVE_END_STOPPED, .cameraId = "ch1"}.Write(ended);
    const int opens = main_.Count(LOT_Live_Open);
    handler_.OnLogicNotify(ended);
    EXPECT_EQ(main_.Count(LOT_Live_Open), opens + 1);
    EXPECT_EQ(records_.GetWindowInfo(0)->reopen, 1);
    // "Device was removed": closed with the text.
    records::LiveEnded{.reason = LIVE_END_UNKNOWN_CAMERA, .cameraId = "ch2"}.Write(ended);
    handler_.OnLogicNotify(ended);
    EXPECT_EQ(records_.GetWindowInfo(1)->busy, 0);
    EXPECT_EQ(grid_.ControlWindow()->WindowText(1), "Device was removed");
}

TEST_F(VideoGridTest, AlarmLinkedWindowFallsBackToItsRestoreCamera)
{
    WND_VIDEO_INFO& r = *records_.GetWindowInfo(6);
    handler_.OpenVideo("alarmcam", 0, 6, 1);
    // The alarm link is made by hand on an ordinary live window: kind 2 plus the camera and stream
    // to go back to.
    r.kind = 2;
    r.restoreCameraId = "ch7";
    r.restoreStreamType = 2;
    const int opens = main_.Count(LOT_Live_Open);
    handler_.OnLogicNotify(StreamState(6, LIVE_CONNECT_FAILED, "alarmcam"));
    ASSERT_EQ(main_.Count(LOT_Live_Open), opens + 1);
    EXPECT_EQ(records::LiveOpen::Read(main_.sent.back()).cameraId, "ch7");
    EXPECT_EQ(records::LiveOpen::Read(main_.sent.back()).streamType, 2);
    EXPECT_EQ(r.cameraId, "ch7");
    EXPECT_EQ(r.kind, 1);
    // The restore camera is used once: it moves into cameraId and is cleared, and the window
    // becomes an ordinary live one of kind 1.
    EXPECT_EQ(r.restoreCameraId, "");
    // The error goes to the information centre, not into the window.
    EXPECT_EQ(main_.infos.size(), 1u);
    EXPECT_TRUE(grid_.MayMoveVideo(6, 7));  // a live window again: it may move
}

// A single request covers all windows of the camera, whatever their stream type; window 4 shows
// another camera and stays open.
TEST_F(VideoGridTest, CloseCameraEverywhereSendsTheMaskOfClearedWindows)
{
    handler_.OpenVideo("ch1", 0, 1, 1);
    handler_.OpenVideo("ch1", 0, 3, 2);
    handler_.OpenVideo("ch2", 0, 4, 1);
    handler_.CloseCameraEverywhere("ch1", 5);
    ASSERT_EQ(main_.Count(LOT_Live_CloseCamera), 1);
    const records::LiveCloseCamera c = records::LiveCloseCamera::Read(main_.sent.back());
    EXPECT_EQ(c.value, 5);
    // Bit n stands for window n, so windows 1 and 3 give 2 + 8 = 10. The shift is done in 64 bits
    // because a grid of 36 windows does not fit into 32.
    EXPECT_EQ(c.mask, (int64_t{1} << 1) | (int64_t{1} << 3));
    EXPECT_EQ(records_.GetWindowInfo(1)->busy, 0);
    EXPECT_EQ(records_.GetWindowInfo(3)->busy, 0);
    EXPECT_EQ(records_.GetWindowInfo(4)->busy, 1);
}

TEST_F(VideoGridTest, GroupedWindowOpensSubWindowsOnTheSubStream)
{
    grid_.OnSetLayout(4, 0);
    ASSERT_EQ(handler_.OpenGroupMember("ch1", "dev1", 0, 0, 4), 0);
    // The fourth argument is the sub-window: this call fills sub-window 1 of window 0, which the
    // render handle in the request confirms below.
    ASSERT_EQ(handler_.OpenGroupMember("ch2", "dev1", 0, 1, 4), 0);
    EXPECT_EQ(handler_.OpenGroupMember("ch1", "dev1", 0, 0, 4), -1);  // already opened
    const WND_VIDEO_INFO& r = *records_.GetWindowInfo(0);
    EXPECT_EQ(r.kind, 4);
    EXPECT_EQ(r.groupOpenCount, 2);
    EXPECT_TRUE(r.FindSubItemByCamera("ch2"));
    EXPECT_EQ(main_.sent.back().id, LOT_Live_Open);
    const records::LiveOpen open = records::LiveOpen::Read(main_.sent.back());
    // The caller names no stream type; the group open chooses stream 2 by itself.
    EXPECT_EQ(open.streamType, 2);
    EXPECT_EQ(open.window, grid_.Control().GetSubRenderHandle(0, 1));
    // Closing the window stops both sub-windows and ends the split.
    handler_.CloseVideo(0);
    EXPECT_EQ(main_.Count(LOT_Live_CloseWindow), 2);
    // A handle of 0 means that the sub-window no longer exists.
    EXPECT_EQ(grid_.Control().GetSubRenderHandle(0, 0), 0);
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 0);
}

TEST_F(VideoGridTest, PlayingStreamAsksForItsAnalyticsRulesAndTheAnswerEnablesDrawing)
{
    handler_.OpenVideo("ch1", 0, 0, 1);
    handler_.OnLogicNotify(StreamState(0, LIVE_PLAYING, "ch1"));
    ASSERT_EQ(main_.Count(LOT_Ptz_IvsRule), 1);
    LOGIC_COMMAND request{};
    // The rule request is looked up by id, as it need not be the last command sent after the
    // stream began to play.
    for (const auto& c : main_.sent) {
        if (c.id == LOT_Ptz_IvsRule) {
            request = c;
        }
    }
    const records::PtzIvsRule asked = records::PtzIvsRule::Read(request);
    EXPECT_EQ(asked.live, 1);
    EXPECT_EQ(asked.window, grid_.Control().GetRenderHandle(0));
    // The answer starts as a copy of the request, so every field not changed below still matches
    // it.
    LOGIC_COMMAND answer = request;
    answer.kind = LK_RESPONSE;
    answer.result = 0;
    records::PtzIvsRule answered = asked;
    answered.live = 1;
    answered.Write(answer);
    handler_.OnAnswer(request, answer);
    EXPECT_EQ(main_.sent.back().id, LOT_Live_EnableIvsDraw);
    // The render handle goes out with the question and comes back with the answer, and so tells
    // the handler which window may draw.
    EXPECT_EQ(records::LiveIvsDraw::Read(main_.sent.back()).window, asked.window);
}

// The fixture sets no data store, so the handler cannot tell which cameras belong to the offline
// device and must not guess.
TEST_F(VideoGridTest, OfflineDeviceWithoutAStoreLeavesWindowsAlone)
{
    handler_.OpenVideo("ch1", 0, 0, 1);
    LOGIC_COMMAND n{};
    n.id = LOT_Ui_DeviceStatus;
    n.kind = LK_NOTIFY;
    records::DeviceStatus{.status = 0, .fromDevice = 1}.Write(n);
    handler_.OnLogicNotify(n);
    EXPECT_EQ(records_.GetWindowInfo(0)->busy, 1);
    EXPECT_EQ(grid_.CheckDiskSpace("C:"), 1);
    EXPECT_EQ(grid_.CheckDiskSpace("/"), 1);
}

TEST_F(VideoGridTest, ClickOnAWindowLetsThePanelsFollow)
{
    std::vector<int> followed;
    grid_.SetSelectionListener([&](int window) { followed.push_back(window); });
    grid_.OnSetLayout(4, 0);
    RECT r = grid_.ControlWindow()->WindowRect(3);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // WindowRect gives client coordinates of the control, while SelectWindowAtPoint expects a
    // screen point.
    grid_.ControlWindow()->ClientToScreen(&p);
    EXPECT_EQ(grid_.SelectWindowAtPoint(p), 3);
    EXPECT_EQ(grid_.Control().GetSelectedWindow(), 3);
    // The event carries no values: the listener is told the control's current selection, so the
    // window has to be selected first.
    grid_.OnEvent(qel::videownd::VWE_CLICK, {});
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0], 3);
}

TEST_F(VideoGridTest, OnlyTheRunnersTaskTakesTheRestoreCameraOfAlarmLinkedWindows)
{
    grid_.OnSetLayout(4, 0);
    // With four windows to a page, window 5 lies on the second page, which starts at 4. Task items
    // count from the page's start, so item 1 is window 5 and item 2 is window 6.
    grid_.Control().SelectWindow(5);  // the page 4..7
    handler_.OpenVideo("ch5", 0, 5, 1);
    WND_VIDEO_INFO& alarm = *records_.GetWindowInfo(6);
    alarm.busy = 1;
    alarm.kind = 2;
    alarm.cameraId = "alarmcam";
    alarm.restoreCameraId = "ch6";
    alarm.restoreStreamType = 2;
    MonitorWindowsTask task;
    int first = -1;
    ASSERT_EQ(grid_.FillTaskFromShownWindows(&task, &first), 1);
    EXPECT_EQ(first, 4);
    ASSERT_EQ(task.windowCount, 4);
    EXPECT_EQ(task.items[0].cameraId, "");
    EXPECT_EQ(task.items[1].cameraId, "ch5");
    EXPECT_EQ(task.items[1].stayTime, 10);
    EXPECT_EQ(task.items[1].preset, -1);
    EXPECT_EQ(task.items[2].cameraId, "ch6");
    EXPECT_EQ(task.items[2].streamType, 2);
    // Without a task the call also sets first back to -1, so the 4 from the previous call does not
    // remain.
    EXPECT_EQ(grid_.FillTaskFromShownWindows(nullptr, &first), 0);
    EXPECT_EQ(first, -1);

    // A task saved from the windows keeps what an alarm-linked window shows.
    MonitorWindowsTask saved;
    ASSERT_EQ(grid_.FillTaskFromWindows(&saved), 1);
    ASSERT_EQ(saved.windowCount, 4);
    EXPECT_EQ(saved.items[1].cameraId, "ch5");
    EXPECT_EQ(saved.items[2].cameraId, "alarmcam");
    EXPECT_EQ(saved.items[2].streamType, alarm.streamType);
    EXPECT_EQ(grid_.FillTaskFromWindows(nullptr), 0);
}

}  // namespace

// A drag runs through three events: the button press remembers a busy source window, each move
// asks whether the favourites are under the pointer, and the end hands the window on if the last
// answer was yes.
TEST_F(VideoGridTest, ALiveWindowDraggedOntoTheFavouritesIsHandedOn)
{
    using qel::component::Variant;
    std::vector<POINT> asked;
    std::vector<int> dropped;
    bool overFavorites = false;
    // The callbacks hold references to the locals, so changing overFavorites later changes the
    // answer for the following moves.
    grid_.SetFavoritesDrag(
        [&](POINT p) {
            asked.push_back(p);
            return overFavorites;
        },
        [&](int window, POINT) { dropped.push_back(window); });
    auto down = [&](int window) {
        grid_.OnEvent(qel::videownd::VWE_MOUSE_DOWN,
                      {Variant::Int32(window), Variant::Int32(1), Variant::Int32(0), Variant::Int32(0)});
    };
    auto move = [&](int x, int y) {
        grid_.OnEvent(qel::videownd::VWE_MOUSE_MOVE,
                      {Variant::Int32(1), Variant::Int32(0), Variant::Int32(x), Variant::Int32(y)});
    };
    auto end = [&] { grid_.OnEvent(qel::videownd::VWE_DRAG_END, {Variant::Int32(0)}); };

    // An idle window's drag asks nothing.
    down(2);
    // The x of 900 lies beyond the 800 pixel wide grid, as when the pointer has left it.
    move(900, 40);
    end();
    EXPECT_TRUE(asked.empty());

    records_.GetWindowInfo(2)->busy = 1;
    down(2);
    move(900, 40);
    ASSERT_EQ(asked.size(), 1u);
    POINT expected{900, 40};
    // The event carries client coordinates of the control, but the callback receives a screen
    // point.
    grid_.ControlWindow()->ClientToScreen(&expected);
    EXPECT_EQ(asked[0].x, expected.x);
    EXPECT_EQ(asked[0].y, expected.y);
    end();  // released where the favourites take nothing
    EXPECT_TRUE(dropped.empty());

    // The previous release ended that drag even though nothing was dropped, so a new press is
    // needed.
    down(2);
    overFavorites = true;
    move(900, 60);
    EXPECT_TRUE(grid_.DropOnFavorites());
    end();
    EXPECT_EQ(dropped, std::vector<int>{2});
    EXPECT_FALSE(grid_.DropOnFavorites());
    move(900, 60);  // no drag pending any more
    // The two questions come from one move in each of the two busy drags; the move after the
    // release adds none.
    EXPECT_EQ(asked.size(), 2u);
}
