// The playback window's rules as tables of cases: windows of a file list, the file of a time, the
// record segments, seek targets, the file list over platform records, record answer pages, the
// size of a time span, download progress, speed steps, local file players and the dispatch tables.
#include "client/playback/playbackanswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "logic/core/logiccodes.h"
#include "logic/core/records/devicerecords.h"
#include "platform/ui/localmoment.h"

namespace {

using namespace playbackrules;

// Starts from a zeroed entry, so fields not named here are 0. A case passes further arguments just
// where its result depends on them.
RECORD_FILE_ENTRY Entry(uint32_t begin, uint32_t end, uint8_t type = 6, int32_t kb = 100, uint8_t source = 3)
{
    RECORD_FILE_ENTRY e{};
    e.source = source;
    e.type = type;
    e.beginTime = begin;
    e.endTime = end;
    e.fileLength = kb;
    return e;
}

// The windows follow (selected + offset) modulo 4: 1 + 7 = 8 gives window 0 and 2 + 9 = 11 gives
// window 3. A negative offset leaves the selected window, and with none selected (-1) the answer
// stays -1.
TEST(PlaybackRules, WindowOfAnOffsetWrapsAroundTheGrid)
{
    struct Case {
        int selected, offset, window;
    };
    const Case cases[] = {
        {0, 0, 0},
        {2, 1, 3},
        {3, 1, 0},
        {3, 2, 1},
        {2, -1, 2},
        {-1, 0, -1},
        // The record list's offsets 0, 1, 2, ... go past one turn of the grid: a single
        // "subtract 4" gave windows 4 and 7 here.
        {1, 7, 0},
        {2, 9, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowForOffset(c.selected, c.offset), c.window) << c.selected << "+" << c.offset;
}

// Type 1 matches files of type 6 and type 3 alike, while type 6 passes over the motion file. The
// end time is outside a file, so 200 lies in the gap and gives file 1, as 250 does. A time past
// the last file falls back to file 0; an empty list gives -1.
TEST(PlaybackRules, FileForATime)
{
    // Files at 100-200, 300-400 (motion), 500-600.
    const std::vector<RECORD_FILE_ENTRY> files = {Entry(100, 200), Entry(300, 400, 3), Entry(500, 600)};
    struct Case {
        const char* name;
        int64_t time;
        uint8_t type;
        int file;
    };
    const Case cases[] = {
        {"inside the first", 150, 1, 0},
        {"inside the second", 350, 1, 1},
        {"a gap after the first file plays the next one", 250, 1, 1},
        {"a gap with a type skips the other types", 250, 6, 2},
        {"before every file", 50, 1, 0},
        {"after every file", 700, 1, 0},
        {"the end of a file is not inside it", 200, 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindFileForTime(files, c.time, c.type), c.file) << c.name;
    EXPECT_EQ(FindFileForTime({}, 150, 1), -1);
}

// A time inside a segment stays, its begin included; one in a gap moves forward to the next begin,
// 250 to 300. Past the last segment the answer goes back to the first begin, 450 to 100, and an
// empty map gives -1.
TEST(PlaybackRules, SnapToTheRecordSegments)
{
    const SegmentMap segments = {{0, {100, 200}}, {1, {300, 400}}};
    struct Case {
        int64_t time, snapped;
    };
    const Case cases[] = {{150, 150}, {100, 100}, {250, 300}, {200, 300}, {50, 100}, {450, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(SnapToSegment(segments, c.time), c.snapped) << c.time;
    EXPECT_EQ(SnapToSegment({}, 150), -1);
}

TEST(PlaybackRules, SeekTargetsOfADay)
{
    // The day comes in as a moment at 08:00; the targets take its date and not its hour. Values
    // just past the range are held back: 24:00:00 becomes 23:59:59 and 10:60:00 becomes 10:59:59.
    const int64_t day = LocalMoment(2026, 6, 13, 8, 0, 0);
    struct Case {
        int h, m, s;
        int64_t target;
    };
    const Case cases[] = {
        {24, 0, 0, LocalMoment(2026, 6, 13, 23, 59, 59)},
        {10, 60, 0, LocalMoment(2026, 6, 13, 10, 59, 59)},
        {10, 30, 15, LocalMoment(2026, 6, 13, 10, 30, 15)},
        {0, 0, 0, LocalMoment(2026, 6, 13, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SeekTargetOf(c.h, c.m, c.s, day), c.target) << c.h << ":" << c.m;
}

TEST(PlaybackRules, FilesOfAPlaybackByTimeOverPlatformRecords)
{
    // The second entry has a length of 0 and the fourth comes from source 2; neither is in an
    // expected list, though both have type 3 like the motion records that are.
    const std::vector<RECORD_FILE_ENTRY> entries = {
        Entry(100, 200, 3), Entry(200, 300, 3, 0), Entry(300, 400, 8), Entry(400, 500, 3, 100, 2), Entry(600, 700, 3),
    };
    struct Case {
        const char* name;
        int filter;
        int64_t start, end;
        std::vector<uint32_t> begins;
    };
    // The span 150 to 650 cuts the records 100-200 and 600-700 at its edges, and both still belong
    // to it. The same entries under kFilterNormal stay empty, since the fallback to motion belongs
    // to kFilterAll.
    const Case cases[] = {
        {"All without normal records falls back to motion", kFilterAll, 0, 1000, {100, 600}},
        {"Video Cover", kFilterVideoCover, 0, 1000, {300}},
        {"the span keeps overlapping files only", kFilterMotion, 150, 650, {100, 600}},
        {"Normal has none and no fallback", kFilterNormal, 0, 1000, {}},
        {"an empty span overlaps nothing", kFilterMotion, 700, 700, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> begins;
        for (const RECORD_FILE_ENTRY& e : OverFilesList(entries, c.start, c.end, c.filter))
            begins.push_back(e.beginTime);
        EXPECT_EQ(begins, c.begins) << c.name;
    }
}

TEST(PlaybackRules, RecordAnswerPages)
{
    const int64_t dayStart = LocalMoment(2026, 6, 13, 0, 0, 0);
    const int64_t noon = LocalMoment(2026, 6, 13, 12, 0, 0);
    // Builds an answer of equal ten-second entries ending at lastEnd, so the page's last end is
    // known whatever its length.
    auto result = [&](int32_t added, int32_t total, int64_t lastEnd) {
        RECORD_QUERY_RESULT r;
        r.added = added;
        r.total = total;
        auto entries = std::make_shared<std::vector<RECORD_FILE_ENTRY>>(
            static_cast<size_t>(added), Entry(static_cast<uint32_t>(lastEnd - 10), static_cast<uint32_t>(lastEnd)));
        r.entries = entries;
        return r;
    };
    RECORD_QUERY query{};
    query.beginTime = dayStart;
    query.endTime = dayStart + 86399;
    struct Case {
        const char* name;
        RECORD_QUERY_RESULT result;
        int64_t queryBegin;
        bool more;
        int64_t next;
    };
    // The next page begins one second after the last end. From dayStart + 86398 that would be the
    // query's own end, so nothing is left to ask. With the query already at noon + 1 it would be
    // noon + 1 again, and the same question would repeat without end.
    const Case cases[] = {
        {"500 ending at noon asks again from 12:00:01", result(500, 500, noon), dayStart, true, noon + 1},
        {"a short page ends the paging", result(20, 520, noon), dayStart, false, 0},
        {"a full page reaching the query's end ends it", result(500, 500, dayStart + 86398), dayStart, false, 0},
        {"a page that does not move on ends it", result(500, 1000, noon), noon + 1, false, 0},
        {"no entries", result(0, 0, noon), dayStart, false, 0},
    };
    for (const Case& c : cases) {
        query.beginTime = c.queryBegin;
        int64_t next = 0;
        EXPECT_EQ(NeedsNextPage(c.result, query, &next), c.more) << c.name;
        EXPECT_EQ(next, c.next) << c.name;
    }
}

TEST(PlaybackRules, SizeOfATimeSpan)
{
    const int64_t ten = 36000;
    const int64_t eleven = 39600;
    struct Case {
        const char* name;
        std::vector<RECORD_FILE_ENTRY> entries;
        int64_t kb;
    };
    // A record cut by the span counts by its share of seconds: of the 3600 seconds from 34200 to
    // 37800, 1800 lie after 36000, so 3600 KB counts 1800. Begin equal to end leaves no duration
    // to divide by. In the last case 2000000000 times 1800 needs 64 bits.
    const Case cases[] = {
        {"one record from 09:30 to 10:30 of 3600 KB counts 1800", {Entry(34200, 37800, 6, 3600)}, 1800},
        {"a record starting inside the span counts its part before the end", {Entry(37800, 41400, 6, 3600)}, 1800},
        {"a record inside the span counts whole", {Entry(36600, 37200, 6, 600)}, 600},
        {"first and last cut, middle whole",
         {Entry(34200, 37800, 6, 3600), Entry(37800, 38400, 6, 500), Entry(38400, 42000, 6, 3600)},
         1800 + 500 + 1200},
        {"an entry without length counts whole", {Entry(36600, 36600, 6, 70)}, 70},
        {"large files do not overflow", {Entry(34200, 37800, 6, 2000000000)}, 1000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpanSizeKb(c.entries, ten, eleven), c.kb) << c.name;
}

TEST(PlaybackRules, DownloadProgressSpeedStepsAndPlayers)
{
    // The first argument is in bytes, the second in KB: 5000 * 1024 bytes of 10000 KB are 50
    // percent. Going past the size, 200 KB of 100, stays at 100.
    EXPECT_EQ(DownloadPercent(5000 * 1024, 10000), 50);
    EXPECT_EQ(DownloadPercent(5000 * 1024, 0), 0);  // no size: no division
    EXPECT_EQ(DownloadPercent(0, 100), 0);
    EXPECT_EQ(DownloadPercent(int64_t{200} * 1024, 100), 100);

    // A step doubles or halves 1024, up to three either way. 64 lies beyond that and 9000 is no
    // doubling; both give 0, the same as normal speed.
    const std::pair<int, int> speeds[] = {{1024, 0}, {2048, 1}, {4096, 2}, {8192, 3}, {512, -1},
                                          {256, -2}, {128, -3}, {64, 0},   {9000, 0}};
    for (const auto& [speed, steps] : speeds)
        EXPECT_EQ(SpeedSteps(speed), steps) << speed;

    // The ending must match in its letter case: .kvr and .Kvr are taken, .KVR is not. The dot is
    // needed too, so a bare "kvr" gives 0.
    const std::pair<const char*, int> files[] = {{"/r/a.kvr", 1}, {"/r/a.Kvr", 1}, {"/r/a.264", 1}, {"/r/a.hav", 2},
                                                 {"/r/a.KVR", 0}, {"/r/a.HAV", 0}, {"a.mp4", 0},    {"kvr", 0}};
    for (const auto& [path, player] : files)
        EXPECT_EQ(LocalFilePlayer(path), player) << path;
}

TEST(PlaybackRules, DispatchTables)
{
    const std::pair<int32_t, AnswerRoute> answers[] = {
        {1202, AnswerRoute::RecordQuery}, {1203, AnswerRoute::Start},          {1204, AnswerRoute::Stop},
        {1205, AnswerRoute::Seek},        {1206, AnswerRoute::Ignore},         {1210, AnswerRoute::Ignore},
        {1211, AnswerRoute::TagSave},     {1212, AnswerRoute::TagQuery},       {1609, AnswerRoute::DeviceStatus},
        {2302, AnswerRoute::AlarmQuery},  {2303, AnswerRoute::RecordsByAlarm}, {1401, AnswerRoute::Ignore},
    };
    for (const auto& [code, route] : answers)
        EXPECT_EQ(RouteAnswer(code), route) << code;
    struct Case {
        int32_t id, slot1;
        NotifyRoute route;
    };
    // Ids 2 and 3 are routed by their first slot: 0 gives the route, 1 gives Ignore.
    const Case notes[] = {
        {2, 0, NotifyRoute::ConnectionLost},
        {2, 1, NotifyRoute::Ignore},
        {3, 0, NotifyRoute::Relogin},
        {3, 1, NotifyRoute::Ignore},
        {5, 7, NotifyRoute::DeviceStatus},
        {15, 0, NotifyRoute::StreamEvent},
        {18, 14, NotifyRoute::DownloadPartClosed},
        {19, 0, NotifyRoute::DownloadTempFile},
        {4, 0, NotifyRoute::Ignore},
    };
    for (const Case& c : notes) {
        LOGIC_COMMAND record{};
        record.id = c.id;
        record.kind = LK_NOTIFY;
        // The first slot: a relogin's result, else the connection's state (read by those two only).
        if (c.id == LOT_Ui_ReloginResult)
            records::ReloginResult{.failed = c.slot1}.Write(record);
        else
            records::ConnectionState{.state = c.slot1}.Write(record);
        EXPECT_EQ(RouteNotify(record), c.route) << c.id << "/" << c.slot1;
    }
}

}  // namespace
