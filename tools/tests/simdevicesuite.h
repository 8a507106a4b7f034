// The simulated devices of a device test suite: started on 127.0.0.1 and ready, the device SDKs'
// short time-outs set and the visitor manager's SDKs opened over them; stopped in reverse order,
// the default time-outs put back.
// For a suite's SetUpTestSuite and TearDownTestSuite.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/device/devicevisitormanager.h"
#include "platform/devsdk/devclient.h"
#include "tools/simplatform/simdevices.h"

inline void StartSuiteDevices(CSimDevices*& devices, const SimDevicesConfig& config,
                              const std::vector<SimDeviceShape>& shapes)
{
    devices = new CSimDevices(config, shapes);
    std::string error;
    ASSERT_EQ(devices->Start(&error), 0) << error;
    ASSERT_TRUE(devices->WaitReady(60000));
    devsdk::SetTimeouts(1000, 1500);
    CDeviceVisitorManager::GetInstance()->InitSdks();
}

inline void StopSuiteDevices(CSimDevices*& devices)
{
    CDeviceVisitorManager::GetInstance()->Cleanup();
    CDeviceVisitorManager::DestroyInstance();
    delete devices;
    devices = nullptr;
    // The tests after the suite wait as long as the clients do by default: a D1 clip's first
    // answer can take longer than the suite's short time-out on a loaded machine.
    devsdk::SetTimeouts(devsdk::kDefaultConnectMs, devsdk::kDefaultAnswerMs);
}
