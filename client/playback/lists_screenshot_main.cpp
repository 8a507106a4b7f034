// Review pictures of the playback window's lists, offscreen:
//   qel-playback-lists-screenshot download-list FILE.png   (downloads waiting, downloading with
//                                                           progress, finished and failed)
//   qel-playback-lists-screenshot record-list FILE.png     (mode 1: record files of several
//                                                           types, some ticked)
// The sample rows are held in memory; the download list writes into a temporary record folder.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/ov_api/ov_string.h"
#include "client/playback/playbackdownloaddlg.h"
#include "client/playback/playbackreclistdlg.h"
#include "client/services/bartestsupport.h"
#include "client/services/reviewshot.h"
#include "model/datastore/querystore.h"
#include "platform/ui/cwnd.h"

namespace {

// Seconds since 1970, used as the clock of both pictures, so the times and file names drawn are
// the same on each run.
constexpr int64_t kNow = 1330938423;  // 2012-03-05 09:07:03 UTC

// Adds four tasks and moves three of them to other states through the list's own calls. Returns
// false when the window cannot be made, a task is refused or the image cannot be saved. The host's
// callbacks and pointers refer to store, counter and folder, so these must outlive the list; the
// locals do because they are declared before it.
bool DownloadListPicture(const std::string& file, const std::string& folder, const ClientContext& context)
{
    CQueryStore store;
    int32_t counter = 0;
    DownloadListHost host;
    // Nothing is transferred: the command is dropped and 0 returned, so the running, finished and
    // failed states are set by hand below.
    host.sendCommand = [](const LOGIC_COMMAND&) { return 0; };
    host.requests = &store;
    auto device = [](const char* id, DEVICE_INFO* out) {
        std::memset(out, 0, sizeof(*out));
        OV_CopyString(out->channelIds[0], id);
        out->manufacturer = 2;
        return 0;
    };
    host.deviceInfoOf = [device](const char* id, bool, DEVICE_INFO* out) { return device(id, out); };
    // The number 0 fits the slot of channelIds that the device helper fills.
    host.resolveDeviceOrChannel = [device](const char* id, DEVICE_INFO* out, int32_t* number) {
        *number = 0;
        return device(id, out);
    };
    host.checkRight = [](const std::string&, bool, bool) { return 0; };
    host.recordFolder = [&folder] { return folder; };
    // Counting up before returning makes the first id 1, and no id is 0 or used twice.
    host.nextId = [&counter] { return ++counter; };
    host.now = [] { return kNow; };
    host.translate = &context;
    host.checkPeriodMs = 0;
    CPlaybackDownloadDlg list(host);
    if (!list.Create(nullptr))
        return false;
    const char* const cameras[] = {"Gate", "Lobby", "Parking ramp", "Yard"};
    for (int i = 0; i < 4; ++i) {
        auto task = std::make_unique<DOWNLOAD_TASK>();
        task->cameraId = "ch1_1_" + std::to_string(i + 1);
        task->cameraTitle = cameras[i];
        RECORD_FILE_INFO record{};
        // Row 0 begins one hour before kNow and row 3 four hours before it; each lasts 30 minutes,
        // so the records do not overlap.
        record.startTime = static_cast<int32_t>(kNow - 3600 * (i + 1));
        record.endTime = record.startTime + 1800;
        record.length = 20480;
        task->recordFiles = {record};
        // The list takes over the task here, so from now on it is reached only through TaskAt.
        if (!list.AddTask(std::move(task)))
            return false;
    }
    list.SetTaskState(list.TaskAt(1)->downloadId, kDownloadRunning, "");
    list.UpdateProgress(list.TaskAt(1)->downloadId, 45);
    list.SetTaskState(list.TaskAt(2)->downloadId, kDownloadRunning, "");
    list.SetTaskState(list.TaskAt(2)->downloadId, kDownloadFinished, "");
    // The count is 11, one past the limit of 10 up to which failures are restarted. It is set
    // before the failed state so that the failure is final when the list handles it.
    list.TaskAt(3)->retryCount = kDownloadRetryLimit + 1;
    list.SetTaskState(list.TaskAt(3)->downloadId, kDownloadFailed, context.Tr("No right to download"));
    list.MoveWindow(0, 0, 800, 200);
    list.ShowWindow(SW_SHOW);
    // Lets the queued paint messages run before the window is saved as an image.
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(&list, file);
}

bool RecordListPicture(const std::string& file, const ClientContext& context)
{
    RecordListHost host;
    host.translate = &context;
    host.recordSearchTimeoutMs = 0;
    CPlaybackRecListDlg list(host);
    if (!list.Create(nullptr))
        return false;
    std::vector<RECORD_FILE_ENTRY> entries;
    const int types[] = {6, 3, 2, 4, 7, 8, 1, 3, 6, 2};
    for (int i = 0; i < 10; ++i) {
        RECORD_FILE_ENTRY e{};
        e.type = static_cast<uint8_t>(types[i]);
        // Even rows get source 3 and odd rows source 2.
        e.source = static_cast<uint8_t>(3 - i % 2);
        // The files follow one another without a gap: row 9 begins 5400 seconds after kNow and
        // ends at 6000.
        e.beginTime = static_cast<uint32_t>(kNow) + 600u * static_cast<uint32_t>(i);
        e.endTime = e.beginTime + 600;
        e.fileLength = 2048 + 37 * i;
        entries.push_back(e);
    }
    RECORD_QUERY_RESULT result;
    // The total must be read before the next line moves the entries away.
    result.total = static_cast<int32_t>(entries.size());
    result.entries = std::make_shared<const std::vector<RECORD_FILE_ENTRY>>(std::move(entries));
    list.FillRecords(result, 0);
    for (int row : {1, 4, 5})
        list.Records().SetCheck(row, TRUE);
    // The size the playback window gives it: the lower half of the default skin's grid.
    list.MoveWindow(0, 0, 762, 216);
    list.ShowWindow(SW_SHOW);
    qel::ui::ProcessPendingMessages(50);
    return qel::ui::SaveWindowImage(&list, file);
}

}  // namespace

int main(int argc, char** argv)
{
    return qel::review::RunPictureProgram(argc, argv, "qel-playback-lists-screenshot", "download-list record-list",
                                          [](const std::string& name, const std::string& file) {
                                              // The folder must live until the picture is saved,
                                              // since the picture functions take its context by
                                              // reference.
                                              qel::bars::testing::ProgramFolder folder;
                                              if (name == "download-list")
                                                  return DownloadListPicture(file, folder.Root() + "Record",
                                                                             folder.Context());
                                              // A name that matches neither picture ends as false
                                              // without drawing.
                                              return name == "record-list" && RecordListPicture(file, folder.Context());
                                          });
}
