// CMonitorRecorder: the live-video handler's local recording: a window's recording started and
// stopped, its records completed in the local database, the disk checked. The handler keeps the
// state; this class holds the code. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "client/video/monitorhandler.h"

class CMonitorRecorder {
public:
    explicit CMonitorRecorder(CMonitorHandler& owner) : owner_(owner) {}

    // The camera's device, channel number and channel record; false when any is missing.
    bool ResolveRecordCamera(const std::string& cameraId, DEVICE_INFO* device, std::string* channelId,
                             std::string* channelName);
    int ToggleLocalRecord(int window);
    void OnRecordStarted(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    // The recordings a stopped camera or device ends become database rows.
    void CompleteRecords(const std::string& cameraId);
    void CompleteRecord(LOCAL_FILE_INFO row);
    void CheckRecordDisk();
    int SaveLocalFileRecord(const LOCAL_FILE_INFO& info);

private:
    CMonitorHandler& owner_;
};
