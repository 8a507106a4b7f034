// CMonitorRecorder: the local recording of live windows: a window's recording started and
// stopped, its rows completed in the local database, the disk checked. It owns the running
// recordings and their count; it reaches the live-video handler only through the host it is
// handed. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "client/localdb/localdatabase.h"
#include "client/video/monitorhost.h"

struct DEVICE_INFO;

class CMonitorRecorder {
public:
    class IHost : public IMonitorHost {
    public:
        // The local database rows are filed into (null: none).
        virtual CLocalDataBase* LocalDataBase() = 0;
        // Sends a window's stop (1002, 1005, 1007) for the camera.
        virtual int SendStop(int32_t code, const std::string& cameraId, int streamType, int window, int32_t slot1) = 0;
    };

    explicit CMonitorRecorder(IHost& host) : host_(host) {}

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

    // The running recordings by channel id, and their count.
    const std::map<std::string, LOCAL_FILE_INFO>& RunningRecords() const { return recordings_; }
    int RecordingCount() const { return recordingCount_; }

private:
    IHost& host_;
    std::map<std::string, LOCAL_FILE_INFO> recordings_;
    int recordingCount_ = 0;
};
