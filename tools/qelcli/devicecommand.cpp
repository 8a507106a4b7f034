/*
 * Logs in to one device through CDeviceVisitorManager and runs the requested steps on its visitor
 * in a fixed order: live, record query, playback. RunDeviceCommand turns option pairs into
 * settings and checks them before it touches the manager. Stream data goes to a FrameCounter,
 * which cuts it into frames and judges the stream, while Wait holds the calling thread and keeps
 * the manager polled. Playback depends on the query, as it takes its time span from the first
 * record found. A failed step sets the exit status to 1 and no later step sets it back.
 */
#include "tools/qelcli/devicecommand.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ov_api/ov_number.h"
#include "logic/device/devicevisitormanager.h"
#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"
#include "tools/qelcli/cliargs.h"

namespace {

// Counts the frames of what a stream delivers (with the vendor's head taken off every piece).
class FrameCounter : public IDevMonitorListener, public IDevPlaybackListener {
public:
    explicit FrameCounter(bool heads) : heads_(heads) {}

    int32_t OnMonitorData(int32_t, const uint8_t* data, int32_t length) override { return Take(data, length); }
    void OnConnectionLost(int32_t reason) override { lost = reason; }
    int32_t OnPlaybackData(int32_t, const uint8_t* data, int32_t length) override { return Take(data, length); }
    void OnPlaybackPos(int32_t, int32_t total, int32_t position) override
    {
        std::printf("qel-cli: device position %d of %d\n", position, total);
        std::fflush(stdout);
        // The end is recognised by this position value alone, total is only printed. Setting
        // finished lets the playback wait end before its seconds are up.
        if (position == kPositionFinished) {
            finished = true;
        }
    }
    void OnDeviceDisconnect(int32_t reason) override { lost = reason; }

    void Report(const char* what)
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::printf("qel-cli: device %s video %d (key %d) audio %d bytes %llu size %dx%d%s\n", what, video_, keys_,
                    audio_, static_cast<unsigned long long>(bytes_), width_, height_,
                    reader_.Failed() ? " BAD STREAM" : "");
        std::fflush(stdout);
    }
    // A stream passes with at least one video frame and a reader that has not failed; audio alone
    // is not enough.
    bool Good()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return video_ > 0 && !reader_.Failed();
    }

    // 0 stands for a connection still up, so a wait ends early only for a reason other than 0.
    // Both flags are atomic because Wait's conditions read them without lock_.
    std::atomic<int32_t> lost{0};
    std::atomic<bool> finished{false};

private:
    int32_t Take(const uint8_t* data, int32_t length)
    {
        std::lock_guard<std::mutex> guard(lock_);
        // A piece shorter than the head is fed whole, which also keeps length - skip from going
        // negative. bytes_ therefore counts the stream without its heads.
        const int32_t skip = heads_ && length >= static_cast<int32_t>(qelstream::kStreamHeadSize)
                                 ? static_cast<int32_t>(qelstream::kStreamHeadSize)
                                 : 0;
        bytes_ += static_cast<uint64_t>(length - skip);
        reader_.Feed(data + skip, static_cast<size_t>(length - skip));
        qelstream::FrameView f;
        // One piece may complete several frames or none, so the reader is drained until it returns
        // something other than Frame.
        while (reader_.Next(&f) == qelstream::ReadResult::Frame) {
            if (f.header.kind == qelstream::FrameKind::Video) {
                ++video_;
                // Key frames are counted within video_ as well, so "video 50 (key 2)" means 50
                // frames in all, not 52.
                keys_ += f.header.keyFrame() ? 1 : 0;
                width_ = f.header.format1;
                height_ = f.header.format2;
            } else if (f.header.kind == qelstream::FrameKind::Audio) {
                ++audio_;
            }
        }
        return 0;
    }

    bool heads_;
    // Guards the reader and the counters, which Take changes while Report and Good read them.
    std::mutex lock_;
    qelstream::CStreamReader reader_;
    int32_t video_ = 0;
    int32_t keys_ = 0;
    int32_t audio_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint64_t bytes_ = 0;
};

void DeviceUsage()
{
    std::fprintf(stderr,
                 "usage: qel-cli device --maker 1|2 --id DEVICE --host ADDRESS --port N --user NAME\n"
                 "               [--live CHANNEL] [--query CHANNEL] [--playback CHANNEL] [--seconds N] [--hours N]\n"
                 "  Logs in to a device through its SDK, then streams live, queries the records of the last\n"
                 "  hours, or plays back the first of them (channels from 0). The password comes from\n"
                 "  QEL_PASSWORD, else from the first line of standard input. Exit status: 0 done, 1 failed,\n"
                 "  2 usage.\n");
}

// Blocks for at most about the given seconds, asking done before each round of 100 ms. With 0
// seconds it returns at once and CheckIdle is not called. The steady clock keeps the wait right
// when the system time is changed.
void Wait(int32_t seconds, const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until && !done()) {
        CDeviceVisitorManager::GetInstance()->CheckIdle();  // the vendor's positions are polled
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

int RunDeviceCommand(int argc, char** argv)
{
    int32_t maker = 0;
    int32_t port = 0;
    // -1 means the step was not asked for; 0 cannot serve, being the first channel.
    int32_t live = -1;
    int32_t query = -1;
    int32_t playback = -1;
    int32_t seconds = 5;
    int32_t hours = 2;
    std::string id;
    std::string host;
    std::string user;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Every option takes a value, so an option standing last without one is a usage error.
        if (i + 1 >= argc) {
            DeviceUsage();
            return 2;
        }
        const char* value = argv[++i];
        const auto number = [&](int64_t min, int64_t max, int32_t* out) {
            if (ParseNumber(value, min, max, out))
                return true;
            std::fprintf(stderr, "qel-cli: invalid value for %s: \"%s\"\n", arg.c_str(), value);
            return false;
        };
        bool valid = true;
        // Any number from 0 passes here; the check after the loop narrows it to the two known
        // makers.
        if (arg == "--maker")
            valid = number(0, INT32_MAX, &maker);
        else if (arg == "--id")
            id = value;
        else if (arg == "--host")
            host = value;
        else if (arg == "--port")
            valid = number(1, 65535, &port);
        else if (arg == "--user")
            user = value;
        else if (arg == "--live")
            valid = number(0, INT32_MAX, &live);
        else if (arg == "--query")
            valid = number(0, INT32_MAX, &query);
        else if (arg == "--playback")
            valid = number(0, INT32_MAX, &playback);
        else if (arg == "--seconds")
            valid = number(0, 86400, &seconds);
        else if (arg == "--hours")
            valid = number(0, 24 * 366, &hours);
        else
            valid = false;
        // Reached for a bad number, which has already printed its own line, and for an unknown
        // option, which gets the usage alone.
        if (!valid) {
            DeviceUsage();
            return 2;
        }
    }
    // Catches what was left out as well: maker and port start at 0 and the strings empty, and none
    // of these pass.
    if ((maker != DEVICE_MAKER_QK && maker != DEVICE_MAKER_HIK) || id.empty() || host.empty() || user.empty() ||
        port <= 0 || port > 65535) {
        DeviceUsage();
        return 2;
    }
    std::string password;
    // Read before InitSdks, so that this return leaves nothing to clean up.
    if (!ReadCliPassword(&password)) {
        return 2;
    }
    CDeviceVisitorManager* manager = CDeviceVisitorManager::GetInstance();
    manager->InitSdks();
    int32_t error = 0;
    // A null visitor makes the status 1 and skips all three steps, but the cleanup at the end
    // still runs.
    CDeviceVisitor* v = manager->LoginVisitor(maker, id.c_str(), host.c_str(), port, user.c_str(), password.c_str(),
                                              CDeviceVisitorManager::kPlaybackFlag, &error);
    std::printf("qel-cli: device login %s result %d\n", id.c_str(), error);
    std::fflush(stdout);
    int status = v != nullptr ? 0 : 1;
    const bool heads = maker == DEVICE_MAKER_HIK;
    if (v != nullptr && live >= 0) {
        FrameCounter counter(heads);
        int32_t handle = 0;
        const int32_t r = v->StartRealPlay(live, 0, &counter, &handle);
        std::printf("qel-cli: device live start %d\n", r);
        if (r == DV_OK) {
            Wait(seconds, [&] { return counter.lost != 0; });
            // The visitor is looked up again by the id and flag of the login instead of trusting
            // the pointer from before the wait, during which CheckIdle ran. If it is gone, the
            // query and the playback are skipped too.
            v = manager->FindVisitor(id.c_str(), CDeviceVisitorManager::kPlaybackFlag);
            if (v != nullptr) {
                v->StopRealPlay(handle);
            }
            counter.Report("live");
        }
        // Keeps the earlier status on success, so a good step cannot hide a failed one.
        status = r == DV_OK && counter.Good() ? status : 1;
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::vector<RECORD_ENTRY> entries(2000);
    int32_t count = 0;
    // With --playback alone the query still runs, on the playback channel, because playback needs
    // a record to take its times from.
    const int32_t recordChannel = query >= 0 ? query : playback;
    if (v != nullptr && recordChannel >= 0) {
        // The span ends now: the default of 2 hours starts 7200 seconds back. The largest --hours,
        // 8784, gives 31622400 seconds, which still fits 32 bits. At most 2000 records are taken,
        // the size of entries.
        const int32_t r = v->QueryRecord(recordChannel, RECORD_QUERY_ALL, now - hours * 3600, now, nullptr,
                                         entries.data(), static_cast<int32_t>(entries.size()), &count, 5000);
        std::printf("qel-cli: device query %d records %d\n", r, count);
        // Records are listed only for --query; a query made just for playback prints its count
        // alone. "%.64s" stops after 64 characters even if the name has no terminator by then.
        for (int32_t i = 0; i < count && query >= 0; ++i) {
            std::printf("qel-cli: device record type %d %u-%u %d KB \"%.64s\"\n", entries[i].type, entries[i].beginTime,
                        entries[i].endTime, entries[i].fileLength, entries[i].fileName);
        }
        std::fflush(stdout);
        status = r == DV_OK ? status : 1;
    }
    // Without a record nothing is played and the status stays as the query left it.
    if (v != nullptr && playback >= 0 && count > 0) {
        FrameCounter counter(heads);
        int32_t handle = 0;
        const int32_t r = v->PlayBackByTime(playback, entries[0].beginTime, entries[0].endTime, &counter, &handle);
        std::printf("qel-cli: device playback start %d\n", r);
        if (r == DV_OK) {
            Wait(seconds, [&] { return counter.finished.load() || counter.lost != 0; });
            v->StopPlayBack(handle);
            counter.Report("playback");
        }
        status = r == DV_OK && counter.Good() ? status : 1;
    }
    // Also reached after a failed login. The counters lived in the blocks above and are gone by
    // now.
    manager->Cleanup();
    CDeviceVisitorManager::DestroyInstance();
    return status;
}
