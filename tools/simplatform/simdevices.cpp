#include "tools/simplatform/simdevices.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/ov_api/ov_file.h"
#include "platform/devsdk/devwire.h"
#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"
#include "tools/simplatform/simivs.h"
#include "tools/simplatform/testpattern.h"

namespace fs = std::filesystem;
using devwire::Message;
using devwire::MsgType;
using qelstream::FrameHeader;
using qelstream::FrameKind;

namespace {

constexpr int64_t kFrameMs = 40;
constexpr size_t kMaxQueued = 16u * 1024u * 1024u;  // a client this far behind loses live frames

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Listen(const std::string& address, int32_t port, int32_t* bound)
{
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

}  // namespace

struct CSimDevices::Impl {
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

    bool WriteRecordings(size_t d, std::string* error)
    {
        Device& dev = devices[d];
        const VideoProfile* profile = FindVideoProfile(config.recordProfile);
        if (profile == nullptr) {
            *error = "unknown record profile " + config.recordProfile;
            return false;
        }
        dev.recordings.resize(static_cast<size_t>(dev.shape.channels));
        if (config.recordHours <= 0) {
            return true;
        }
        const int64_t now = config.now > 0 ? config.now : NowMs() / 1000;
        const int64_t every = static_cast<int64_t>(config.recordEveryMinutes > 0 ? config.recordEveryMinutes : 15) * 60;
        const int64_t count = static_cast<int64_t>(config.recordHours) * 3600 / every;
        const uint32_t kinds[] = {devwire::kRecordRegular, devwire::kRecordMotion, devwire::kRecordAlarm,
                                  devwire::kRecordCard, devwire::kRecordManual};
        uint32_t cluster = 1000;
        for (int32_t c = 0; c < dev.shape.channels; ++c) {
            const std::string name = CameraName(dev, c);
            CPatternStream pattern;  // each picture shows the time it is stamped with
            for (int64_t k = count; k >= 1; --k) {
                Recording rec;
                rec.item.channel = static_cast<uint32_t>(c);
                rec.item.kind = kinds[(count - k) % 5];
                rec.item.start = (now / every - k) * every;
                rec.item.end = rec.item.start + config.recordSeconds;
                rec.item.drive = 1;
                rec.item.cluster = cluster++;
                rec.item.card = rec.item.kind == devwire::kRecordCard ? "1234567" : "";
                char file[100];
                std::snprintf(file, sizeof(file), "%s_ch%02d_%lld.rec", dev.shape.id.c_str(), c + 1,
                              static_cast<long long>(rec.item.start));
                rec.item.name = file;
                rec.path = (fs::path(config.recordDir) / file).string();
                std::vector<uint8_t> bytes;
                const int64_t frames = static_cast<int64_t>(config.recordSeconds) * profile->frameRate;
                for (int64_t i = 0; i < frames; ++i) {
                    const EncodedFrame* timed = pattern.At(*profile, name, rec.item.start * 1000 + i * kFrameMs);
                    if (timed == nullptr) {
                        *error = "no H.264 encoder for the recordings";
                        return false;
                    }
                    const EncodedFrame& f = *timed;
                    FrameHeader h;
                    h.kind = FrameKind::Video;
                    h.codec = qelstream::Codec::H264;
                    h.flags = f.key ? qelstream::kFlagKeyFrame : 0;
                    h.sequence = static_cast<uint32_t>(2 * i);
                    h.timeMs = rec.item.start * 1000 + i * kFrameMs;
                    h.format1 = static_cast<uint16_t>(profile->width);
                    h.format2 = static_cast<uint16_t>(profile->height);
                    qelstream::AppendFrame(bytes, h, f.data.data(), static_cast<uint32_t>(f.data.size()));
                    AppendAudio(bytes, static_cast<uint32_t>(2 * i + 1), h.timeMs);
                }
                std::ofstream out(rec.path, std::ios::binary);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
                if (!out) {
                    *error = "cannot write " + rec.path;
                    return false;
                }
                rec.item.size = bytes.size();
                dev.recordings[static_cast<size_t>(c)].push_back(std::move(rec));
            }
        }
        return true;
    }

    static std::string CameraName(const Device& dev, int32_t channel)
    {
        if (static_cast<size_t>(channel) < dev.shape.cameraNames.size()) {
            return dev.shape.cameraNames[static_cast<size_t>(channel)];
        }
        return dev.shape.id + " CH" + std::to_string(channel + 1);
    }

    void AppendAudio(std::vector<uint8_t>& out, uint32_t sequence, int64_t timeMs)
    {
        FrameHeader a;
        a.kind = FrameKind::Audio;
        a.codec = qelstream::Codec::G711A;
        a.sequence = sequence;
        a.timeMs = timeMs;
        a.format1 = 8000;
        a.format2 = 1;
        qelstream::AppendFrame(out, a, tone.data(), static_cast<uint32_t>(tone.size()));
    }

    const Clip& ClipOf(Device& dev, int32_t channel)
    {
        if (dev.clips.size() < static_cast<size_t>(dev.shape.channels)) {
            dev.clips.resize(static_cast<size_t>(dev.shape.channels));
        }
        Clip& clip = dev.clips[static_cast<size_t>(channel)];
        if (clip.frames.empty() && !clip.failed) {
            std::string error;
            clip.frames =
                EncodeTestClip(*liveProfile, config.clipSeconds, CameraName(dev, channel), NowMs() / 1000, &error);
            clip.failed = clip.frames.empty();
            clip.width = liveProfile->width;
            clip.height = liveProfile->height;
            if (clip.failed) {
                std::fprintf(stderr, "qel-simplatform: %s: %s\n", dev.shape.id.c_str(), error.c_str());
            }
        }
        return clip;
    }

    // --- sending -----------------------------------------------------------------------------

    void Queue(Connection& conn, MsgType type, uint32_t id, const std::vector<uint8_t>& body)
    {
        const std::vector<uint8_t> bytes = devwire::Encode(type, id, body);
        conn.out.insert(conn.out.end(), bytes.begin(), bytes.end());
    }

    size_t Queued(const Connection& conn) const { return conn.out.size() - conn.outStart; }

    void Answer(Connection& conn, uint32_t request, devwire::Writer& w)
    {
        Queue(conn, MsgType::Answer, request, w.Take());
    }

    void AnswerStatus(Connection& conn, uint32_t request, uint32_t status)
    {
        devwire::Writer w;
        w.U32(status);
        Answer(conn, request, w);
    }

    void SendData(Connection& conn, Stream& s, uint32_t type, const uint8_t* data, size_t length)
    {
        devwire::Writer w;
        w.U32(type).Bytes(data, length);
        Queue(conn, MsgType::Data, s.id, w.Take());
    }

    // Stream bytes go out one frame group a block, or in blocks of the device's block size.
    void SendStream(Connection& conn, Stream& s, const std::vector<uint8_t>& bytes)
    {
        if (s.dialect == devwire::kDialectVendor && !s.headSent) {
            qelstream::StreamHead head;
            head.videoCodec = qelstream::Codec::H264;
            head.audioCodec = qelstream::Codec::G711A;
            const Clip* clip = nullptr;
            if (s.live) {
                clip = &ClipOf(devices[conn.device], s.channel);
            }
            head.width = static_cast<uint16_t>(clip != nullptr ? clip->width : 0);
            head.height = static_cast<uint16_t>(clip != nullptr ? clip->height : 0);
            head.frameRate = static_cast<uint16_t>(s.live ? liveProfile->frameRate : 25);
            head.audioChannels = 1;
            head.audioSampleRate = 8000;
            const std::vector<uint8_t> encoded = qelstream::EncodeStreamHead(head);
            SendData(conn, s, devwire::kDataHead, encoded.data(), encoded.size());
            s.headSent = true;
        }
        const uint32_t block = devices[conn.device].blockSize;
        if (block == 0) {
            SendData(conn, s, devwire::kDataStream, bytes.data(), bytes.size());
            return;
        }
        s.pending.insert(s.pending.end(), bytes.begin(), bytes.end());
        size_t at = 0;
        while (s.pending.size() - at >= block) {
            SendData(conn, s, devwire::kDataStream, s.pending.data() + at, block);
            at += block;
        }
        s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(at));
    }

    void TickLive(Connection& conn, Stream& s, int64_t now)
    {
        Device& dev = devices[conn.device];
        const Clip& clip = ClipOf(dev, s.channel);
        if (clip.frames.empty()) {
            return;
        }
        const int64_t frameMs = 1000 / liveProfile->frameRate;
        const int64_t due = (now - s.startMs) / frameMs + 1;
        int32_t budget = 5;  // catch up a little, never in a burst
        while (s.framesSent < due && budget-- > 0) {
            ++s.framesSent;
            if (Queued(conn) > kMaxQueued) {
                s.needKey = true;  // skip to the next key frame once the client catches up
                continue;
            }
            // Stamped with its place in the schedule, not with the moment it goes out, as a
            // camera stamps the time it took the picture; the picture's clock shows that time. The
            // stream's first picture, and the first after pictures left out, is a key frame.
            const int64_t stamp = s.startMs + (s.framesSent - 1) * frameMs;
            const EncodedFrame* timed = s.pattern.At(*liveProfile, CameraName(dev, s.channel), stamp);
            const size_t index = s.clipIndex++ % clip.frames.size();
            const EncodedFrame& f = timed != nullptr ? *timed : clip.frames[index];
            if (s.needKey && !f.key) {
                continue;
            }
            s.needKey = false;
            std::vector<uint8_t> bytes;
            FrameHeader h;
            h.kind = FrameKind::Video;
            h.codec = qelstream::Codec::H264;
            h.flags = f.key ? qelstream::kFlagKeyFrame : 0;
            h.sequence = s.sequence++;
            h.timeMs = stamp;
            h.format1 = static_cast<uint16_t>(clip.width);
            h.format2 = static_cast<uint16_t>(clip.height);
            qelstream::AppendFrame(bytes, h, f.data.data(), static_cast<uint32_t>(f.data.size()));
            AppendAudio(bytes, s.sequence++, stamp);
            if (s.channel < config.analyticsChannels && s.framesSent % kSimIvsEveryFrames == 0) {
                SimAppendIvsFrame(bytes, s.sequence++, stamp);
            }
            SendStream(conn, s, bytes);
        }
    }

    void SendPosition(Connection& conn, Stream& s, int64_t position)
    {
        devwire::Writer w;
        w.I64(static_cast<int64_t>(s.total)).I64(position);
        Queue(conn, MsgType::Position, s.id, w.Take());
    }

    void TickPlayback(Connection& conn, Stream& s, int64_t now)
    {
        if (!s.started || s.finished) {
            s.lastTickMs = now;
            return;
        }
        if (!s.paused) {
            s.mediaMs += (now - s.lastTickMs) * s.speed / 8;
        }
        s.lastTickMs = now;
        if (s.paused || Queued(conn) > kMaxQueued) {
            return;
        }
        const int64_t first = s.frames.empty() ? 0 : s.frames.front().timeMs;
        std::vector<uint8_t> bytes;
        while (s.next < s.frames.size() && s.frames[s.next].timeMs - first <= s.mediaMs) {
            const FrameRef& f = s.frames[s.next++];
            bytes.insert(bytes.end(), s.bytes->begin() + static_cast<std::ptrdiff_t>(f.offset),
                         s.bytes->begin() + static_cast<std::ptrdiff_t>(f.offset + f.length));
            s.sent += f.length;
        }
        if (!bytes.empty()) {
            SendStream(conn, s, bytes);
        }
        if (s.next >= s.frames.size()) {
            if (!s.pending.empty()) {
                SendData(conn, s, devwire::kDataStream, s.pending.data(), s.pending.size());
                s.pending.clear();
            }
            s.finished = true;
            SendPosition(conn, s, -1);
        } else if (now - s.lastPositionMs >= 500) {
            s.lastPositionMs = now;
            SendPosition(conn, s, static_cast<int64_t>(s.sent));
        }
    }

    // --- requests ----------------------------------------------------------------------------

    // The zero-based channel of a request, or -1.
    int32_t ChannelOf(const Connection& conn, uint32_t channel) const
    {
        const int32_t c =
            conn.dialect == devwire::kDialectVendor ? static_cast<int32_t>(channel) - 1 : static_cast<int32_t>(channel);
        return c >= 0 && c < devices[conn.device].shape.channels ? c : -1;
    }

    void OnLogin(Connection& conn, const Message& m)
    {
        Device& dev = devices[conn.device];
        devwire::Reader r(m.body);
        uint32_t dialect = 0;
        std::string user;
        std::string password;
        if (!r.U32(&dialect) || !r.Str(&user, 63) || !r.Str(&password, 63) ||
            (dialect != devwire::kDialectMaker && dialect != devwire::kDialectVendor)) {
            AnswerStatus(conn, m.id, devwire::kBadRequest);
            return;
        }
        if (dev.loginFaults != 0) {
            if (dev.loginFaults > 0) {
                --dev.loginFaults;
            }
            AnswerStatus(conn, m.id, dev.loginStatus);
            return;
        }
        if (user != config.user) {
            AnswerStatus(conn, m.id, devwire::kBadUser);
            return;
        }
        if (!config.password.empty() && password != config.password) {
            AnswerStatus(conn, m.id, devwire::kBadPassword);
            return;
        }
        conn.dialect = dialect;
        conn.loggedIn = true;
        devwire::Writer w;
        w.U32(devwire::kOk)
            .U32(static_cast<uint32_t>(dev.shape.channels))
            .U32(dialect == devwire::kDialectVendor ? 1 : 0)
            .Str("SIM-" + dev.shape.id);
        Answer(conn, m.id, w);
    }

    void OnQuery(Connection& conn, const Message& m)
    {
        devwire::Reader r(m.body);
        uint32_t channel = 0;
        uint32_t kind = 0;
        int64_t start = 0;
        int64_t end = 0;
        std::string card;
        uint32_t max = 0;
        if (!r.U32(&channel) || !r.U32(&kind) || !r.I64(&start) || !r.I64(&end) || !r.Str(&card, 31) || !r.U32(&max)) {
            AnswerStatus(conn, m.id, devwire::kBadRequest);
            return;
        }
        const int32_t c = ChannelOf(conn, channel);
        if (c < 0) {
            AnswerStatus(conn, m.id, devwire::kNoSuchChannel);
            return;
        }
        std::vector<const devwire::RecordItem*> found;
        for (const Recording& rec : devices[conn.device].recordings[static_cast<size_t>(c)]) {
            const devwire::RecordItem& item = rec.item;
            const bool kindFits = kind == devwire::kQueryAll || kind == item.kind;
            const bool cardFits = kind != devwire::kRecordCard || card.empty() ||
                                  item.card.find(card.substr(card.find_first_not_of('F') == std::string::npos
                                                                 ? card.size()
                                                                 : card.find_first_not_of('F'))) != std::string::npos;
            if (kindFits && cardFits && item.end > start && item.start < end && found.size() < max) {
                found.push_back(&item);
            }
        }
        devwire::Writer w;
        w.U32(devwire::kOk).U32(static_cast<uint32_t>(found.size()));
        for (const devwire::RecordItem* item : found) {
            devwire::RecordItem out = *item;
            if (conn.dialect == devwire::kDialectVendor) {
                out.channel += 1;
            }
            devwire::WriteRecord(w, out);
        }
        Answer(conn, m.id, w);
    }

    bool LoadFrames(Stream& s, const Recording& rec, int64_t fromMs, int64_t toMs)
    {
        std::string text;
        if (OV_ReadFile(rec.path, kSimRecordingMaxBytes, &text) != 0) {
            return false;
        }
        const std::vector<uint8_t> file(text.begin(), text.end());
        qelstream::FrameView frame;
        size_t at = 0;
        size_t consumed = 0;
        const size_t base = s.bytes->size();
        while (qelstream::ParseFrame(file.data() + at, file.size() - at, &frame, &consumed) ==
               qelstream::ParseResult::Frame) {
            if (frame.header.timeMs >= fromMs && frame.header.timeMs <= toMs) {
                s.frames.push_back(FrameRef{base + at, static_cast<uint32_t>(consumed), frame.header.timeMs,
                                            frame.header.kind == FrameKind::Video && frame.header.keyFrame()});
                s.total += consumed;
            }
            at += consumed;
        }
        s.bytes->insert(s.bytes->end(), file.begin(), file.end());
        return true;
    }

    void OnStart(Connection& conn, const Message& m)
    {
        Device& dev = devices[conn.device];
        devwire::Reader r(m.body);
        Stream s;
        s.dialect = conn.dialect;
        s.live = m.type == MsgType::LiveStart;
        uint32_t channel = 0;
        std::string name;
        uint32_t drive = 0;
        uint32_t cluster = 0;
        int64_t start = 0;
        int64_t end = 0;
        bool ok = r.U32(&s.id);
        if (m.type == MsgType::LiveStart) {
            uint32_t streamType = 0;
            ok = ok && r.U32(&channel) && r.U32(&streamType);
        } else if (m.type == MsgType::PlayFile) {
            ok = ok && r.Str(&name, 99) && r.U32(&channel) && r.U32(&drive) && r.U32(&cluster);
        } else {
            ok = ok && r.U32(&channel) && r.I64(&start) && r.I64(&end);
        }
        if (!ok || conn.streams.count(s.id) != 0) {
            AnswerStatus(conn, m.id, devwire::kBadRequest);
            return;
        }
        const Recording* file = nullptr;
        if (m.type == MsgType::PlayFile) {
            for (const auto& list : dev.recordings) {
                for (const Recording& rec : list) {
                    if ((!name.empty() && rec.item.name == name) ||
                        (name.empty() && rec.item.channel == channel && rec.item.cluster == cluster)) {
                        file = &rec;
                    }
                }
            }
            if (file == nullptr) {
                AnswerStatus(conn, m.id, devwire::kNoSuchFile);
                return;
            }
            s.channel = static_cast<int32_t>(file->item.channel);
        } else {
            s.channel = ChannelOf(conn, channel);
            if (s.channel < 0) {
                AnswerStatus(conn, m.id, devwire::kNoSuchChannel);
                return;
            }
        }
        if (dev.busy.count(s.channel) != 0) {
            AnswerStatus(conn, m.id, devwire::kChannelBusy);
            return;
        }
        const int64_t now = NowMs();
        if (s.live) {
            if (ClipOf(dev, s.channel).frames.empty()) {
                AnswerStatus(conn, m.id, devwire::kBadRequest);
                return;
            }
            s.startMs = now;
            s.framesSent = 0;
            AnswerStatus(conn, m.id, devwire::kOk);
            conn.streams[s.id] = std::move(s);
            ++owner->liveStreams_;
            return;
        }
        s.bytes = std::make_shared<std::vector<uint8_t>>();
        if (file != nullptr) {
            LoadFrames(s, *file, 0, INT64_MAX);
        } else {
            for (const Recording& rec : dev.recordings[static_cast<size_t>(s.channel)]) {
                if (rec.item.end > start && rec.item.start < end) {
                    LoadFrames(s, rec, start * 1000, end * 1000 + 999);
                }
            }
        }
        if (s.frames.empty()) {
            AnswerStatus(conn, m.id, devwire::kNoSuchFile);
            return;
        }
        s.started = conn.dialect == devwire::kDialectMaker;  // the vendor's playback waits for its start
        s.lastTickMs = now;
        s.lastPositionMs = now;
        devwire::Writer w;
        w.U32(devwire::kOk).I64(static_cast<int64_t>(s.total));
        Answer(conn, m.id, w);
        conn.streams[s.id] = std::move(s);
        ++owner->playbackStreams_;
    }

    void Seek(Stream& s, uint64_t byteOffset, int64_t mediaMs, bool byTime)
    {
        size_t i = 0;
        uint64_t offset = 0;
        const int64_t first = s.frames.empty() ? 0 : s.frames.front().timeMs;
        while (i < s.frames.size() &&
               (byTime ? s.frames[i].timeMs - first < mediaMs : offset + s.frames[i].length <= byteOffset)) {
            offset += s.frames[i].length;
            ++i;
        }
        while (i > 0 && (i >= s.frames.size() || !s.frames[i].key)) {  // from a key frame
            --i;
            offset -= s.frames[i].length;
        }
        s.next = i;
        s.sent = offset;
        s.finished = false;
        s.pending.clear();
        s.mediaMs = i < s.frames.size() ? s.frames[i].timeMs - first : 0;
    }

    void OnControl(Connection& conn, const Message& m)
    {
        devwire::Reader r(m.body);
        uint32_t id = 0;
        uint32_t command = 0;
        int64_t value = 0;
        if (!r.U32(&id) || !r.U32(&command) || !r.I64(&value)) {
            AnswerStatus(conn, m.id, devwire::kBadRequest);
            return;
        }
        auto it = conn.streams.find(id);
        if (it == conn.streams.end() || it->second.live) {
            AnswerStatus(conn, m.id, devwire::kBadRequest);
            return;
        }
        Stream& s = it->second;
        int64_t answer = 0;
        switch (command) {
            case devwire::kPlayStart:
                s.started = true;
                break;
            case devwire::kPlayPause:
                s.paused = true;
                break;
            case devwire::kPlayResume:
                s.paused = false;
                break;
            case devwire::kPlaySeekSeconds:
                Seek(s, 0, value * 1000, true);
                break;
            case devwire::kPlaySeekKb:
                Seek(s, static_cast<uint64_t>(value < 0 ? 0 : value) * 1024, 0, false);
                break;
            case devwire::kPlaySeekPercent:
                Seek(s, s.total * static_cast<uint64_t>(value < 0 ? 0 : value > 100 ? 100 : value) / 100, 0, false);
                break;
            case devwire::kPlayGetPercent:
                answer = s.finished || s.total == 0 ? 100 : static_cast<int64_t>(s.sent * 100 / s.total);
                break;
            case devwire::kPlayFaster:
                s.speed = s.speed < 128 ? s.speed * 2 : s.speed;
                break;
            case devwire::kPlaySlower:
                s.speed = s.speed > 1 ? s.speed / 2 : s.speed;
                break;
            case devwire::kPlayNormal:
                s.speed = 8;
                break;
            default:
                AnswerStatus(conn, m.id, devwire::kBadRequest);
                return;
        }
        devwire::Writer w;
        w.U32(devwire::kOk).I64(answer);
        Answer(conn, m.id, w);
    }

    void EndStream(Connection& conn, std::map<uint32_t, Stream>::iterator it)
    {
        if (it->second.live) {
            --owner->liveStreams_;
        } else {
            --owner->playbackStreams_;
        }
        conn.streams.erase(it);
    }

    void OnMessage(Connection& conn, const Message& m)
    {
        if (devices[conn.device].silent) {
            return;
        }
        if (m.type == MsgType::Login) {
            OnLogin(conn, m);
            return;
        }
        if (!conn.loggedIn) {
            AnswerStatus(conn, m.id, devwire::kNotLoggedIn);
            return;
        }
        switch (m.type) {
            case MsgType::Logout:
                AnswerStatus(conn, m.id, devwire::kOk);
                conn.loggedIn = false;
                while (!conn.streams.empty()) {
                    EndStream(conn, conn.streams.begin());
                }
                break;
            case MsgType::Query:
                OnQuery(conn, m);
                break;
            case MsgType::LiveStart:
            case MsgType::PlayFile:
            case MsgType::PlayTime:
                OnStart(conn, m);
                break;
            case MsgType::PlayControl:
                OnControl(conn, m);
                break;
            case MsgType::LiveStop:
            case MsgType::PlayStop: {
                devwire::Reader r(m.body);
                uint32_t id = 0;
                auto it = r.U32(&id) ? conn.streams.find(id) : conn.streams.end();
                if (it == conn.streams.end()) {
                    AnswerStatus(conn, m.id, devwire::kBadRequest);
                } else {
                    EndStream(conn, it);
                    AnswerStatus(conn, m.id, devwire::kOk);
                }
                break;
            }
            default:
                AnswerStatus(conn, m.id, devwire::kBadRequest);
                break;
        }
    }

    // --- control -----------------------------------------------------------------------------

    Device* FindDevice(const std::string& id)
    {
        for (Device& d : devices) {
            if (d.shape.id == id) {
                return &d;
            }
        }
        return nullptr;
    }

    void CloseDevice(size_t index)
    {
        for (auto& [fd, conn] : connections) {
            if (conn.device == index) {
                conn.dead = true;
            }
        }
    }

    void ApplyControl(const std::string& line)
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
            int32_t count = -1;
            in >> status >> count;
            for (const auto& [name, value] : kStatusNames) {
                if (status == name) {
                    dev->loginStatus = value;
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
                dev->busy.insert(channel - 1);
            } else {
                dev->busy.erase(channel - 1);
            }
        } else if (verb == "device-close") {
            CloseDevice(static_cast<size_t>(dev - devices.data()));
        } else if (verb == "device-block") {
            uint32_t size = 0;
            in >> size;
            dev->blockSize = size;
        }
    }

    // --- the loop ----------------------------------------------------------------------------

    void Accept(size_t d)
    {
        for (;;) {
            const int fd = ::accept4(devices[d].listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                return;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
            Connection& conn = connections[fd];
            conn.fd = fd;
            conn.device = d;
        }
    }

    void Read(Connection& conn)
    {
        uint8_t chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(conn.fd, chunk, sizeof(chunk), 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                conn.dead = true;
                return;
            }
            if (n < 0) {
                return;
            }
            conn.parser.Feed(chunk, static_cast<size_t>(n));
            Message m;
            while (conn.parser.Next(&m)) {
                OnMessage(conn, m);
            }
            if (conn.parser.Failed()) {
                conn.dead = true;
                return;
            }
        }
    }

    void Write(Connection& conn)
    {
        while (Queued(conn) > 0) {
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
            conn.outStart = 0;
        } else if (conn.outStart > (1u << 20)) {
            conn.out.erase(conn.out.begin(), conn.out.begin() + static_cast<std::ptrdiff_t>(conn.outStart));
            conn.outStart = 0;
        }
    }

    void Loop(const std::atomic<bool>& stop)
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
                auto it = connections.find(fds[i].fd);
                if (it != connections.end() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    Read(it->second);
                }
            }
            const int64_t now = NowMs();
            for (auto& [fd, conn] : connections) {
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
};

CSimDevices::CSimDevices(SimDevicesConfig config, std::vector<SimDeviceShape> devices)
    : config_(std::move(config)), devices_(std::move(devices)), impl_(std::make_unique<Impl>())
{
}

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
    if (config_.liveFrameRate > 0 && config_.liveFrameRate <= 25) {
        impl.liveProfileValue.frameRate = config_.liveFrameRate;
    }
    impl.liveProfile = &impl.liveProfileValue;
    if (impl.config.recordDir.empty()) {
        std::string pattern = (fs::temp_directory_path() / "qel-simdevices-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            *error = "cannot make a folder for the recordings";
            return -1;
        }
        impl.tempDir = pattern;
        impl.config.recordDir = pattern;
    } else {
        std::error_code ec;
        fs::create_directories(impl.config.recordDir, ec);
    }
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
        for (size_t d = 0; d < impl_->devices.size() && !stop_; ++d) {
            if (!impl_->WriteRecordings(d, &failure)) {
                std::fprintf(stderr, "qel-simplatform: recordings of %s: %s\n", impl_->devices[d].shape.id.c_str(),
                             failure.c_str());
            }
        }
        {
            std::lock_guard<std::mutex> guard(readyLock_);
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
    if (!WaitReady(0)) {
        return out;
    }
    for (const auto& dev : impl_->devices) {
        for (const auto& list : dev.recordings) {
            for (const Recording& rec : list) {
                out.push_back({dev.shape.id, static_cast<int32_t>(rec.item.channel), rec.item.kind, rec.item.start,
                               rec.item.end, rec.item.size, rec.item.name, rec.path, 0, 0,
                               Impl::CameraName(dev, static_cast<int32_t>(rec.item.channel))});
            }
        }
    }
    return out;
}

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
    impl_->controlApplied.wait_for(lock, std::chrono::seconds(2), [&] { return impl_->controlsDone >= ticket; });
    return true;
}

std::vector<SimDeviceShape> DevicesOfShape(int32_t groups, int32_t departments, int32_t devicesPerDepartment,
                                           int32_t channelsPerDevice, int32_t portBase)
{
    std::vector<SimDeviceShape> out;
    for (int32_t g = 1; g <= groups; ++g) {
        for (int32_t n = 1; n <= departments * devicesPerDepartment; ++n) {
            SimDeviceShape shape;
            shape.id = "dev" + std::to_string(g) + "_" + std::to_string(n);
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
