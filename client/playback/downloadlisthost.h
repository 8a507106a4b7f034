// DownloadListHost: what the playback window's download list asks of the rest of the client (the
// logic module's requests, the data store, the local database, the configuration and the main
// window), given to the list and to the classes it owns. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "client/localdb/localdatabase.h"
#include "client/shell/clientcontext.h"
#include "logic/core/logicmessage.h"
#include "model/datastore/datastorerecords.h"
#include "platform/ui/wintypes.h"

class CDataCenter;
class CQueryStore;

// The download requests the list sends (kind 0) are LOT_Play_Start, LOT_Play_Stop and LOT_Play_Seek.

// What the download list asks of the rest of the client. Unset hooks answer "no" (a failed
// look-up, right 2, nothing sent).
struct DownloadListHost {
    // The logic module's request sender (the main window's SendCommand).
    std::function<int(const LOGIC_COMMAND&)> sendCommand;
    // Where the engine reads the download requests from (the data store).
    CQueryStore* requests = nullptr;
    CLocalDataBase* database = nullptr;
    // Data store look-ups: 0 and the record, else nonzero.
    std::function<int(const char* id, bool isDevice, DEVICE_INFO* out)> deviceInfoOf;
    std::function<int(const char* id, DEVICE_INFO* out, int32_t* number)> resolveDeviceOrChannel;
    std::function<int(const char* channelId, CHANNEL_INFO* out)> channelInfo;
    // The download right (9021) of the camera: 0 allowed, 1 no right, 2 an id the store lacks.
    std::function<int(const std::string& id, bool isDevice, bool visitor)> checkRight;
    std::function<std::string(const std::string& id, bool isDevice)> title;
    // The id of the device's department in the organisation tree.
    std::function<std::string(const std::string& deviceId)> departmentOf;
    // Files a local file row (the window actions' SaveLocalFileRecord): 0 or an error.
    std::function<int(const LOCAL_FILE_INFO&)> saveLocalFileRecord;
    // The record folder of the configuration (with or without a final "/").
    std::function<std::string()> recordFolder;
    // The configuration's interlocked counter: a new download id.
    std::function<int32_t()> nextId;
    // Free bytes of the drive holding the folder.
    std::function<uint64_t(const std::string& folder)> freeSpace;
    // The main window's notice.
    std::function<void(const std::string& text)> notice;
    // The playback window shows the list.
    std::function<void()> showList;
    // The clock, seconds since 1970.
    std::function<int64_t()> now;
    Translator translate;
    // The check timer's period ([TimeOutSet] "Download_Check"); 0: the timer is not started and
    // the owner calls CheckTasks itself.
    UINT checkPeriodMs = 2000;
};

// The data store's look-ups of a host, over the store that the logic module reads too.
void UseDataCenter(DownloadListHost* host, CDataCenter* store);
