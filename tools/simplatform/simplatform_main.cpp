// qel-simplatform: the simulated platform on 127.0.0.1 (for now its CMS with the echo
// reflectors). See tools/README.md.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/ov_api/ov_file.h"
#include "base/ov_api/ov_number.h"
#include "logic/core/cmsfunctioncodes.h"
#include "tools/simplatform/simalarmlog.h"
#include "tools/simplatform/simcms.h"
#include "tools/simplatform/simdevices.h"
#include "tools/simplatform/simdms.h"
#include "tools/simplatform/simmedia.h"
#include "tools/simplatform/simpassword.h"
#include "tools/simplatform/simpictures.h"
#include "tools/simplatform/simplayback.h"
#include "tools/simplatform/simproxy.h"
#include "tools/simplatform/simptzstore.h"
#include "tools/simplatform/simscreencontroller.h"

namespace {

// Settings and password files are a few lines.
constexpr size_t kMaxSettingsBytes = 1u << 20;

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    g_stop = 1;
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: qel-simplatform [--port N] [--user NAME] [--password TEXT | --password-file FILE]\n"
                 "                       [--config FILE] [--expires SECONDS] [--groups N] [--departments N]\n"
                 "                       [--devices N] [--channels N] [--ptz-domes N] [--org-file FILE]\n"
                 "                       [--docs-dir DIR] [--numeric-ids 0|1] [--monitor-scheme-file FILE]\n"
                 "                       [--saved-docs-dir DIR] [--password-store FILE]\n"
                 "                       [--alarm-inputs N] [--alarm-outputs N] [--ipc-devices N] [--decoders N]\n"
                 "                       [--matrices N]\n"
                 "                       [--fault LINE]... [--control] [--screen-controllers N]\n"
                 "                       [--device-port-base N] [--video d1|1080p|cif|qcif] [--clip-seconds N]\n"
                 "                       [--fps 1-25] [--picture-dir DIR] [--emap-dir DIR]\n"
                 "                       [--record-hours N] [--record-seconds N] [--record-dir DIR]\n"
                 "                       [--record-day EVERY] [--record-day-length SECONDS] [--record-now SECONDS]\n"
                 "                       [--no-devices] [--dms N] [--analytics-channels N] [--verbose]\n"
                 "  The password may also come from the environment variable QEL_SIM_PASSWORD.\n"
                 "  --control reads control lines from standard input (close, login-status CODE [COUNT],\n"
                 "  status OP CODE [COUNT], silent OP, unsilent OP, cut OP, split N, merge on|off, udp-echo on|off,\n"
                 "  quit;\n"
                 "  device-login ID STATUS [COUNT], device-silent ID on|off, device-busy ID CHANNEL on|off,\n"
                 "  device-close ID, device-block ID BYTES; media-status METHOD CODE [COUNT], media-drop,\n"
                 "  media-hold on|off;\n"
                 "  proxy-refuse ID on|off, proxy-remove ID CHANNEL;\n"
                 "  picture-status CODE [COUNT], picture-silent on|off, picture-framing length|close|chunked,\n"
                 "  picture-pieces N, picture-require-host on|off;\n"
                 "  decoder-state ID, decoder-fault ID refuse CODE|silent|offline|none).\n"
                 "  --verbose prints the DMSs' routine requests too (heartbeats, the analytics rule query of\n"
                 "  each camera a client opens), one line each.\n");
}

bool ReadFirstLine(const std::string& path, std::string* out)
{
    if (const int error = OV_ReadFile(path, kMaxSettingsBytes, out); error != 0) {
        std::fprintf(stderr, "qel-simplatform: cannot read %s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    out->erase(std::min(out->find('\n'), out->size()));
    while (!out->empty() && (out->back() == '\r' || out->back() == '\n')) {
        out->pop_back();
    }
    return true;
}

int32_t Number(const char* text)
{
    return static_cast<int32_t>(OV_StrToUL(text, nullptr, 10));
}

// Settings file: "key = value" lines (user, password, port, expires, groups, departments,
// devices, channels, ptz-domes, numeric-ids, alarm-inputs, alarm-outputs, ipc-devices, decoders,
// matrices, org-file, docs-dir, monitor-scheme-file, saved-docs-dir, password-store); "#" starts a
// comment.
bool ApplySetting(SimCmsConfig& config, const std::string& key, const std::string& value)
{
    if (key == "user")
        config.user = value;
    else if (key == "password")
        config.password = value;
    else if (key == "port")
        config.port = Number(value.c_str());
    else if (key == "expires")
        config.expires = static_cast<uint32_t>(Number(value.c_str()));
    else if (key == "groups")
        config.groups = Number(value.c_str());
    else if (key == "departments")
        config.shape.departments = Number(value.c_str());
    else if (key == "devices")
        config.shape.devicesPerDepartment = Number(value.c_str());
    else if (key == "channels")
        config.shape.channelsPerDevice = Number(value.c_str());
    else if (key == "ptz-domes")
        config.shape.ptzDomesPerDevice = Number(value.c_str());
    else if (key == "numeric-ids")
        config.shape.numericChannelIds = Number(value.c_str()) != 0;
    else if (key == "alarm-inputs")
        config.shape.alarmInputsPerDevice = Number(value.c_str());
    else if (key == "alarm-outputs")
        config.shape.alarmOutputsPerDevice = Number(value.c_str());
    else if (key == "ipc-devices")
        config.shape.ipcDevices = Number(value.c_str());
    else if (key == "decoders")
        config.shape.decoders = Number(value.c_str());
    else if (key == "matrices")
        config.shape.matrices = Number(value.c_str());
    else if (key == "org-file")
        config.orgFile = value;
    else if (key == "docs-dir")
        config.docsDir = value;
    else if (key == "monitor-scheme-file")
        config.monitorSchemeFile = value;
    else if (key == "saved-docs-dir")
        config.savedDocsDir = value;
    else if (key == "password-store")
        config.passwordStore = value;
    else
        return false;
    return true;
}

std::string Trim(const std::string& text)
{
    const size_t b = text.find_first_not_of(" \t\r\n");
    const size_t e = text.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? "" : text.substr(b, e - b + 1);
}

bool ReadConfig(SimCmsConfig& config, const std::string& path)
{
    std::string text;
    if (const int error = OV_ReadFile(path, kMaxSettingsBytes, &text); error != 0) {
        std::fprintf(stderr, "qel-simplatform: cannot read %s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !ApplySetting(config, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)))) {
            std::fprintf(stderr, "qel-simplatform: %s: bad line: %s\n", path.c_str(), line.c_str());
            return false;
        }
    }
    return true;
}

// Listening sockets on the devices' ports and their stream proxies' (the port above each), held
// from the moment the ports are found free until the devices and the proxies listen on them: a
// platform starting at the same moment finds them taken and looks further.
struct HeldDevicePorts {
    std::vector<int> devices;
    std::vector<int> proxies;

    static void Release(std::vector<int>& fds)
    {
        for (const int fd : fds) {
            ::close(fd);
        }
        fds.clear();
    }
    ~HeldDevicePorts()
    {
        Release(devices);
        Release(proxies);
    }
};

// A listening socket on address:port (address reuse on, as the devices' own); -1 when taken.
int HoldPort(const std::string& address, int32_t port)
{
    if (port <= 0 || port > 65535) {
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Holds every port the devices listen on and the one above each; false, holding none, when one
// is taken.
bool HoldDevicePorts(const std::string& address, const std::vector<SimDeviceShape>& devices, HeldDevicePorts* held)
{
    HeldDevicePorts taken;
    for (const SimDeviceShape& device : devices) {
        const int own = HoldPort(address, device.port);
        if (own >= 0) {
            taken.devices.push_back(own);
        }
        const int proxy = own >= 0 ? HoldPort(address, device.port + 1) : -1;
        if (proxy < 0) {
            return false;
        }
        taken.proxies.push_back(proxy);
    }
    std::swap(held->devices, taken.devices);
    std::swap(held->proxies, taken.proxies);
    return true;
}

// Bases to try after the given one: first places below the system's range of ports for outgoing
// connections (a port there is not taken a moment later as a connection's own), from a start that
// differs from one platform to the next; then the given one 10,000 and 20,000 above and below.
std::vector<int32_t> OtherDevicePortBases(int32_t given, int32_t span)
{
    std::vector<int32_t> bases;
    int32_t outgoingFirst = 32768;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    range >> outgoingFirst;
    constexpr int32_t kLowest = 10000;
    const int32_t room = outgoingFirst - kLowest - span;
    if (room > 0) {
        std::minstd_rand pick(static_cast<uint32_t>(::getpid()) ^ static_cast<uint32_t>(std::time(nullptr)));
        for (int attempt = 0; attempt < 64; ++attempt) {
            bases.push_back(kLowest + static_cast<int32_t>(pick() % static_cast<uint32_t>(room)));
        }
    }
    for (const int32_t away : {10000, -10000, 20000, -20000}) {
        bases.push_back(given + away);
    }
    return bases;
}

// The devices' ports follow from a base. Another platform on this machine (the demo's, or a test's
// starting beside it) holds the default ones: the first base whose ports are all free is taken
// instead, and said once. Its ports are held (`held`) until the devices and proxies listen. The
// given base when none is free.
int32_t FreeDevicePortBase(const SimCmsConfig& config, HeldDevicePorts* held)
{
    const int32_t given = config.shape.devicePortBase;
    const auto devicesFrom = [&](int32_t base) {
        return DevicesOfShape(config.groups, config.shape.departments, config.shape.devicesPerDepartment,
                              config.shape.channelsPerDevice, base);
    };
    const int32_t span =
        (config.groups - 1) * 1000 + 2 * config.shape.departments * config.shape.devicesPerDepartment + 2;
    std::vector<int32_t> bases{given};
    // A site too large for the port numbers leaves its later devices without one wherever it starts.
    if (given + span <= 65535) {
        for (const int32_t other : OtherDevicePortBases(given, span)) {
            bases.push_back(other);
        }
    }
    for (const int32_t base : bases) {
        if (base > 0 && HoldDevicePorts(config.address, devicesFrom(base), held)) {
            if (base != given) {
                std::printf(
                    "qel-simplatform: the device ports from %d are in use (another qel-simplatform?): the "
                    "devices listen from %d instead\n",
                    given + 1, base + 1);
            }
            return base;
        }
    }
    std::printf(
        "qel-simplatform: the device ports from %d are in use and no other range is free: the devices "
        "whose port is taken are left out\n",
        given + 1);
    return given;
}

}  // namespace

// Device options: true when `arg` is one (its value taken from argv[*i + 1]).
bool ApplyDeviceOption(SimDevicesConfig& devices, int32_t& portBase, const std::string& arg, const char* value)
{
    if (arg == "--device-port-base")
        portBase = Number(value);
    else if (arg == "--video")
        devices.liveProfile = value;
    else if (arg == "--clip-seconds")
        devices.clipSeconds = Number(value);
    else if (arg == "--fps")
        devices.liveFrameRate = Number(value);
    else if (arg == "--analytics-channels")
        devices.analyticsChannels = Number(value);
    else if (arg == "--record-hours")
        devices.recordHours = Number(value);
    else if (arg == "--record-dir")
        devices.recordDir = value;
    else if (arg == "--record-seconds")
        devices.recordSeconds = Number(value);
    else if (arg == "--record-day")
        devices.dayEverySeconds = Number(value);
    else if (arg == "--record-day-length")
        devices.dayLengthSeconds = Number(value);
    else if (arg == "--record-now")
        devices.now = std::strtoll(value, nullptr, 10);
    else
        return false;
    return true;
}

// A DMS control line goes to the DMS serving the device it names (the device part of a
// "DEVICE$CHANNEL" camera); lines without a device go to every DMS. False when no DMS takes it.
bool RouteToDms(const std::vector<std::unique_ptr<CSimDms>>& dmss, const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    std::string device;
    words >> verb >> device;
    if (verb == "dms-close" || verb == "dms-status") {
        bool taken = false;
        for (const auto& dms : dmss) {
            taken = dms->Control(line) || taken;
        }
        return taken;
    }
    device = device.substr(0, device.find('$'));
    return dmss[SimDmsIndexOf(device, dmss.size())]->Control(line);
}

int main(int argc, char** argv)
{
    SimCmsConfig config;
    SimDevicesConfig deviceConfig;
    bool withDevices = true;
    std::vector<std::string> faults;
    bool control = false;
    bool verbose = false;
    int32_t dmsCount = 1;
    int32_t screenControllerCount = 0;
    SimPicturesConfig pictureConfig;
    std::string mediaProfile;  // --video; none: the media server's own (CIF)
    bool devicePortBaseGiven = false;
    if (const char* env = std::getenv("QEL_SIM_PASSWORD")) {
        config.password = env;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--control") {
            control = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--no-devices") {
            withDevices = false;
        } else if (arg == "--dms" && hasValue) {
            dmsCount = Number(argv[++i]);
            if (dmsCount < 0 || dmsCount > 16) {
                Usage();
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            Usage();
            return 0;
        } else if (!hasValue) {
            Usage();
            return 2;
        } else if (arg == "--config") {
            if (!ReadConfig(config, argv[++i])) {
                std::fprintf(stderr, "qel-simplatform: cannot read settings %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--password-file") {
            if (!ReadFirstLine(argv[++i], &config.password)) {
                std::fprintf(stderr, "qel-simplatform: cannot read %s\n", argv[i]);
                return 2;
            }
        } else if (arg == "--picture-dir" && hasValue) {
            pictureConfig.pictureDir = argv[++i];
        } else if (arg == "--emap-dir" && hasValue) {
            config.emapDir = argv[++i];
        } else if (arg == "--fault") {
            faults.push_back(argv[++i]);
        } else if (arg == "--screen-controllers" && hasValue) {
            screenControllerCount = Number(argv[++i]);
        } else if (ApplyDeviceOption(deviceConfig, config.shape.devicePortBase, arg, argv[i + 1])) {
            devicePortBaseGiven = devicePortBaseGiven || arg == "--device-port-base";
            if (arg == "--video") {
                mediaProfile = deviceConfig.liveProfile;  // the media server streams it too
            }
            ++i;
        } else if (arg.rfind("--", 0) == 0 && ApplySetting(config, arg.substr(2), argv[i + 1])) {
            ++i;
        } else {
            Usage();
            return 2;
        }
    }
    // A password kept by an earlier run that cannot be read stops the start: the platform would
    // otherwise refuse the password the client holds, or take one it should not.
    if (std::string error; !CSimPassword(config.password, config.passwordStore).Load(&error)) {
        std::fprintf(stderr, "qel-simplatform: %s\n", error.c_str());
        return 2;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    HeldDevicePorts heldPorts;
    if (withDevices && config.orgFile.empty() && !devicePortBaseGiven) {
        config.shape.devicePortBase = FreeDevicePortBase(config, &heldPorts);
    }

    // The simulated DMSs first: the CMS's grants name their addresses.
    std::vector<std::unique_ptr<CSimDms>> dmss;
    // The cameras' presets and cruise documents: stored through the DMSs, listed by the CMS.
    auto ptzStore = std::make_shared<CSimPtzStore>();
    // The CMS's alarm log: the DMSs' alarms and the recorded day's alarm and motion recordings.
    auto alarmLog = std::make_shared<CSimAlarmLog>();
    for (int32_t n = 1; n <= dmsCount; ++n) {
        auto dms = std::make_unique<CSimDms>("dms" + std::to_string(n), config.address);
        dms->SetPtzStore(ptzStore);
        dms->SetAlarmLog(alarmLog);
        dms->SetVerbose(verbose);
        if (dms->Start() != 0) {
            std::fprintf(stderr, "qel-simplatform: no port for DMS %d\n", n);
            return 1;
        }
        config.dmsLists.push_back(config.address + ":" + std::to_string(dms->Port()));
        dmss.push_back(std::move(dms));
    }
    // The video-wall screen controllers, whose ports the generated organisation names.
    std::vector<std::unique_ptr<CSimScreenController>> screenControllers;
    for (int32_t n = 1; n <= screenControllerCount && n <= 16; ++n) {
        auto controller = std::make_unique<CSimScreenController>("screen" + std::to_string(n), config.address);
        std::string error;
        if (controller->Start(&error) != 0) {
            std::fprintf(stderr, "qel-simplatform: %s\n", error.c_str());
            return 1;
        }
        std::printf("qel-simplatform: screen controller %s on %s:%d\n", controller->Name().c_str(),
                    config.address.c_str(), controller->Port());
        config.shape.screenControllerPorts.push_back(controller->Port());
        screenControllers.push_back(std::move(controller));
    }
    CSimCms cms(config);
    cms.SetPtzStore(ptzStore);
    cms.SetAlarmLog(alarmLog);
    if (cms.Start() != 0) {
        std::fprintf(stderr, "qel-simplatform: cannot listen on %s:%d (and the two ports above it)\n",
                     config.address.c_str(), config.port);
        return 1;
    }
    std::printf("qel-simplatform: CMS listening on %s:%d (echo UDP %d, TCP %d)\n", config.address.c_str(), cms.Port(),
                cms.Port() + 1, cms.Port() + 2);
    std::fflush(stdout);

    deviceConfig.user = config.user;
    deviceConfig.password = config.password;
    CSimDevices devices(deviceConfig,
                        withDevices && config.orgFile.empty()
                            ? DevicesOfShape(config.groups, config.shape.departments, config.shape.devicesPerDepartment,
                                             config.shape.channelsPerDevice, config.shape.devicePortBase)
                            : std::vector<SimDeviceShape>{});
    std::string deviceError;
    HeldDevicePorts::Release(heldPorts.devices);
    if (devices.Start(&deviceError) != 0) {
        std::fprintf(stderr, "qel-simplatform: %s\n", deviceError.c_str());
        return 1;
    }
    for (const auto& dms : dmss) {
        std::printf("qel-simplatform: DMS %s listening on %s:%d\n", dms->Name().c_str(), config.address.c_str(),
                    dms->Port());
    }
    for (const SimDeviceShape& d : devices.Devices()) {
        if (d.port > 0) {
            std::printf("qel-simplatform: device %s on %s:%d with %d channel(s)\n", d.id.c_str(),
                        deviceConfig.address.c_str(), d.port, d.channels);
        }
    }
    // The media server the CMS's media routes name: on the CMS port + 5, or a free port when that one is taken.
    SimMediaConfig mediaConfig;
    mediaConfig.address = config.address;
    mediaConfig.port = cms.Port() + 5;
    mediaConfig.frameRate = deviceConfig.liveFrameRate;
    if (!mediaProfile.empty()) {
        mediaConfig.profile = mediaProfile;
    }
    auto mediaHolder = std::make_unique<CSimMedia>(mediaConfig);
    std::string mediaError;
    if (mediaHolder->Start(&mediaError) != 0) {
        // That port is taken: any free one, named in the media routes instead.
        mediaConfig.port = 0;
        mediaHolder = std::make_unique<CSimMedia>(mediaConfig);
    }
    CSimMedia& media = *mediaHolder;
    // The devices' recordings, listed by the CMS and served by the media server.
    auto recordings = std::make_shared<CSimRecordings>();
    recordings->SetDay(deviceConfig.now > 0 ? deviceConfig.now : static_cast<int64_t>(std::time(nullptr)),
                       deviceConfig.dayEverySeconds, deviceConfig.dayLengthSeconds);
    cms.SetRecordings(recordings);
    media.SetRecordings(recordings);
    if (media.Port() == 0 && media.Start(&mediaError) != 0) {
        // The CMS and the devices still serve; live video through the media server is missing.
        std::printf("qel-simplatform: no media server: %s\n", mediaError.c_str());
    } else {
        cms.SetMediaPort(media.Port());
        std::printf("qel-simplatform: media server on %s:%d\n", mediaConfig.address.c_str(), media.Port());
    }
    // A stream proxy beside every device, on the device's port + 1.
    std::vector<SimProxyDevice> proxyDevices;
    for (const SimDeviceShape& d : devices.Devices()) {
        if (devices.PortOf(d.id) > 0) {
            proxyDevices.push_back(SimProxyDevice{d.id, devices.PortOf(d.id) + 1});
        }
    }
    CSimProxy proxies(deviceConfig.address, proxyDevices);
    HeldDevicePorts::Release(heldPorts.proxies);
    proxies.Start(&mediaError);
    // The map pictures, on a port of their own.
    pictureConfig.address = config.address;
    CSimPictures pictures(pictureConfig);
    std::string pictureError;
    if (pictures.Start(&pictureError) != 0) {
        std::printf("qel-simplatform: no picture server: %s\n", pictureError.c_str());
    } else {
        cms.SetPicturePort(pictures.Port());
        std::printf("qel-simplatform: picture server listening on %s:%d\n", pictureConfig.address.c_str(),
                    pictures.Port());
    }
    auto controlLine = [&](const std::string& line) {
        for (const auto& controller : screenControllers) {
            if (controller->Control(line)) {
                std::printf("qel-simplatform: screen fault set: %s\n", line.c_str());
                std::fflush(stdout);
                return true;
            }
        }
        if (pictures.Control(line)) {
            std::printf("qel-simplatform: picture fault set: %s\n", line.c_str());
            std::fflush(stdout);
            return true;
        }
        if (proxies.Control(line)) {
            std::printf("qel-simplatform: proxy fault set: %s\n", line.c_str());
            std::fflush(stdout);
            return true;
        }
        if (media.Control(line)) {
            std::printf("qel-simplatform: media fault set: %s\n", line.c_str());
            std::fflush(stdout);
            return true;
        }
        if (devices.Control(line)) {
            std::printf("qel-simplatform: device fault set: %s\n", line.c_str());  // applied: tests may go on
            std::fflush(stdout);
            return true;
        }
        if (!dmss.empty() && RouteToDms(dmss, line)) {
            std::printf("qel-simplatform: DMS control done: %s\n", line.c_str());  // applied: tests may go on
            std::fflush(stdout);
            return true;
        }
        return cms.Control(line);
    };
    for (const std::string& fault : faults) {
        if (!controlLine(fault)) {
            std::fprintf(stderr, "qel-simplatform: unknown fault: %s\n", fault.c_str());
            return 2;
        }
    }
    std::fflush(stdout);

    std::string pending;
    bool recordingsListed = false;
    while (g_stop == 0) {
        if (!recordingsListed && devices.WaitReady(0)) {
            recordings->Set(devices.RecordingFiles());
            recordingsListed = true;
            const size_t linked = alarmLog->LinkRecordings(recordings->Files());
            std::printf("qel-simplatform: alarm log of %zu recording(s) linked\n", linked);
            std::fflush(stdout);
        }
        cms.Poll(10);
        for (const auto& dms : dmss) {
            dms->Poll(0);
        }
        // A talk the media server ended is told to the clients by the CMS (the talk stopped).
        for (const std::string& device : media.TakeTalksEnded()) {
            std::printf("qel-simplatform: talk of %s ended by the media server\n", device.c_str());
            cms.Control("notify " + std::to_string(FUN_TALK_STOPPED) + " 0 0 " + device);
        }
        if (!control) {
            continue;
        }
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (::poll(&in, 1, 0) <= 0 || (in.revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof(chunk));
        if (n <= 0) {
            break;  // the controller went away
        }
        pending.append(chunk, static_cast<size_t>(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string line = Trim(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            if (line == "quit") {
                g_stop = 1;
            } else if (line.rfind("echo ", 0) == 0) {
                // Tells the controller that every line before this one has been taken.
                std::printf("qel-simplatform: %s\n", line.c_str());
                std::fflush(stdout);
            } else if (!line.empty() && !controlLine(line)) {
                std::printf("qel-simplatform: unknown control line: %s\n", line.c_str());
                std::fflush(stdout);
            }
        }
    }
    std::printf("qel-simplatform: stopped\n");
    std::fflush(stdout);
    return 0;
}
