/*
 * Runs simulated recorders behind listening sockets. Start opens the sockets and fills the shared
 * Impl before it creates the thread, which writes the recordings and then stays in Loop. A pass of
 * Loop applies control lines, accepts clients, reads requests, ticks the streams and writes
 * output. Messages decoded by Read go to OnMessage, and what is to be sent gathers in a
 * connection's buffer until Write drains it. A failed connection is only marked dead, and the end
 * of the pass ends its streams, closes and erases it. Control hands its lines to the thread
 * through a queue with two counters.
 */
#include "tools/simplatform/simdevices.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include "tools/simplatform/simdevicesimpl.h"

namespace fs = std::filesystem;
using devwire::Message;

namespace {

// Returns a listening descriptor the caller must close, or -1. With port 0 the system picks a free
// port, so *bound is read back from the socket; on failure *bound is left as it was.
int Listen(const std::string& address, int32_t port, int32_t* bound)
{
    // Non-blocking because Accept calls accept4 until it fails; on a blocking socket that last
    // call would hang the whole loop.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof(sa);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *bound = ntohs(sa.sin_port);
    return fd;
}

// Control checks a status against this table and ApplyControl translates it, so a new name needs
// only a row here.
const std::pair<const char*, uint32_t> kStatusNames[] = {
    {"ok", devwire::kOk},
    {"bad-user", devwire::kBadUser},
    {"bad-password", devwire::kBadPassword},
    {"locked", devwire::kUserLocked},
    {"too-many", devwire::kTooManyUsers},
    {"no-right", devwire::kNoRight},
    {"version", devwire::kVersion},
    {"busy", devwire::kDeviceBusy},
};

}  // namespace

CSimDevices::Impl::Device* CSimDevices::Impl::FindDevice(const std::string& id)
{
    for (Device& d : devices) {
        if (d.shape.id == id) {
            return &d;
        }
    }
    return nullptr;
}

// Drops the device's clients but leaves its listening socket open, so they can connect again. The
// connections are only marked here, as Loop does the closing.
void CSimDevices::Impl::CloseDevice(size_t index)
{
    for (auto& [fd, conn] : connections) {
        if (conn.device == index) {
            conn.dead = true;
        }
    }
}

// Runs on the loop's thread, between passes over the sockets, and so changes devices without a
// lock. Control has already refused unknown verbs and devices, which is why nothing is reported
// from here.
void CSimDevices::Impl::ApplyControl(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    std::string id;
    in >> verb >> id;
    Device* dev = FindDevice(id);
    if (dev == nullptr) {
        return;
    }
    if (verb == "device-login") {
        std::string status;
        // Without a COUNT the extraction fails at the end of the line and leaves -1, which refuses
        // every login until another line changes it.
        int32_t count = -1;
        in >> status >> count;
        for (const auto& [name, value] : kStatusNames) {
            if (status == name) {
                dev->loginStatus = value;
                // "ok" clears the faults whatever COUNT says; "device-login dev1_1 locked 2" sets
                // two refusals.
                dev->loginFaults = value == devwire::kOk ? 0 : count;
            }
        }
    } else if (verb == "device-silent") {
        std::string on;
        in >> on;
        dev->silent = on == "on";
    } else if (verb == "device-busy") {
        int32_t channel = 0;
        std::string on;
        in >> channel >> on;
        if (on == "on") {
            // Control lines count channels from one and the set from zero: "device-busy dev1_1 3
            // on" inserts 2.
            dev->busy.insert(channel - 1);
        } else {
            dev->busy.erase(channel - 1);
        }
    } else if (verb == "device-close") {
        // FindDevice returned a pointer into the vector, so the distance from its start is the
        // index that connections store.
        CloseDevice(static_cast<size_t>(dev - devices.data()));
    } else if (verb == "device-block") {
        uint32_t size = 0;
        in >> size;
        dev->blockSize = size;
    }
}

void CSimDevices::Impl::Accept(size_t d)
{
    // Takes all waiting clients at once and stops at the first failure, normally an empty queue.
    for (;;) {
        const int fd = ::accept4(devices[d].listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            return;
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        // Loop closes a descriptor and erases its entry together, so a number the system hands out
        // again gets a fresh Connection here.
        Connection& conn = connections[fd];
        conn.fd = fd;
        conn.device = d;
    }
}

// Reads until the socket is empty, handling messages as soon as they are complete. A message may
// be spread over several chunks; the parser keeps the beginning between calls.
void CSimDevices::Impl::Read(Connection& conn)
{
    uint8_t chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(conn.fd, chunk, sizeof(chunk), 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            conn.dead = true;
            return;
        }
        // EAGAIN or EINTR: nothing is lost by leaving, since poll reports the socket again while
        // it holds data.
        if (n < 0) {
            return;
        }
        conn.parser.Feed(chunk, static_cast<size_t>(n));
        Message m;
        while (conn.parser.Next(&m)) {
            OnMessage(conn, m);
        }
        // Once the parser has failed, the connection is given up rather than read further.
        if (conn.parser.Failed()) {
            conn.dead = true;
            return;
        }
    }
}

// Sends what the socket takes now and keeps the rest for a later pass, when Loop also polls for
// POLLOUT.
void CSimDevices::Impl::Write(Connection& conn)
{
    while (Queued(conn) > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error here; otherwise SIGPIPE would
        // by default end the process.
        const ssize_t n = ::send(conn.fd, conn.out.data() + conn.outStart, Queued(conn), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) {
                conn.dead = true;
            }
            break;
        }
        conn.outStart += static_cast<size_t>(n);
    }
    if (conn.outStart == conn.out.size()) {
        conn.out.clear();
        // Sent bytes are skipped by moving outStart, since erasing them after each send would
        // shift the whole backlog. They are cut off only once more than 1 MiB has gathered, or all
        // at once when nothing is left.
        conn.outStart = 0;
    } else if (conn.outStart > (1u << 20)) {
        conn.out.erase(conn.out.begin(), conn.out.begin() + static_cast<std::ptrdiff_t>(conn.outStart));
        conn.outStart = 0;
    }
}

void CSimDevices::Impl::Loop(const std::atomic<bool>& stop)
{
    pthread_setname_np(pthread_self(), "sim-devices");
    std::vector<pollfd> fds;
    while (!stop) {
        {
            std::vector<std::string> lines;
            uint64_t taken;
            {
                std::lock_guard<std::mutex> guard(controlLock);
                lines.swap(controls);
                // Read under the same lock as the swap, so the number covers exactly the lines
                // taken. Lines queued while these are applied raise controlsQueued but not taken,
                // and their callers go on waiting.
                taken = controlsQueued;
            }
            for (const std::string& line : lines) {
                ApplyControl(line);
            }
            {
                std::lock_guard<std::mutex> guard(controlLock);
                controlsDone = taken;
            }
            controlApplied.notify_all();
        }
        // Listening sockets come first, in device order, then the connections: index i below
        // devices.size() is device i. The two loops after poll rely on this split. The 10 ms
        // time-out keeps the streams ticking when no socket has anything to report.
        fds.clear();
        for (const Device& d : devices) {
            fds.push_back(pollfd{d.listenFd, POLLIN, 0});
        }
        for (const auto& [fd, conn] : connections) {
            fds.push_back(pollfd{fd, static_cast<short>(POLLIN | (Queued(conn) > 0 ? POLLOUT : 0)), 0});
        }
        ::poll(fds.data(), fds.size(), 10);
        for (size_t i = 0; i < devices.size(); ++i) {
            if (fds[i].revents & POLLIN) {
                Accept(i);
            }
        }
        for (size_t i = devices.size(); i < fds.size(); ++i) {
            // Looked up by descriptor, not by position, because Accept may just have added
            // connections to the map that are not in fds.
            auto it = connections.find(fds[i].fd);
            if (it != connections.end() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                Read(it->second);
            }
        }
        const int64_t now = NowMs();
        for (auto& [fd, conn] : connections) {
            // A silent device's streams stand still, but bytes already queued are still written
            // below. When it speaks again, the ticks work from the clock and catch up on the time
            // missed.
            if (!conn.dead && !devices[conn.device].silent) {
                for (auto& [id, s] : conn.streams) {
                    if (s.live) {
                        TickLive(conn, s, now);
                    } else {
                        TickPlayback(conn, s, now);
                    }
                }
            }
            if (!conn.dead) {
                Write(conn);
            }
        }
        for (auto it = connections.begin(); it != connections.end();) {
            if (it->second.dead) {
                // EndStream has to erase the stream it is given, or this loop would not end. It
                // comes before the close and the erase because it still uses the connection.
                while (!it->second.streams.empty()) {
                    EndStream(it->second, it->second.streams.begin());
                }
                ::close(it->first);
                it = connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& [fd, conn] : connections) {
        while (!conn.streams.empty()) {
            EndStream(conn, conn.streams.begin());
        }
        ::close(fd);
    }
    connections.clear();
}

CSimDevices::CSimDevices(SimDevicesConfig config, std::vector<SimDeviceShape> devices)
    : config_(std::move(config)), devices_(std::move(devices)), impl_(std::make_unique<Impl>())
{
}

// The thread uses the listening sockets and the recordings, so it is joined before either goes.
// tempDir is set only when Start made the folder itself; a configured recordDir is left in place.
CSimDevices::~CSimDevices()
{
    Stop();
    for (Impl::Device& d : impl_->devices) {
        if (d.listenFd >= 0) {
            ::close(d.listenFd);
        }
    }
    if (!impl_->tempDir.empty()) {
        std::error_code ec;
        fs::remove_all(impl_->tempDir, ec);
    }
}

int32_t CSimDevices::Start(std::string* error)
{
    Impl& impl = *impl_;
    impl.owner = this;
    impl.config = config_;
    impl.tone = ToneAlaw40ms();
    const VideoProfile* live = FindVideoProfile(config_.liveProfile);
    if (live == nullptr) {
        *error = "unknown video profile " + config_.liveProfile;
        return -1;
    }
    impl.liveProfileValue = *live;
    // A rate outside 1 to 25, such as 0 or 30, leaves the profile's own. The change is made on a
    // copy, to which liveProfile then points.
    if (config_.liveFrameRate > 0 && config_.liveFrameRate <= 25) {
        impl.liveProfileValue.frameRate = config_.liveFrameRate;
    }
    impl.liveProfile = &impl.liveProfileValue;
    if (impl.config.recordDir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "qel-simdevices-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so pattern holds the real path
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            *error = "cannot make a folder for the recordings";
            return -1;
        }
        impl.tempDir = pattern;
        impl.config.recordDir = pattern;
    } else {
        std::error_code ec;
        // The error code keeps this from throwing; a folder that could not be made shows up when
        // WriteRecordings cannot write its files.
        fs::create_directories(impl.config.recordDir, ec);
    }
    // By reference, so that the port really bound, or -1, is written back to devices_ for PortOf.
    // Devices left out make the indexes of impl.devices differ from those of devices_.
    for (SimDeviceShape& shape : devices_) {
        Impl::Device dev;
        dev.shape = shape;
        dev.listenFd = Listen(config_.address, shape.port, &dev.port);
        if (dev.listenFd < 0) {
            // One taken port must not take the rest of the platform down.
            std::fprintf(stderr, "qel-simplatform: cannot listen on %s:%d for device %s\n", config_.address.c_str(),
                         shape.port, shape.id.c_str());
            shape.port = -1;
            continue;
        }
        shape.port = dev.port;
        impl.devices.push_back(std::move(dev));
    }
    // The recordings are written on the devices' thread before it serves: start-up stays quick, and
    // early clients wait in the listen queue.
    thread_ = std::thread([this] {
        std::string failure;
        // A device whose recordings fail is reported and still served. Between devices the loop
        // checks stop_, so Stop waits for at most the one being written.
        for (size_t d = 0; d < impl_->devices.size() && !stop_; ++d) {
            if (!impl_->WriteRecordings(d, &failure)) {
                std::fprintf(stderr, "qel-simplatform: recordings of %s: %s\n", impl_->devices[d].shape.id.c_str(),
                             failure.c_str());
            }
        }
        {
            std::lock_guard<std::mutex> guard(readyLock_);
            // Set under the lock so that a waiter cannot miss the notification between testing
            // ready_ and going to sleep.
            ready_ = true;
        }
        readyCv_.notify_all();
        impl_->Loop(stop_);
    });
    return 0;
}

bool CSimDevices::WaitReady(int32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(readyLock_);
    return readyCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ready_; });
}

std::vector<SimRecordingFile> CSimDevices::RecordingFiles()
{
    std::vector<SimRecordingFile> out;
    // A zero time-out just tests the flag. Taking readyLock_ there also orders the reads below
    // after the thread's writes of the lists.
    if (!WaitReady(0)) {
        return out;
    }
    for (const auto& dev : impl_->devices) {
        for (const auto& list : dev.recordings) {
            for (const Impl::Recording& rec : list) {
                out.push_back({dev.shape.id, static_cast<int32_t>(rec.item.channel), rec.item.kind, rec.item.start,
                               rec.item.end, rec.item.size, rec.item.name, rec.path, 0, 0,
                               Impl::CameraName(dev, static_cast<int32_t>(rec.item.channel))});
            }
        }
    }
    return out;
}

// May be called again, as the destructor does: after the first join the thread is no longer
// joinable.
void CSimDevices::Stop()
{
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

double CSimDevices::ThreadCpuSeconds()
{
    clockid_t clock;
    timespec ts{};
    if (!thread_.joinable() || pthread_getcpuclockid(thread_.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &ts) != 0) {
        return 0;
    }
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

int32_t CSimDevices::PortOf(const std::string& id) const
{
    for (const SimDeviceShape& d : devices_) {
        if (d.id == id) {
            return d.port;
        }
    }
    return -1;
}

// Checks the line on the caller's thread, because ApplyControl gives no answer. Of the arguments
// only a login status is checked. True means the line was queued: while the recordings are being
// written nobody takes it, so the wait may time out and the line be applied later.
bool CSimDevices::Control(const std::string& line)
{
    std::istringstream in(line);
    std::string verb;
    std::string id;
    in >> verb >> id;
    static const std::set<std::string> verbs = {"device-login", "device-silent", "device-busy", "device-close",
                                                "device-block"};
    if (verbs.count(verb) == 0 || PortOf(id) < 0) {
        return false;
    }
    if (verb == "device-login") {
        std::string status;
        in >> status;
        bool known = false;
        for (const auto& [name, value] : kStatusNames) {
            known = known || status == name;
        }
        if (!known) {
            return false;
        }
    }
    uint64_t ticket;
    {
        std::lock_guard<std::mutex> guard(impl_->controlLock);
        impl_->controls.push_back(line);
        ticket = ++impl_->controlsQueued;
    }
    // Wait (a little) until the devices' thread took it, so that what the caller does next sees it.
    std::unique_lock<std::mutex> lock(impl_->controlLock);
    // The loop finishes lines in batches, so controlsDone may jump past this ticket: ticket 3 is
    // done when the counter goes from 2 to 5. The condition is tested before sleeping, so a batch
    // finished in between is seen.
    impl_->controlApplied.wait_for(lock, std::chrono::seconds(2), [&] { return impl_->controlsDone >= ticket; });
    return true;
}

std::vector<SimDeviceShape> DevicesOfShape(int32_t groups, int32_t departments, int32_t devicesPerDepartment,
                                           int32_t channelsPerDevice, int32_t portBase)
{
    std::vector<SimDeviceShape> out;
    for (int32_t g = 1; g <= groups; ++g) {
        // Numbers run on through a group's departments: 2 departments of 3 devices give 1 to 6.
        for (int32_t n = 1; n <= departments * devicesPerDepartment; ++n) {
            SimDeviceShape shape;
            shape.id = "dev" + std::to_string(g) + "_" + std::to_string(n);
            // With portBase 10000, group 2 and device 3 this is 10000 + 1000 + 6 - 1 = 11005. A
            // group has room for 500 devices; number 501 would get the port of the next group's
            // first.
            shape.port = portBase + (g - 1) * 1000 + 2 * n - 1;  // its stream proxy on the port above
            shape.channels = channelsPerDevice;
            for (int32_t c = 1; c <= channelsPerDevice; ++c) {
                shape.cameraNames.push_back("Camera " + std::to_string(g) + "-" + std::to_string(n) + "-" +
                                            std::to_string(c));
            }
            out.push_back(std::move(shape));
        }
    }
    return out;
}
