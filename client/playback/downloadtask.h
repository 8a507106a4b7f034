// DOWNLOAD_TASK: one download of recorded video in the download list (record files chosen in the
// record list, or a time span of a camera), with the rules the list applies to it without its
// window: the state texts, the duplicate check, the file names of a download and of its parts,
// the progress shown, and the check that a path lies inside the record folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/localdb/localdatabase.h"

// The states of a download and the texts the list shows for them.
enum DownloadState : int32_t {
    kDownloadNone = 0,
    kDownloadWaiting = 1,
    kDownloadRunning = 2,
    kDownloadFinished = 3,
    kDownloadFailed = 4,
    kDownloadRefused = 5,  // the start was refused; restarted like a waiting one
    kDownloadDiskFull = 6,
    kDownloadStopped = 7,
};

// Record sources of a time span.
enum DownloadSource : int32_t {
    kDownloadSourceAll = 1,
    kDownloadSourceDevice = 2,
    kDownloadSourcePlatform = 3,
};

// Automatic restarts after failures go on while the count is at most this.
constexpr int32_t kDownloadRetryLimit = 10;
// A drive with at most this many bytes free is full.
constexpr uint64_t kDownloadDiskFullBytes = 4095;

struct DOWNLOAD_TASK {
    int32_t downloadId = 0;   // the running transfer's request id; new for every (re)start
    std::string cameraId;     // at most 31 characters
    std::string cameraTitle;  // column 1
    std::string fileName;     // output file name without extension
    int32_t idIsDevice = 0;
    int32_t visitor = 0;
    int32_t byTime = 0;  // 1 a time span, 0 record files
    int32_t source = 0;  // DownloadSource of a time span
    int64_t startTime = 0;
    int64_t endTime = 0;
    int32_t channelNumber = 0;
    int32_t state = kDownloadNone;
    int32_t retryCount = 0;
    bool attention = false;  // the check timer acts on the task while set
    int32_t totalSize = 0;   // KB, of a time span
    int32_t currentFile = 0;
    std::vector<RECORD_FILE_INFO> recordFiles;
    std::string folder;     // ends in "/"
    std::string extension;  // ".kvr" or ".hav"
    int32_t fileIndex = 0;  // the download's key in the local database
    int32_t partCount = 0;  // finished parts of a download cut into parts
    int32_t reloaded = 0;
    int32_t progress = 0;
    std::string tempName;  // the file being written, in the folder

    // A platform time span is transferred as record files.
    bool StopsByTime() const { return byTime != 0 && source != kDownloadSourcePlatform; }
    bool PlatformSpan() const { return byTime != 0 && source == kDownloadSourcePlatform; }
    // The single file ("%s%s%s") and part n ("%s%s_%d%s").
    std::string SingleFilePath() const;
    std::string PartFilePath(int32_t part) const;
    std::string PartFileName(int32_t part) const;
    std::string TempFilePath() const { return folder + tempName; }
};

// The status text of a state (untranslated key; empty for 0 and unknown states).
std::string DownloadStateText(int32_t state);

// The record type's text key; any code outside 1-8 gives "normal" and -1, else 0.
int DownloadRecordTypeText(int32_t type, std::string* out);

// Whether two tasks are the same download: time spans by camera, id kind, source and times;
// record files by camera, id kind and the first file's times, source and type.
bool SameDownload(const DOWNLOAD_TASK& a, const DOWNLOAD_TASK& b);

// The percent the progress cell shows for p percent of the current file. A platform time span
// counts the record files before the current one, the first and last only for their overlap with
// the span (64-bit), plus p percent of the current one, against the total size; a total of 0 gives
// 0. Every other download shows p.
int32_t DownloadPercent(const DOWNLOAD_TASK& task, int32_t p);

// The KB of a record file that fall inside the span (the whole file when it has no length in
// time); 64-bit.
int64_t SpanShareKb(const RECORD_FILE_INFO& file, int64_t spanStart, int64_t spanEnd);

// Whether path names a file strictly inside folder (no "..", no other folder with the same
// beginning). Both are taken as written; folder may or may not end in "/".
bool IsPathInsideFolder(const std::string& path, const std::string& folder);

// The file name of a download started at `when` (local time), "%04d%02d%02d%02d%02d%02d", and
// with a counter appended ("...%d") for the n-th same-second retry (n > 0).
std::string DownloadFileName(int64_t when, int32_t counter);

// The text "%04d-%02d-%02d %02d:%02d:%02d" of a local time.
std::string DownloadTimeText(int64_t when);
