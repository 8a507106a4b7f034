/*
 * Prepares a session to write its recording to disk and opens the file. The name, the time span
 * and the byte counts come from the stored file or time request, and a resume also scans the file
 * already there so that writing can go on from it. The result is -1 when the stored request is
 * gone, otherwise that of OpenDownloadFile; the route handler takes anything but 0 as a failure.
 */
#include "logic/playback/playbackdownloadsetup.h"

#include <string>

#include "logic/core/records/playbackrecords.h"
#include "logic/playback/playbackmode.h"
#include "logic/playback/playbackrequests.h"
#include "logic/playback/playbackresults.h"
#include "model/datastore/datacenter.h"

int32_t PreparePlaybackDownload(CDataCenter& store, CPlaybackSession& session, const LOGIC_MESSAGE& start,
                                const PLAYBACK_TASK* task, bool direct)
{
    const records::PlayRequest asked = records::PlayRequest::Read(start);
    const int32_t playbackId = asked.playbackId;
    // The task's mode, folder and name win over those in the start message, which serve only when
    // there is no task.
    const int32_t mode = task != nullptr ? task->mode : asked.mode;
    const bool resume = static_cast<int32_t>(asked.option) != 0;  // the option's low word
    const std::string folder = task != nullptr ? task->folder : asked.folder;
    const std::string nameTemplate = task != nullptr ? task->fileName : asked.fileName;
    session.SetDownloadPath(folder.c_str(), nameTemplate.c_str());
    bool append = resume;
    if (mode == PBM_DOWNLOAD_FILE) {
        auto record = store.GetFilePlayback(playbackId);
        if (record == nullptr) {
            return -1;
        }
        const std::string saved = record->text.empty() ? nameTemplate : record->text;
        // Only the first entry of a fresh download starts a new file. With index 2 and no resume,
        // the saved name and the written count are carried on.
        const bool newFile = record->fileIndex <= 0 && !resume;
        int64_t spanStart = playbackreq::SpanStart(*record);
        int64_t spanEnd = playbackreq::SpanEnd(*record);
        // A request without a span takes that of its current entry, and the index is checked
        // against the list first.
        if (spanStart == 0 && spanEnd == 0 && record->fileIndex >= 0 &&
            static_cast<size_t>(record->fileIndex) < record->files.size()) {
            spanStart = record->files[static_cast<size_t>(record->fileIndex)].beginTime;
            spanEnd = record->files[static_cast<size_t>(record->fileIndex)].endTime;
        }
        session.SetSpanTimes(spanStart, spanEnd);
        session.SetCurrentFileName(newFile ? nameTemplate : saved);
        session.SetWrittenBytes(newFile ? 0 : playbackreq::Written(*record));
        if (resume) {
            session.ScanExistingFile(session.FolderPath(saved).c_str());
            // Set after the scan, so the count kept in the request is the one that stands.
            session.SetReceivedBytes(static_cast<uint32_t>(playbackreq::Received(*record)));
        }
        // Later entries are added to the file the first one began, even without a resume.
        append = append || record->fileIndex > 0;
    } else {
        auto record = store.GetTimePlayback(playbackId);
        if (record == nullptr) {
            return -1;
        }
        int64_t spanStart = playbackreq::SpanStart(*record);
        int64_t spanEnd = playbackreq::SpanEnd(*record);
        if (spanStart == 0 && spanEnd == 0) {
            spanStart = record->beginTime;
            spanEnd = record->endTime;
        }
        session.SetSpanTimes(spanStart, spanEnd);
        if (resume) {
            if (record->text.empty()) {
                store.UpdateTimePlayback(playbackId, [&](PLAYBACK_TIME_REQUEST& r) { r.text = nameTemplate; });
            }
            // The name falls back to the template again, so it is right whether or not record
            // shows the update just made.
            const std::string saved = record->text.empty() ? nameTemplate : record->text;
            session.SetCurrentFileName(saved);
            // The file is scanned here also when the route was asked for after a scan: the session's
            // slicer must know where the file's frames lie to cut it where the stream goes on.
            session.ScanExistingFile(session.FolderPath(saved).c_str());
            // A direct start uses the last frame found by the scan above; otherwise the time
            // stored in the request is used.
            const int64_t last = direct ? session.LastFrameTime() : playbackreq::LastFrameTime(*record);
            const int64_t estimate =
                playbackreq::ResumeEstimate(last, record->beginTime, record->endTime, playbackreq::SizeKb(*record));
            // The count is unsigned, so a negative estimate is raised to 0: -1 would turn into a
            // huge number.
            session.SetReceivedBytes(static_cast<uint64_t>(estimate > 0 ? estimate : 0));
            store.UpdateTimePlayback(playbackId, [&](PLAYBACK_TIME_REQUEST& r) {
                playbackreq::SetReceivedEstimate(r, static_cast<int32_t>(estimate));
            });
        } else {
            session.SetCurrentFileName(nameTemplate);
            session.SetWrittenBytes(0);
        }
    }
    // A time request appends only on a resume; a file request also does so from its second entry
    // on.
    return session.OpenDownloadFile(append ? 1 : 0);
}
