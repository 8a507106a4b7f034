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
#include "logic/core/records/liverecords.h"
#include "logic/live/realmonitorprocessor.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddepartment.h"
#include "model/organization/ruddevice.h"
#include "platform/ui/uithreadcheck.h"
#include "player/ovelaplayer.h"

using namespace monitorparts;

bool CMonitorRecorder::ResolveRecordCamera(const std::string& cameraId, DEVICE_INFO* device, std::string* channelId,
                                           std::string* channelName)
{
    int32_t number = 0;
    if (owner_.store_ == nullptr || owner_.store_->ResolveDeviceOrChannel(cameraId.c_str(), device, &number) != 0 ||
        number < 0 || number >= kDeviceTableSlots) {
        return false;
    }
    auto channel = std::make_unique<CHANNEL_INFO>();
    if (owner_.store_->GetChannelInfo(device->channelIds[number], channel.get()) != 0 || channel->node == nullptr) {
        return false;
    }
    *channelId = device->channelIds[number];
    const std::string deviceTitle = device->node != nullptr ? device->node->title.c_str() : "";
    *channelName = device->deviceType == DEVICE_TYPE_IPC ? deviceTitle : std::string(channel->node->title.c_str());
    return true;
}

int CMonitorRecorder::ToggleLocalRecord(int window)
{
    WND_VIDEO_INFO* r = owner_.Record(window);
    if (r == nullptr || r->busy == 0 || owner_.store_ == nullptr) {
        return -1;
    }
    const std::string cameraId = r->cameraId;
    const int32_t recording = owner_.store_->GetLocalRecordFlag(cameraId.c_str());
    auto device = std::make_unique<DEVICE_INFO>();
    std::string channelId;
    std::string channelName;
    if (!ResolveRecordCamera(cameraId, device.get(), &channelId, &channelName)) {
        return -1;
    }
    if (device->manufacturer != 1 && device->manufacturer != 2) {
        return 1;
    }
    const std::string deviceTitle = device->node != nullptr ? device->node->title.c_str() : "";
    if (recording != 0) {
        owner_.SendStop(LOT_Live_StopRecord, cameraId, r->streamType, window, 0);
        owner_.ShowNotice(Format(owner_.translate_(kTextStopRecord), {deviceTitle, channelName}));
        owner_.store_->SetLocalRecordFlag(cameraId.c_str(), 0);
        return 0;
    }
    CLocalDataBase* database = owner_.LocalDataBase();
    if (owner_.context_ == nullptr || database == nullptr)
        return -1;  // no record folder or database without a context
    const std::string root = owner_.context_->Config().RecordFolder();
    const std::tm t = LocalNow();
    const char* extension = device->manufacturer == 1 ? ".kvr" : ".hav";
    char name[320];
    std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d%s", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec, extension);
    const std::string folder = root + "\\";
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
    row.strDepartMentID = DepartmentIdOf(device->node);
    row.strDevID = device->deviceId;
    row.strChnID = channelId;
    row.strEquipmentName = deviceTitle;
    row.strChannelName = channelName;
    row.strStartTime = RowTime(t);
    row.strEndTime = row.strStartTime;
    row.strFilePath = folder;
    row.strFileName = name;
    LOGIC_COMMAND c = NewCommand(LOT_Live_StartRecord, LK_REQUEST);
    records::LivePlayer{.value = 0,
                        .streamType = r->streamType,
                        .window = owner_.control_ != nullptr ? owner_.control_->GetRenderHandle(window) : 0,
                        .cameraId = cameraId,
                        .path = path,
                        .windowIndex = window}
        .Write(c);
    owner_.Send(c);
    owner_.ShowNotice(Format(owner_.translate_(kTextBeginRecord), {deviceTitle, channelName}));
    owner_.recordings_.emplace(channelId, row);
    owner_.store_->SetLocalRecordFlag(cameraId.c_str(), 1);
    return 0;
}

void CMonitorRecorder::OnRecordStarted(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer)
{
    const std::string cameraId = records::LivePlayer::Read(request).cameraId;
    if (answer.result != LR_OK) {
        if (owner_.store_ != nullptr) {
            owner_.store_->SetLocalRecordFlag(cameraId.c_str(), 0);
        }
        std::string title;
        if (owner_.store_ != nullptr) {
            char text[256] = {};
            if (owner_.store_->GetTitle(cameraId.c_str(), owner_.store_->IsDeviceIPC(cameraId.c_str()) != 0, text,
                                        sizeof text) == 0) {
                title = text;
            }
        }
        char line[700];
        std::snprintf(line, sizeof line, owner_.translate_(kTextRecordStartFailed).c_str(), cameraId.c_str(),
                      title.c_str());
        if (owner_.main_ != nullptr) {
            owner_.main_->AddInfoText(line);
        } else if (CUIDepFun* ui = owner_.context_ != nullptr ? owner_.context_->Ui() : nullptr) {
            ui->AddInfoText(line);
        }
        // Nothing was recorded: the row goes, so that the camera's next recording gets its own.
        auto device = std::make_unique<DEVICE_INFO>();
        std::string channelId;
        std::string channelName;
        if (ResolveRecordCamera(cameraId, device.get(), &channelId, &channelName)) {
            owner_.recordings_.erase(channelId);
        } else {
            owner_.recordings_.erase(cameraId);
        }
        return;
    }
    if (owner_.recordingCount_ < 1 && owner_.sink_ != nullptr) {
        const int interval = owner_.context_ != nullptr ? owner_.context_->Config().TimeOuts()[TO_Disk_Size_Check] : 0;
        owner_.sink_->SetWindowTimer(kDiskCheckTimer, static_cast<UINT>(interval > 0 ? interval : 5000), nullptr);
    }
    ++owner_.recordingCount_;
}

void CMonitorRecorder::CompleteRecords(const std::string& cameraId)
{
    if (cameraId.empty() || owner_.recordings_.empty()) {
        return;
    }
    std::vector<LOCAL_FILE_INFO> done;
    auto own = owner_.recordings_.find(cameraId);
    if (own != owner_.recordings_.end()) {
        done.push_back(own->second);
        owner_.recordings_.erase(own);
    } else {
        // A device id ends the recordings of its channels, and only those.
        for (auto it = owner_.recordings_.begin(); it != owner_.recordings_.end();) {
            if (it->second.strDevID == cameraId) {
                done.push_back(it->second);
                it = owner_.recordings_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (LOCAL_FILE_INFO& row : done) {
        CompleteRecord(std::move(row));
        if (--owner_.recordingCount_ <= 0) {
            owner_.recordingCount_ = 0;
            if (owner_.sink_ != nullptr) {
                owner_.sink_->KillWindowTimer(kDiskCheckTimer);
            }
        }
    }
}

void CMonitorRecorder::CompleteRecord(LOCAL_FILE_INFO row)
{
    const std::tm t = LocalNow();
    std::string path = row.strFilePath + row.strFileName;
    FILE* file = std::fopen(OV_NativePath(path).c_str(), "rb");
    if (file == nullptr) {
        QEL_LOG(LOG_WARNING, "local record %s: no file, no row", path.c_str());
        return;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    row.strFinishTime = RowTime(t);
    char length[32];
    std::snprintf(length, sizeof length, "%ld", (size > 0 ? size : 0) / 1024 + 1);
    row.strLength = length;
    SaveLocalFileRecord(row);
}

void CMonitorRecorder::CheckRecordDisk()
{
    if (owner_.store_ == nullptr || owner_.sink_ == nullptr) {
        return;
    }
    bool stopped = false;
    for (int w = 0; w < kWindows; ++w) {
        WND_VIDEO_INFO* r = owner_.Record(w);
        if (r == nullptr || r->busy == 0) {
            continue;
        }
        auto device = std::make_unique<DEVICE_INFO>();
        std::string channelId;
        std::string channelName;
        if (!ResolveRecordCamera(r->cameraId, device.get(), &channelId, &channelName)) {
            continue;
        }
        auto it = owner_.recordings_.find(channelId);
        if (it == owner_.recordings_.end() || owner_.sink_->CheckDiskSpace(it->second.strFilePath) != 0) {
            continue;
        }
        owner_.SendStop(LOT_Live_StopRecord, r->cameraId, r->streamType, w, 0);
        owner_.store_->SetLocalRecordFlag(r->cameraId.c_str(), 0);
        stopped = true;
    }
    if (stopped) {
        owner_.ShowNotice(owner_.translate_(kTextDiskFull));
    }
}

int CMonitorRecorder::SaveLocalFileRecord(const LOCAL_FILE_INFO& info)
{
    CLocalDataBase* database = owner_.LocalDataBase();
    return database != nullptr ? database->InsertLocalFile(info) : -1;
}
