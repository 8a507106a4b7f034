/*
 * Turns the NET_DVR_* calls into calls on one shared devsdk::CDevClient, translating arguments,
 * commands and status codes between the SDK's numbers and those of the wire. A search runs its
 * query on its own thread: the find calls return a handle, NET_DVR_FindNextFile polls it for one
 * file at a time, and NET_DVR_FindClose ends it. A stream is opened with a play call, gets its
 * data call-back through a separate call on the returned handle, and ends with the matching stop
 * call. Failure reasons are kept per thread for NET_DVR_GetLastError.
 */
#include "platform/devsdk/hcnetsdk.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/devsdk/devclient.h"
#include "platform/devsdk/devtime.h"

namespace {

using devwire::MsgType;

// Built at the first call, which C++ makes thread-safe for a local static, so NET_DVR_Init has
// nothing to set up.
devsdk::CDevClient& Client()
{
    static devsdk::CDevClient client(devwire::kDialectVendor, 0);
    return client;
}

// One value per thread: NET_DVR_GetLastError has to be called on the thread whose call failed, and
// threads don't overwrite each other's reason.
thread_local uint32_t t_lastError = NET_DVR_NOERROR;

// Merges wire statuses and the client's own codes into the SDK's smaller set. Both busy states
// give NET_DVR_DEVICE_BUSY, and statuses without a case, such as kNoSuchFile and kBadRequest, end
// as NET_DVR_PARAMETER_ERROR.
uint32_t ErrorOf(uint32_t status)
{
    switch (status) {
        case devwire::kOk:
            return NET_DVR_NOERROR;
        case devwire::kBadPassword:
            return NET_DVR_PASSWORD_ERROR;
        case devwire::kBadUser:
            return NET_DVR_USER_NOT_EXIST;
        case devwire::kUserLocked:
            return NET_DVR_USER_LOCKED;
        case devwire::kTooManyUsers:
            return NET_DVR_OVER_MAXLINK;
        case devwire::kNoRight:
            return NET_DVR_NOENOUGHPRI;
        case devwire::kVersion:
            return NET_DVR_VERSIONNOMATCH;
        case devwire::kDeviceBusy:
        case devwire::kChannelBusy:
            return NET_DVR_DEVICE_BUSY;
        case devwire::kNoSuchChannel:
            return NET_DVR_CHANNEL_ERROR;
        case devwire::kTimeout:
        case devsdk::kNoAnswer:
            return NET_DVR_NETWORK_RECV_TIMEOUT;
        case devsdk::kConnectFailed:
        case devsdk::kLost:
            return NET_DVR_NETWORK_FAIL_CONNECT;
        case devwire::kNotLoggedIn:
        case devsdk::kBadHandle:
            return NET_DVR_NOT_LOGIN;
        default:
            return NET_DVR_PARAMETER_ERROR;
    }
}

int64_t Seconds(const NET_DVR_TIME* t)
{
    return t == nullptr ? -1
                        : devsdk::LocalSeconds(t->dwYear, t->dwMonth, t->dwDay, t->dwHour, t->dwMinute, t->dwSecond);
}

void ToTime(int64_t seconds, NET_DVR_TIME* t)
{
    devsdk::LocalDate(seconds, &t->dwYear, &t->dwMonth, &t->dwDay, &t->dwHour, &t->dwMinute, &t->dwSecond);
}

// A running search: the query runs on a thread of its own; FindNextFile hands out its files.
struct Search {
    // Held by the worker only to store its result, never during the query, so a poll doesn't wait
    // for the device.
    std::mutex lock;
    bool done = false;                       // guarded by lock
    bool failed = false;                     // guarded by lock
    std::vector<devwire::RecordItem> items;  // guarded by lock
    // Index of the item that the next successful NET_DVR_FindNextFile returns; it only moves
    // forward.
    size_t next = 0;                         // guarded by lock
    // Has to be joined before the Search is destroyed, since destroying a joinable std::thread
    // ends the program. NET_DVR_FindClose does this, so every search handle needs closing.
    std::thread worker;
};

// Guards the table and the handle counter, not the searches in it; those have their own lock.
std::mutex g_searchLock;
std::map<int32_t, std::shared_ptr<Search>> g_searches;  // guarded by g_searchLock
int32_t g_nextSearch = 0;                               // guarded by g_searchLock

int32_t StartSearch(int32_t userId, int32_t channel, uint32_t kind, const std::string& card, const NET_DVR_TIME* start,
                    const NET_DVR_TIME* end)
{
    if (channel < 0 || start == nullptr || end == nullptr) {
        t_lastError = NET_DVR_PARAMETER_ERROR;
        return -1;
    }
    // Checked here so that a bad user id is reported at once, not later as NET_DVR_FILE_EXCEPTION.
    if (!Client().IsLoggedIn(userId)) {
        t_lastError = NET_DVR_NOT_LOGIN;
        return -1;
    }
    auto search = std::make_shared<Search>();
    const int64_t from = Seconds(start);
    const int64_t to = Seconds(end);
    // The lambda holds its own reference to the search and copies of the card and times, so it
    // needs nothing of the caller's once this function returns.
    search->worker = std::thread([search, userId, channel, kind, card, from, to] {
        std::vector<devwire::RecordItem> items;
        uint32_t status = 0;
        const bool ok =
            Client().Query(userId, static_cast<uint32_t>(channel), kind, from, to, card, 4000, 0, &items, &status);
        std::lock_guard<std::mutex> guard(search->lock);
        search->items = std::move(items);
        // Failure goes through this flag because t_lastError set on the worker would not be seen
        // by the caller's thread.
        search->failed = !ok;
        search->done = true;
    });
    // The handle enters the table only after worker is set, so a close that finds it also finds
    // the thread to join.
    std::lock_guard<std::mutex> guard(g_searchLock);
    const int32_t handle = g_nextSearch;
    // Wraps to 0 after INT32_MAX, as negative handles would read as failures.
    g_nextSearch = g_nextSearch == INT32_MAX ? 0 : g_nextSearch + 1;
    g_searches[handle] = search;
    t_lastError = NET_DVR_NOERROR;
    return handle;
}

// Wraps a plain function and its user pointer into the client's function type. A null call-back
// stays null, since a wrapper would call through it. The pointer is kept as given, so what it
// points to must live as long as the call-back can run.
devsdk::DataFn DataFnOf(NET_DVR_DATA_CALLBACK fn, void* user)
{
    if (fn == nullptr) {
        return nullptr;
    }
    return [fn, user](int32_t handle, uint32_t type, const uint8_t* data, uint32_t length) {
        fn(handle, type, data, length, user);
    };
}

// Shared opening step of playback and live streams. No data call-back is passed here, because the
// caller attaches it afterwards to the handle returned.
int32_t Start(int32_t userId, MsgType type, const std::vector<uint8_t>& params)
{
    uint32_t status = 0;
    const int32_t handle = Client().StartStream(userId, type, params, nullptr, nullptr, nullptr, &status);
    t_lastError = ErrorOf(status);
    return handle;
}

}  // namespace

int32_t NET_DVR_Init()
{
    return 1;
}

int32_t NET_DVR_Cleanup()
{
    Client().Cleanup();
    // The client object lives on after the clean-up, so the exception call-back is cleared here;
    // otherwise it would still be set after a new NET_DVR_Init.
    Client().SetLostFn(nullptr);
    return 1;
}

int32_t NET_DVR_SetExceptionCallBack(NET_DVR_EXCEPTION_CALLBACK callback, void* user)
{
    if (callback == nullptr) {
        Client().SetLostFn(nullptr);
    } else {
        Client().SetLostFn([callback, user](int32_t login, const std::string&, int32_t) {
            callback(NET_DVR_EXCEPTION_LOST, login, user);
        });
    }
    return 1;
}

uint32_t NET_DVR_GetLastError()
{
    return t_lastError;
}

int32_t NET_DVR_Login(const char* address, uint16_t port, const char* user, const char* password,
                      NET_DVR_DEVICEINFO* info)
{
    if (address == nullptr || user == nullptr || password == nullptr) {
        t_lastError = NET_DVR_PARAMETER_ERROR;
        return -1;
    }
    devsdk::LoginInfo got;
    uint32_t status = 0;
    const int32_t userId = Client().Login(address, port, user, password, &got, &status);
    t_lastError = ErrorOf(status);
    if (userId < 0) {
        return -1;
    }
    if (info != nullptr) {
        std::memset(info, 0, sizeof(*info));
        // Copies at most 48 bytes. A serial that fills the field has no terminating zero; a
        // shorter one is followed by the zeros of the memset.
        std::memcpy(info->sSerialNumber, got.serial.data(),
                    got.serial.size() < sizeof(info->sSerialNumber) ? got.serial.size() : sizeof(info->sSerialNumber));
        // Capped because the field is one byte: 300 channels are reported as 255, where a bare
        // cast would give 44.
        info->byChanNum = static_cast<uint8_t>(got.channels > 255 ? 255 : got.channels);
        info->byStartChan = static_cast<uint8_t>(got.startChannel > 255 ? 255 : got.startChannel);
    }
    return userId;
}

int32_t NET_DVR_Logout(int32_t userId)
{
    const bool ok = Client().Logout(userId);
    t_lastError = ok ? NET_DVR_NOERROR : NET_DVR_NOT_LOGIN;
    return ok ? 1 : 0;
}

// The file types are mapped one by one because the numbers differ: motion is 1 and alarm 2 here,
// the reverse on the wire. NET_DVR_FILE_CARD is refused, as card searches need a number and go
// through NET_DVR_FindFileByCard.
int32_t NET_DVR_FindFile(int32_t userId, int32_t channel, uint32_t fileType, const NET_DVR_TIME* start,
                         const NET_DVR_TIME* end)
{
    uint32_t kind;
    switch (fileType) {
        case NET_DVR_FILE_ALL:
            kind = devwire::kQueryAll;
            break;
        case NET_DVR_FILE_TIMED:
            kind = devwire::kRecordRegular;
            break;
        case NET_DVR_FILE_MOTION:
            kind = devwire::kRecordMotion;
            break;
        case NET_DVR_FILE_ALARM:
            kind = devwire::kRecordAlarm;
            break;
        case NET_DVR_FILE_MANUAL:
            kind = devwire::kRecordManual;
            break;
        default:
            t_lastError = NET_DVR_PARAMETER_ERROR;
            return -1;
    }
    return StartSearch(userId, channel, kind, "", start, end);
}

int32_t NET_DVR_FindFileByCard(int32_t userId, int32_t channel, uint32_t, int32_t needCard, const uint8_t* cardNumber,
                               const NET_DVR_TIME* start, const NET_DVR_TIME* end)
{
    if (needCard == 0 || cardNumber == nullptr) {
        t_lastError = NET_DVR_PARAMETER_ERROR;
        return -1;
    }
    const char* card = reinterpret_cast<const char*>(cardNumber);
    // strnlen stops at 32 bytes, so a card number filling a 32-byte field needs no terminating
    // zero.
    return StartSearch(userId, channel, devwire::kRecordCard, std::string(card, strnlen(card, 32)), start, end);
}

// Never waits for the query: it returns NET_DVR_ISFINDING until the worker is done, and the caller
// asks again. A search with two files then gives NET_DVR_FILE_SUCCESS twice and NET_DVR_NOMOREFILE
// from there on.
int32_t NET_DVR_FindNextFile(int32_t findHandle, NET_DVR_FIND_DATA* out)
{
    std::shared_ptr<Search> search;
    {
        std::lock_guard<std::mutex> guard(g_searchLock);
        auto it = g_searches.find(findHandle);
        if (it == g_searches.end() || out == nullptr) {
            t_lastError = NET_DVR_PARAMETER_ERROR;
            return -1;
        }
        // The copied pointer keeps the search alive after g_searchLock is released, even if
        // another thread closes the handle meanwhile.
        search = it->second;
    }
    std::lock_guard<std::mutex> guard(search->lock);
    if (!search->done) {
        return NET_DVR_ISFINDING;
    }
    if (search->failed) {
        return NET_DVR_FILE_EXCEPTION;
    }
    if (search->next >= search->items.size()) {
        // An empty result is told apart from one that has been read to its end.
        return search->items.empty() ? NET_DVR_FILE_NOFIND : NET_DVR_NOMOREFILE;
    }
    const devwire::RecordItem& item = search->items[search->next++];
    std::memset(out, 0, sizeof(*out));
    // Copies at most 99 characters, so the last byte keeps the zero from the memset and the name
    // is always terminated.
    std::strncpy(out->sFileName, item.name.c_str(), sizeof(out->sFileName) - 1);
    ToTime(item.start, &out->struStartTime);
    ToTime(item.end, &out->struStopTime);
    // The field has 32 bits; a file of 5 GiB is reported as UINT32_MAX rather than as 1 GiB.
    out->dwFileSize = static_cast<uint32_t>(item.size > UINT32_MAX ? UINT32_MAX : item.size);
    return NET_DVR_FILE_SUCCESS;
}

int32_t NET_DVR_FindClose(int32_t findHandle)
{
    std::shared_ptr<Search> search;
    {
        std::lock_guard<std::mutex> guard(g_searchLock);
        auto it = g_searches.find(findHandle);
        if (it == g_searches.end()) {
            return 0;
        }
        search = it->second;
        // Removed under the lock, so of two closes for one handle only one gets to join; the other
        // returns 0.
        g_searches.erase(it);
    }
    // The query ends within the answer time-out.
    if (search->worker.joinable()) {
        // Waits for a query still running, and does so outside g_searchLock so that other searches
        // can go on.
        search->worker.join();
    }
    return 1;
}

int32_t NET_DVR_PlayBackByName(int32_t userId, const char* fileName, void*)
{
    if (fileName == nullptr) {
        t_lastError = NET_DVR_PARAMETER_ERROR;
        return -1;
    }
    devwire::Writer w;
    // Reads at most 100 bytes, the size of sFileName. The zeros are the channel, drive and cluster
    // of the PlayFile layout, leaving the name to identify the file.
    w.Str(std::string(fileName, strnlen(fileName, 100))).U32(0).U32(0).U32(0);
    return Start(userId, MsgType::PlayFile, w.Take());
}

int32_t NET_DVR_PlayBackByTime(int32_t userId, int32_t channel, const NET_DVR_TIME* start, const NET_DVR_TIME* end,
                               void*)
{
    if (channel < 0 || start == nullptr || end == nullptr) {
        t_lastError = NET_DVR_PARAMETER_ERROR;
        return -1;
    }
    devwire::Writer w;
    w.U32(static_cast<uint32_t>(channel)).I64(Seconds(start)).I64(Seconds(end));
    return Start(userId, MsgType::PlayTime, w.Take());
}

int32_t NET_DVR_SetPlayDataCallBack(int32_t handle, NET_DVR_DATA_CALLBACK callback, void* user)
{
    return Client().SetDataFn(handle, DataFnOf(callback, user)) ? 1 : 0;
}

// Translates the command, since the two sets of numbers differ: pause is 3 here and 2 on the wire.
// NET_DVR_PLAYRESTART is sent as resume, not as a new start.
int32_t NET_DVR_PlayBackControl(int32_t handle, uint32_t command, uint32_t inValue, uint32_t* outValue)
{
    devwire::PlayCommand wire;
    switch (command) {
        case NET_DVR_PLAYSTART:
            wire = devwire::kPlayStart;
            break;
        case NET_DVR_PLAYPAUSE:
            wire = devwire::kPlayPause;
            break;
        case NET_DVR_PLAYRESTART:
            wire = devwire::kPlayResume;
            break;
        case NET_DVR_PLAYFAST:
            wire = devwire::kPlayFaster;
            break;
        case NET_DVR_PLAYSLOW:
            wire = devwire::kPlaySlower;
            break;
        case NET_DVR_PLAYNORMAL:
            wire = devwire::kPlayNormal;
            break;
        case NET_DVR_PLAYSETPOS:
            wire = devwire::kPlaySeekPercent;
            break;
        case NET_DVR_PLAYGETPOS:
            wire = devwire::kPlayGetPercent;
            break;
        default:
            t_lastError = NET_DVR_PARAMETER_ERROR;
            return 0;
    }
    uint32_t status = 0;
    int64_t value = 0;
    const bool ok = Client().Control(handle, wire, inValue, &value, &status);
    t_lastError = ErrorOf(status);
    // Only a successful NET_DVR_PLAYGETPOS writes *outValue; for other commands it is left alone
    // and may be null.
    if (ok && command == NET_DVR_PLAYGETPOS && outValue != nullptr) {
        *outValue = static_cast<uint32_t>(value);
    }
    return ok ? 1 : 0;
}

int32_t NET_DVR_StopPlayBack(int32_t handle)
{
    return Client().StopStream(handle) ? 1 : 0;
}

int32_t NET_DVR_RealPlay(int32_t userId, const NET_DVR_CLIENTINFO* client)
{
    if (client == nullptr || client->lChannel < 0) {
        t_lastError = NET_DVR_PARAMETER_ERROR;
        return -1;
    }
    devwire::Writer w;
    // Sends the channel and stream type 0. Of the client structure only lChannel is read, so its
    // link mode and window have no effect.
    w.U32(static_cast<uint32_t>(client->lChannel)).U32(0);
    return Start(userId, MsgType::LiveStart, w.Take());
}

int32_t NET_DVR_SetRealDataCallBack(int32_t handle, NET_DVR_DATA_CALLBACK callback, void* user)
{
    return Client().SetDataFn(handle, DataFnOf(callback, user)) ? 1 : 0;
}

int32_t NET_DVR_StopRealPlay(int32_t handle)
{
    return Client().StopStream(handle) ? 1 : 0;
}
