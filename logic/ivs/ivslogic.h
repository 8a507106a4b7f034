// The state behind the analytics overlay: one registry of analytics channels under one lock, filled
// from the device's rule set, the decoder's object data and the alarm events, aged by a 100 ms tick,
// switched by the UI and drawn into a video window's draw context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "base/utils/ov_timerservice.h"
#include "logic/ivs/drawivschnl.h"

class CIvsLogic {
public:
    // Display switches of a channel.
    enum DisplayKind : int32_t { IVS_SHOW_RULES = 1, IVS_SHOW_OBJECTS = 2, IVS_SHOW_BOTH = 3 };
    // What the decoder's object data asks for (its fifth value).
    enum DataAction : int32_t { IVS_DATA_UPDATE = 1, IVS_DATA_CLEAR = 2 };
    static constexpr int32_t kObjectDataType = 3;
    static constexpr int32_t kAlarmTrackUnitsDivisor = 8;  // 1/8192 to 1/1024 units
    static constexpr int64_t kTickMs = 100;

    CIvsLogic() = default;
    // Kills the timer and clears the registry.
    ~CIvsLogic();
    CIvsLogic(const CIvsLogic&) = delete;
    CIvsLogic& operator=(const CIvsLogic&) = delete;

    // The IVS lock; GetChannel and GetOrCreateChannel expect the caller to hold it.
    std::recursive_mutex& Lock() { return lock_; }
    CDrawIvsChnl* GetChannel(const std::string& key);
    CDrawIvsChnl* GetOrCreateChannel(const std::string& key);

    // 0, -1 for an unknown key. With a window (nonzero) only that window leaves the channel, which stays
    // while other windows show it; otherwise the channel leaves the registry.
    int RemoveChannel(const std::string& key, uint32_t window);
    // 0, -1 for an unknown key: the channel takes the decoder port and the window (once).
    int AttachWindow(const std::string& key, int32_t port, uint32_t window);
    bool SetDisplayFlags(const std::string& key, bool value, int32_t kind);
    // Kind 1 gives the rules switch, 2 and 3 the objects switch; another kind gives true and no value.
    bool GetDisplayFlag(const std::string& key, bool* value, int32_t kind);
    void Clear();

    // The rule set of one channel (count records in buffer): -1 without a key, else 0. The channel is
    // made when missing and its rules are replaced by the enabled rules of the set.
    int ParseRules(const std::string& key, int32_t count, const uint8_t* buffer, size_t length);
    // An analytics alarm: 0, or -1 for an unknown channel or a refused type.
    int OnIvsEvent(const std::string& key, int32_t type, const uint8_t* data, size_t length);
    // The decoder's analytics data (size bytes in buffer): only object data of a port that a channel
    // carries changes the overlay.
    void OnIvsData(const uint8_t* buffer, size_t size, int32_t dataType, int32_t elementSize, int32_t totalLength,
                   int32_t action, int32_t sixth);
    // The 100 ms tick: blinking rules and objects count down, objects age.
    void OnTimer();
    // Runs OnTimer every 100 ms on the service until this object is destroyed: the timer id, or -1
    // (also when a timer already runs).
    int32_t StartTimer(OV_TimerService& service);
    // Stops the tick StartTimer began; nothing when none runs.
    void StopTimer();

    // Draws a channel into a window of the given pixel size: flag 1 for live video (rules, objects,
    // blinking), 0 for recordings (rules only). False for an unknown channel or an empty window.
    bool DrawChannel(const std::string& key, IDrawContext& dc, int32_t width, int32_t height, int flag);

    size_t ChannelCount();

private:
    static void AddObject(CDrawIvsChnl& channel, CDrawIvsObject object);

    std::recursive_mutex lock_;
    std::map<std::string, CDrawIvsChnl> channels_;
    OV_TimerService* timerService_ = nullptr;
    int32_t timerId_ = -1;
};

// The process's analytics registry.
CIvsLogic& GetIvsLogic();
