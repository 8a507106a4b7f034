// CSimDevices::Impl: the simulated devices' state (the devices with their recordings and clips,
// the connections with their streams, the control lines waiting) and the work on it, in three
// files: simdevicestreams.cpp (recordings and clips set up, live and playback streams sent),
// simdevicerequests.cpp (the requests answered) and simdevices.cpp (control lines and the loop).
// The loop's thread only, but for the control lines (controlLock).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/devsdk/devwire.h"
#include "tools/simplatform/simdevices.h"
#include "tools/simplatform/testpattern.h"

struct CSimDevices::Impl {
    static constexpr int64_t kFrameMs = 40;
    static constexpr size_t kMaxQueued = 16u * 1024u * 1024u;  // a client this far behind loses live frames

    static int64_t NowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // One recording on disk, with its frames (offsets into the file) loaded on first playback.
    struct Recording {
        devwire::RecordItem item;
        std::string path;
    };

    struct FrameRef {
        size_t offset;
        uint32_t length;  // header and payload
        int64_t timeMs;
        bool key;
    };

    struct Clip {
        std::vector<EncodedFrame> frames;
        int32_t width = 0;
        int32_t height = 0;
        bool failed = false;
    };

    struct Device {
        SimDeviceShape shape;
        int listenFd = -1;
        int32_t port = 0;
        uint32_t loginStatus = devwire::kOk;
        int32_t loginFaults = 0;  // answers still refused; -1 for every one
        bool silent = false;
        uint32_t blockSize = 0;
        std::set<int32_t> busy;                          // zero-based channels
        std::vector<std::vector<Recording>> recordings;  // per channel
        std::vector<Clip> clips;                         // per channel, encoded on first use
    };
    struct Stream {
        bool live = true;
        uint32_t id = 0;
        int32_t channel = 0;
        uint32_t dialect = devwire::kDialectMaker;
        uint32_t sequence = 0;
        bool headSent = false;
        bool needKey = false;
        std::vector<uint8_t> pending;  // stream bytes not yet sent in whole blocks
        // live
        int64_t startMs = 0;
        int64_t framesSent = 0;
        size_t clipIndex = 0;
        CPatternStream pattern;  // the live pictures by their time
        // playback
        std::shared_ptr<std::vector<uint8_t>> bytes;
        std::vector<FrameRef> frames;
        size_t next = 0;
        bool started = false;
        bool paused = false;
        bool finished = false;
        int32_t speed = 8;    // eighths of real time
        int64_t mediaMs = 0;  // media time played since the first frame
        int64_t lastTickMs = 0;
        int64_t lastPositionMs = 0;
        uint64_t total = 0;
        uint64_t sent = 0;
    };
    struct Connection {
        int fd = -1;
        size_t device = 0;
        uint32_t dialect = devwire::kDialectMaker;
        bool loggedIn = false;
        devwire::MessageParser parser;
        std::vector<uint8_t> out;
        size_t outStart = 0;
        std::map<uint32_t, Stream> streams;
        bool dead = false;
    };

    CSimDevices* owner = nullptr;
    SimDevicesConfig config;
    std::vector<Device> devices;
    std::map<int, Connection> connections;  // by fd
    std::mutex controlLock;
    std::condition_variable controlApplied;
    std::vector<std::string> controls;  // guarded by controlLock
    uint64_t controlsQueued = 0;        // guarded by controlLock
    uint64_t controlsDone = 0;          // guarded by controlLock
    std::vector<uint8_t> tone;
    VideoProfile liveProfileValue{};
    const VideoProfile* liveProfile = nullptr;  // liveProfileValue once started
    std::string tempDir;

    // --- set-up ------------------------------------------------------------------------------

    bool WriteRecordings(size_t d, std::string* error);

    static std::string CameraName(const Device& dev, int32_t channel);

    void AppendAudio(std::vector<uint8_t>& out, uint32_t sequence, int64_t timeMs);

    const Clip& ClipOf(Device& dev, int32_t channel);

    // --- sending -----------------------------------------------------------------------------

    void Queue(Connection& conn, devwire::MsgType type, uint32_t id, const std::vector<uint8_t>& body);

    size_t Queued(const Connection& conn) const { return conn.out.size() - conn.outStart; }

    void Answer(Connection& conn, uint32_t request, devwire::Writer& w);

    void AnswerStatus(Connection& conn, uint32_t request, uint32_t status);

    void SendData(Connection& conn, Stream& s, uint32_t type, const uint8_t* data, size_t length);

    // Stream bytes go out one frame group a block, or in blocks of the device's block size.
    void SendStream(Connection& conn, Stream& s, const std::vector<uint8_t>& bytes);

    void TickLive(Connection& conn, Stream& s, int64_t now);

    void SendPosition(Connection& conn, Stream& s, int64_t position);

    void TickPlayback(Connection& conn, Stream& s, int64_t now);

    // --- requests ----------------------------------------------------------------------------

    // The zero-based channel of a request, or -1.
    int32_t ChannelOf(const Connection& conn, uint32_t channel) const;

    void OnLogin(Connection& conn, const devwire::Message& m);

    void OnQuery(Connection& conn, const devwire::Message& m);

    bool LoadFrames(Stream& s, const Recording& rec, int64_t fromMs, int64_t toMs);

    void OnStart(Connection& conn, const devwire::Message& m);

    void Seek(Stream& s, uint64_t byteOffset, int64_t mediaMs, bool byTime);

    void OnControl(Connection& conn, const devwire::Message& m);

    void EndStream(Connection& conn, std::map<uint32_t, Stream>::iterator it);

    void OnMessage(Connection& conn, const devwire::Message& m);

    // --- control -----------------------------------------------------------------------------

    Device* FindDevice(const std::string& id);

    void CloseDevice(size_t index);

    void ApplyControl(const std::string& line);

    // --- the loop ----------------------------------------------------------------------------

    void Accept(size_t d);

    void Read(Connection& conn);

    void Write(Connection& conn);

    void Loop(const std::atomic<bool>& stop);
};
