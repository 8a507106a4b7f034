// The simulated recording devices: each answers the device-SDK stand-ins' private protocol on its
// own loopback port with its channels. Live streams are a test pattern with the camera's name and
// the time of each picture burnt in (a group of pictures a second, shared by the camera's streams),
// with G.711 audio beside it; recordings are container files written at start-up for the last
// hours, their pictures drawn the same way at their own times, with record queries over them.
// Faults can be injected by control lines.
//
// Threads: one ("sim-devices") runs every socket and stream; Control() and the getters may be
// called from any thread (control lines are queued to it).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SimDeviceShape {
    std::string id;
    int32_t port = 0;  // 0: a free port
    int32_t channels = 4;
    std::vector<std::string> cameraNames;  // burnt into the pictures, per channel
};

struct SimDevicesConfig {
    std::string address = "127.0.0.1";
    std::string user = "admin";
    std::string password;            // empty: any password
    std::string liveProfile = "d1";  // see FindVideoProfile
    std::string recordProfile = "qcif";
    int32_t clipSeconds = 2;        // the fallback clip's length (a live stream's size and first check)
    int32_t liveFrameRate = 0;      // live pictures per second (1-25); 0: the profile's
    int32_t analyticsChannels = 0;  // the first channels of every device are analytics cameras: their
                                    // live streams carry a tracked object every 200 ms
    int32_t recordHours = 1;        // recordings for the last hours (0: none)
    int32_t recordEveryMinutes = 30;
    int32_t recordSeconds = 4;  // length of each recording
    std::string recordDir;      // empty: a temporary folder, removed at the end
    int64_t now = 0;            // the recordings' "now" (0: the clock)
    // A simulated day of platform recordings (see CSimRecordings::SetDay): one every dayEverySeconds
    // (0: none), each dayLengthSeconds long, on the day of "now".
    int32_t dayEverySeconds = 0;
    int32_t dayLengthSeconds = 100;
};

// One recording file of a device channel, as the media server and the CMS's record queries use it.
struct SimRecordingFile {
    std::string deviceId;
    int32_t channel = 0;  // zero-based
    uint32_t kind = 0;    // devwire record kind
    int64_t start = 0;    // seconds since 1970
    int64_t end = 0;
    uint64_t size = 0;  // bytes
    std::string name;
    std::string path;
    uint8_t type = 0;     // the CMS's record type; 0: the one of kind
    int64_t shiftMs = 0;  // added to the times of path's frames (a recording replaying another's clip)
    std::string label;    // the camera's name its pictures show (a replay redraws them at its own time)
};
// Largest recording file the simulated servers read back.
constexpr size_t kSimRecordingMaxBytes = 256u << 20;

class CSimDevices {
public:
    CSimDevices(SimDevicesConfig config, std::vector<SimDeviceShape> devices);
    ~CSimDevices();
    CSimDevices(const CSimDevices&) = delete;
    CSimDevices& operator=(const CSimDevices&) = delete;

    // Listens on every device's port (a port that cannot be had is reported and its device left out)
    // and starts the thread, which writes the recordings first; 0, or -1 with *error.
    int32_t Start(std::string* error);
    // Waits until the recordings are written and the devices serve; false on time-out.
    bool WaitReady(int32_t timeoutMs);
    void Stop();

    // The port a device listens on (after Start), or -1 (also for one whose port could not be had).
    int32_t PortOf(const std::string& id) const;
    const std::vector<SimDeviceShape>& Devices() const { return devices_; }
    // Every recording, once WaitReady has returned true (empty before).
    std::vector<SimRecordingFile> RecordingFiles();

    // "device-login ID STATUS [COUNT]" (STATUS: ok, bad-user, bad-password, locked, too-many, no-right,
    // version, busy), "device-silent ID on|off", "device-busy ID CHANNEL on|off", "device-close ID",
    // "device-block ID BYTES" (stream data in blocks of that size; 0 one frame a block).
    // False for a line it does not know (or an unknown device).
    bool Control(const std::string& line);

    int32_t LiveStreams() const { return liveStreams_; }
    // CPU time the devices' thread has used, in seconds (0 before Start).
    double ThreadCpuSeconds();
    int32_t PlaybackStreams() const { return playbackStreams_; }

    struct Impl;

private:
    SimDevicesConfig config_;
    std::vector<SimDeviceShape> devices_;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex readyLock_;
    std::condition_variable readyCv_;
    bool ready_ = false;  // guarded by readyLock_
    std::atomic<int32_t> liveStreams_{0};
    std::atomic<int32_t> playbackStreams_{0};
};

// The devices of a generated organisation (ids, ports, channels and camera titles as the CMS's
// organisation documents give them).
std::vector<SimDeviceShape> DevicesOfShape(int32_t groups, int32_t departments, int32_t devicesPerDepartment,
                                           int32_t channelsPerDevice, int32_t portBase);
