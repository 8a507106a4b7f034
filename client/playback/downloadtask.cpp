/*
 * Works out a download's file names, display texts, identity and progress from the values in its
 * task, without touching the disk. The names are built in steps, folder, file name, part number
 * and extension, and rely on the folder ending in "/". DownloadPercent adds up the shares that
 * SpanShareKb gives for the files of a platform span. Times are turned into text in the local time
 * zone of the process.
 */
#include "client/playback/downloadtask.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

std::string DOWNLOAD_TASK::SingleFilePath() const
{
    return folder + fileName + extension;
}

std::string DOWNLOAD_TASK::PartFileName(int32_t part) const
{
    // Part 2 of "20240102030405" with ".hav" becomes "20240102030405_2.hav".
    return fileName + "_" + std::to_string(part) + extension;
}

std::string DOWNLOAD_TASK::PartFilePath(int32_t part) const
{
    return folder + PartFileName(part);
}

std::string DownloadStateText(int32_t state)
{
    switch (state) {
        case kDownloadWaiting:
        // A refused download is shown as waiting, though it keeps a state of its own.
        case kDownloadRefused:
            return "Waiting";
        case kDownloadRunning:
            return "Downloading";
        case kDownloadFinished:
            return "Finished";
        case kDownloadFailed:
            return "download failed";
        case kDownloadDiskFull:
            return "Disk Full";
        case kDownloadStopped:
            return "Stop Download!";
        default:
            return "";
    }
}

int DownloadRecordTypeText(int32_t type, std::string* out)
{
    static const char* const kTexts[] = {"All",  "Alarm",  "Motion",     "timeManual",
                                         "Card", "normal", "Video Lose", "Video Cover"};
    // Types count from 1 and the table from 0: 1 gives "All" and 8 "Video Cover". Any other type
    // returns -1 but still sets a usable text.
    if (type >= 1 && type <= 8) {
        *out = kTexts[type - 1];
        return 0;
    }
    *out = "normal";
    return -1;
}

bool SameDownload(const DOWNLOAD_TASK& a, const DOWNLOAD_TASK& b)
{
    if (a.byTime != b.byTime || a.cameraId != b.cameraId || a.idIsDevice != b.idIsDevice)
        return false;
    if (a.byTime != 0)
        return a.source == b.source && a.startTime == b.startTime && a.endTime == b.endTime;
    // Downloads by files are compared by their first record file alone; without one they never
    // count as the same.
    if (a.recordFiles.empty() || b.recordFiles.empty())
        return false;
    const RECORD_FILE_INFO& x = a.recordFiles.front();
    const RECORD_FILE_INFO& y = b.recordFiles.front();
    return x.startTime == y.startTime && x.endTime == y.endTime && x.source == y.source && x.recordType == y.recordType;
}

// The part of a file's length that falls inside the span, assuming an even data rate. A file of
// 500 KB from 1000 to 1100 with a span starting at 1050 and ending after the file counts 250 KB.
int64_t SpanShareKb(const RECORD_FILE_INFO& file, int64_t spanStart, int64_t spanEnd)
{
    const int64_t start = file.startTime;
    const int64_t end = file.endTime;
    // A file without a positive duration counts whole; this also keeps the division below from
    // dividing by zero.
    if (end <= start)
        return file.length;
    const int64_t from = std::max(start, spanStart);
    const int64_t to = std::min(end, spanEnd);
    if (to <= from)
        return 0;
    // Widened to 64 bits and multiplied before dividing, since dividing first would round the
    // fraction down to 0.
    return static_cast<int64_t>(file.length) * (to - from) / (end - start);
}

int32_t DownloadPercent(const DOWNLOAD_TASK& task, int32_t p)
{
    if (!task.PlatformSpan())
        return p;
    if (task.totalSize <= 0)
        return 0;
    int64_t done = 0;
    const size_t current = task.currentFile < 0 ? 0 : static_cast<size_t>(task.currentFile);
    for (size_t i = 0; i < current && i < task.recordFiles.size(); ++i)
        done += SpanShareKb(task.recordFiles[i], task.startTime, task.endTime);
    // The current file counts only by its percentage. With files of 400 and 600 KB inside the
    // span, a total of 1000, currentFile 1 and p 50, this gives 400 + 300 = 700 KB, so 70 percent.
    if (current < task.recordFiles.size())
        done += SpanShareKb(task.recordFiles[current], task.startTime, task.endTime) * p / 100;
    const int64_t percent = done * 100 / task.totalSize;
    return static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 100));
}

// Compares text only and resolves no links. With the folder "/rec", "/rec/a.hav" is inside, while
// "/record/a.hav" fails on the added "/" and "/rec/" itself is too short.
bool IsPathInsideFolder(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.empty())
        return false;
    std::string base = folder;
    if (base.back() != '/')
        base += '/';
    if (path.size() <= base.size() || path.compare(0, base.size(), base) != 0)
        return false;
    // No step out of the folder anywhere below it.
    const std::string rest = path.substr(base.size());
    size_t begin = 0;
    // Runs once more when begin equals the size, so that the empty piece after a final "/" is seen
    // and a path naming a folder is refused.
    while (begin <= rest.size()) {
        size_t end = rest.find('/', begin);
        if (end == std::string::npos)
            end = rest.size();
        const std::string part = rest.substr(begin, end - begin);
        if (part == ".." || part == "." || (part.empty() && end == rest.size()))
            return false;
        begin = end + 1;
    }
    return true;
}

std::string DownloadFileName(int64_t when, int32_t counter)
{
    const time_t t = static_cast<time_t>(when);
    struct tm local {};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    std::string name = text;
    // Counter 0 means the plain time; others are appended without a separator, so counter 3 adds a
    // "3".
    if (counter > 0)
        name += std::to_string(counter);
    return name;
}

std::string DownloadTimeText(int64_t when)
{
    const time_t t = static_cast<time_t>(when);
    struct tm local {};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}
