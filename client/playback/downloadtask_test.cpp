// The download task's rules without a window: state and record type texts, the duplicate check,
// the progress of a platform time span (shares of the first and last files, a total of 0), names
// and the record-folder check.
#include "client/playback/downloadtask.h"

#include <gtest/gtest.h>

namespace {

RECORD_FILE_INFO File(int32_t start, int32_t end, int32_t kb, uint8_t type = 6, uint8_t source = 3)
{
    RECORD_FILE_INFO f{};
    f.startTime = start;
    f.endTime = end;
    f.length = kb;
    f.recordType = type;
    f.source = source;
    return f;
}

DOWNLOAD_TASK Span(int64_t start, int64_t end, int32_t totalKb, std::vector<RECORD_FILE_INFO> files)
{
    DOWNLOAD_TASK t;
    t.cameraId = "cam-1";
    t.byTime = 1;
    t.source = kDownloadSourcePlatform;
    t.startTime = start;
    t.endTime = end;
    t.totalSize = totalKb;
    t.recordFiles = std::move(files);
    return t;
}

TEST(DownloadTask, StateAndRecordTypeTexts)
{
    const struct {
        int32_t state;
        const char* text;
    } states[] = {{0, ""},        {1, "Waiting"},   {2, "Downloading"},    {3, "Finished"}, {4, "download failed"},
                  {5, "Waiting"}, {6, "Disk Full"}, {7, "Stop Download!"}, {8, ""}};
    for (const auto& c : states)
        EXPECT_EQ(DownloadStateText(c.state), c.text) << c.state;

    const struct {
        int32_t type;
        const char* text;
        int result;
    } types[] = {{1, "All", 0},     {2, "Alarm", 0},   {3, "Motion", 0},     {4, "timeManual", 0},
                 {5, "Card", 0},    {6, "normal", 0},  {7, "Video Lose", 0}, {8, "Video Cover", 0},
                 {9, "normal", -1}, {0, "normal", -1}, {-3, "normal", -1}};
    for (const auto& c : types) {
        std::string text;
        EXPECT_EQ(DownloadRecordTypeText(c.type, &text), c.result) << c.type;
        EXPECT_EQ(text, c.text) << c.type;
    }
}

TEST(DownloadTask, DuplicatesAreTheSameSpanOrTheSameFirstFile)
{
    DOWNLOAD_TASK a = Span(1000, 2000, 10, {File(900, 1900, 5)});
    DOWNLOAD_TASK b = a;
    b.recordFiles.clear();
    EXPECT_TRUE(SameDownload(a, b));  // spans compare by camera, kind, source and times
    b.endTime = 2001;
    EXPECT_FALSE(SameDownload(a, b));
    b = a;
    b.source = kDownloadSourceDevice;
    EXPECT_FALSE(SameDownload(a, b));
    b = a;
    b.cameraId = "cam-10";
    EXPECT_FALSE(SameDownload(a, b));

    DOWNLOAD_TASK f;
    f.cameraId = "cam-1";
    f.recordFiles = {File(100, 200, 5, 3, 2)};
    DOWNLOAD_TASK g = f;
    g.recordFiles.front().length = 99;  // the length is not compared
    EXPECT_TRUE(SameDownload(f, g));
    g.recordFiles.front().recordType = 4;
    EXPECT_FALSE(SameDownload(f, g));
    g = f;
    g.recordFiles.front().source = 3;
    EXPECT_FALSE(SameDownload(f, g));
    g = f;
    g.idIsDevice = 1;
    EXPECT_FALSE(SameDownload(f, g));
    EXPECT_FALSE(SameDownload(f, a));  // a file download is never a span
}

TEST(DownloadTask, PlatformSpanProgressCountsTheSharesInsideTheSpan)
{
    // A first file of 100 KB and 10 minutes starting 5 minutes before the span, then 100 KB: at
    // 50 % of the second file (50 + 50) * 100 / 150.
    DOWNLOAD_TASK t = Span(10300, 20000, 150, {File(10000, 10600, 100), File(10600, 11200, 100)});
    t.currentFile = 1;
    EXPECT_EQ(DownloadPercent(t, 50), 66);
    // A first file that starts after the span start counts its size, not more.
    DOWNLOAD_TASK later = Span(10000, 20000, 200, {File(10300, 10900, 100), File(10900, 11500, 100)});
    later.currentFile = 1;
    EXPECT_EQ(DownloadPercent(later, 0), 50);
    // The last file counts its share inside the span: 300 of its 600 seconds.
    DOWNLOAD_TASK tail = Span(10000, 11200, 150, {File(10000, 10600, 100), File(10900, 11500, 100)});
    tail.currentFile = 1;
    EXPECT_EQ(DownloadPercent(tail, 100), 100);
    EXPECT_EQ(DownloadPercent(tail, 0), 66);
    // A total of 0 shows 0 instead of dividing by zero; files with no time length count whole.
    DOWNLOAD_TASK empty = Span(10000, 20000, 0, {File(10000, 10600, 100)});
    EXPECT_EQ(DownloadPercent(empty, 80), 0);
    EXPECT_EQ(SpanShareKb(File(500, 500, 70), 0, 100), 70);
    // Large files and spans stay in 64 bits.
    EXPECT_EQ(SpanShareKb(File(0, 2000000000, 2000000000), 0, 1000000000), 1000000000);
    // Other downloads show the file's percent.
    DOWNLOAD_TASK files;
    files.recordFiles = {File(1, 2, 3)};
    EXPECT_EQ(DownloadPercent(files, 37), 37);
}

TEST(DownloadTask, NamesAndTheRecordFolder)
{
    // 2012-03-05 09:07:03 (the tests run in UTC).
    const int64_t when = 1330938423;
    EXPECT_EQ(DownloadFileName(when, 0), "20120305090703");
    EXPECT_EQ(DownloadFileName(when, 1), "201203050907031");
    EXPECT_EQ(DownloadTimeText(when), "2012-03-05 09:07:03");
    DOWNLOAD_TASK t;
    t.folder = "/r/Record/";
    t.fileName = "20120305090703";
    t.extension = ".hav";
    EXPECT_EQ(t.SingleFilePath(), "/r/Record/20120305090703.hav");
    EXPECT_EQ(t.PartFilePath(3), "/r/Record/20120305090703_3.hav");

    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {{"/r/Record/a.hav", "/r/Record", true},
                 {"/r/Record/a.hav", "/r/Record/", true},
                 {"/r/Record/sub/a.hav", "/r/Record/", true},
                 {"/r/Recordings/a.hav", "/r/Record", false},
                 {"/r/Record/../etc/passwd", "/r/Record/", false},
                 {"/r/Record/./a.hav", "/r/Record/", false},
                 {"/r/Record/", "/r/Record/", false},
                 {"/r/Record/sub/", "/r/Record/", false},
                 {"/etc/passwd", "/r/Record/", false},
                 {"a.hav", "", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPathInsideFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

}  // namespace
