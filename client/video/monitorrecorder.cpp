/*
 * Starts, stops and files local recordings of live windows. A toggle resolves the window's camera
 * to its channel, submits the start request and keeps a row for the recording under the channel
 * id. The answer to that request either counts the recording or takes the row back. When a
 * recording ends, its row leaves the map, gets its end time and length from the finished file and
 * goes into the local database. While the count is above zero a grid timer runs for the disk
 * check, which stops recordings whose drive is full.
 */
#include "client/video/monitorrecorder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_path.h"
#include "base/ov_api/ov_string.h"
#include "client/localdb/localdatabase.h"
#include "client/shell/clientconfig.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/uidepfun.h"
#include "client/video/monitorhandlerparts.h"
#include "client/video/monitortexts.h"
#include "logic/core/records/liverecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/uithreadcheck.h"
#include "player/ovelaplayer.h"

using namespace monitorparts;

// Turns a camera id, which may name a device or a channel, into the channel id that keys the
// recordings, plus the titles shown to the user. The strings are written only once both lookups
// have succeeded, so on false they keep what the caller had in them; the device record may already
// be filled by then.
bool CMonitorRecorder::ResolveRecordCamera(const std::string& cameraId, DEVICE_INFO* device, std::string* channelId,
                                           std::string* channelName, std::string* deviceTitle,
                                           std::string* departmentId)
{
    if (wiring_.store == nullptr)
        return false;
    // The nodes are read under the index lock: a rebuild frees the tree they belong to.
    bool found = false;
    wiring_.store->WithResidentTree([&](RUDOrganization&) {
        int32_t number = 0;
        // The number indexes channelIds below, so it must lie within the table. This return leaves
        // only the lambda; found stays false and the method reports the failure.
        if (wiring_.store->ResolveDeviceOrChannel(cameraId.c_str(), device, &number) != 0 || number < 0 ||
            number >= kDeviceTableSlots) {
            return;
        }
        auto channel = std::make_unique<CHANNEL_INFO>();
        if (wiring_.store->GetChannelInfo(device->channelIds[number], channel.get()) != 0 || channel->node == nullptr) {
            return;
        }
        *channelId = device->channelIds[number];
        const std::string title = device->node != nullptr ? device->node->title.c_str() : "";
        *channelName = device->deviceType == DEVICE_TYPE_IPC ? title : std::string(channel->node->title.c_str());
        // The device title and department are optional: only the start and stop of a recording ask
        // for them, the other callers leave them null.
        if (deviceTitle != nullptr)
            *deviceTitle = title;
        if (departmentId != nullptr)
            *departmentId = DepartmentIdOf(device->node);
        found = true;
    });
    return found;
}

// The camera's flag in the data store, not the map of rows, decides between start and stop. Both
// ways need a resolvable camera and a supported maker, so those checks come before the branch.
int CMonitorRecorder::ToggleLocalRecord(int window)
{
    WND_VIDEO_INFO* r = wiring_.Record(window);
    if (r == nullptr || r->busy == 0 || wiring_.store == nullptr) {
        return -1;
    }
    const std::string cameraId = r->cameraId;
    const int32_t recording = wiring_.store->GetLocalRecordFlag(cameraId.c_str());
    auto device = std::make_unique<DEVICE_INFO>();
    std::string channelId;
    std::string channelName;
    std::string deviceTitle;
    std::string departmentId;
    if (!ResolveRecordCamera(cameraId, device.get(), &channelId, &channelName, &deviceTitle, &departmentId)) {
        return -1;
    }
    if (device->manufacturer != 1 && device->manufacturer != 2) {
        return 1;
    }
    // Stopping leaves the row in the map: CompleteRecords needs it to file the recording. Only
    // starting needs the context and the database, so a stop works without them.
    if (recording != 0) {
        wiring_.SendStop(LOT_Live_StopRecord, cameraId, r->streamType, window, 0);
        wiring_.ShowNotice(Format(wiring_.translate(kTextStopRecord), {deviceTitle, channelName}));
        wiring_.store->SetLocalRecordFlag(cameraId.c_str(), 0);
        return 0;
    }
    CLocalDataBase* database = wiring_.LocalDataBase();
    if (wiring_.context == nullptr || database == nullptr)
        return -1;  // no record folder or database without a context
    const std::string root = wiring_.context->Config().RecordFolder();
    const std::tm t = LocalNow();
    // The maker picks the file type: 1 gives .kvr and 2 gives .hav; other values have been turned
    // away above.
    const char* extension = device->manufacturer == 1 ? ".kvr" : ".hav";
    char name[320];
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec, extension);
    const std::string folder = root + "\\";
    // The name must be new both on disk and in the database, since a row can outlive its file. A
    // counter goes between time and extension: at 14:07:09 on 5 March 2024, maker 1 first tries
    // 20240305140709.kvr, then 202403051407091.kvr, then 202403051407092.kvr.
    for (int k = 1; k < 10000 && (FileExists(root + "\\" + name) || database->CountLocalFiles(folder, name) > 0); ++k) {
        std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d%d%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                      t.tm_hour, t.tm_min, t.tm_sec, k, extension);
    }
    const std::string path = root + "\\" + name;
    // The command's text holds 255 bytes and its end: a longer path cannot be recorded.
    if (path.size() >= records::Text2::kSize) {
        return 2;
    }
    LOCAL_FILE_INFO row;
    row.strDepartMentID = departmentId;
    row.strDevID = device->deviceId;
    row.strChnID = channelId;
    row.strEquipmentName = deviceTitle;
    row.strChannelName = channelName;
    row.strStartTime = RowTime(t);
    // A placeholder until CompleteRecord writes the real end.
    row.strEndTime = row.strStartTime;
    // The folder keeps its trailing backslash: CompleteRecord joins it to the file name without
    // adding one, and the database lookup above used the same form.
    row.strFilePath = folder;
    row.strFileName = name;
    LOGIC_COMMAND c = NewCommand(LOT_Live_StartRecord, LK_REQUEST);
    records::LivePlayer{.value = 0,
                        .streamType = r->streamType,
                        .window = wiring_.control != nullptr ? wiring_.control->GetRenderHandle(window) : 0,
                        .cameraId = cameraId,
                        .path = path,
                        .windowIndex = window}
        .Write(c);
    wiring_.Send(c);
    wiring_.ShowNotice(Format(wiring_.translate(kTextBeginRecord), {deviceTitle, channelName}));
    // Row and flag are set before the answer is in; OnRecordStarted takes both back if the start
    // failed. The count is not touched here, it rises only with a successful answer.
    recordings_.emplace(channelId, row);
    wiring_.store->SetLocalRecordFlag(cameraId.c_str(), 1);
    return 0;
}

// Takes the answer to a start request; the camera id comes from the request, as the answer is only
// asked for its result.
void CMonitorRecorder::OnRecordStarted(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const std::string cameraId = records::LivePlayer::Read(request).cameraId;
    if (answer.result != LR_OK) {
        if (wiring_.store != nullptr) {
            wiring_.store->SetLocalRecordFlag(cameraId.c_str(), 0);
        }
        std::string title;
        if (wiring_.store != nullptr) {
            char text[256] = {};
            if (wiring_.store->GetTitle(cameraId.c_str(), wiring_.store->IsDeviceIPC(cameraId.c_str()) != 0, text,
                                        sizeof text) == 0) {
                title = text;
            }
        }
        char line[700];
        std::snprintf(line, sizeof line, wiring_.translate(kTextRecordStartFailed).c_str(), cameraId.c_str(),
                      title.c_str());
        wiring_.AddInfoText(line);
        // Nothing was recorded: the row goes, so that the camera's next recording gets its own.
        auto device = std::make_unique<DEVICE_INFO>();
        std::string channelId;
        std::string channelName;
        // Rows are keyed by channel id while the request may carry a device id, so the camera is
        // resolved again. If that no longer works, the id is tried as a channel id.
        if (ResolveRecordCamera(cameraId, device.get(), &channelId, &channelName)) {
            recordings_.erase(channelId);
        } else {
            recordings_.erase(cameraId);
        }
        return;
    }
    // The count is still the old one here, so the timer is set only by the first running
    // recording. A configured interval that is missing, zero or negative becomes 5000 ms.
    if (recordingCount_ < 1 && wiring_.sink != nullptr) {
        const int interval = wiring_.context != nullptr ? wiring_.context->Config().TimeOuts()[TO_Disk_Size_Check] : 0;
        wiring_.sink->SetWindowTimer(kDiskCheckTimer, static_cast<UINT>(interval > 0 ? interval : 5000), nullptr);
    }
    ++recordingCount_;
}

// Files the recordings that ended for an id, which may be a channel's or a device's. An exact
// channel match wins; otherwise each row whose device id matches is taken. Rows leave the map
// before they are filed, so a second call for the same id finds nothing and files nothing twice.
void CMonitorRecorder::CompleteRecords(const std::string& cameraId)
{
    if (cameraId.empty() || recordings_.empty()) {
        return;
    }
    std::vector<LOCAL_FILE_INFO> done;
    auto own = recordings_.find(cameraId);
    if (own != recordings_.end()) {
        done.push_back(own->second);
        recordings_.erase(own);
    } else {
        // A device id ends the recordings of its channels, and only those.
        for (auto it = recordings_.begin(); it != recordings_.end();) {
            if (it->second.strDevID == cameraId) {
                done.push_back(it->second);
                it = recordings_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (LOCAL_FILE_INFO& row : done) {
        CompleteRecord(std::move(row));
        // The count drops even if the file was missing and no row was filed. It is held at zero
        // because a row may end before its start was counted, and at zero the disk timer goes too.
        if (--recordingCount_ <= 0) {
            recordingCount_ = 0;
            if (wiring_.sink != nullptr) {
                wiring_.sink->KillWindowTimer(kDiskCheckTimer);
            }
        }
    }
}

// Takes the row by value, as it has already left the map, and fills in what is known only at the
// end.
void CMonitorRecorder::CompleteRecord(LOCAL_FILE_INFO row)
{
    const std::tm t = LocalNow();
    std::string path = row.strFilePath + row.strFileName;
    FILE* file = std::fopen(OV_NativePath(path).c_str(), "rb");
    if (file == nullptr) {
        QEL_LOG(LOG_WARNING, "local record %s: no file, no row", path.c_str());
        return;
    }
    // The position at the end of the file is its size in bytes.
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    // The row keeps the recording's real end: it ends when it is completed.
    row.strEndTime = RowTime(t);
    row.strFinishTime = row.strEndTime;
    char length[32];
    // Length in KiB, whole units plus one, so it is never zero: 2500 bytes give 2 + 1 = 3, and an
    // empty file or a failed size query gives 1.
    std::snprintf(length, sizeof length, "%ld", (size > 0 ? size : 0) / 1024 + 1);
    row.strLength = length;
    SaveLocalFileRecord(row);
}

// Goes through the windows rather than the rows, because the stop command needs the window and its
// stream type. Rows stay in the map here; CompleteRecords files them.
void CMonitorRecorder::CheckRecordDisk()
{
    if (wiring_.store == nullptr || wiring_.sink == nullptr) {
        return;
    }
    bool stopped = false;
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = wiring_.Record(w);
        if (r == nullptr || r->busy == 0) {
            continue;
        }
        auto device = std::make_unique<DEVICE_INFO>();
        std::string channelId;
        std::string channelName;
        if (!ResolveRecordCamera(r->cameraId, device.get(), &channelId, &channelName)) {
            continue;
        }
        auto it = recordings_.find(channelId);
        // The disk is asked only for windows that have a row, and about the folder that row was
        // started in, which may differ from the one configured now. Zero means too little space.
        if (it == recordings_.end() || wiring_.sink->CheckDiskSpace(it->second.strFilePath) != 0) {
            continue;
        }
        wiring_.SendStop(LOT_Live_StopRecord, r->cameraId, r->streamType, w, 0);
        wiring_.store->SetLocalRecordFlag(r->cameraId.c_str(), 0);
        stopped = true;
    }
    // One notice after the loop, however many recordings were stopped.
    if (stopped) {
        wiring_.ShowNotice(wiring_.translate(kTextDiskFull));
    }
}

// Gives -1 when there is no local database to file into.
int CMonitorRecorder::SaveLocalFileRecord(const LOCAL_FILE_INFO& info)
{
    CLocalDataBase* database = wiring_.LocalDataBase();
    return database != nullptr ? database->InsertLocalFile(info) : -1;
}
