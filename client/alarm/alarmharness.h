// A processor with everything around it recorded, for the tests, the fuzz target and the
// benchmark: an own client state (stores, decoder windows, published mission), a small
// data store with an organisation, the documents in force edited in place, the events the
// processor posts (taken back out of the stores in post order), the TV-wall commands, the UI work
// it posts and the preset moves that work makes. Header only; no window, no thread of its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "client/alarm/alarmprocessor.h"
#include "client/shell/clientstate.h"
#include "client/shell/tvwalldocuments.h"
#include "logic/core/records/alarmrecords.h"
#include "model/datastore/datacenter.h"
#include "model/organization/rudchannel.h"
#include "model/organization/ruddevice.h"
#include "model/organization/rudorganization.h"

namespace alarmtest {

struct MatrixCommand {
    std::string id;
    int32_t operation = 0;
    std::string body;
    int32_t first = 0;
    int32_t second = 0;
};

struct PresetMove {
    std::string camera;
    bool isDevice = false;
    int preset = 0;
};

// One posted event as the main window takes it: the record, and for event 14 the video record.
struct TakenEvent {
    LOGIC_COMMAND record{};
    ALARM_VIDEO_INFO video;
};

inline RUDDevice* NewDevice(const char* id, const char* type, const char* ip = "127.0.0.1")
{
    auto* device = new RUDDevice(nullptr);
    device->id.Set(id);
    device->type.Set(type);
    device->manufacturer.Set("hik");
    device->ip.Set(ip);
    device->port = 8000;
    device->user.Set("admin");
    device->password.Set("secret");
    return device;
}

inline void AddChannel(RUDDevice* device, int32_t number, const std::string& id)
{
    auto* channel = new RUDChannel(nullptr);
    channel->number = number;
    channel->id.Set(id.c_str());
    channel->camera.Set("2");
    device->AddChannel(number, channel);
    device->channel = std::max(device->channel, number + 1);
}

inline void AddAlarmInput(RUDDevice* device, int32_t number, const std::string& id)
{
    auto* alarm = new RUDAlarm(nullptr);
    alarm->number = number;
    alarm->id.Set(id.c_str());
    alarm->alertgrade = 1;
    device->AddAlarm(number, alarm);
}

// A 2002 record as the logic module fills it.
inline LOGIC_COMMAND DeviceAlarm(const std::string& device, int32_t type, int32_t channel, int32_t state,
                                 int64_t alarmTime = 1000, int32_t level = 2)
{
    LOGIC_COMMAND record{};
    record.id = LOT_Ui_DeviceAlarm;
    record.kind = LK_NOTIFY;
    records::DeviceAlarm alarm;
    alarm.channel = channel;
    alarm.type = type;
    alarm.status = static_cast<uint32_t>(state);
    alarm.time = alarmTime;
    alarm.level = level;
    alarm.deviceId = device;
    alarm.Write(record);
    return record;
}

inline LOGIC_COMMAND SchemeChanged()
{
    LOGIC_COMMAND record{};
    record.id = UEV_AlarmSchemeChanged;
    record.kind = LK_NOTIFY;
    return record;
}

class Harness {
public:
    // capacity: of the processor's queue.
    explicit Harness(size_t capacity = CAlarmProcessor::kQueueCapacity) : processor({}, capacity)
    {
        AlarmProcessorServices s;
        s.globalAlarm = [this] { return &state.globalAlarm; };
        s.alarmVideos = [this] { return &state.alarmVideos; };
        s.events = [this] { return &state.logicCopies; };
        s.decoderWindows = [this] { return &state.tvWalls.DecoderWindowUses(); };
        s.store = [this] { return &store; };
        s.postEvent = [this](int key) {
            std::lock_guard lock(lock_);
            keys_.push_back(key);
        };
        s.sendMatrixTask = [this](const std::string& id, int32_t operation, const char* body, int32_t length,
                                  int32_t first, int32_t second) {
            std::lock_guard lock(lock_);
            matrix.push_back(
                {id, operation, body != nullptr ? std::string(body, static_cast<size_t>(length)) : "", first, second});
        };
        s.postToUi = [this](std::function<void()> work) {
            std::lock_guard lock(lock_);
            uiWork.push_back(std::move(work));
        };
        s.gotoPreset = [this](const std::string& camera, bool isDevice, int preset) {
            presets.push_back({camera, isDevice, preset});
        };
        s.now = [this] { return clock; };
        s.documentsLockWatch = [this](bool taken) {
            if (lockWatch)
                lockWatch(taken);
        };
        processor.SetServices(std::move(s));
    }

    // The organisation given replaces the store's.
    void SetOrganization(RUDOrganization* organization)
    {
        store.SetOrganization(1, organization);
        store.RebuildOrganizationIndex();
    }

    void WithDocuments(const std::function<void(const CDataCenter::AlarmDocuments&)>& edit)
    {
        store.WithAlarmDocuments(edit);
    }

    // Handles one record on the calling thread.
    void Push(const LOGIC_COMMAND& record)
    {
        processor.PushMessage(record);
        processor.Drain();
    }

    // The events posted since the last call, taken out of the stores as the main window does.
    std::vector<TakenEvent> TakeEvents()
    {
        std::vector<int> keys;
        {
            std::lock_guard lock(lock_);
            keys.swap(keys_);
        }
        std::vector<TakenEvent> events;
        for (int key : keys) {
            TakenEvent event;
            if (state.logicCopies.TakeEvent(key, event.record) != 0)
                continue;
            if (event.record.id == UEV_AlarmVideo)
                state.alarmVideos.Take(records::AlarmVideoEvent::Read(event.record).videoKey, event.video);
            events.push_back(std::move(event));
        }
        return events;
    }

    // Runs the posted UI work, as the UI thread would.
    void RunUiWork()
    {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(lock_);
            work.swap(uiWork);
        }
        for (auto& item : work)
            item();
    }

    ClientState state;
    CDataCenter store;
    int64_t clock = 5000;
    std::vector<MatrixCommand> matrix;
    std::vector<std::function<void()>> uiWork;
    std::vector<PresetMove> presets;
    std::function<void(bool taken)> lockWatch;  // set before the processor runs
    CAlarmProcessor processor;

private:
    std::mutex lock_;
    std::vector<int> keys_;
};

}  // namespace alarmtest
