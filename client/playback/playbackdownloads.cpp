/*
 * Turns a choice of recordings into tasks of the download list, either one task per record file or
 * one task for a whole time span. Both ways first look up the stored query behind the request,
 * since the camera's title, id and source come from there or from the alarm's device, and give up
 * with false when it is gone. A task then gets its size and a file index taken from the client,
 * and the list decides whether to accept it. The list window is brought up afterwards.
 */
#include "client/playback/playbackdownloads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>

#include "base/log/clogger.h"
#include "base/ov_api/ov_string.h"
#include "client/playback/playbackfields.h"
#include "client/shell/datastoreeventtext.h"
#include "client/shell/eventtext.h"
#include "client/shell/initlanguage.h"
#include "client/shell/mainwindowservices.h"
#include "client/video/wndvideoinfo.h"
#include "logic/core/logiccodes.h"
#include "logic/core/logicmdl.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "model/datastore/devicecodes.h"
#include "model/datastore/querystore.h"
#include "model/organization/rightcodes.h"
#include "platform/ui/gdi.h"
#include "platform/videownd/videowndctrl.h"
#include "platform/videownd/videowndids.h"
#include "ui/toolkit/messagedlg.h"
#include "ui/toolkit/skincommon.h"

using playbackrules::kGridWindows;
using playbackwnd::Text;

// True means the request was handled, not that a task was added: when the list refuses every file,
// the result is still true and the list is still shown.
bool CPlaybackDownloads::AddFileDownloads(const PLAYBACK_FILE_REQUEST& request, int source)
{
    if (links_.queries == nullptr)
        return false;
    PlaybackDownloadTask base;
    if (source == 2) {
        // The alarm query only has to exist still; the camera is worked out from the first file's
        // device and channel and then shared by all tasks of the request.
        const int32_t sequence = links_.alarmSequence ? links_.alarmSequence() : 0;
        ALARM_QUERY alarm{};
        if (sequence == 0 || links_.queries->GetAlarmQuery(sequence, &alarm) != 0 || request.files.empty())
            return false;
        const RECORD_FILE_ENTRY& first = request.files.front();
        auto device = std::make_unique<DEVICE_INFO>();
        const std::string deviceId = Text(first.deviceId, sizeof(first.deviceId));
        if (!links_.deviceInfo || !links_.deviceInfo(deviceId, device.get())) {
            if (host_.Client().main != nullptr)
                host_.Client().main->ShowNotice(host_.Client().translate("device is not exist!"));
            return false;
        }
        base.cameraTitle = links_.title ? links_.title(deviceId.c_str(), true) : std::string();
        if (device->deviceType == DEVICE_TYPE_IPC) {
            base.cameraId = deviceId;
            // The bound keeps a channel number from the record from reading past the device's
            // channel table; beyond it the camera id stays unset.
            base.isDevice = 1;
        } else if (first.channelNo < static_cast<uint32_t>(kDeviceTableSlots)) {
            base.cameraId = Text(device->channelIds[first.channelNo], sizeof(device->channelIds[first.channelNo]));
        }
    } else {
        RECORD_QUERY query{};
        if (links_.queries->GetRecordQuery(links_.recordSearch->CurrentSequence(), &query) != 0)
            return false;
        base.cameraTitle = links_.title ? links_.title(query.id, query.wholeDevice != 0) : std::string();
        base.cameraId = Text(query.id, sizeof(query.id));
        base.isDevice = query.wholeDevice;
        base.visitor = query.visitor;
        base.source = query.source;
    }
    // Each file gets a task of its own, so three records give three rows with consecutive indexes,
    // such as 7, 8 and 9.
    for (const RECORD_FILE_ENTRY& entry : request.files) {
        PlaybackDownloadTask task = base;
        task.files = {entry};
        task.totalSizeKb = entry.fileLength;
        task.fileIndex = host_.Client().takeFileIndex ? host_.Client().takeFileIndex() : 0;
        // A refused task, such as a record already listed, gives its index back, so the next
        // accepted one leaves no gap in the numbering.
        if (!links_.downloadList->AddTask(task) && host_.Client().returnFileIndex)
            host_.Client().returnFileIndex();
    }
    host_.ShowDownloadList();
    return true;
}

// Needs the query's answer to be stored already, as both the query and its result are read by
// sequence.
bool CPlaybackDownloads::AddTimeSpanDownload(int32_t sequence)
{
    if (links_.queries == nullptr)
        return false;
    RECORD_QUERY query{};
    RECORD_QUERY_RESULT result;
    if (links_.queries->GetRecordQuery(sequence, &query) != 0 ||
        links_.queries->GetRecordQueryResult(sequence, &result) != 0)
        return false;
    // A span without a record is said, as one whose platform records all lie outside it is.
    if (!result.entries || result.entries->empty()) {
        QEL_LOG(LOG_INFO, "playback: no record of %s from %lld to %lld to download",
                Text(query.id, sizeof(query.id)).c_str(), static_cast<long long>(query.beginTime),
                static_cast<long long>(query.endTime));
        host_.Box(host_.Client().translate("No Record"), MB_OK);
        return false;
    }
    PlaybackDownloadTask task;
    task.cameraTitle = links_.title ? links_.title(query.id, query.wholeDevice != 0) : std::string();
    task.cameraId = Text(query.id, sizeof(query.id));
    task.byTime = 1;
    task.startTime = query.beginTime;
    task.endTime = query.endTime;
    task.source = query.source;
    task.isDevice = query.wholeDevice;
    task.visitor = query.visitor;
    task.channel = query.channel;
    const std::vector<RECORD_FILE_ENTRY>* counted = result.entries.get();
    // Only this source without a visitor carries its record files in the task; otherwise the files
    // stay empty and the size is reckoned over the whole result.
    if ((query.source & 0xFF) == 3 && query.visitor == 0) {
        for (const RECORD_FILE_ENTRY& e : *result.entries) {
            task.files.push_back(e);
            // Stops at the first record reaching the span's last second, which relies on records
            // in time order. For a span ending 10:02:02, a record ending 10:02:04 is taken and
            // later ones are left out.
            if (static_cast<int64_t>(e.endTime) >= task.endTime - 1)
                break;
        }
        if (task.files.empty()) {
            host_.Box(host_.Client().translate("No Record"), MB_OK);
            return false;
        }
        counted = &task.files;
    }
    // Counts only the share inside the span: 10:00:02 to 10:02:02 over four-second records at
    // 10:00:00, 10:01:00 and 10:02:00 gives half, whole and half.
    task.totalSizeKb = playbackrules::SpanSizeKb(*counted, task.startTime, task.endTime);
    task.fileIndex = host_.Client().takeFileIndex ? host_.Client().takeFileIndex() : 0;
    if (!links_.downloadList->AddTask(task))
        return false;
    host_.ShowDownloadList();
    return true;
}
