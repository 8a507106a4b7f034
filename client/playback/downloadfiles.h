// DownloadFiles: the files of the download list's downloads. They are written in the record
// folder and nothing outside it is touched: a new download's free name, the size written so far,
// the file a stopped download goes on writing, a finished part renamed with its local file row,
// and the deletion of a download's files. Owned by the download list. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/playback/downloadlisthost.h"
#include "client/playback/downloadtask.h"

class CWnd;

class DownloadFiles {
public:
    explicit DownloadFiles(const DownloadListHost& host) : host_(host) {}

    // The downloads' names are kept as stored (a folder written with "\" keeps it); the files are
    // reached under the names this system gives them.
    static bool Exists(const std::string& path);
    // A file name without a folder.
    static bool IsPlainName(const std::string& name);

    // The configuration's record folder, ending in "/" (empty when it has none).
    std::string RecordFolder() const;
    // Whether a path lies inside the record folder.
    bool SafePath(const std::string& path) const;
    // Names a new download in the record folder: the folder and extension of the camera's maker,
    // and a name of `now` that no file, local file row or listed name (`listed`) has. False with a
    // message shown over `owner` when the name would not do.
    bool NameTask(DOWNLOAD_TASK& task, int64_t now, const std::function<bool(const std::string&)>& listed,
                  CWnd* owner) const;
    // The file a running download writes, when it lies inside the record folder; else empty.
    std::string WrittenFile(const DOWNLOAD_TASK& task) const;
    // The bytes written so far: its parts and the file being written.
    int64_t DownloadedSize(const DOWNLOAD_TASK& task) const;
    // Where a restarted download goes on: the file it writes when that is there, else its last
    // part still on disk (the parts after it are forgotten). The name and the bytes written; empty
    // when it starts anew.
    std::string ResumeFile(DOWNLOAD_TASK& task, int64_t* written) const;
    // A finished part (or the download's file) renamed to its final name and filed as a local file
    // row (start and end of its video).
    void StorePartRow(DOWNLOAD_TASK& task, int64_t start, int64_t end, const std::string& path) const;
    // The parts and the file being written, unless the download finished.
    void DeleteTaskFiles(DOWNLOAD_TASK& task) const;

private:
    bool FileOpens(const std::string& path) const;

    const DownloadListHost& host_;
};
