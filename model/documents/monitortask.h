// A monitor task: a window tour. For each of up to 64 display windows an ordered list of cameras,
// each with the stream to open, how long it stays and an optional PTZ preset.
#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "model/documents/doccursor.h"

struct MonitorTaskItem {
    char channelId[32] = {};
    int32_t streamType = 0;  // 1 main stream, any other value sub stream
    int32_t stayTime = 0;    // seconds
    int32_t preset = -1;     // -1: no preset
    char deviceId[32] = {};
    int32_t number = -1;     // -1: none
    int32_t deviceType = 0;  // 0: none
    char text[256] = {};
    char deviceInfo[256] = {};

    std::unique_ptr<MonitorTaskItem> Clone() const { return std::make_unique<MonitorTaskItem>(*this); }
};

class MonitorTaskWindow {
public:
    explicit MonitorTaskWindow(int32_t windowIndex) : index(windowIndex) {}

    // Appends an item with the defaults, the channel id (cut to 31 characters) and the values.
    MonitorTaskItem* AddItem(const char* channelId, int32_t streamType, int32_t stayTime, int32_t preset);
    void ClearItems();  // both cursors back to the end
    MonitorTaskItem* GetFirstItem();
    MonitorTaskItem* GetNextItem();
    // The play cursor: `started` false gives the first item; true gives the next one, back to the
    // first after the last (or when the cursor stands at the end). Null for an empty list.
    MonitorTaskItem* GetNextItemCyclic(bool started);
    std::unique_ptr<MonitorTaskWindow> Clone() const;
    int GetItemCount() const { return static_cast<int>(items_.size()); }

    int32_t index;  // 0-based; written as wndNO = index + 1

private:
    using Items = std::list<std::unique_ptr<MonitorTaskItem>>;
    Items items_;
    docxml::Cursor<Items> itemCursor_;
    docxml::Cursor<Items> playCursor_;
};

class MonitorTask {
public:
    static constexpr int kMaxWindows = 64;

    // Copies the values (name cut to 63 characters); all slots empty.
    MonitorTask(int32_t taskId, const char* taskName, int32_t windows);
    ~MonitorTask();
    MonitorTask(const MonitorTask&) = delete;
    MonitorTask& operator=(const MonitorTask&) = delete;

    // Slot 0 to 63; null for any other index or an empty slot.
    MonitorTaskWindow* GetWindow(int index);
    // -1 above 64; else sets the count and fills every empty slot below it (windows at or above
    // the count stay).
    int CreateWindows(int count);
    // -1 above 64; frees the windows from count on, or adds windows up to count, then sets it.
    int SetWindowCount(int count);
    void ClearWindows();  // window count 0
    // -1 for null; else deep copies of the other's windows, its id, name and window count.
    int CopyFrom(const MonitorTask* other);
    // Keeps this task's id.
    std::unique_ptr<MonitorTask> Clone() const;

    char name[64] = {};
    int32_t windowCount = 0;
    int32_t id = 0;

private:
    std::unique_ptr<MonitorTaskWindow> windows_[kMaxWindows];
};
