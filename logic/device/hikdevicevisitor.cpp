#include "logic/device/hikdevicevisitor.h"

#include <cstring>

#include "base/log/clogger.h"
#include "base/ov_api/ov_os.h"
#include "base/ov_api/ov_string.h"
#include "platform/devsdk/devtime.h"
#include "platform/devsdk/hcnetsdk.h"

namespace {

constexpr int32_t kSearchWaitMs = 5;

bool ToHikTime(int64_t seconds, NET_DVR_TIME* t)
{
    if (seconds < 0 || seconds > UINT32_MAX) {
        return false;
    }
    devsdk::LocalDate(seconds, &t->dwYear, &t->dwMonth, &t->dwDay, &t->dwHour, &t->dwMinute, &t->dwSecond);
    return true;
}

int64_t FromHikTime(const NET_DVR_TIME& t)
{
    const int64_t s = devsdk::LocalSeconds(t.dwYear, t.dwMonth, t.dwDay, t.dwHour, t.dwMinute, t.dwSecond);
    return s < 0 ? 0 : s;
}

}  // namespace

CHikDeviceVisitor::CHikDeviceVisitor(const char* deviceId, const char* address, int32_t port, const char* user,
                                     const char* password, int32_t flag)
    : CDeviceVisitor(DEVICE_MAKER_HIK, deviceId, address, port, user, password, flag)
{
    loginHandle_ = -1;
}

CHikDeviceVisitor::~CHikDeviceVisitor()
{
    Logout();
    FreeEntries();
}

bool CHikDeviceVisitor::IsLoggedIn()
{
    return loginHandle_ != -1;
}

int32_t CHikDeviceVisitor::Login()
{
    NET_DVR_DEVICEINFO info{};
    loginHandle_ = NET_DVR_Login(address_, static_cast<uint16_t>(port_), user_, password_, &info);
    if (loginHandle_ == -1) {
        QEL_LOG(LOG_INFO, "device %s: login to %s:%d failed, error %u", deviceId_, address_, port_,
                NET_DVR_GetLastError());
        return DV_FAILED;
    }
    std::memcpy(deviceInfo_, &info, sizeof(info));
    return DV_OK;
}

void CHikDeviceVisitor::Logout()
{
    if (loginHandle_ != -1) {
        NET_DVR_Logout(loginHandle_);
        loginHandle_ = -1;
    }
}

int32_t CHikDeviceVisitor::Poll(int64_t now)
{
    OV_Guard<OV_Mutex> guard(playbackLock_);
    for (auto& [handle, entry] : playbacks_) {
        if (entry->listener == nullptr || entry->finished != 0 || now <= entry->lastPollTime) {
            continue;
        }
        uint32_t percent = 0;
        NET_DVR_PlayBackControl(handle, NET_DVR_PLAYGETPOS, 0, &percent);
        int32_t position = static_cast<int32_t>(percent);
        if (percent == 100) {
            entry->finished = 1;
            position = kPositionFinished;
        }
        entry->listener->OnPlaybackPos(handle, 100, position);
        entry->lastPollTime = now;
    }
    return 0;
}

int32_t CHikDeviceVisitor::QueryRecord(int32_t channel, int32_t recordType, int64_t startTime, int64_t endTime,
                                       const char* cardNumber, RECORD_ENTRY* entries, int32_t capacity, int32_t* count,
                                       int32_t timeLimitMs)
{
    *count = 0;
    uint32_t fileType;
    switch (recordType) {
        case RECORD_QUERY_ALL:
            fileType = NET_DVR_FILE_ALL;
            break;
        case RECORD_QUERY_ALARM:
            fileType = NET_DVR_FILE_ALARM;
            break;
        case RECORD_QUERY_MOTION:
            fileType = NET_DVR_FILE_MOTION;
            break;
        case RECORD_QUERY_MANUAL:
            fileType = NET_DVR_FILE_MANUAL;
            break;
        case RECORD_QUERY_REGULAR:
            fileType = NET_DVR_FILE_TIMED;
            break;
        case RECORD_QUERY_CARD:
            fileType = NET_DVR_FILE_CARD;
            break;
        default:
            return DV_FAILED;
    }
    NET_DVR_TIME start{};
    NET_DVR_TIME end{};
    if (!ToHikTime(startTime, &start) || !ToHikTime(endTime, &end)) {
        return DV_FAILED;
    }
    const int32_t deviceChannel = channel + startChannel();
    const int64_t began = OV_GetMilliseconds();
    const int32_t find =
        recordType == RECORD_QUERY_CARD
            ? NET_DVR_FindFileByCard(loginHandle_, deviceChannel, NET_DVR_FILE_CARD, 1,
                                     reinterpret_cast<const uint8_t*>(cardNumber != nullptr ? cardNumber : ""), &start,
                                     &end)
            : NET_DVR_FindFile(loginHandle_, deviceChannel, fileType, &start, &end);
    if (find == -1) {
        const uint32_t error = NET_DVR_GetLastError();
        if (error == NET_DVR_NETWORK_RECV_TIMEOUT) {
            return DV_TIMEOUT;
        }
        return error == NET_DVR_NOERROR ? DV_OK : DV_FAILED;
    }
    int32_t result = DV_OK;
    int32_t filled = 0;
    while (filled < kMaxFiles && filled < capacity) {
        NET_DVR_FIND_DATA data{};
        const int32_t step = NET_DVR_FindNextFile(find, &data);
        if (step == NET_DVR_FILE_SUCCESS) {
            RECORD_ENTRY& e = entries[filled++];
            std::memset(&e, 0, sizeof(e));
            e.source = kDeviceRecordSource;
            e.type = static_cast<uint8_t>(recordType);
            e.beginTime = static_cast<uint32_t>(FromHikTime(data.struStartTime));
            e.endTime = static_cast<uint32_t>(FromHikTime(data.struStopTime));
            e.fileLength = static_cast<int32_t>(data.dwFileSize / 1024);
            OV_CopyStringN(e.fileName, sizeof(e.fileName), data.sFileName, strnlen(data.sFileName, 63));
            e.channelNo = static_cast<uint32_t>(deviceChannel);
        } else if (step == NET_DVR_ISFINDING) {
            OV_Sleep(kSearchWaitMs);
        } else {
            break;
        }
        if (OV_GetMilliseconds() - began >= timeLimitMs) {
            result = DV_TIMEOUT;
            break;
        }
    }
    NET_DVR_FindClose(find);
    *count = filled;
    return result;
}

void CHikDeviceVisitor::OnData(int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length, void* user)
{
    auto* entry = static_cast<PlaybackEntry*>(user);
    entry->visitor->DeliverPlayback(entry, handle, dataType == NET_DVR_SYSHEAD ? DELIVERED_HEAD : DELIVERED_DATA, data,
                                    length);
}

void CHikDeviceVisitor::OnLiveData(int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length, void* user)
{
    auto* entry = static_cast<LiveEntry*>(user);
    entry->visitor->DeliverLive(entry, handle, dataType == NET_DVR_SYSHEAD ? DELIVERED_HEAD : DELIVERED_DATA, data,
                                length);
}

int32_t CHikDeviceVisitor::StartPlayback(std::unique_ptr<PlaybackEntry> entry, int32_t sdkHandle, int32_t* handle)
{
    if (sdkHandle == -1) {
        return DV_FAILED;
    }
    entry->handle = sdkHandle;
    PlaybackEntry* raw = entry.get();
    AddPlayback(std::move(entry));
    NET_DVR_SetPlayDataCallBack(sdkHandle, &OnData, raw);
    NET_DVR_PlayBackControl(sdkHandle, NET_DVR_PLAYSTART, 0, nullptr);
    *handle = sdkHandle;
    return DV_OK;
}

int32_t CHikDeviceVisitor::PlayBackByFile(const RECORD_ENTRY* record, IDevPlaybackListener* listener, int32_t* handle)
{
    const int32_t channel = static_cast<int32_t>(record->channelNo);
    if (record->channelNo >= static_cast<uint32_t>(kChannels)) {
        return DV_FAILED;
    }
    if (PlaybackBusy(channel)) {
        return DV_PLAYBACK_BUSY;
    }
    char name[sizeof(record->fileName) + 1] = {};
    std::memcpy(name, record->fileName, sizeof(record->fileName));
    auto entry = std::make_unique<PlaybackEntry>();
    entry->visitor = this;
    entry->listener = listener;
    entry->channel = channel;
    entry->sizeKb = record->fileLength;
    return StartPlayback(std::move(entry), NET_DVR_PlayBackByName(loginHandle_, name, nullptr), handle);
}

int32_t CHikDeviceVisitor::PlayBackByTime(int32_t channel, int64_t startTime, int64_t endTime,
                                          IDevPlaybackListener* listener, int32_t* handle)
{
    const int32_t deviceChannel = channel + startChannel();
    // The busy flags are kept by device channel, so that one must fit them too.
    if (channel < 0 || channel >= kChannels || deviceChannel >= kChannels) {
        return DV_FAILED;
    }
    if (PlaybackBusy(deviceChannel)) {
        return DV_PLAYBACK_BUSY;
    }
    NET_DVR_TIME start{};
    NET_DVR_TIME end{};
    if (!ToHikTime(startTime, &start) || !ToHikTime(endTime, &end)) {
        return DV_FAILED;
    }
    auto entry = std::make_unique<PlaybackEntry>();
    entry->visitor = this;
    entry->listener = listener;
    entry->channel = deviceChannel;
    entry->startTime = startTime;
    entry->endTime = endTime;
    return StartPlayback(std::move(entry), NET_DVR_PlayBackByTime(loginHandle_, deviceChannel, &start, &end, nullptr),
                         handle);
}

int32_t CHikDeviceVisitor::StopPlayBack(int32_t handle)
{
    NET_DVR_StopPlayBack(handle);
    return RemovePlayback(handle);
}

int32_t CHikDeviceVisitor::PausePlayBack(int32_t handle, int32_t pause)
{
    return NET_DVR_PlayBackControl(handle, pause != 0 ? NET_DVR_PLAYPAUSE : NET_DVR_PLAYRESTART, 0, nullptr);
}

int32_t CHikDeviceVisitor::SeekPlayBack(int32_t handle, int32_t timeOffset, int32_t kbOffset)
{
    int64_t percent = 0;
    {
        OV_Guard<OV_Mutex> guard(playbackLock_);
        auto it = playbacks_.find(handle);
        if (it == playbacks_.end()) {
            return -1;
        }
        const PlaybackEntry& e = *it->second;
        if (timeOffset == -1) {
            percent = e.sizeKb != 0 ? static_cast<int64_t>(kbOffset) * 100 / e.sizeKb : 0;
        } else {
            const int64_t span = e.endTime - e.startTime;
            percent = span != 0 ? static_cast<int64_t>(timeOffset) * 100 / span : 0;
        }
    }
    return NET_DVR_PlayBackControl(handle, NET_DVR_PLAYSETPOS, static_cast<uint32_t>(percent), nullptr) != 0 ? 0 : -1;
}

int32_t CHikDeviceVisitor::StartRealPlay(int32_t channel, int32_t, IDevMonitorListener* listener, int32_t* handle)
{
    if (channel < 0 || channel >= kChannels) {
        return DV_FAILED;
    }
    if (LiveBusy(channel)) {
        return DV_LIVE_BUSY;
    }
    NET_DVR_CLIENTINFO client{};
    client.lChannel = channel + startChannel();
    const int32_t sdkHandle = NET_DVR_RealPlay(loginHandle_, &client);
    if (sdkHandle == -1) {
        return DV_FAILED;
    }
    auto entry = std::make_unique<LiveEntry>();
    entry->visitor = this;
    entry->listener = listener;
    entry->channel = channel;
    entry->handle = sdkHandle;
    LiveEntry* raw = entry.get();
    AddLive(std::move(entry));
    NET_DVR_SetRealDataCallBack(sdkHandle, &OnLiveData, raw);
    *handle = sdkHandle;
    return DV_OK;
}

int32_t CHikDeviceVisitor::StopRealPlay(int32_t handle)
{
    NET_DVR_SetRealDataCallBack(handle, nullptr, nullptr);
    NET_DVR_StopRealPlay(handle);
    return RemoveLive(handle);
}

int32_t CHikDeviceVisitor::PauseRealPlay(int32_t handle)
{
    return StopRealPlay(handle);
}
