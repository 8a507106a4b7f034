/*
 * Hands downloads to the engine in two steps: Store files the full request under the download id,
 * and a LOT_Play command then names that id with little more than mode and file. The engine reads
 * the stored request, so Store has to come before SendStart. StopsByTime chooses the kind of
 * request in Store and the mode in SendStart, which keeps the two in agreement. For a download
 * with several stored files, NextFile moves the index on and SendNextFile asks for the start.
 */
#include "client/playback/downloadrequests.h"

#include <cstring>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "logic/core/records/playbackrecords.h"
#include "logic/playback/playbackmode.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/querystore.h"

namespace {

LOGIC_COMMAND NewCommand(int32_t code)
{
    LOGIC_COMMAND c{};
    c.id = code;
    c.kind = 0;
    return c;
}

RECORD_FILE_ENTRY EntryOf(const RECORD_FILE_INFO& info)
{
    // The bytes are copied as they are, so both structs must keep the same layout. The assertion
    // catches only a difference in size; a field moved in one of them has to be moved in the
    // other.
    static_assert(sizeof(RECORD_FILE_ENTRY) == sizeof(RECORD_FILE_INFO));
    RECORD_FILE_ENTRY entry{};
    std::memcpy(&entry, &info, sizeof(entry));
    return entry;
}

std::string Cut(const std::string& text, size_t size)
{
    return text.size() > size ? text.substr(0, size) : text;
}

}  // namespace

int DownloadRequests::Send(const LOGIC_COMMAND& command) const
{
    // Gives -1 when no sender is set. The methods below that build a command don't pass the result
    // on.
    return host_.sendCommand ? host_.sendCommand(command) : -1;
}

void DownloadRequests::Store(const DOWNLOAD_TASK& task, const std::string& resumeText, int64_t resumeBytes) const
{
    if (host_.requests == nullptr)
        return;
    // A download by time needs no record files: the engine gets the span and the channel, and this
    // branch ends with its own kind of request.
    if (task.StopsByTime()) {
        PLAYBACK_TIME_REQUEST r;
        r.source = task.source;
        r.beginTime = task.startTime;
        r.endTime = task.endTime;
        playbackreq::SetDirect(r, task.visitor);
        playbackreq::SetSizeKb(r, task.totalSize);
        OV_CopyString(r.id, Cut(task.cameraId, 31).c_str());
        playbackreq::SetChannel(r, task.channelNumber);
        r.wholeDevice = task.idIsDevice;
        r.text = resumeText;
        host_.requests->SetTimePlayback(task.downloadId, r);
        return;
    }
    PLAYBACK_FILE_REQUEST r;
    OV_CopyString(r.id, Cut(task.cameraId, 31).c_str());
    r.wholeDevice = task.idIsDevice;
    playbackreq::SetDirect(r, task.visitor);
    // A negative index counts as the first file.
    const size_t current = task.currentFile < 0 ? 0 : static_cast<size_t>(task.currentFile);
    // A platform span stores all its files, with the index on the current one and the span of the
    // whole task. Otherwise only the current file goes in, with its own times. With three files
    // and currentFile 1, the first way stores three entries and index 1, the second one entry and
    // index 0.
    if (task.PlatformSpan()) {
        for (const RECORD_FILE_INFO& file : task.recordFiles)
            r.files.push_back(EntryOf(file));
        r.fileIndex = static_cast<int32_t>(current);
        playbackreq::SetSpan(r, task.startTime, task.endTime);
    } else if (current < task.recordFiles.size()) {
        r.files.push_back(EntryOf(task.recordFiles[current]));
        r.fileIndex = 0;
        playbackreq::SetSpan(r, static_cast<uint32_t>(task.recordFiles[current].startTime),
                             static_cast<uint32_t>(task.recordFiles[current].endTime));
    }
    r.text = resumeText;
    playbackreq::SetWritten(r, static_cast<int32_t>(resumeBytes));
    host_.requests->SetFilePlayback(task.downloadId, r);
}

void DownloadRequests::SendStart(const DOWNLOAD_TASK& task, bool continuing) const
{
    LOGIC_COMMAND c = NewCommand(LOT_Play_Start);
    // The mode must match the kind of request stored under this id, so it rests on the same test
    // as in Store.
    records::PlayRequest{.playbackId = task.downloadId,
                         .mode = task.StopsByTime() ? PBM_DOWNLOAD_TIME : PBM_DOWNLOAD_FILE,
                         .option = continuing ? 1 : 0,
                         .folder = task.folder,
                         .fileName = task.fileName + task.extension}
        .Write(c);
    Send(c);
}

void DownloadRequests::SendNextFile(const DOWNLOAD_TASK& task) const
{
    LOGIC_COMMAND c = NewCommand(LOT_Play_Start);
    records::PlayRequest{.playbackId = task.downloadId,
                         .mode = PBM_DOWNLOAD_FILE,
                         .folder = task.folder,
                         .fileName = task.fileName + task.extension}
        .Write(c);
    Send(c);
}

void DownloadRequests::SendSeek(const DOWNLOAD_TASK& task) const
{
    LOGIC_COMMAND c = NewCommand(LOT_Play_Seek);
    // The seek names the download's file as its start does.
    records::PlayRequest{.folder = task.folder, .fileName = task.fileName + task.extension}.Write(c);
    // Both records go into the same command: the first supplies folder and name, this one the id
    // and the span.
    records::PlaySeek{.playbackId = task.downloadId, .mode = 1, .target = task.startTime, .end = task.endTime}.Write(c);
    Send(c);
}

// Works from the id alone, without a task. `ends` counts only for a download by files; by time the
// value sent is 0 either way.
void DownloadRequests::SendStop(int32_t downloadId, bool byTime, bool ends, int32_t stopFlag) const
{
    LOGIC_COMMAND c = NewCommand(LOT_Play_Stop);
    records::PlayRequest{.playbackId = downloadId,
                         .mode = byTime ? PBM_DOWNLOAD_TIME : PBM_DOWNLOAD_FILE,
                         .value = !byTime && ends ? 1 : 0,
                         .option = stopFlag}
        .Write(c);
    Send(c);
    if (!byTime)
        QEL_LOG(LOG_INFO, "QelClient stopDownload[%ld] bStopAll[%d]", static_cast<long>(downloadId), ends ? 1 : 0);
}

// The request is handed out as const, so callers can read it but change its index only through
// NextFile.
std::shared_ptr<const PLAYBACK_FILE_REQUEST> DownloadRequests::FileRequest(int32_t downloadId) const
{
    return host_.requests != nullptr ? host_.requests->GetFilePlayback(downloadId) : nullptr;
}

void DownloadRequests::NextFile(int32_t downloadId) const
{
    // The index isn't compared with the number of files here, so the caller has to know that
    // another one follows.
    if (host_.requests != nullptr)
        host_.requests->UpdateFilePlayback(downloadId, [](PLAYBACK_FILE_REQUEST& r) { ++r.fileIndex; });
}
