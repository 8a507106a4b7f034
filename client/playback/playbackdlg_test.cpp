// The playback window's start, stop and seek, answers and record query pages, downloads from
// records and the close question, with the requests it sends recorded by a main-window double, a
// real data store and window records, a grid and decode channels that record what they are told,
// and panels that hand out their queries. Timers and ticks are driven by the tests.
#include "client/playback/playbackdlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ov_api/ov_path.h"
#include "client/playback/playbacktestdoubles.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/mainwindowservices.h"
#include "client/shell/recordingmainwindow.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/records/records.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/datacenter.h"
#include "platform/testing/tempdir.h"
#include "platform/ui/localmoment.h"

namespace {

// Times fall on one fixed local day, so an hour, minute and second handed to a seek, which carry
// no date, can be compared with the stored query's day through this same helper.
int64_t LocalTime(int hour, int minute, int second)
{
    return LocalMoment(2026, 6, 13, hour, minute, second);
}

// Begin and end are narrowed to the record's 32-bit seconds. The file size is in KB, and the
// default type passes the Normal filter, while the tests use type 3 for motion records.
RECORD_FILE_ENTRY Entry(int64_t begin, int64_t end, uint8_t type = 6, int32_t kb = 1000)
{
    RECORD_FILE_ENTRY e{};
    e.source = 3;
    e.type = type;
    e.beginTime = static_cast<uint32_t>(begin);
    e.endTime = static_cast<uint32_t>(end);
    e.fileLength = kb;
    return e;
}

// Keeps the last text and background given to each window. Reading a window that was never written
// yields an empty text or false, because the map's index operator inserts a default.
class Grid : public IPlaybackGrid {
public:
    int SelectedWindow() override { return selected; }
    void ShowBackground(int window, bool background) override { backgrounds[window] = background; }
    void SetText(int window, const std::string& text) override { texts[window] = text; }
    int selected = 0;
    std::map<int, bool> backgrounds;
    std::map<int, std::string> texts;
};

// Stands in for a player. A test sets the played moment and the channel reports it in the players'
// format, so the window's own conversion and filtering of the time are exercised.
class Channel : public CDecodeChannel {
public:
    int32_t GetPlayedTime(int32_t, int32_t, void* record, int32_t size, int32_t* outSize) override
    {
        // As the players give it: year, month, day, hour, minute, second of the local time.
        std::time_t t = static_cast<std::time_t>(played);
        std::tm local{};
        // Six 32-bit fields need 24 bytes. A smaller buffer, an unset moment or a failed
        // conversion returns 0 and leaves the caller's size untouched, which means no time is
        // known.
        if (size < 24 || played <= 0 || localtime_r(&t, &local) == nullptr)
            return 0;
        const int32_t fields[6] = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                   local.tm_hour,        local.tm_min,     local.tm_sec};
        std::memcpy(record, fields, sizeof(fields));
        *outSize = sizeof(fields);
        return 1;
    }
    int32_t Fast(int32_t) override
    {
        ++fast;
        return 1;
    }
    void SetUserData(int64_t value) override { userData = value; }
    int64_t played = 0;
    // Starts at -1 so that a channel never given a base time can be told from one given 0.
    int64_t userData = -1;
    int fast = 0;
};

class Search : public IPlaybackRecordSearch {
public:
    // The first query in the vector counts as the current one; with no query the sequence is 0.
    int32_t CurrentSequence() override { return sequences.empty() ? 0 : sequences.front(); }
    int32_t PendingSequence() override { return pending; }
    int QueryCount() override { return static_cast<int>(sequences.size()); }
    // There is no bounds check, so the row must be below QueryCount.
    int32_t QuerySequence(int row) override { return sequences[static_cast<size_t>(row)]; }
    int SourceChoice() override { return source; }
    void QueryNext() override { ++nexts; }
    // Records the arguments and sends nothing. A resend therefore shows up here and not among the
    // main window's sent requests.
    void SendRecordQuery(int32_t sequence, int32_t visitor, int32_t mode) override
    {
        resent.push_back({sequence, visitor, mode});
    }
    std::vector<int32_t> sequences;
    int32_t pending = 0;
    int source = 0;
    int nexts = 0;
    std::vector<std::vector<int32_t>> resent;
};

class TimeLine : public IPlaybackTimeLine {
public:
    // The chosen span is given in seconds since midnight. The defaults 36000 and 39600 mean 10:00
    // to 11:00, which is why most started playbacks run over that hour.
    bool ChosenTimes(int* start, int* end) override
    {
        *start = startSecond;
        *end = endSecond;
        return true;
    }
    void SetData(int32_t sequence, int, const RECORD_QUERY_RESULT& result) override
    {
        shown.push_back({sequence, result.total});
    }
    // The query shown last is the current one, and 0 stands for nothing shown yet.
    int32_t Sequence() override { return shown.empty() ? 0 : shown.back().first; }
    int startSecond = 10 * 3600;
    int endSecond = 11 * 3600;
    std::vector<std::pair<int32_t, int32_t>> shown;
};

class List : public IPlaybackRecordList {
public:
    // Takes the total of the result and ignores the filter argument, so a row count proves that
    // the list was filled again, not how many rows pass a filter.
    void Fill(const RECORD_QUERY_RESULT& result, int) override { rows = result.total; }
    int RowCount() override { return rows; }
    int rows = 0;
};

class Downloads : public IPlaybackDownloadList {
public:
    // The task is recorded even when it is refused. A test that sets accept to false must
    // therefore judge the refusal by something other than the number of tasks.
    bool AddTask(const PlaybackDownloadTask& task) override
    {
        tasks.push_back(task);
        return accept;
    }
    void SetState(int32_t id, int state, const std::string& text) override
    {
        states[id] = state;
        texts[id] = text;
    }
    // An id the test did not register returns false and leaves both output strings as they were.
    bool DownloadFile(int32_t id, std::string* folder, std::string* name) override
    {
        auto it = files.find(id);
        if (it == files.end())
            return false;
        *folder = it->second.first;
        *name = it->second.second;
        return true;
    }
    std::vector<PlaybackDownloadTask> tasks;
    std::map<int32_t, int> states;
    std::map<int32_t, std::string> texts;
    std::map<int32_t, std::pair<std::string, std::string>> files;
    bool accept = true;
};

class PlaybackWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPlaybackDlg::Services s = playbacktesting::ServicesOver(main_, store_, records_);
        // The mask folds window numbers onto the four channels: window 3 gets channel 3 and window
        // 4 would get channel 0 again, so no number can index past the array.
        s.channel = [this](int window) -> CDecodeChannel* { return &channels_[window & 3]; };
        // Query sequences, playback ids and the tests' own download ids come from this one
        // counter, so two of them can't be equal within a test.
        s.nextNumber = [this] { return ++counter_; };
        // Hands out the current index and then steps on, so the first three tasks get 7, 8 and 9.
        // Returning an index simply steps back by one and doesn't look at which index is returned.
        s.takeFileIndex = [this] { return fileIndex_++; };
        s.returnFileIndex = [this] { --fileIndex_; };
        // Answers at once with answer_ where a real box would wait for the operator; a test sets
        // answer_ before the call that asks.
        s.messageBox = [this](const std::string& text, UINT style) {
            boxes_.push_back(text);
            styles_.push_back(style);
            return answer_;
        };
        s.tick = [this] { return tick_; };
        // Only the id is noted and nothing ever fires by itself. A test lets a timer elapse by
        // calling OnTimer.
        s.startTimer = [this](UINT_PTR id, UINT) { timers_.push_back(static_cast<int>(id)); };
        s.killTimer = [](UINT_PTR) {};
        // A camera with the id "forbidden" is refused and every other id is allowed.
        s.playbackRight = [](const std::string& id, bool) { return id != "forbidden"; };
        s.recordFolder = folder_.path();
        // Uses the real event formatter over the test's store, so the expected texts in the tests
        // are the words an operator would read.
        s.eventText = [this](const LOGIC_COMMAND& answer) {
            CDataStoreEventTextContext context(store_, nullptr);
            return FormatEventText(answer, context);
        };
        PlaybackParts parts;
        parts.recordSearch = &search_;
        parts.timeLine = &timeLine_;
        parts.recordList = &list_;
        parts.downloadList = &downloads_;
        dlg_ = std::make_unique<CPlaybackDlg>(std::move(s), parts);
        dlg_->SetGrid(&grid_);
    }

    // A day query of a camera with its records, stored under a new sequence.
    int32_t Query(const std::string& camera, int source, std::vector<RECORD_FILE_ENTRY> entries, int visitor = 0)
    {
        // The caller gets this sequence back because everything later finds the query by it. The
        // stored span is the whole day, whatever records are given.
        const int32_t sequence = ++counter_;
        playbacktesting::StoreRecordQuery(store_, sequence, camera, source, LocalTime(0, 0, 0), LocalTime(23, 59, 59),
                                          std::move(entries), visitor);
        return sequence;
    }

    std::vector<LOGIC_COMMAND> Take()
    {
        // Swapping empties the recorder as well as returning its content, so each call gives just
        // the requests sent since the previous call. Tests also call it to drop requests that
        // don't matter to them.
        std::vector<LOGIC_COMMAND> out;
        out.swap(main_.sent);
        return out;
    }

    // A sent start or stop, and a sent seek.
    static records::PlayRequest Play(const LOGIC_COMMAND& c) { return records::PlayRequest::Read(c); }
    static records::PlaySeek Seek(const LOGIC_COMMAND& c) { return records::PlaySeek::Read(c); }

    // The answer to a sent request.
    void Answer(const LOGIC_COMMAND& request, int32_t result = 0)
    {
        // The answer starts as a copy of the request, so it carries the same ids and mode. That is
        // how the window matches it to a playback. A result of 0 means success, anything else a
        // failure.
        LOGIC_COMMAND answer = request;
        answer.kind = LK_RESPONSE;
        answer.result = result;
        dlg_->OnLogicAnswer(request, answer);
    }

    // The mode must match that of the playback: 0 by file, 1 by time, 3 for a download by time.
    // The file index must be the file being played, or the window ignores the event as stale. The
    // note's value isn't set here.
    LOGIC_COMMAND StreamEvent(int32_t event, int32_t mode, int32_t id, int32_t fileIndex)
    {
        LOGIC_COMMAND e{};
        e.id = LOT_Ui_PlaybackEvent;
        e.kind = LK_NOTIFY;
        records::PlaybackEventNote{.event = event, .mode = mode, .fileIndex = fileIndex, .playbackId = id}.Write(e);
        return e;
    }

    qel::testing::TempDir folder_;
    qel::client::testing::RecordingMainWindow main_;
    CDataCenter store_;
    CVideoWindowRecords records_;
    Grid grid_;
    Channel channels_[4];
    Search search_;
    TimeLine timeLine_;
    List list_;
    Downloads downloads_;
    int32_t counter_ = 100;
    int32_t fileIndex_ = 7;
    int answer_ = IDYES;
    // Advanced by hand, so limits measured in milliseconds can be tested on the exact boundary
    // without waiting.
    uint32_t tick_ = 50000;
    std::vector<std::string> boxes_;
    std::vector<UINT> styles_;  // the style of each box, in order
    std::vector<int> timers_;
    // Declared last and so destroyed first: the window holds pointers to the panels and grid
    // above, and its service callbacks capture this fixture.
    std::unique_ptr<CPlaybackDlg> dlg_;
};

TEST_F(PlaybackWindow, TwoQueriesPlayInStepInWindowsZeroAndOneWhateverIsSelected)
{
    // The records run from 9:00 to 12:00, wider than the chosen hour, so the checks below can tell
    // the chosen span from the record's own times.
    search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(9, 0, 0), LocalTime(12, 0, 0))}),
                         Query("cam-b", 2, {Entry(LocalTime(9, 0, 0), LocalTime(12, 0, 0))})};
    search_.source = 1;
    grid_.selected = 3;
    ASSERT_TRUE(dlg_->StartMultiPlay());
    const std::vector<LOGIC_COMMAND> sent = Take();
    ASSERT_EQ(sent.size(), 2u);
    for (int w = 0; w < 2; ++w) {
        EXPECT_EQ(sent[w].id, LOT_Play_Start);
        EXPECT_EQ(Play(sent[w]).mode, 1);  // by time
        const WND_VIDEO_INFO* r = dlg_->Record(w);
        // The playback id links three places: the window's record, the sent request and the stored
        // playback. The store lookup below would fail if they differed.
        EXPECT_EQ(r->playNumber, Play(sent[w]).playbackId);
        EXPECT_EQ(r->synchronous, 1);
        // The value 2 is already set before the start is answered and stays after a successful
        // answer, so it means the window is taken, not that pictures are arriving.
        EXPECT_EQ(r->busy, 2);
        auto time = store_.GetTimePlayback(r->playNumber);
        ASSERT_TRUE(time);
        EXPECT_EQ(playbackreq::Window(*time), w);
        // The request runs over the time line's chosen span, not over the record's 9:00 to 12:00.
        EXPECT_EQ(time->beginTime, LocalTime(10, 0, 0));
        EXPECT_EQ(time->endTime, LocalTime(11, 0, 0));
        EXPECT_EQ(time->source, 2);
    }
    // Window 3 was selected but stays free, since several queries are laid out from window 0.
    EXPECT_EQ(dlg_->Record(3)->busy, 0);
    EXPECT_EQ(dlg_->Record(0)->cameraId, "cam-a");
    EXPECT_EQ(dlg_->Record(1)->cameraId, "cam-b");
}

TEST_F(PlaybackWindow, OneQueryPlaysInTheSelectedWindowAndAnEmptyOneSaysNoRecord)
{
    search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(9, 0, 0), LocalTime(12, 0, 0))})};
    grid_.selected = 2;
    ASSERT_TRUE(dlg_->StartMultiPlay());
    EXPECT_EQ(Take().size(), 1u);
    EXPECT_EQ(dlg_->Record(2)->busy, 2);
    EXPECT_EQ(dlg_->Record(2)->synchronous, 0);

    search_.sequences = {Query("cam-b", 2, {})};
    grid_.selected = 1;
    // A query without records still returns true. The window's text tells the operator, and no
    // request is sent.
    ASSERT_TRUE(dlg_->StartMultiPlay());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(grid_.texts[1], "No Record");
}

TEST_F(PlaybackWindow, ATagsVideoListsItsRecordsAndTheTypeButtonsFilterThem)
{
    // The tag search cleared the record search: the time line's query is the tag's own.
    dlg_->RefreshTypeView(0);
    const int32_t tag =
        Query("cam-a", 3,
              {Entry(LocalTime(9, 50, 0), LocalTime(10, 10, 0)), Entry(LocalTime(10, 20, 0), LocalTime(10, 40, 0), 3)});
    // Sets a filter other than All first, so the check after the start shows that starting a tag's
    // video resets it.
    dlg_->SelectTypeFilter(playbackrules::kFilterMotion);
    // The record search holds no queries here, so the sequence and rows checked below can come
    // only from the tag's own query.
    ASSERT_TRUE(dlg_->StartTagVideo(1, tag, LocalTime(10, 0, 0), 2));
    EXPECT_EQ(dlg_->TypeFilter(), playbackrules::kFilterAll);
    EXPECT_EQ(timeLine_.Sequence(), tag);
    EXPECT_EQ(list_.rows, 2);
    // A type button shows the tag's records under its filter, not an empty list.
    list_.rows = 0;
    dlg_->SelectTypeFilter(playbackrules::kFilterNormal);
    EXPECT_EQ(list_.rows, 2);
}

TEST_F(PlaybackWindow, PlatformRecordsPlayOverFilesWithTheTypeFallback)
{
    // Only motion records: the All filter falls back to them.
    search_.sequences = {Query(
        "cam-a", 3,
        {Entry(LocalTime(9, 50, 0), LocalTime(10, 10, 0), 3), Entry(LocalTime(10, 20, 0), LocalTime(10, 40, 0), 3),
         Entry(LocalTime(12, 0, 0), LocalTime(12, 30, 0), 3)})};
    // Source 3 plays file by file (mode 0), where the source 2 queries of the other tests play by
    // time (mode 1).
    ASSERT_TRUE(dlg_->StartMultiPlay());
    const std::vector<LOGIC_COMMAND> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Play(sent[0]).mode, 0);   // by file
    EXPECT_EQ(Play(sent[0]).value, 1);  // seek once open
    const WND_VIDEO_INFO* r = dlg_->Record(0);
    EXPECT_EQ(r->overFiles, 1);
    // The first file begins at 9:50 but the chosen span at 10:00, so the window remembers 10:00 as
    // the place to seek to once the file is open.
    EXPECT_EQ(r->seekTime, LocalTime(10, 0, 0));
    auto files = store_.GetFilePlayback(r->playNumber);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->files.size(), 2u);  // the noon file lies outside 10:00-11:00
}

TEST_F(PlaybackWindow, SeeksInsideTheFileSendOnlyASeekAndIntoAnotherFileSwitchFiles)
{
    search_.sequences = {
        Query("cam-a", 3,
              {Entry(LocalTime(10, 0, 0), LocalTime(10, 20, 0)), Entry(LocalTime(10, 30, 0), LocalTime(10, 50, 0))})};
    ASSERT_TRUE(dlg_->StartMultiPlay());
    std::vector<LOGIC_COMMAND> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    Answer(sent[0]);  // started: the seek to the start follows
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, LOT_Play_Seek);
    Answer(sent[0]);
    // Kept to compare later: a playback over files holds on to its id when it moves to another
    // file.
    const int32_t id = dlg_->Record(0)->playNumber;

    dlg_->SeekPlayByTime(10, 5, 0, false);  // inside the first file
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, LOT_Play_Seek);
    EXPECT_EQ(Seek(sent[0]).target, LocalTime(10, 5, 0));
    // The seek's end is the end of the chosen span, 11:00, and not the end of the current file at
    // 10:20.
    EXPECT_EQ(Seek(sent[0]).end, LocalTime(11, 0, 0));
    EXPECT_EQ(Seek(sent[0]).window, 0);
    Answer(sent[0]);

    // 10:25 lies in neither file, the first ending at 10:20 and the second beginning at 10:30. The
    // window opens the next file, index 1, yet the seek sent after the start is answered still
    // asks for 10:25.
    dlg_->SeekPlayByTime(10, 25, 0, false);  // a gap before the second file
    sent = Take();
    // The order matters: the running file is stopped before the next one is started under the same
    // id.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].id, LOT_Play_Stop);
    EXPECT_EQ(Play(sent[0]).value, 0);  // the next file follows
    EXPECT_EQ(sent[1].id, LOT_Play_Start);
    EXPECT_EQ(Play(sent[1]).playbackId, id);
    EXPECT_EQ(Play(sent[1]).value, 1);
    EXPECT_EQ(store_.GetFilePlayback(id)->fileIndex, 1);
    Answer(sent[1]);
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, LOT_Play_Seek);
    EXPECT_EQ(Seek(sent[0]).target, LocalTime(10, 25, 0));
}

TEST_F(PlaybackWindow, SeekTargetsOfTheDayEdgesAndARunOfSeeksGivesOne)
{
    search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(0, 0, 0), LocalTime(23, 59, 59))})};
    timeLine_.startSecond = 0;
    timeLine_.endSecond = 86399;
    ASSERT_TRUE(dlg_->StartMultiPlay());
    Answer(Take()[0]);
    struct Case {
        int h, m, s;
        int64_t target;
    };
    // Values past the edge are held to the last second before it. 24:00:00 becomes 23:59:59 and
    // doesn't reach the next day, and 10:60:00 becomes 10:59:59 and not 11:00:00.
    const Case cases[] = {{24, 0, 0, LocalTime(23, 59, 59)}, {10, 60, 0, LocalTime(10, 59, 59)}};
    for (const Case& c : cases) {
        const int32_t before = dlg_->Record(0)->playNumber;
        // With false the seek is carried out at once; with true, as further down, it waits for the
        // seek timer.
        dlg_->SeekPlayByTime(c.h, c.m, c.s, false);
        std::vector<LOGIC_COMMAND> sent = Take();
        // A playback by time moves by stopping and starting again with a new begin time, unlike
        // one over files, which can seek within its open file.
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].id, LOT_Play_Stop);
        EXPECT_EQ(Play(sent[0]).playbackId, before);
        EXPECT_EQ(sent[1].id, LOT_Play_Start);
        EXPECT_NE(Play(sent[1]).playbackId, before);  // a restart takes a new id
        EXPECT_EQ(store_.GetTimePlayback(Play(sent[1]).playbackId)->beginTime, c.target);
        EXPECT_EQ(dlg_->Record(0)->startTime, c.target);
        // Both requests are answered so that the next case begins with no start outstanding, since
        // a window still waiting for its start answer refuses another.
        Answer(sent[0]);
        Answer(sent[1]);
    }
    // Three seeks within the timer's 300 ms: one restart, to the last time.
    timers_.clear();
    dlg_->SeekPlayByTime(8, 0, 0, true);
    dlg_->SeekPlayByTime(9, 0, 0, true);
    dlg_->SeekPlayByTime(9, 30, 0, true);
    // Each timer start would add an entry, so a single one shows that the second and third seek
    // replace the target without arming the timer again.
    EXPECT_EQ(timers_, std::vector<int>{3});
    EXPECT_TRUE(Take().empty());
    dlg_->OnTimer(CPlaybackDlg::kSeekTimer);
    std::vector<LOGIC_COMMAND> sent = Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(store_.GetTimePlayback(Play(sent[1]).playbackId)->beginTime, LocalTime(9, 30, 0));
    EXPECT_FALSE(dlg_->SeekTimerRunning());
}

TEST_F(PlaybackWindow, PlayedTimeIsSilentForTwoSecondsAfterASeek)
{
    search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(0, 0, 0), LocalTime(23, 59, 59))})};
    ASSERT_TRUE(dlg_->StartMultiPlay());
    Answer(Take()[0]);
    dlg_->SeekPlayByTime(10, 30, 0, false);
    // The seek sent a stop and then a start; index 1 is the start.
    Answer(Take()[1]);
    channels_[0].played = LocalTime(10, 30, 5);
    int h = 0, m = 0, s = 0;
    // The seek happened at tick 50000. At 51999 the time is still withheld, and at 52000, exactly
    // two seconds later, it is given.
    tick_ += 1999;
    EXPECT_FALSE(dlg_->GetPlayedTime(&h, &m, &s));
    tick_ += 1;
    ASSERT_TRUE(dlg_->GetPlayedTime(&h, &m, &s));
    EXPECT_EQ(h * 3600 + m * 60 + s, 10 * 3600 + 30 * 60 + 5);
    // The same time again is moved on by a second.
    ASSERT_TRUE(dlg_->GetPlayedTime(&h, &m, &s));
    EXPECT_EQ(s, 6);
}

TEST_F(PlaybackWindow, TheLastFileEndingEndsThePlaybackAndStaleIdsAreIgnored)
{
    // The query has no records because the files come from the request below; it supplies the
    // camera the playback belongs to.
    search_.sequences = {Query("cam-a", 2, {})};
    PLAYBACK_FILE_REQUEST request;
    request.files = {Entry(LocalTime(10, 0, 0), LocalTime(10, 20, 0)),
                     Entry(LocalTime(10, 30, 0), LocalTime(10, 50, 0))};
    grid_.selected = 1;
    // An offset of -1 means the selected window, here window 1.
    ASSERT_TRUE(dlg_->StartFilePlayback(request, 1, -1));
    std::vector<LOGIC_COMMAND> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    const int32_t id = Play(sent[0]).playbackId;
    Answer(sent[0]);
    // An event of another playback or another file changes nothing.
    dlg_->OnLogicNotify(StreamEvent(3, 0, id + 50, 0));
    // The id is right, but file 0 is playing, so an end reported for file 1 must not move the
    // playback on.
    dlg_->OnLogicNotify(StreamEvent(3, 0, id, 1));
    EXPECT_TRUE(Take().empty());
    // A start answer for a stale id leaves the window alone.
    LOGIC_COMMAND stale = sent[0];
    // Only the id is changed. The failure result sent with it would otherwise free the window and
    // raise a notice.
    records::PlayRequest{.playbackId = id + 50, .mode = Play(sent[0]).mode}.Write(stale);
    Answer(stale, 5);
    EXPECT_EQ(dlg_->Record(1)->busy, 2);
    EXPECT_TRUE(main_.notices.empty());

    dlg_->OnLogicNotify(StreamEvent(3, 0, id, 0));  // the first file ended: the next one
    sent = Take();
    ASSERT_EQ(sent.size(), 2u);
    // A stop with value 0 says another file follows. The stop after the last file below carries 1,
    // which ends the playback for good.
    EXPECT_EQ(Play(sent[0]).value, 0);
    Answer(sent[1]);
    dlg_->OnLogicNotify(StreamEvent(3, 0, id, 1));  // the last one ended
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, LOT_Play_Stop);
    EXPECT_EQ(Play(sent[0]).value, 1);
    EXPECT_EQ(dlg_->Record(1)->busy, 0);
    EXPECT_TRUE(grid_.backgrounds[1]);
}

// A playback the engine ends with a failure (its server gone, its right withdrawn, its device
// removed) says why in its window in the event's words: the engine's event carries only its number.
TEST_F(PlaybackWindow, AStreamEndedByAFailureSaysWhyInItsWindow)
{
    struct Case {
        int32_t event;
        const char* words;
    };
    // Events 6, 7 and 8 end a playback with a reason, unlike event 3, which reports a normal end
    // and can lead to the next file.
    const Case cases[] = {{6, "SS unregistered"}, {7, "Playback right was canceled"}, {8, "Device was removed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // By time: the day's playback in window 0.
        grid_.texts.clear();
        grid_.selected = 0;
        search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(0, 0, 0), LocalTime(23, 59, 59))})};
        timeLine_.startSecond = 0;
        timeLine_.endSecond = 86399;
        ASSERT_TRUE(dlg_->StartMultiPlay());
        std::vector<LOGIC_COMMAND> sent = Take();
        ASSERT_EQ(sent.size(), 1u);
        Answer(sent[0]);
        dlg_->OnLogicNotify(StreamEvent(c.event, 1, Play(sent[0]).playbackId, 0));
        EXPECT_EQ(dlg_->Record(0)->busy, 0);
        EXPECT_EQ(grid_.texts[0], c.words);
        // Drops whatever ending the playback sent, so the next count of one request covers the new
        // start alone.
        Take();

        // By file: a file in window 1.
        PLAYBACK_FILE_REQUEST request;
        request.files = {Entry(LocalTime(10, 0, 0), LocalTime(10, 20, 0))};
        grid_.selected = 1;
        ASSERT_TRUE(dlg_->StartFilePlayback(request, 1, -1));
        sent = Take();
        ASSERT_EQ(sent.size(), 1u);
        Answer(sent[0]);
        dlg_->OnLogicNotify(StreamEvent(c.event, 0, Play(sent[0]).playbackId, 0));
        EXPECT_EQ(dlg_->Record(1)->busy, 0);
        EXPECT_EQ(grid_.texts[1], c.words);
        Take();
    }
}

// The played date of a playback of files is the stream's own (or none, and the bar's tag and
// recording say so or take the clock): the window gives its channel no base time, and the base
// time of a playback by time the window played before goes with that playback's stream when the
// channel closes it (the decode channel's own tests).
TEST_F(PlaybackWindow, AFilePlaybackGivesItsChannelNoBaseTime)
{
    search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(9, 0, 0), LocalTime(12, 0, 0))})};
    grid_.selected = 0;
    ASSERT_TRUE(dlg_->StartMultiPlay());
    Answer(Take()[0]);
    // The double keeps the last value it was told and doesn't clear it when a stream closes. If
    // this number is unchanged later, the file playback gave no other base time.
    const int64_t byTime = channels_[0].userData;
    EXPECT_GT(byTime, 0);
    PLAYBACK_FILE_REQUEST request;
    request.files = {Entry(LocalTime(10, 0, 0), LocalTime(10, 20, 0))};
    // Starts in window 0, which is still playing by time, so the new playback replaces the old one
    // in the same window and on the same channel.
    ASSERT_TRUE(dlg_->StartFilePlayback(request, 1, -1));
    EXPECT_EQ(dlg_->Record(0)->byTime, 0);
    EXPECT_EQ(channels_[0].userData, byTime);
}

TEST_F(PlaybackWindow, FileListsWithAnOffsetWrapAroundTheGrid)
{
    search_.sequences = {Query("cam-a", 2, {})};
    PLAYBACK_FILE_REQUEST request;
    request.files = {Entry(LocalTime(10, 0, 0), LocalTime(10, 20, 0))};
    grid_.selected = 3;
    // The window is the selected one plus the offset, wrapped at four: 3 + 0 gives 3, 3 + 1 gives
    // 0 and 3 + 2 gives 1. Windows 4 and 5 are checked below because they would be taken without
    // the wrap.
    for (int offset = 0; offset < 3; ++offset)
        ASSERT_TRUE(dlg_->StartFilePlayback(request, 1, offset)) << offset;
    EXPECT_EQ(dlg_->Record(3)->busy, 2);
    EXPECT_EQ(dlg_->Record(0)->busy, 2);
    EXPECT_EQ(dlg_->Record(1)->busy, 2);
    EXPECT_EQ(dlg_->Record(4)->busy, 0);
    EXPECT_EQ(dlg_->Record(5)->busy, 0);
    // A window still waiting for its start answer is not started again.
    EXPECT_FALSE(dlg_->StartFilePlayback(request, 1, 0));
}

TEST_F(PlaybackWindow, WithoutTheRightTheWindowSaysSo)
{
    search_.sequences = {Query("forbidden", 2, {})};
    PLAYBACK_FILE_REQUEST request;
    request.files = {Entry(LocalTime(10, 0, 0), LocalTime(10, 20, 0))};
    // The right is checked before anything is sent, so the refusal leaves only a text in the
    // selected window, here 0.
    EXPECT_FALSE(dlg_->StartFilePlayback(request, 1, -1));
    EXPECT_EQ(grid_.texts[0], "you have no right to playback");
    EXPECT_TRUE(Take().empty());
}

TEST_F(PlaybackWindow, RecordQueryAnswers)
{
    struct Case {
        const char* name;
        int entries;
        int64_t lastEnd;
        bool pending;  // the answer is the query in progress
        int mode;
        // Expected:
        bool resent;
        // Where the follow-up query must begin; compared only when a resend is expected.
        int64_t nextBegin;
        bool kept;
        std::string box;
    };
    // A full page of 500 records means there may be more, so the query goes on one second after
    // the last record's end. A shorter page is the last. Mode 0 is an ordinary search and mode 1 a
    // query made for a time span download, which is removed once its task exists.
    const Case cases[] = {
        {"500 records up to noon ask again from 12:00:01", 500, LocalTime(12, 0, 0), true, 0, true, LocalTime(12, 0, 1),
         true, ""},
        {"a short page ends the paging", 20, LocalTime(12, 0, 0), true, 0, false, 0, true, ""},
        {"no records clear and say so", 0, 0, true, 0, false, 0, false, "   cam-a_   No record"},
        {"a stale sequence is removed", 20, LocalTime(12, 0, 0), false, 0, false, 0, false, ""},
        {"a time span download becomes a task", 3, LocalTime(10, 30, 0), true, 1, false, 0, false, ""},
    };
    for (const Case& c : cases) {
        std::vector<RECORD_FILE_ENTRY> entries;
        // Lays out one 30-second record per minute, counting back from lastEnd. With 500 records
        // and noon, the first begins at 3:40 and the last at 11:59.
        for (int i = 0; i < c.entries; ++i)
            entries.push_back(Entry(c.lastEnd - 60 * (c.entries - i), c.lastEnd - 60 * (c.entries - i) + 30));
        // The last record would end 30 seconds early, so its end is moved to lastEnd exactly,
        // since the next page's begin is derived from it.
        if (c.entries > 0)
            entries.back().endTime = static_cast<uint32_t>(c.lastEnd);
        const int32_t sequence = Query("cam-a", 3, entries);
        search_.sequences = {sequence};
        // With 0 pending, the answer belongs to no query in progress, and its stored records must
        // be removed, not shown.
        search_.pending = c.pending ? sequence : 0;
        search_.resent.clear();
        boxes_.clear();
        downloads_.tasks.clear();
        list_.rows = 0;
        LOGIC_COMMAND request{};
        request.id = LOT_Play_QueryRecord;
        records::PlayQueryRecord{.queryId = sequence, .mode = c.mode}.Write(request);
        Answer(request);
        EXPECT_EQ(!search_.resent.empty(), c.resent) << c.name;
        RECORD_QUERY held{};
        // The store returns 0 when the query is found, so this reads as "still stored".
        const bool kept = store_.GetRecordQuery(sequence, &held) == 0;
        EXPECT_EQ(kept, c.kept) << c.name;
        if (c.resent) {
            // The same stored query is reused under its old sequence, with its begin moved from
            // 12:00:00 to 12:00:01, so the last record isn't fetched twice.
            EXPECT_EQ(held.beginTime, c.nextBegin) << c.name;
            EXPECT_EQ(search_.resent[0], (std::vector<int32_t>{sequence, 0, 0})) << c.name;
        }
        EXPECT_EQ(boxes_.empty() ? std::string() : boxes_[0], c.box) << c.name;
        EXPECT_EQ(downloads_.tasks.size(), c.mode == 1 ? 1u : 0u) << c.name;
    }
}

TEST_F(PlaybackWindow, DownloadsFromRecords)
{
    search_.sequences = {Query("cam-a", 2, {})};
    PLAYBACK_FILE_REQUEST request;
    request.files = {Entry(100, 200), Entry(300, 400), Entry(500, 600)};
    ASSERT_TRUE(dlg_->AddFileDownloads(request, 1));
    ASSERT_EQ(downloads_.tasks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Each file becomes a task of its own with its own index, starting from the fixture's
        // first index, 7.
        EXPECT_EQ(downloads_.tasks[i].fileIndex, 7 + i);
        EXPECT_EQ(downloads_.tasks[i].files.size(), 1u);
        EXPECT_EQ(downloads_.tasks[i].cameraId, "cam-a");
    }
    EXPECT_TRUE(dlg_->DownloadListShown());
    // A refused file gives its index back.
    downloads_.accept = false;
    // Returns true even though the list refuses the tasks. The index stays at 10, where the three
    // accepted tasks left it.
    ASSERT_TRUE(dlg_->AddFileDownloads(request, 1));
    EXPECT_EQ(fileIndex_, 10);

    // A span from 10:00 to 11:00 over a record from 09:30 to 10:30 of 3600 KB counts 1800 KB.
    downloads_.accept = true;
    downloads_.tasks.clear();
    const int32_t span = Query("cam-a", 2, {Entry(LocalTime(9, 30, 0), LocalTime(10, 30, 0), 6, 3600)});
    RECORD_QUERY q{};
    // The helper stores a whole-day query, so the span is narrowed here and written back under the
    // same sequence before the download is asked for.
    store_.GetRecordQuery(span, &q);
    q.beginTime = LocalTime(10, 0, 0);
    q.endTime = LocalTime(11, 0, 0);
    store_.SetRecordQuery(span, q);
    ASSERT_TRUE(dlg_->AddTimeSpanDownload(span));
    ASSERT_EQ(downloads_.tasks.size(), 1u);
    EXPECT_EQ(downloads_.tasks[0].totalSizeKb, 1800);
    EXPECT_EQ(downloads_.tasks[0].byTime, 1);
}

TEST_F(PlaybackWindow, AFailedDownloadStartDeletesOnlyItsOwnFileInsideTheRecordFolder)
{
    namespace fs = std::filesystem;
    const fs::path inside = fs::path(folder_.path()) / "dl";
    fs::create_directories(inside);
    // A sibling of the record folder, out of reach of the fixture's own cleanup. The process id
    // keeps test runs going on at the same time from sharing the file.
    const fs::path outside = fs::path(folder_.path()).parent_path() / ("outside_" + std::to_string(::getpid()));
    auto make = [](const fs::path& p) { std::ofstream(p) << "x"; };
    struct Case {
        const char* name;
        std::string folder, file;
        int32_t result;
        bool deleted;
    };
    // Result 17 stands for a file that was there before the download, so it must be kept. In the
    // third case the name climbs from "dl" through the record folder to its parent, and the file
    // there must survive although the result alone would allow deletion.
    const Case cases[] = {
        {"its own partial file goes", inside.string(), "cam_1.qsf", 5, true},
        {"a file that already existed stays", inside.string(), "cam_2.qsf", 17, false},
        {"a name leading out of the record folder stays", inside.string(), "../../" + outside.filename().string(), 5,
         false},
        {"its own file under a folder stored with \\ goes", inside.string() + "\\", "cam_3.qsf", 5, true},
    };
    make(outside);
    for (const Case& c : cases) {
        const int32_t id = ++counter_;
        // Resolves the ".." parts and the stored folder's separators to the real place of the
        // file. The weak form is needed because the file doesn't exist yet.
        const fs::path file = fs::weakly_canonical(fs::path(OV_NativePath(c.folder)) / c.file);
        if (file != fs::weakly_canonical(outside))
            make(file);
        // The folder is registered as it was stored, with any trailing backslash, so the window
        // has to convert it itself.
        downloads_.files[id] = {c.folder, c.file};
        PLAYBACK_FILE_REQUEST held;
        held.files = {Entry(100, 200)};
        store_.SetFilePlayback(id, held);
        LOGIC_COMMAND request{};
        request.id = LOT_Play_Start;
        // Mode 2 is a download by file, so the failed answer goes to the download list and not to
        // a playback window.
        records::PlayRequest{.playbackId = id, .mode = 2}.Write(request);
        LOGIC_COMMAND answer = request;
        answer.kind = LK_RESPONSE;
        answer.result = c.result;
        // The answer's texts are an error text on failure: never a path to delete.
        records::PlaybackAnswerText{.text = folder_.path()}.Write(answer);
        dlg_->OnLogicAnswer(request, answer);
        EXPECT_EQ(!fs::exists(file), c.deleted) << c.name;
        // The row shows the failed state in all four cases, whether or not the file was deleted.
        EXPECT_EQ(downloads_.states[id], 5) << c.name;
        EXPECT_FALSE(store_.GetFilePlayback(id)) << c.name;
    }
    EXPECT_TRUE(fs::exists(folder_.path()));
    EXPECT_TRUE(fs::exists(outside));
    fs::remove(outside);
}

// A start the logic module answered with the time-out (the server never named the media route):
// the playback's notice and the download's state carry the words of the failure, the window and
// the download are free again, and the next start plays.
TEST_F(PlaybackWindow, AStartThatTimedOutSaysSoAndTheNextStartPlays)
{
    search_.sequences = {Query("cam-a", 2, {})};
    PLAYBACK_FILE_REQUEST request;
    request.files = {Entry(LocalTime(10, 0, 0), LocalTime(10, 20, 0))};
    grid_.selected = 1;
    ASSERT_TRUE(dlg_->StartFilePlayback(request, 1, -1));
    std::vector<LOGIC_COMMAND> sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    // The failure must free the window as well as raise the notice; otherwise the second start
    // below would be refused as still waiting.
    Answer(sent[0], LR_TIMED_OUT);
    EXPECT_EQ(main_.notices, std::vector<std::string>{"Timeout,please check the net work!"});
    EXPECT_EQ(dlg_->Record(1)->busy, 0);

    grid_.selected = 1;
    ASSERT_TRUE(dlg_->StartFilePlayback(request, 1, -1));
    sent = Take();
    ASSERT_EQ(sent.size(), 1u);
    Answer(sent[0]);
    EXPECT_EQ(dlg_->Record(1)->busy, 2);
    // Still the one notice from the time-out: a successful start adds none.
    EXPECT_EQ(main_.notices.size(), 1u);

    // A download start: the list's row is refused with the words (and starts it again later).
    const int32_t id = ++counter_;
    PLAYBACK_TIME_REQUEST span;
    store_.SetTimePlayback(id, span);
    LOGIC_COMMAND start{};
    start.id = LOT_Play_Start;
    records::PlayRequest{.playbackId = id, .mode = 3, .folder = folder_.path()}.Write(start);
    Answer(start, LR_TIMED_OUT);
    EXPECT_EQ(downloads_.states[id], 5);
    EXPECT_EQ(downloads_.texts[id], "Timeout,please check the net work!");
    EXPECT_FALSE(store_.GetTimePlayback(id));
}

// A start in flight when the CMS connection goes is answered as lost: the operator hears it as
// the notice whether the answer or the lost connection (which closes the window) comes first,
// once; a time-out that comes after the operator closed the window stays unsaid.
TEST_F(PlaybackWindow, AStartLostWithItsConnectionIsSaidWhicheverTheClientHearsFirst)
{
    LOGIC_COMMAND lost{};
    lost.id = LOT_Ui_ConnectionState;
    lost.kind = LK_NOTIFY;
    // State 0 is the lost connection; state 1 means it is back.
    records::ConnectionState{.state = 0}.Write(lost);
    const std::string words = "Connection to the server lost, please check the network!";
    for (const bool answerFirst : {true, false}) {
        SCOPED_TRACE(answerFirst ? "the answer first" : "the lost connection first");
        main_.notices.clear();
        search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(9, 0, 0), LocalTime(12, 0, 0))})};
        grid_.selected = 1;
        ASSERT_TRUE(dlg_->StartMultiPlay());
        const std::vector<LOGIC_COMMAND> sent = Take();
        ASSERT_EQ(sent.size(), 1u);
        if (answerFirst) {
            Answer(sent[0], LR_CONNECTION_LOST);
            dlg_->OnLogicNotify(lost);
        } else {
            // Losing the connection closes the playback first, so the answer that follows finds
            // the window already free. The failure must still be said, and only once.
            dlg_->OnLogicNotify(lost);
            EXPECT_EQ(dlg_->Record(1)->busy, 0);
            Answer(sent[0], LR_CONNECTION_LOST);
        }
        EXPECT_EQ(main_.notices, std::vector<std::string>{words});
        EXPECT_EQ(dlg_->Record(1)->busy, 0);
        EXPECT_FALSE(store_.GetTimePlayback(Play(sent[0]).playbackId));
        Take();
    }
    main_.notices.clear();
    search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(9, 0, 0), LocalTime(12, 0, 0))})};
    ASSERT_TRUE(dlg_->StartMultiPlay());
    // Uses at() so that a missing request throws and fails the test, where plain indexing would
    // read past the end.
    const LOGIC_COMMAND start = Take().at(0);
    // The operator closes the window before the answer arrives, so a failure for that start no
    // longer interests anyone and stays silent. Window 1 is still the selected one from the loop
    // above.
    dlg_->CloseWindowPlayback(1);
    Answer(start, LR_TIMED_OUT);
    EXPECT_TRUE(main_.notices.empty());
}

TEST_F(PlaybackWindow, ClosingAsksOnlyWhilePlaybacksRunAndTheOperatorIsLoggedIn)
{
    store_.SetCmsOnline(1);
    // With no playback running the window closes without a question, even while the operator is
    // logged in.
    EXPECT_TRUE(dlg_->CloseWindow());
    EXPECT_TRUE(boxes_.empty());
    search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(9, 0, 0), LocalTime(12, 0, 0))})};
    ASSERT_TRUE(dlg_->StartMultiPlay());
    Answer(Take()[0]);
    answer_ = IDNO;
    // Answering No makes CloseWindow return false. The playback goes on and no stop is sent.
    EXPECT_FALSE(dlg_->CloseWindow());
    EXPECT_EQ(boxes_, std::vector<std::string>{"All playbacks will be canceled, continue?"});
    EXPECT_EQ(styles_, std::vector<UINT>{MB_YESNO | MB_ICONQUESTION});  // a question, not a notice
    EXPECT_EQ(dlg_->Record(0)->busy, 2);
    EXPECT_TRUE(Take().empty());
    answer_ = IDYES;
    EXPECT_TRUE(dlg_->CloseWindow());
    EXPECT_EQ(dlg_->Record(0)->busy, 0);
    EXPECT_EQ(Take().size(), 1u);  // the stop
}

TEST_F(PlaybackWindow, TagSaveAnswers)
{
    struct Case {
        int32_t operation;
        int32_t result;
        int state;
        std::string box;
    };
    // By their messages, 202 saves, 203 updates and 204 deletes a tag. Success sets state 1 and a
    // failed save or update sets 2, while a failed delete leaves the state at 0.
    const Case cases[] = {
        {202, 0, 1, "Tag has been saved successfully."},
        {202, 9, 2, "Save tag failed,Please try again."},
        {203, 0, 1, "Tag has been updated successfully."},
        {203, 9, 2, "Update tag failed,Please try again."},
        {204, 9, 0, "Video tag has not been deleted,Please try again."},
    };
    for (const Case& c : cases) {
        // The state is kept in the window between rounds, so it is reset here; without that, the
        // delete case would see the 2 of the case before it.
        dlg_->SetTagSaveState(0);
        boxes_.clear();
        VIDEO_TAG_SAVE_REQUEST tag{};
        tag.operation = c.operation;
        const int32_t key = ++counter_;
        store_.AddSaveVideoTag(key, tag);
        LOGIC_COMMAND request{};
        request.id = LOT_Play_SaveTag;
        records::KeyedRequest{.key = key}.Write(request);
        Answer(request, c.result);
        EXPECT_EQ(dlg_->GetTagSaveState(), c.state) << c.operation << "/" << c.result;
        EXPECT_EQ(boxes_, std::vector<std::string>{c.box}) << c.operation << "/" << c.result;
        VIDEO_TAG_SAVE_REQUEST left{};
        // A nonzero return means not found. The request is dropped after failures too, so a retry
        // needs a new one.
        EXPECT_NE(store_.GetSaveVideoTag(key, &left), 0);  // the stored request is let go
    }
}

TEST_F(PlaybackWindow, ConnectionNoticesAndDownloadEventsAreRouted)
{
    search_.sequences = {Query("cam-a", 2, {Entry(LocalTime(9, 0, 0), LocalTime(12, 0, 0))})};
    ASSERT_TRUE(dlg_->StartMultiPlay());
    Answer(Take()[0]);
    LOGIC_COMMAND lost{};
    lost.id = LOT_Ui_ConnectionState;
    lost.kind = LK_NOTIFY;
    // The same command is written twice, first as connected and then as lost, to show that the
    // state decides and not the arrival of the notice.
    records::ConnectionState{.state = 1}.Write(lost);  // back, not lost
    dlg_->OnLogicNotify(lost);
    EXPECT_EQ(dlg_->Record(0)->busy, 2);
    records::ConnectionState{.state = 0}.Write(lost);
    dlg_->OnLogicNotify(lost);
    EXPECT_EQ(dlg_->Record(0)->busy, 0);

    // A download's progress with no size reports 0.
    const int32_t id = ++counter_;
    PLAYBACK_TIME_REQUEST held;
    store_.SetTimePlayback(id, held);
    LOGIC_COMMAND progress = StreamEvent(4, 3, id, 0);
    // StreamEvent takes no value, so the note is read back, given 4096 and written again. The
    // other fields keep the id and mode that route it to the download.
    records::PlaybackEventNote note = records::PlaybackEventNote::Read(progress);
    note.value = 4096;
    note.Write(progress);
    dlg_->OnLogicNotify(progress);
    // Event 3 in mode 3 is the end of the download, which the list shows as state 3. In a playback
    // window the same event would move on to the next file or stop.
    dlg_->OnLogicNotify(StreamEvent(3, 3, id, 0));
    EXPECT_EQ(downloads_.states[id], 3);
}

}  // namespace
