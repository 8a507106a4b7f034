// The bridge from the logic module's thread to the main window.
#pragma once

#include <cstdint>
#include <functional>

#include "logic/core/logicmessage.h"

// The callback the application registers with the logic module: configuration answers go to the
// configuration handler at once, device alarms to the alarm handler's queue, every other record
// to the event store with its key posted to the main window. Logic thread. 0, or -1 when a
// configuration answer finds no stored request.
int LogicResultCallback(int32_t serverKey, LOGIC_MESSAGE* message, int32_t userValue);

// The alarm handler's queue of device alarms (set by the alarm handler; empty drops them).
std::function<void(const LOGIC_COMMAND& alarm)>& DeviceAlarmQueue();

// How often each e-map document was asked for again (answer code 1619, 1621, 1622; -1 other).
int EMapRetryCount(int answerCode);
void ResetEMapRetryCounts();
