// The bridge from the logic module's thread to the main window.
#pragma once

#include <cstdint>
#include <functional>
#include <shared_mutex>

#include "logic/core/logicmessage.h"

// The callback the application registers with the logic module: device alarms go straight to the
// alarm handler's queue on the logic thread (whatever the UI thread is doing), configuration
// answers to the configuration handler at once, every other record to the event store with its
// key posted to the main window. Logic thread. 0, or -1 when a configuration answer finds no
// stored request.
int LogicResultCallback(int32_t serverKey, LOGIC_MESSAGE* message, int32_t userValue);

// Where the logic thread hands device alarms: the alarm handler's queue, set and cleared by the
// wiring on the UI thread (`DeviceAlarmQueue() = ...`; empty drops them). Setting it waits for a
// hand-over under way, so once `DeviceAlarmQueue() = nullptr` returns the old queue is not called.
class DeviceAlarmSink {
public:
    using Queue = std::function<void(const LOGIC_COMMAND& alarm)>;
    DeviceAlarmSink& operator=(Queue queue);
    explicit operator bool() const;
    // Hands the alarm to the queue: false when there is none. Any thread.
    bool Push(const LOGIC_COMMAND& alarm) const;

private:
    mutable std::shared_mutex lock_;
    Queue queue_;  // guarded by lock_
};
DeviceAlarmSink& DeviceAlarmQueue();

// How often each e-map document was asked for again (answer code 1619, 1621, 1622; -1 other).
int EMapRetryCount(int answerCode);
void ResetEMapRetryCounts();
