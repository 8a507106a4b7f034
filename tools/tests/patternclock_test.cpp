// The simulated cameras' clock: a live stream's pictures (a device's, spoken to on 127.0.0.1), a device's recording
// and a replayed recording of the simulated day show the time of their own frames, so live pictures a second apart show
// two clocks and a seek moves the clock; checked by decoding the pictures and comparing the clock with the pattern
// drawn for that time and for another, and by reading each live picture's time strip. A live stream starts on a key
// frame.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/devsdk/devwire.h"
#include "platform/stream/streamframe.h"
#include "tools/simplatform/simdevices.h"
#include "tools/simplatform/simplayback.h"
#include "tools/simplatform/testpattern.h"
#include "tools/tests/picturedecoder.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kDay = 1781308800;

// The luma of the picture an access unit gave, empty when it gave none.
std::vector<uint8_t> DecodeLuma(PictureDecoder& decoder, const uint8_t* data, size_t size)
{
    DecodedPicture picture;
    return decoder.Decode(data, size, &picture) ? picture.y : std::vector<uint8_t>();
}

// The mean difference of two lumas over the clock's box at the bottom left of a picture.
double ClockDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const VideoProfile& p)
{
    const PatternLayout layout = LayoutPattern(p.width, p.height, "");
    const int top = layout.clockTop * 16, bottom = (layout.clockTop + layout.clockRows) * 16;
    const int right = layout.clockCols * 16;
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < right && x < p.width; ++x, ++count)
            sum +=
                std::abs(int(a[static_cast<size_t>(y * p.width + x)]) - int(b[static_cast<size_t>(y * p.width + x)]));
    return count > 0 ? sum / count : 0;
}

// The decoded picture shows the clock of `second`, not that of `other`.
void ExpectClock(const std::vector<uint8_t>& decoded, const VideoProfile& p, const std::string& name, int64_t second,
                 int32_t index, int64_t other)
{
    ASSERT_FALSE(decoded.empty());
    const std::vector<uint8_t> shown = DrawPatternAt(p, name, second, index);
    const std::vector<uint8_t> wrong = DrawPatternAt(p, name, other, index);
    EXPECT_LT(ClockDifference(decoded, shown, p), ClockDifference(decoded, wrong, p))
        << "second " << second << " frame " << index;
}

// The decoded picture shows the clock of `second` rather than that of any second up to three before or after.
void ExpectOwnClock(const std::vector<uint8_t>& decoded, const VideoProfile& p, const std::string& name, int64_t second,
                    int32_t index)
{
    for (int64_t other = second - 3; other <= second + 3; ++other)
        if (other != second)
            ExpectClock(decoded, p, name, second, index, other);
}

}  // namespace

TEST(PatternClock, ALiveStreamsPicturesShowTheirFramesTime)
{
    const VideoProfile& qcif = *FindVideoProfile("qcif");
    CPatternStream stream;
    for (const int64_t second : {kDay, kDay + 2}) {
        PictureDecoder decoder;
        ASSERT_TRUE(decoder.ok());
        std::vector<uint8_t> last;
        for (int32_t i = 0; i < qcif.frameRate; ++i) {
            const EncodedFrame* f = stream.At(qcif, "ch1_1_1", second * 1000 + i * 40);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->key, i == 0) << i;
            std::vector<uint8_t> luma = DecodeLuma(decoder, f->data.data(), f->data.size());
            if (!luma.empty())
                last = std::move(luma);
        }
        ExpectClock(last, qcif, "ch1_1_1", second, qcif.frameRate - 1, second == kDay ? kDay + 2 : kDay);
    }
}

namespace {

struct Picture {
    int64_t timeMs = 0;  // the frame's
    bool key = false;
    std::vector<uint8_t> luma;
};
using Pictures = std::vector<Picture>;

// The video frames of container stream bytes, decoded in order (a complaint of the decoder fails the
// test).
Pictures DecodeStream(const std::vector<std::vector<uint8_t>>& pieces)
{
    Pictures out;
    PictureDecoder decoder;
    if (!decoder.ok())
        return out;
    std::vector<uint8_t> joined;
    for (const std::vector<uint8_t>& piece : pieces)
        joined.insert(joined.end(), piece.begin(), piece.end());
    size_t at = 0;
    qelstream::FrameView view;
    size_t used = 0;
    while (at < joined.size() &&
           qelstream::ParseFrame(joined.data() + at, joined.size() - at, &view, &used) ==
               qelstream::ParseResult::Frame &&
           used > 0) {
        if (view.header.kind == qelstream::FrameKind::Video) {
            std::vector<uint8_t> luma = DecodeLuma(decoder, view.payload, view.header.length);
            if (!luma.empty())
                out.push_back({view.header.timeMs, view.header.keyFrame(), std::move(luma)});
        }
        at += used;
    }
    EXPECT_EQ(decoder.errors(), 0);
    return out;
}

// The decoded picture of the frame at timeMs.
const std::vector<uint8_t>* PictureAt(const Pictures& pictures, int64_t timeMs)
{
    for (const Picture& p : pictures)
        if (p.timeMs == timeMs)
            return &p.luma;
    return nullptr;
}

// The time strip of a decoded picture, 0 when it cannot be read.
uint32_t PictureStrip(const std::vector<uint8_t>& luma, const VideoProfile& p)
{
    uint32_t time = 0;
    return ReadPatternStrip(
               p.width, p.height, p.width, p.height,
               [&](int32_t x, int32_t y) { return luma[static_cast<size_t>(y * p.width + x)]; }, &time)
               ? time
               : 0;
}

// A device-SDK client in a few lines: login, one live stream, its stream bytes.
class LiveClient {
public:
    explicit LiveClient(int32_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) == 0;
    }
    ~LiveClient() { ::close(fd_); }
    bool connected() const { return connected_; }

    bool Send(devwire::MsgType type, uint32_t id, const std::vector<uint8_t>& body)
    {
        const std::vector<uint8_t> bytes = devwire::Encode(type, id, body);
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The next message, or false after timeoutMs without one.
    bool Next(devwire::Message* m, int32_t timeoutMs)
    {
        for (;;) {
            if (parser_.Next(m))
                return true;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1)
                return false;
            uint8_t chunk[65536];
            const ssize_t got = ::recv(fd_, chunk, sizeof(chunk), 0);
            if (got <= 0 || !parser_.Feed(chunk, static_cast<size_t>(got)))
                return false;
        }
    }
    // The status of the answer to request id (data of a stream before it are kept).
    uint32_t Answer(uint32_t id)
    {
        devwire::Message m;
        // Generous: on a loaded machine a device's answer to its first live stream came after more
        // than ten seconds.
        while (Next(&m, 60000)) {
            if (m.type == devwire::MsgType::Data)
                Keep(m);
            if (m.type == devwire::MsgType::Answer && m.id == id) {
                devwire::Reader r(m.body);
                uint32_t status = devwire::kBadRequest;
                r.U32(&status);
                return status;
            }
        }
        return devwire::kTimeout;
    }
    void Keep(const devwire::Message& m)
    {
        devwire::Reader r(m.body);
        uint32_t type = 0;
        size_t length = 0;
        if (r.U32(&type) && type == devwire::kDataStream) {
            const uint8_t* rest = r.Rest(&length);
            stream.emplace_back(rest, rest + length);
        }
    }

    std::vector<std::vector<uint8_t>> stream;  // the stream data received, in order

private:
    int fd_ = -1;
    bool connected_ = false;
    devwire::MessageParser parser_;
};

}  // namespace

TEST(PatternClock, ADevicesLivePicturesASecondApartShowTwoClocksEachItsFramesOwn)
{
    SimDevicesConfig config;
    config.liveProfile = "qcif";
    config.recordHours = 0;
    std::vector<SimDeviceShape> shapes(1);
    shapes[0].id = "clock0";
    shapes[0].channels = 1;
    CSimDevices devices(config, shapes);
    std::string error;
    ASSERT_EQ(devices.Start(&error), 0) << error;
    ASSERT_TRUE(devices.WaitReady(60000));
    LiveClient client(devices.PortOf("clock0"));
    ASSERT_TRUE(client.connected());
    devwire::Writer login;
    login.U32(devwire::kDialectMaker).Str("admin").Str("");
    ASSERT_TRUE(client.Send(devwire::MsgType::Login, 1, login.Take()));
    ASSERT_EQ(client.Answer(1), devwire::kOk);
    devwire::Writer live;
    live.U32(7).U32(0).U32(0);
    ASSERT_TRUE(client.Send(devwire::MsgType::LiveStart, 2, live.Take()));
    ASSERT_EQ(client.Answer(2), devwire::kOk);
    // Four seconds of pictures (the stream's frames are stamped 40 ms apart from its start); each
    // data message holds whole frames.
    const VideoProfile& qcif = *FindVideoProfile("qcif");
    size_t videoFrames = 0;
    size_t counted = 0;
    const int64_t until = static_cast<int64_t>(std::time(nullptr)) + 60;
    while (videoFrames <= static_cast<size_t>(4 * qcif.frameRate) && std::time(nullptr) < until) {
        for (; counted < client.stream.size(); ++counted) {
            const std::vector<uint8_t>& piece = client.stream[counted];
            qelstream::FrameView view;
            size_t used = 0;
            for (size_t at = 0; at < piece.size() &&
                                qelstream::ParseFrame(piece.data() + at, piece.size() - at, &view, &used) ==
                                    qelstream::ParseResult::Frame &&
                                used > 0;
                 at += used)
                videoFrames += view.header.kind == qelstream::FrameKind::Video ? 1 : 0;
        }
        devwire::Message m;
        if (client.Next(&m, 1000) && m.type == devwire::MsgType::Data)
            client.Keep(m);
    }
    const Pictures pictures = DecodeStream(client.stream);
    ASSERT_GT(pictures.size(), static_cast<size_t>(4 * qcif.frameRate));
    // The stream's first picture is a key frame; each picture shows the second of its own time and its
    // strip that time.
    EXPECT_TRUE(pictures.front().key);
    const int64_t first = pictures.front().timeMs;
    for (const int32_t at : {qcif.frameRate - 1, 2 * qcif.frameRate - 1, 4 * qcif.frameRate - 1}) {
        const int64_t timeMs = first + at * 40;
        const std::vector<uint8_t>* luma = PictureAt(pictures, timeMs);
        ASSERT_NE(luma, nullptr) << at;
        ExpectOwnClock(*luma, qcif, "clock0 CH1", timeMs / 1000, static_cast<int32_t>(timeMs % 1000 / 40));
    }
    for (const Picture& p : pictures)
        EXPECT_EQ(PictureStrip(p.luma, qcif), StripTime(p.timeMs)) << p.timeMs - first;
    devices.Stop();
}

TEST(PatternClock, ADevicesRecordingShowsItsOwnTimeAtEachPoint)
{
    SimDevicesConfig config;
    config.liveProfile = "qcif";
    config.recordHours = 1;
    config.recordEveryMinutes = 30;
    config.recordSeconds = 4;
    config.now = kDay;
    std::vector<SimDeviceShape> shapes(1);
    shapes[0].id = "clock1";
    shapes[0].channels = 1;
    CSimDevices devices(config, shapes);
    std::string error;
    ASSERT_EQ(devices.Start(&error), 0) << error;
    ASSERT_TRUE(devices.WaitReady(60000));
    const std::vector<SimRecordingFile> files = devices.RecordingFiles();
    ASSERT_FALSE(files.empty());
    const SimRecordingFile& rec = files.front();
    EXPECT_EQ(rec.label, "clock1 CH1");
    std::ifstream in(rec.path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Pictures pictures = DecodeStream({bytes});
    const VideoProfile& qcif = *FindVideoProfile(config.recordProfile);
    // The last frame of the first second and of the third: two moments of the recording, two clocks.
    for (const int64_t second : {rec.start, rec.start + 2}) {
        const std::vector<uint8_t>* luma = PictureAt(pictures, second * 1000 + 24 * 40);
        ASSERT_NE(luma, nullptr) << second;
        ExpectClock(*luma, qcif, rec.label, second, qcif.frameRate - 1,
                    second == rec.start ? rec.start + 2 : rec.start);
    }
    devices.Stop();
}

TEST(PatternClock, AReplayedRecordingShowsItsOwnTimeAndASeekMovesTheClock)
{
    // A device recording of 2 s replayed over a simulated day's recordings of 10 s.
    SimDevicesConfig config;
    config.liveProfile = "qcif";
    config.recordHours = 1;
    config.recordEveryMinutes = 30;
    config.recordSeconds = 2;
    config.now = kDay;
    std::vector<SimDeviceShape> shapes(1);
    shapes[0].id = "clock2";
    shapes[0].channels = 1;
    CSimDevices devices(config, shapes);
    std::string error;
    ASSERT_EQ(devices.Start(&error), 0) << error;
    ASSERT_TRUE(devices.WaitReady(60000));
    CSimRecordings recordings;
    recordings.SetDay(kDay - 86400, 600, 10);
    recordings.Set(devices.RecordingFiles());
    std::vector<SimRecordingFile> day;
    for (const SimRecordingFile& f : recordings.Files())
        if (f.shiftMs != 0)
            day.push_back(f);
    ASSERT_FALSE(day.empty());
    const SimRecordingFile& rec = day[day.size() / 2];
    const VideoProfile& qcif = *FindVideoProfile(config.recordProfile);
    // Played from its start, then sought 6 s on: each run's pictures show their own time.
    for (const int64_t from : {rec.start, rec.start + 6}) {
        SCOPED_TRACE(from - rec.start);
        std::unique_ptr<CSimPlaybackStream> stream = recordings.Open(CSimRecordings::FilePath("clock2$0", rec.name));
        ASSERT_NE(stream, nullptr);
        // A seek to `from` by the clock ("clock=" in the local time).
        std::time_t at = static_cast<std::time_t>(from);
        std::tm local{};
        localtime_r(&at, &local);
        char range[40];
        std::strftime(range, sizeof(range), "clock=%Y%m%dT%H%M%SZ-", &local);
        stream->Play(from == rec.start ? "" : range, "", 0);
        std::vector<std::vector<uint8_t>> frames;
        for (int64_t now = 1000000; !stream->Due(now, &frames, 100000); now *= 2) {
        }
        const Pictures pictures = DecodeStream(frames);
        ASSERT_FALSE(pictures.empty());
        EXPECT_EQ(pictures.front().timeMs, from * 1000);  // the run starts where it was sought
        for (const int64_t second : {from, from + 1}) {
            const std::vector<uint8_t>* luma = PictureAt(pictures, second * 1000 + 24 * 40);
            ASSERT_NE(luma, nullptr) << second;
            ExpectClock(*luma, qcif, rec.label, second, qcif.frameRate - 1, second == from ? from + 6 : from);
        }
    }
    devices.Stop();
}
