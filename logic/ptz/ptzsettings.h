// The client settings the PTZ processor reads: filled by the application shell (or a driver) once
// at start-up; read on the processor manager's thread.
#pragma once

#include <atomic>
#include <cstdint>

struct PtzSettings {
    std::atomic<int32_t> proxyPtz{0};  // [Function] ProxyPTZ: movement and camera operations go to the stream proxy
};

// The process's settings.
PtzSettings& GetPtzSettings();
