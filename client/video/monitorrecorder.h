// CMonitorRecorder: the local recording of live windows: a window's recording started and
// stopped, its rows completed in the local database, the disk checked. It owns the running
// recordings and their count; it is handed what the live-video handler is wired to (the grid,
// the control, the data store, the context, the local database, the command and notice routes).
// UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "client/localdb/localdatabase.h"
#include "client/video/monitorwiring.h"

struct DEVICE_INFO;

class CMonitorRecorder {
public:
    explicit CMonitorRecorder(const MonitorWiring& wiring) : wiring_(wiring) {}

    // The camera's device, channel number and channel record; false when any is missing. The
    // device's title and department id come too when asked for (read from its node under the
    // data store's index lock: the node itself is not to be read after this returns).
    bool ResolveRecordCamera(const std::string& cameraId, DEVICE_INFO* device, std::string* channelId,
                             std::string* channelName, std::string* deviceTitle = nullptr,
                             std::string* departmentId = nullptr);
    int ToggleLocalRecord(int window);
    void OnRecordStarted(const LOGIC_COMMAND& request, const LOGIC_COMMAND& answer);
    // The recordings a stopped camera or device ends become database rows.
    void CompleteRecords(const std::string& cameraId);
    void CompleteRecord(LOCAL_FILE_INFO row);
    void CheckRecordDisk();
    int SaveLocalFileRecord(const LOCAL_FILE_INFO& info);

    // The running recordings by channel id, and their count.
    const std::map<std::string, LOCAL_FILE_INFO>& RunningRecords() const { return recordings_; }
    int RecordingCount() const { return recordingCount_; }

private:
    const MonitorWiring& wiring_;
    std::map<std::string, LOCAL_FILE_INFO> recordings_;
    int recordingCount_ = 0;
};
