// The simulated devices' recordings and clips, made at start, and the live and playback streams
// they send.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"
#include "tools/simplatform/simdevicesimpl.h"
#include "tools/simplatform/simivs.h"

namespace fs = std::filesystem;
using devwire::MsgType;
using qelstream::FrameHeader;
using qelstream::FrameKind;

// Writes one file per channel and time slot, and lists a recording only after its file is written.
// On failure it returns at once with *error set, and what was listed before stays.
bool CSimDevices::Impl::WriteRecordings(size_t d, std::string* error)
{
    Device& dev = devices[d];
    const VideoProfile* profile = FindVideoProfile(config.recordProfile);
    if (profile == nullptr) {
        *error = "unknown record profile " + config.recordProfile;
        return false;
    }
    // Sized even when no recordings are wanted, so that each channel has its list, if an empty
    // one.
    dev.recordings.resize(static_cast<size_t>(dev.shape.channels));
    if (config.recordHours <= 0) {
        return true;
    }
    const int64_t now = config.now > 0 ? config.now : NowMs() / 1000;
    const int64_t every = static_cast<int64_t>(config.recordEveryMinutes > 0 ? config.recordEveryMinutes : 15) * 60;
    // Whole intervals only: one hour at 30 minutes gives 2 recordings, at 90 minutes none.
    const int64_t count = static_cast<int64_t>(config.recordHours) * 3600 / every;
    const uint32_t kinds[] = {devwire::kRecordRegular, devwire::kRecordMotion, devwire::kRecordAlarm,
                              devwire::kRecordCard, devwire::kRecordManual};
    // Runs on through all channels, so no two recordings of a device share a number; each device
    // starts again at 1000.
    uint32_t cluster = 1000;
    for (int32_t c = 0; c < dev.shape.channels; ++c) {
        const std::string name = CameraName(dev, c);
        CPatternStream pattern;  // each picture shows the time it is stamped with
        for (int64_t k = count; k >= 1; --k) {
            Recording rec;
            rec.item.channel = static_cast<uint32_t>(c);
            // Kinds rotate from the oldest recording on, so five in a row cover all five kinds and
            // the sixth is regular again.
            rec.item.kind = kinds[(count - k) % 5];
            // Starts lie on multiples of the interval, oldest first, and the slot still running is
            // left out. With now 10000 and every 1800, 10000 / 1800 is 5, so k = 2 and 1 give 5400
            // and 7200.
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
                // Pictures take the even numbers and their audio the odd ones, so the file's
                // frames count up without a gap: 0, 1, 2, 3.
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

// Falls back to the device id and the one-based channel when no name was given: channel 2 of
// dev1_1 becomes "dev1_1 CH3".
std::string CSimDevices::Impl::CameraName(const Device& dev, int32_t channel)
{
    if (static_cast<size_t>(channel) < dev.shape.cameraNames.size()) {
        return dev.shape.cameraNames[static_cast<size_t>(channel)];
    }
    return dev.shape.id + " CH" + std::to_string(channel + 1);
}

// Appends the same tone block each time, stamped like the picture it goes with. For audio, format1
// and format2 hold the sample rate and the channel count, where video frames hold width and
// height.
void CSimDevices::Impl::AppendAudio(std::vector<uint8_t>& out, uint32_t sequence, int64_t timeMs)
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

// Encodes a channel's clip on the first call and shares it among all its streams. The channel must
// be a valid zero-based one. The vector gets its full size at once, so references handed out
// earlier are not moved by a later call.
const CSimDevices::Impl::Clip& CSimDevices::Impl::ClipOf(Device& dev, int32_t channel)
{
    if (dev.clips.size() < static_cast<size_t>(dev.shape.channels)) {
        dev.clips.resize(static_cast<size_t>(dev.shape.channels));
    }
    Clip& clip = dev.clips[static_cast<size_t>(channel)];
    if (clip.frames.empty() && !clip.failed) {
        std::string error;
        clip.frames =
            EncodeTestClip(*liveProfile, config.clipSeconds, CameraName(dev, channel), NowMs() / 1000, &error);
        // Remembered so that a failed encoding is reported once and not tried again at each tick.
        clip.failed = clip.frames.empty();
        clip.width = liveProfile->width;
        clip.height = liveProfile->height;
        if (clip.failed) {
            std::fprintf(stderr, "qel-simplatform: %s: %s\n", dev.shape.id.c_str(), error.c_str());
        }
    }
    return clip;
}

// Only appends to the connection's buffer, without a limit; Write sends it later. The tick methods
// compare the backlog with kMaxQueued themselves before they add more.
void CSimDevices::Impl::Queue(Connection& conn, MsgType type, uint32_t id, const std::vector<uint8_t>& body)
{
    const std::vector<uint8_t> bytes = devwire::Encode(type, id, body);
    conn.out.insert(conn.out.end(), bytes.begin(), bytes.end());
}

// The answer carries the request's number, by which the client can match the two.
void CSimDevices::Impl::Answer(Connection& conn, uint32_t request, devwire::Writer& w)
{
    Queue(conn, MsgType::Answer, request, w.Take());
}

void CSimDevices::Impl::AnswerStatus(Connection& conn, uint32_t request, uint32_t status)
{
    devwire::Writer w;
    w.U32(status);
    Answer(conn, request, w);
}

void CSimDevices::Impl::SendData(Connection& conn, Stream& s, uint32_t type, const uint8_t* data, size_t length)
{
    devwire::Writer w;
    w.U32(type).Bytes(data, length);
    Queue(conn, MsgType::Data, s.id, w.Take());
}

// For the vendor dialect, a head describing the codecs goes out once before the first stream
// bytes. It is a message of its own and not part of the blocks. Playback has no clip to take a
// size from and sends 0 by 0.
void CSimDevices::Impl::SendStream(Connection& conn, Stream& s, const std::vector<uint8_t>& bytes)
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
    // Only whole blocks leave; the rest waits for the next call. With a block size of 1000, 300
    // bytes pending and 2500 new, two blocks go out and 800 bytes stay.
    while (s.pending.size() - at >= block) {
        SendData(conn, s, devwire::kDataStream, s.pending.data() + at, block);
        at += block;
    }
    s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<std::ptrdiff_t>(at));
}

void CSimDevices::Impl::TickLive(Connection& conn, Stream& s, int64_t now)
{
    Device& dev = devices[conn.device];
    const Clip& clip = ClipOf(dev, s.channel);
    if (clip.frames.empty()) {
        return;
    }
    const int64_t frameMs = 1000 / liveProfile->frameRate;
    // The 1 makes the first picture due at startMs itself. At 25 pictures a second, 100 ms after
    // the start, 100 / 40 + 1 = 3 are due: those for 0, 40 and 80 ms.
    const int64_t due = (now - s.startMs) / frameMs + 1;
    // After a stall of a second at that rate about 25 pictures are owed, and they go out over
    // several ticks, at most five in each.
    int32_t budget = 5;  // catch up a little, never in a burst
    while (s.framesSent < due && budget-- > 0) {
        // Counted before the queue is checked, so a picture skipped for a slow client is dropped
        // for good and not sent late.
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
        // Moves on even when the drawn picture is used. The clip is the fallback for when At gives
        // none, and it repeats from its start when it runs out.
        const size_t index = s.clipIndex++ % clip.frames.size();
        const EncodedFrame& f = timed != nullptr ? *timed : clip.frames[index];
        // A decoder cannot use pictures whose predecessors were dropped, so they are left out up
        // to the next key frame. They take no sequence number: the numbers stay unbroken while the
        // time stamps jump.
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
        // framesSent already counts this picture, so the first object frame comes with picture
        // number kSimIvsEveryFrames. A picture left out above takes its object frame with it.
        if (s.channel < config.analyticsChannels && s.framesSent % kSimIvsEveryFrames == 0) {
            SimAppendIvsFrame(bytes, s.sequence++, stamp);
        }
        SendStream(conn, s, bytes);
    }
}

// Sends the total first, then the position: bytes sent so far, or -1 for the end of the playback.
void CSimDevices::Impl::SendPosition(Connection& conn, Stream& s, int64_t position)
{
    devwire::Writer w;
    w.I64(static_cast<int64_t>(s.total)).I64(position);
    Queue(conn, MsgType::Position, s.id, w.Take());
}

void CSimDevices::Impl::TickPlayback(Connection& conn, Stream& s, int64_t now)
{
    if (!s.started || s.finished) {
        // Kept current while waiting, so that the time before the start does not count as played.
        s.lastTickMs = now;
        return;
    }
    if (!s.paused) {
        // Speed is in eighths: over a 10 ms tick, 8 adds 10 ms of media time and 16 adds 20.
        s.mediaMs += (now - s.lastTickMs) * s.speed / 8;
    }
    s.lastTickMs = now;
    // Unlike live pictures, recorded frames are not dropped for a slow client. Media time runs on,
    // and the frames due meanwhile go out together once the backlog is down. A pause adds no media
    // time, so nothing has to be caught up after it.
    if (s.paused || Queued(conn) > kMaxQueued) {
        return;
    }
    const int64_t first = s.frames.empty() ? 0 : s.frames.front().timeMs;
    std::vector<uint8_t> bytes;
    // Frame times are taken relative to the first frame: with frames at 0, 40 and 80 ms and
    // mediaMs at 50, the first two are due. Audio has its picture's time and so leaves in the same
    // tick.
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
        // SendStream keeps back what does not fill a block, and no later call would complete it,
        // so the short rest goes out now, before the end is announced.
        if (!s.pending.empty()) {
            SendData(conn, s, devwire::kDataStream, s.pending.data(), s.pending.size());
            s.pending.clear();
        }
        // A playback without frames also gets here, on its first tick after the start, and reports
        // its end at once.
        s.finished = true;
        SendPosition(conn, s, -1);
    } else if (now - s.lastPositionMs >= 500) {
        s.lastPositionMs = now;
        SendPosition(conn, s, static_cast<int64_t>(s.sent));
    }
}
