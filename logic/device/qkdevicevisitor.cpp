#include "logic/device/qkdevicevisitor.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/log/clogger.h"
#include "base/ov_api/ov_number.h"
#include "base/ov_api/ov_string.h"
#include "platform/devsdk/devtime.h"
#include "platform/devsdk/qknetsdk.h"

namespace {

// The SDK's login errors and what the visitor reports for them.
constexpr struct {
    int32_t sdkError;
    int32_t result;
} kLoginErrors[] = {
    {QK_ERR_PASSWORD, 5}, {QK_ERR_USER, 4},  {QK_ERR_TIMEOUT, 3}, {QK_ERR_LOCKED, 6},
    {QK_ERR_USERS, 7},    {QK_ERR_RIGHT, 8}, {QK_ERR_VERSION, 9}, {QK_ERR_BUSY, 2},
};

bool ToQkTime(int64_t seconds, QK_TIME* t)
{
    if (seconds < 0 || seconds > UINT32_MAX) {
        return false;
    }
    devsdk::LocalDate(seconds, &t->year, &t->month, &t->day, &t->hour, &t->minute, &t->second);
    return true;
}

int64_t FromQkTime(const QK_TIME& t)
{
    const int64_t s = devsdk::LocalSeconds(t.year, t.month, t.day, t.hour, t.minute, t.second);
    return s < 0 ? 0 : s;
}

int32_t EntryTypeOf(uint8_t sdkType)
{
    switch (sdkType) {
        case QK_RECORD_ALARM:
            return RECORD_QUERY_ALARM;
        case QK_RECORD_MOTION:
            return RECORD_QUERY_MOTION;
        case QK_RECORD_CARD:
            return RECORD_QUERY_CARD;
        default:
            return RECORD_QUERY_REGULAR;
    }
}

}  // namespace

CQKDeviceVisitor::CQKDeviceVisitor(const char* deviceId, const char* address, int32_t port, const char* user,
                                   const char* password, int32_t flag)
    : CDeviceVisitor(DEVICE_MAKER_QK, deviceId, address, port, user, password, flag)
{
}

CQKDeviceVisitor::~CQKDeviceVisitor()
{
    Logout();
    FreeEntries();
}

int32_t CQKDeviceVisitor::Poll(int64_t)
{
    return 0;
}

bool CQKDeviceVisitor::IsLoggedIn()
{
    return loginHandle_ != 0;
}

int32_t CQKDeviceVisitor::MapLoginError(int32_t sdkError)
{
    for (const auto& e : kLoginErrors) {
        if (e.sdkError == sdkError) {
            return e.result;
        }
    }
    return DV_FAILED;
}

int32_t CQKDeviceVisitor::Login()
{
    QK_DEVICE_INFO info{};
    int32_t error = 0;
    loginHandle_ = QKNet_Login(address_, static_cast<uint16_t>(port_), user_, password_, 1, nullptr, &info, &error);
    if (loginHandle_ == 0 && error == QK_ERR_BUSY) {
        loginHandle_ = QKNet_Login(address_, static_cast<uint16_t>(port_), user_, password_, 1, nullptr, &info, &error);
    }
    if (loginHandle_ == 0) {
        QEL_LOG(LOG_INFO, "device %s: login to %s:%d failed, error %d", deviceId_, address_, port_, error);
        return MapLoginError(error);
    }
    std::memcpy(deviceInfo_, &info, sizeof(info));
    return DV_OK;
}

void CQKDeviceVisitor::Logout()
{
    if (loginHandle_ != 0) {
        QKNet_Logout(loginHandle_);
        loginHandle_ = 0;
    }
}

void CQKDeviceVisitor::CardText(const char* card, char out[32])
{
    const size_t length = card != nullptr ? std::strlen(card) : 0;
    std::memset(out, 0, 32);
    if (length < 20) {
        std::memset(out, 'F', 20 - length);
        std::memcpy(out + 20 - length, card, length);
    } else {
        std::memcpy(out, card, length < 31 ? length : 31);
    }
}

int32_t CQKDeviceVisitor::QueryRecord(int32_t channel, int32_t recordType, int64_t startTime, int64_t endTime,
                                      const char* cardNumber, RECORD_ENTRY* entries, int32_t capacity, int32_t* count,
                                      int32_t timeLimitMs)
{
    *count = 0;
    int32_t sdkType;
    switch (recordType) {
        case RECORD_QUERY_ALL:
        case RECORD_QUERY_REGULAR:
            sdkType = QK_QUERY_ALL;
            break;
        case RECORD_QUERY_ALARM:
            sdkType = QK_QUERY_ALARM;
            break;
        case RECORD_QUERY_MOTION:
            sdkType = QK_QUERY_MOTION;
            break;
        case RECORD_QUERY_CARD:
            sdkType = QK_QUERY_CARD;
            break;
        default:
            return DV_FAILED;
    }
    char card[32] = {};
    if (recordType == RECORD_QUERY_CARD) {
        CardText(cardNumber, card);
    } else if (cardNumber != nullptr) {
        OV_CopyString(card, cardNumber);
    }
    QK_TIME start{};
    QK_TIME end{};
    if (capacity <= 0 || !ToQkTime(startTime, &start) || !ToQkTime(endTime, &end)) {
        return DV_FAILED;
    }
    std::vector<QK_RECORD> records(static_cast<size_t>(capacity));
    int32_t found = 0;
    if (QKNet_QueryRecord(loginHandle_, channel, sdkType, &start, &end, card, records.data(),
                          static_cast<int32_t>(records.size() * sizeof(QK_RECORD)), &found, timeLimitMs, 0) == 0) {
        return QKNet_GetLastError() == QK_ERR_QUERY_TIMEOUT ? DV_TIMEOUT : DV_FAILED;
    }
    if (found > capacity) {
        found = capacity;
    }
    for (int32_t i = 0; i < found; ++i) {
        const QK_RECORD& r = records[static_cast<size_t>(i)];
        RECORD_ENTRY& e = entries[i];
        std::memset(&e, 0, sizeof(e));
        e.source = kDeviceRecordSource;
        e.type = static_cast<uint8_t>(EntryTypeOf(r.type));
        e.beginTime = static_cast<uint32_t>(FromQkTime(r.start));
        e.endTime = static_cast<uint32_t>(FromQkTime(r.end));
        e.fileLength = static_cast<int32_t>(r.fileSize);
        std::snprintf(e.fileName, sizeof(e.fileName), "%u-%u-%u-%u-%u-%u", r.channel, r.drive, r.cluster, r.fileSize,
                      e.beginTime, e.endTime);
    }
    *count = found;
    return DV_OK;
}

bool CQKDeviceVisitor::ParseFileKey(const char* key, uint32_t fields[6])
{
    const char* p = key;
    for (int i = 0; i < 6; ++i) {
        const char* dash = i < 5 ? std::strchr(p, '-') : p + std::strlen(p);
        if (dash == nullptr || dash - p > 10 || dash == p) {
            return false;
        }
        char digits[11] = {};
        std::memcpy(digits, p, static_cast<size_t>(dash - p));
        for (const char* d = digits; *d != '\0'; ++d) {
            if (*d < '0' || *d > '9') {
                return false;
            }
        }
        fields[i] = OV_StrToUL(digits, nullptr, 10);
        p = dash + 1;
    }
    return true;
}

int32_t CQKDeviceVisitor::OnData(int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length, void* user)
{
    auto* entry = static_cast<PlaybackEntry*>(user);
    return entry->visitor->DeliverPlayback(entry, handle, dataType, data, length);
}

int32_t CQKDeviceVisitor::OnLiveData(int32_t handle, uint32_t dataType, const uint8_t* data, uint32_t length,
                                     void* user)
{
    auto* entry = static_cast<LiveEntry*>(user);
    return entry->visitor->DeliverLive(entry, handle, dataType, data, length);
}

void CQKDeviceVisitor::OnPosition(int32_t handle, int32_t totalKb, int32_t receivedKb, void* user)
{
    auto* entry = static_cast<PlaybackEntry*>(user);
    entry->sizeKb = totalKb;
    if (entry->listener != nullptr) {
        entry->listener->OnPlaybackPos(handle, totalKb, receivedKb);
    }
}

int32_t CQKDeviceVisitor::StartPlayback(std::unique_ptr<PlaybackEntry> entry, int32_t sdkHandle, int32_t* handle)
{
    if (sdkHandle == 0) {
        return DV_FAILED;  // the entry goes with the failed start
    }
    entry->handle = sdkHandle;
    *handle = sdkHandle;
    AddPlayback(std::move(entry));
    return DV_OK;
}

int32_t CQKDeviceVisitor::PlayBackByFile(const RECORD_ENTRY* record, IDevPlaybackListener* listener, int32_t* handle)
{
    uint32_t f[6];
    char key[sizeof(record->fileName) + 1] = {};
    std::memcpy(key, record->fileName, sizeof(record->fileName));
    if (!ParseFileKey(key, f)) {
        return DV_FAILED;
    }
    QK_RECORD sdk{};
    sdk.channel = f[0];
    sdk.drive = f[1];
    sdk.cluster = f[2];
    sdk.fileSize = f[3];
    if (!ToQkTime(f[4], &sdk.start) || !ToQkTime(f[5], &sdk.end)) {
        return DV_FAILED;
    }
    const int32_t channel = static_cast<int32_t>(f[0]);
    if (f[0] >= static_cast<uint32_t>(kChannels)) {
        return DV_FAILED;
    }
    if (PlaybackBusy(channel)) {
        return DV_PLAYBACK_BUSY;
    }
    auto entry = std::make_unique<PlaybackEntry>();
    entry->visitor = this;
    entry->listener = listener;
    entry->channel = channel;
    entry->sizeKb = record->fileLength;
    const int32_t sdkHandle =
        QKNet_PlayBackByRecordFile(loginHandle_, &sdk, 0, &OnPosition, entry.get(), &OnData, entry.get());
    return StartPlayback(std::move(entry), sdkHandle, handle);
}

int32_t CQKDeviceVisitor::PlayBackByTime(int32_t channel, int64_t startTime, int64_t endTime,
                                         IDevPlaybackListener* listener, int32_t* handle)
{
    if (channel < 0 || channel >= kChannels) {
        return DV_FAILED;
    }
    if (PlaybackBusy(channel)) {
        return DV_PLAYBACK_BUSY;
    }
    QK_TIME start{};
    QK_TIME end{};
    if (!ToQkTime(startTime, &start) || !ToQkTime(endTime, &end)) {
        return DV_FAILED;
    }
    auto entry = std::make_unique<PlaybackEntry>();
    entry->visitor = this;
    entry->listener = listener;
    entry->channel = channel;
    entry->startTime = startTime;
    entry->endTime = endTime;
    const int32_t sdkHandle =
        QKNet_PlayBackByTime(loginHandle_, channel, &start, &end, 0, &OnPosition, entry.get(), &OnData, entry.get());
    return StartPlayback(std::move(entry), sdkHandle, handle);
}

int32_t CQKDeviceVisitor::StopPlayBack(int32_t handle)
{
    QKNet_StopPlayBack(handle);
    return RemovePlayback(handle);
}

int32_t CQKDeviceVisitor::PausePlayBack(int32_t handle, int32_t pause)
{
    return QKNet_PausePlayBack(handle, pause);
}

int32_t CQKDeviceVisitor::SeekPlayBack(int32_t handle, int32_t timeOffset, int32_t kbOffset)
{
    return QKNet_SeekPlayBack(handle, timeOffset, kbOffset) != 0 ? 0 : -1;
}

int32_t CQKDeviceVisitor::StartRealPlay(int32_t channel, int32_t, IDevMonitorListener* listener, int32_t* handle)
{
    if (channel < 0 || channel >= kChannels) {
        return DV_FAILED;
    }
    if (LiveBusy(channel)) {
        return DV_LIVE_BUSY;
    }
    auto entry = std::make_unique<LiveEntry>();
    entry->visitor = this;
    entry->listener = listener;
    entry->channel = channel;
    const int32_t sdkHandle = QKNet_RealPlay(loginHandle_, channel, 0, 0);
    if (sdkHandle == 0) {
        return DV_FAILED;
    }
    entry->handle = sdkHandle;
    LiveEntry* raw = entry.get();
    AddLive(std::move(entry));
    QKNet_SetRealDataCallBack(sdkHandle, &OnLiveData, raw);
    *handle = sdkHandle;
    return DV_OK;
}

int32_t CQKDeviceVisitor::StopRealPlay(int32_t handle)
{
    QKNet_StopRealPlay(handle);
    return RemoveLive(handle);
}

int32_t CQKDeviceVisitor::PauseRealPlay(int32_t handle)
{
    return StopRealPlay(handle);
}
