// DownloadRequests: the download list's requests to the logic module (kind 0): the stored request
// the engine reads under a download id (a time span, or record files with the one being
// fetched), and LOT_Play_Start, LOT_Play_Stop and LOT_Play_Seek. Owned by the download list. UI
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/playback/downloadlisthost.h"
#include "client/playback/downloadtask.h"

class DownloadRequests {
public:
    explicit DownloadRequests(const DownloadListHost& host) : host_(host) {}

    int Send(const LOGIC_COMMAND& command) const;
    // Stores the task's request (the one the engine reads under its download id), going on from
    // the named file with the bytes written so far where resuming.
    void Store(const DOWNLOAD_TASK& task, const std::string& resumeText, int64_t resumeBytes) const;
    // LOT_Play_Start for the task's file; continuing: the engine writes on.
    void SendStart(const DOWNLOAD_TASK& task, bool continuing) const;
    // LOT_Play_Start for the next record file of a download by files.
    void SendNextFile(const DOWNLOAD_TASK& task) const;
    // LOT_Play_Seek: a platform span starts at its first file's span.
    void SendSeek(const DOWNLOAD_TASK& task) const;
    // LOT_Play_Stop by time, or by files (`ends`: the whole download, else the current file).
    void SendStop(int32_t downloadId, bool byTime, bool ends, int32_t stopFlag) const;
    // The stored request of a download by files; none when it has none.
    std::shared_ptr<const PLAYBACK_FILE_REQUEST> FileRequest(int32_t downloadId) const;
    // The stored request moves on to its next file.
    void NextFile(int32_t downloadId) const;

private:
    const DownloadListHost& host_;
};
