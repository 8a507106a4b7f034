/*
 * Adapts a C-style interface of plain handles, fixed-size structs and function pointers to one
 * shared devsdk client. A login yields the handle that queries and streams need, and starting a
 * stream yields the handle that stop, pause, seek and the live data call-back take. Requests are
 * checked and converted here, and query results are copied back into the caller's buffer. Where
 * the client gives a status, it is translated to a QK_ code and kept per thread.
 */
#include "platform/devsdk/qknetsdk.h"

#include <cstring>
#include <string>

#include "platform/devsdk/devclient.h"
#include "platform/devsdk/devtime.h"

namespace {

using devwire::MsgType;

// Built on first use and shared by every call, because a handle means something only to the client
// that issued it.
devsdk::CDevClient& Client()
{
    static devsdk::CDevClient client(devwire::kDialectMaker, 1);
    return client;
}

// Each thread has its own value, so QKNet_GetLastError must run on the same thread as the call
// that failed.
thread_local uint32_t t_lastError = QK_NOERROR;

// Takes both the statuses of the wire protocol (devwire) and the client's own (devsdk) in one
// switch, so the two sets must not share a value. Several statuses fold into one code, and an
// unlisted one comes out as QK_ERR_PARAMETER.
uint32_t ErrorOf(uint32_t status)
{
    switch (status) {
        case devwire::kOk:
            return QK_NOERROR;
        case devwire::kBadUser:
            return QK_ERR_USER;
        case devwire::kBadPassword:
            return QK_ERR_PASSWORD;
        case devwire::kUserLocked:
            return QK_ERR_LOCKED;
        case devwire::kTooManyUsers:
            return QK_ERR_USERS;
        case devwire::kNoRight:
            return QK_ERR_RIGHT;
        case devwire::kVersion:
            return QK_ERR_VERSION;
        case devwire::kDeviceBusy:
            return QK_ERR_BUSY;
        case devwire::kChannelBusy:
        case devwire::kNoSuchChannel:
            return QK_ERR_CHANNEL;
        case devwire::kTimeout:
        case devsdk::kNoAnswer:
            return QK_ERR_TIMEOUT;
        case devsdk::kConnectFailed:
        case devsdk::kLost:
            return QK_ERR_CONNECT;
        default:
            return QK_ERR_PARAMETER;
    }
}

// A null time becomes -1. QKNet_QueryRecord passes that on for a missing bound, while
// QKNet_PlayBackByTime refuses null before it gets here.
int64_t Seconds(const QK_TIME* t)
{
    return t == nullptr ? -1 : devsdk::LocalSeconds(t->year, t->month, t->day, t->hour, t->minute, t->second);
}

void ToTime(int64_t seconds, QK_TIME* t)
{
    devsdk::LocalDate(seconds, &t->year, &t->month, &t->day, &t->hour, &t->minute, &t->second);
}

devsdk::DataFn DataFnOf(QK_DATA_CALLBACK fn, void* user)
{
    // An empty DataFn has to stay empty: a lambda around a null pointer would look callable and
    // crash on the first block.
    if (fn == nullptr) {
        return nullptr;
    }
    // The user pointer is captured as it is, so what it points to must outlive the stream. The
    // call-back's return value is dropped.
    return [fn, user](int32_t handle, uint32_t type, const uint8_t* data, uint32_t length) {
        fn(handle, type, data, length, user);
    };
}

int32_t StartPlayback(int32_t login, MsgType type, const std::vector<uint8_t>& params, QK_POS_CALLBACK pos,
                      void* posUser, QK_DATA_CALLBACK data, void* dataUser)
{
    devsdk::PosFn posFn;
    if (pos != nullptr) {
        posFn = [pos, posUser](int32_t handle, int64_t total, int64_t position) {
            // A negative position marks the end and must be kept apart: -1 / 1024 is 0 in integer
            // division and would read as nothing received. Other values round down to KB, so 1535
            // gives 1.
            const int32_t received = position < 0 ? -1 : static_cast<int32_t>(position / 1024);
            pos(handle, static_cast<int32_t>(total / 1024), received, posUser);
        };
    }
    uint32_t status = 0;
    int64_t total = 0;
    const int32_t handle = Client().StartStream(login, type, params, DataFnOf(data, dataUser), posFn, &total, &status);
    // The client reports failure with a negative handle, this interface with 0.
    if (handle < 0) {
        t_lastError = ErrorOf(status);
        return 0;
    }
    return handle;
}

}  // namespace

// Only sets or clears the disconnect call-back; the client itself needs no start-up here. A later
// call replaces the earlier call-back.
int32_t QKNet_Init(QK_DISCONNECT_CALLBACK disconnect, void* user)
{
    if (disconnect == nullptr) {
        Client().SetLostFn(nullptr);
    } else {
        // The address text belongs to the client's string, so the call-back must copy it if it
        // needs it after returning.
        Client().SetLostFn([disconnect, user](int32_t login, const std::string& address, int32_t port) {
            disconnect(login, address.c_str(), port, user);
        });
    }
    return 1;
}

int32_t QKNet_Cleanup()
{
    // The disconnect call-back is still set while the client cleans up and is cleared only
    // afterwards.
    Client().Cleanup();
    Client().SetLostFn(nullptr);
    return 1;
}

int32_t QKNet_Login(const char* address, int32_t port, const char* user, const char* password, int32_t, void*,
                    QK_DEVICE_INFO* info, int32_t* error)
{
    if (address == nullptr || user == nullptr || password == nullptr) {
        t_lastError = QK_ERR_PARAMETER;
        if (error != nullptr) {
            *error = static_cast<int32_t>(t_lastError);
        }
        return 0;
    }
    devsdk::LoginInfo got;
    uint32_t status = 0;
    const int32_t login = Client().Login(address, port, user, password, &got, &status);
    // *error gets the same value as the last error on success too, so a caller may test either. On
    // failure info is left untouched.
    t_lastError = login < 0 ? ErrorOf(status) : QK_NOERROR;
    if (error != nullptr) {
        *error = static_cast<int32_t>(t_lastError);
    }
    if (login < 0) {
        return 0;
    }
    if (info != nullptr) {
        // Only the serial and the channel count are known; the zeroing makes the other fields read
        // 0 and ends a serial cut to 47 characters.
        std::memset(info, 0, sizeof(*info));
        std::strncpy(info->serial, got.serial.c_str(), sizeof(info->serial) - 1);
        // Clamped because the field is one byte: 300 channels would otherwise wrap to 44.
        info->channels = static_cast<uint8_t>(got.channels > 255 ? 255 : got.channels);
    }
    return login;
}

int32_t QKNet_Logout(int32_t login)
{
    return Client().Logout(login) ? 1 : 0;
}

int32_t QKNet_QueryRecord(int32_t login, int32_t channel, int32_t type, const QK_TIME* start, const QK_TIME* end,
                          const char* card, QK_RECORD* buffer, int32_t bufferSize, int32_t* count, int32_t timeLimitMs,
                          int32_t)
{
    // Query types and record kinds are numbered differently (a card is 4 in a query but 3 in a
    // record), so the type is mapped, never passed through.
    uint32_t kind;
    switch (type) {
        case QK_QUERY_ALL:
            kind = devwire::kQueryAll;
            break;
        case QK_QUERY_ALARM:
            kind = devwire::kRecordAlarm;
            break;
        case QK_QUERY_MOTION:
            kind = devwire::kRecordMotion;
            break;
        case QK_QUERY_CARD:
            kind = devwire::kRecordCard;
            break;
        default:
            t_lastError = QK_ERR_PARAMETER;
            return 0;
    }
    // A negative bufferSize must be stopped here, as the unsigned cast below would turn it into a
    // huge capacity.
    if (buffer == nullptr || count == nullptr || bufferSize < 0 || channel < 0) {
        t_lastError = QK_ERR_PARAMETER;
        return 0;
    }
    // Whole records only: 1000 bytes hold 5 records of 196 bytes and the last 20 bytes stay
    // unused.
    const uint32_t capacity = static_cast<uint32_t>(bufferSize) / sizeof(QK_RECORD);
    std::vector<devwire::RecordItem> items;
    uint32_t status = 0;
    if (!Client().Query(login, static_cast<uint32_t>(channel), kind, Seconds(start), Seconds(end),
                        card != nullptr ? card : "", capacity, timeLimitMs, &items, &status)) {
        // A query that runs out of time has its own code, unlike the QK_ERR_TIMEOUT that ErrorOf
        // gives for the same statuses. *count is not written on failure.
        t_lastError =
            (status == devsdk::kNoAnswer || status == devwire::kTimeout) ? QK_ERR_QUERY_TIMEOUT : ErrorOf(status);
        return 0;
    }
    *count = 0;
    for (const devwire::RecordItem& item : items) {
        // Checked again although the capacity went with the query, so the caller's buffer holds
        // whatever number of items comes back.
        if (static_cast<uint32_t>(*count) >= capacity) {
            break;
        }
        QK_RECORD& r = buffer[*count];
        std::memset(&r, 0, sizeof(r));
        r.channel = item.channel;
        std::strncpy(r.fileName, item.name.c_str(), sizeof(r.fileName) - 1);
        // Rounds up to whole KB: 1 byte gives 1, 1025 bytes give 2 and an empty file gives 0.
        r.fileSize = static_cast<uint32_t>((item.size + 1023) / 1024);
        ToTime(item.start, &r.start);
        ToTime(item.end, &r.end);
        r.drive = item.drive;
        r.cluster = item.cluster;
        r.type = static_cast<uint8_t>(item.kind);
        ++*count;
    }
    t_lastError = QK_NOERROR;
    return 1;
}

uint32_t QKNet_GetLastError()
{
    return t_lastError;
}

int32_t QKNet_PlayBackByRecordFile(int32_t login, const QK_RECORD* record, int32_t, QK_POS_CALLBACK pos, void* posUser,
                                   QK_DATA_CALLBACK data, void* dataUser)
{
    if (record == nullptr) {
        t_lastError = QK_ERR_PARAMETER;
        return 0;
    }
    // The device finds the file by channel and start cluster; the name is not needed.
    devwire::Writer w;
    // The record comes from the caller, so a name that fills all 128 bytes without a terminator
    // must not be read past its end.
    w.Str(std::string(record->fileName, strnlen(record->fileName, sizeof(record->fileName))))
        .U32(record->channel)
        .U32(record->drive)
        .U32(record->cluster);
    return StartPlayback(login, MsgType::PlayFile, w.Take(), pos, posUser, data, dataUser);
}

int32_t QKNet_PlayBackByTime(int32_t login, int32_t channel, const QK_TIME* start, const QK_TIME* end, int32_t,
                             QK_POS_CALLBACK pos, void* posUser, QK_DATA_CALLBACK data, void* dataUser)
{
    if (channel < 0 || start == nullptr || end == nullptr) {
        t_lastError = QK_ERR_PARAMETER;
        return 0;
    }
    devwire::Writer w;
    w.U32(static_cast<uint32_t>(channel)).I64(Seconds(start)).I64(Seconds(end));
    return StartPlayback(login, MsgType::PlayTime, w.Take(), pos, posUser, data, dataUser);
}

int32_t QKNet_StopPlayBack(int32_t handle)
{
    return Client().StopStream(handle) ? 1 : 0;
}

int32_t QKNet_PausePlayBack(int32_t handle, int32_t pause)
{
    uint32_t status = 0;
    // Any nonzero pause value pauses and 0 resumes.
    const bool ok =
        Client().Control(handle, pause != 0 ? devwire::kPlayPause : devwire::kPlayResume, 0, nullptr, &status);
    t_lastError = ErrorOf(status);
    return ok ? 1 : 0;
}

int32_t QKNet_SeekPlayBack(int32_t handle, int32_t timeOffset, int32_t kbOffset)
{
    uint32_t status = 0;
    // A time offset wins unless it is -1: (30, 500) seeks with 30 seconds and ignores the 500,
    // (-1, 500) seeks with 500 KB.
    const bool ok = timeOffset != -1 ? Client().Control(handle, devwire::kPlaySeekSeconds, timeOffset, nullptr, &status)
                                     : Client().Control(handle, devwire::kPlaySeekKb, kbOffset, nullptr, &status);
    t_lastError = ErrorOf(status);
    return ok ? 1 : 0;
}

int32_t QKNet_RealPlay(int32_t login, int32_t channel, int32_t, int32_t)
{
    if (channel < 0) {
        t_lastError = QK_ERR_PARAMETER;
        return 0;
    }
    devwire::Writer w;
    w.U32(static_cast<uint32_t>(channel)).U32(0);
    uint32_t status = 0;
    // Live streams start with no data call-back; QKNet_SetRealDataCallBack attaches one to the
    // returned handle.
    const int32_t handle =
        Client().StartStream(login, MsgType::LiveStart, w.Take(), nullptr, nullptr, nullptr, &status);
    t_lastError = ErrorOf(status);
    return handle < 0 ? 0 : handle;
}

int32_t QKNet_SetRealDataCallBack(int32_t handle, QK_DATA_CALLBACK data, void* user)
{
    return Client().SetDataFn(handle, DataFnOf(data, user)) ? 1 : 0;
}

int32_t QKNet_StopRealPlay(int32_t handle)
{
    return Client().StopStream(handle) ? 1 : 0;
}
