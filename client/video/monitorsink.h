// What the live-video handler asks of the video grid (IMonitorSink, the grid implements it), and
// the windows' cameras the grid hands over to be kept across a reconnect (MonitorWindowsTask).
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/wintypes.h"

// The windows' cameras kept across a reconnect: one item per window from the first one.
struct MonitorWindowsTask {
    struct Item {
        std::string cameraId;
        int32_t streamType = 1;
        int32_t stayTime = 10;
        int32_t preset = -1;
    };
    int32_t windowCount = 0;
    std::vector<Item> items;  // items[k] belongs to window first + k; an empty camera id: none
    void Clear()
    {
        windowCount = 0;
        items.clear();
    }
};

// The grid's timer of the local-record disk check.
constexpr UINT_PTR kDiskCheckTimer = 37;

class IMonitorSink {
public:
    virtual ~IMonitorSink() = default;
    virtual UINT_PTR SetWindowTimer(UINT_PTR id, UINT elapse, void* procedure) = 0;
    virtual BOOL KillWindowTimer(UINT_PTR id) = 0;
    virtual int CheckDiskSpace(const std::string& path) = 0;
    virtual void SetLayout(int count, int flag) = 0;
    virtual int GrowLayoutToFit() = 0;
    virtual int FindWindowByHandle(int32_t handle, int* window, int* subWindow) = 0;
    virtual int FillTaskFromShownWindows(MonitorWindowsTask* task, int* first) = 0;
    virtual int SelectNextWindow() = 0;
};
