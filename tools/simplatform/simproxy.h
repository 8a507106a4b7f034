// The simulated stream proxies: one per device, on the device's port + 1, speaking the 32-byte head
// protocol. A take (type 1) is answered (type 16) with the camera's channel number as the
// published channel, whose stream the media server serves under "DEVICE$CHANNEL"; a release (2) is
// answered with Result 0; heartbeats (4) and operations (6) are taken silently.
//
// Threads: one ("sim-proxy") runs every socket; Control() may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimProxyDevice {
    std::string id;
    int32_t port = 0;  // the proxy's port (the device's + 1)
};

class CSimProxy {
public:
    CSimProxy(std::string address, std::vector<SimProxyDevice> devices);
    ~CSimProxy();
    CSimProxy(const CSimProxy&) = delete;
    CSimProxy& operator=(const CSimProxy&) = delete;

    // Listens on every proxy's port (one that cannot be had is left out, and said on stderr) and
    // starts the thread; 0.
    int32_t Start(std::string* error);
    void Stop();

    // "proxy-refuse ID on|off" (takes answered with Result 1), "proxy-remove ID CHANNEL" (the proxy
    // tells its clients the channel is gone). False for a line it does not know.
    bool Control(const std::string& line);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};
