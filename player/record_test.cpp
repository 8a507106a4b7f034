// Recording what a player is fed: where a recording begins in a stream handed over in pieces of any
// size (CStreamFrameWalk), and a player's record file over a device stream fed as a network session
// feeds it, again while the SDK's source buffer is full, decoded afterwards with libavcodec.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/playsdk/playm4.h"
#include "platform/playsdk/reduzi.h"
#include "platform/playsdk/testclip.h"
#include "platform/stream/streamframe.h"
#include "platform/stream/streamframewalk.h"
#include "platform/surface/videosurface.h"
#include "player/cpcmrender.h"
#include "player/ovelaplayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using qelstream::kFrameHeaderSize;

// A stream of frames: its bytes and where each frame begins, with whether it is a video key frame.
struct Stream {
    std::vector<uint8_t> bytes;
    std::vector<size_t> starts;
    std::vector<bool> keys;
    // The first video key frame whose header had not been walked over whole by byte at: a header
    // cut by the start of the recording is recorded with it.
    size_t FirstKeyAfter(size_t at) const
    {
        for (size_t i = 0; i < starts.size(); ++i)
            if (keys[i] && starts[i] + kFrameHeaderSize > at)
                return starts[i];
        return bytes.size();
    }
};

void Append(Stream* s, qelstream::FrameKind kind, bool key, const std::vector<uint8_t>& payload)
{
    qelstream::FrameHeader h;
    h.kind = kind;
    h.codec = kind == qelstream::FrameKind::Video ? qelstream::Codec::H264 : qelstream::Codec::G711A;
    h.flags = key ? qelstream::kFlagKeyFrame : 0;
    h.sequence = static_cast<uint32_t>(s->starts.size());
    h.timeMs = 1700000000000 + static_cast<int64_t>(s->starts.size()) * 40;
    s->starts.push_back(s->bytes.size());
    s->keys.push_back(key && kind == qelstream::FrameKind::Video);
    qelstream::AppendFrame(s->bytes, h, payload.data(), static_cast<uint32_t>(payload.size()));
}

// Whether an Annex-B access unit holds an IDR slice.
bool HasIdrSlice(const std::vector<uint8_t>& unit)
{
    for (size_t i = 0; i + 3 < unit.size(); ++i)
        if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1 && (unit[i + 3] & 0x1F) == 5)
            return true;
    return false;
}

// Frames with payloads of many sizes (none, shorter and longer than a header, a payload holding
// the header's first bytes), sound among them, and a video key frame every fourth frame.
Stream SmallStream()
{
    Stream s;
    const size_t sizes[] = {0, 5, 31, 32, 33, 70, 3, 200, 1, 64, 9, 40, 0, 17, 128, 2};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        std::vector<uint8_t> payload(sizes[i], static_cast<uint8_t>(0x40 + i));
        if (payload.size() >= 4)
            std::copy_n(s.bytes.begin(), 4, payload.begin());  // looks like a header's start
        if (i % 5 == 3)
            Append(&s, qelstream::FrameKind::Audio, false, payload);
        else
            Append(&s, qelstream::FrameKind::Video, i % 4 == 0, payload);
    }
    return s;
}

// Every start of a recording between two pieces, for pieces of many sizes, after a stream head that
// is no frame: the recording holds the stream from the first key frame not yet walked over.
TEST(StreamFrameWalk, ARecordingBeginsAtTheNextKeyFrameWhereverThePiecesEnd)
{
    Stream frames = SmallStream();
    Stream s;
    s.bytes = qelstream::EncodeStreamHead(qelstream::StreamHead{});
    for (size_t i = 0; i < frames.starts.size(); ++i) {
        s.starts.push_back(frames.starts[i] + s.bytes.size());
        s.keys.push_back(frames.keys[i]);
    }
    s.bytes.insert(s.bytes.end(), frames.bytes.begin(), frames.bytes.end());
    const uint64_t videoFrames = 13;  // sixteen frames, three of them sound
    for (size_t piece :
         {size_t{1}, size_t{2}, size_t{7}, size_t{31}, size_t{32}, size_t{33}, size_t{100}, s.bytes.size()}) {
        // Small pieces start the recording at every eleventh boundary: 11 is prime to the header's 32.
        const size_t step = piece < 8 ? piece * 11 : piece;
        for (size_t start = 0; start <= s.bytes.size(); start += step) {
            CStreamFrameWalk walk;
            std::vector<uint8_t> recorded;
            bool recording = false;
            for (size_t at = 0; at < s.bytes.size(); at += piece) {
                const size_t n = std::min(piece, s.bytes.size() - at);
                const bool waiting = at >= start && !recording;
                std::vector<uint8_t> carried;
                const size_t key = walk.walk(s.bytes.data() + at, n, waiting, &carried);
                if (waiting && key != CStreamFrameWalk::kNone) {
                    recording = true;
                    recorded = carried;
                    recorded.insert(recorded.end(), s.bytes.begin() + static_cast<std::ptrdiff_t>(at + key),
                                    s.bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
                } else if (recording) {
                    EXPECT_TRUE(carried.empty());
                    recorded.insert(recorded.end(), s.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                    s.bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
                }
            }
            const std::vector<uint8_t> expected(s.bytes.begin() + static_cast<std::ptrdiff_t>(s.FirstKeyAfter(start)),
                                                s.bytes.end());
            ASSERT_EQ(recorded, expected) << "pieces of " << piece << ", recording from byte " << start;
            // Every video frame is counted once, whichever piece its header was cut by.
            ASSERT_EQ(walk.videoFrames(), videoFrames) << "pieces of " << piece;
        }
    }
}

// Decodes a record file's H.264 frames after its head: the pictures decoded, -1 on any error.
int DecodedPictures(const std::vector<uint8_t>& file, std::string* failure)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctx(avcodec_alloc_context3(codec),
                                                                   [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    if (!ctx || !packet || !frame || avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        *failure = "no decoder";
        return -1;
    }
    int pictures = 0;
    auto receive = [&]() {
        while (avcodec_receive_frame(ctx.get(), frame.get()) == 0) {
            if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0) {
                *failure = "picture " + std::to_string(pictures) + " is damaged";
                return false;
            }
            ++pictures;
        }
        return true;
    };
    size_t at = qelstream::kStreamHeadSize;
    bool first = true;
    while (at < file.size()) {
        qelstream::FrameView view;
        size_t used = 0;
        if (qelstream::ParseFrame(file.data() + at, file.size() - at, &view, &used) != qelstream::ParseResult::Frame) {
            *failure = "no frame at byte " + std::to_string(at);
            return -1;
        }
        at += used;
        if (view.header.kind != qelstream::FrameKind::Video)
            continue;
        if (first && !view.header.keyFrame()) {
            *failure = "the first picture is no key frame";
            return -1;
        }
        first = false;
        packet->data = const_cast<uint8_t*>(view.payload);
        packet->size = static_cast<int>(view.header.length);
        if (avcodec_send_packet(ctx.get(), packet.get()) < 0) {
            *failure = "picture " + std::to_string(pictures) + " does not decode";
            return -1;
        }
        if (!receive())
            return -1;
    }
    avcodec_send_packet(ctx.get(), nullptr);
    return receive() ? pictures : -1;
}

class PlayerRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        CPcmRender::setSinkFactory([] { return CPcmRender::makeSilentSink(); });
        COvelaPlayer::startUp();
        dir_ = std::filesystem::temp_directory_path() / ("ovela_record_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        window_ = VideoSurfaceRegistry::instance().create(352, 288);
    }
    void TearDown() override
    {
        VideoSurfaceRegistry::instance().remove(window_);
        COvelaPlayer::cleanUp();
        CPcmRender::setSinkFactory(nullptr);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    OvelaHwnd window_ = 0;
};

// A recording started in the middle of a group of pictures, with the source buffer full for a while
// (the decoder held by a pause) so that pieces are refused and fed again: the file is the head and
// the accepted stream from the next key frame on, each piece once, and every picture in it decodes.
TEST_F(PlayerRecord, ARecordHoldsEachAcceptedPieceOnceFromTheNextKeyFrame)
{
    constexpr long kPort = 431;
    constexpr int kPictures = 40;
    std::vector<TestPicture> pictures;
    for (int i = 0; i < kPictures; ++i)
        pictures.push_back(MakeCameraPicture(352, 288, i));
    // Lossless pictures of grain: a few of them fill the 1 MiB source buffer.
    const std::vector<std::vector<uint8_t>> units = EncodeH264(pictures, 25, true, 10);
    qelstream::StreamHead head;
    head.videoCodec = qelstream::Codec::H264;
    head.width = 352;
    head.height = 288;
    head.frameRate = 25;
    head.startTimeMs = 1700000000000;
    const std::vector<uint8_t> headBytes = qelstream::EncodeStreamHead(head);
    Stream s;
    s.bytes = headBytes;
    for (const std::vector<uint8_t>& unit : units) {
        s.starts.push_back(s.bytes.size());
        s.keys.push_back(HasIdrSlice(unit));
        qelstream::FrameHeader h;
        h.flags = s.keys.back() ? qelstream::kFlagKeyFrame : 0;
        h.sequence = static_cast<uint32_t>(s.starts.size());
        h.timeMs = head.startTimeMs + static_cast<int64_t>(s.starts.size()) * 40;
        h.format1 = 352;
        h.format2 = 288;
        qelstream::AppendFrame(s.bytes, h, unit.data(), static_cast<uint32_t>(unit.size()));
    }
    ASSERT_TRUE(s.keys[0]);

    COvelaPlayer player(kPort, OVELA_PROVIDER_PLAYCTRL);
    ASSERT_EQ(player.addWindow(window_), 0);
    std::vector<uint8_t> decodeHead = headBytes;
    ASSERT_EQ(player.setDecodeHead(reinterpret_cast<char*>(decodeHead.data()), 40), 0);
    ASSERT_EQ(player.play(0), 0);
    // The recording starts inside the third picture, before the group's next key frame.
    const size_t recordFrom = (s.starts[2] + s.starts[3]) / 2 / 1400 * 1400;
    ASSERT_GT(s.FirstKeyAfter(recordFrom), s.starts[3]);
    const std::string record = (dir_ / "rec" / "cam.rec").string();
    int refused = 0;
    for (size_t at = 0; at < s.bytes.size();) {
        if (at == recordFrom) {
            ASSERT_EQ(player.startRecord(const_cast<char*>(record.c_str()), 0), 0);
            // The decoder holds its next picture: the source buffer fills up.
            ASSERT_NE(PlayM4_Pause(kPort, 1), 0);
        }
        const int piece = static_cast<int>(std::min<size_t>(1400, s.bytes.size() - at));
        if (player.inputData(reinterpret_cast<const char*>(s.bytes.data() + at), piece) == 0) {
            at += static_cast<size_t>(piece);
            continue;
        }
        // Refused: fed again once the decoder goes on.
        if (++refused == 3)
            ASSERT_NE(PlayM4_Pause(kPort, 0), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(player.stopRecord(), 0);
    EXPECT_GE(refused, 3);

    std::ifstream in(record, std::ios::binary);
    const std::vector<uint8_t> recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> expected = headBytes;
    expected.insert(expected.end(), s.bytes.begin() + static_cast<std::ptrdiff_t>(s.FirstKeyAfter(recordFrom)),
                    s.bytes.end());
    EXPECT_EQ(recorded.size(), expected.size());
    EXPECT_TRUE(recorded == expected);

    size_t recordedPictures = 0;
    for (size_t i = 0; i < s.starts.size(); ++i)
        recordedPictures += s.starts[i] >= s.FirstKeyAfter(recordFrom) ? 1 : 0;
    std::string failure;
    EXPECT_EQ(DecodedPictures(recorded, &failure), static_cast<int>(recordedPictures)) << failure;
}

// A record file's size and FNV-1a hash: what the file holds, byte for byte.
std::string Fingerprint(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "missing";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint64_t hash = 14695981039346656037ull;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    char text[48];
    snprintf(text, sizeof text, "%zu:%016" PRIx64, bytes.size(), hash);
    return text;
}

// The record files of both record paths over one stream of made-up frames (key frames 0, 4 and 12),
// fed as a network session feeds it: the player SDK port's own recording (the first vendor) and
// the player's (the second vendor, its decode head first). Each started and stopped at a byte of
// the stream, fed in pieces of a size; the files must stay exactly what these paths have always
// written, so each is compared with the fingerprint of the file they wrote. Stopped before a key
// frame came, the port's file holds its head and the player's nothing.
TEST_F(PlayerRecord, RecordFilesOfBothPathsKeepTheirBytes)
{
    enum class Path { Port, PortWithHead, Player, PlayerHeadLater };
    struct Case {
        Path path;
        size_t startAt;  // the first piece from this byte on is fed after the recording starts
        size_t stopAt;   // ... and the first from here on after it stops
        size_t piece;
        const char* fingerprint;
    };
    const Stream s = SmallStream();
    const size_t end = s.bytes.size();
    const size_t midGroup = s.starts[5] + 3;    // inside frame 5: waits for key frame 12
    const size_t beforeKey = s.starts[11] + 1;  // stopped before key frame 12 came
    const Case cases[] = {
        {Path::Port, 0, end, 13, "1147:3b7ed7ebd7e7fbfd"},
        {Path::PortWithHead, 0, end, 7, "1187:eb1fd47707c19c98"},
        {Path::PortWithHead, midGroup, end, 13, "315:636acddae863d1ec"},
        {Path::PortWithHead, midGroup, beforeKey, 13, "40:e4139fcb8d812fee"},
        {Path::Player, 0, end, 13, "1187:eb1fd47707c19c98"},
        {Path::Player, midGroup, end, 7, "315:636acddae863d1ec"},
        {Path::Player, midGroup, beforeKey, 13, "0:cbf29ce484222325"},
        {Path::PlayerHeadLater, 0, end, 13, "1187:2d57ca0c0df06c73"},
    };
    qelstream::StreamHead streamHead;
    streamHead.width = 352;
    streamHead.height = 288;
    streamHead.frameRate = 25;
    streamHead.startTimeMs = 1700000000000;
    std::vector<uint8_t> head = qelstream::EncodeStreamHead(streamHead);
    streamHead.width = 704;
    std::vector<uint8_t> laterHead = qelstream::EncodeStreamHead(streamHead);
    long port = 440;
    for (const Case& c : cases) {
        const std::string record = (dir_ / ("case" + std::to_string(port)) / "cam.rec").string();
        std::filesystem::create_directories(dir_ / ("case" + std::to_string(port)));
        const bool viaPort = c.path == Path::Port || c.path == Path::PortWithHead;
        std::unique_ptr<COvelaPlayer> player;
        if (viaPort) {
            const bool withHead = c.path == Path::PortWithHead;
            ASSERT_NE(RDZ_OpenStream(port, withHead ? head.data() : nullptr, withHead ? 40 : 0, 1 << 20), 0);
        } else {
            player = std::make_unique<COvelaPlayer>(port, OVELA_PROVIDER_PLAYCTRL);
            ASSERT_EQ(player->addWindow(window_), 0);
            ASSERT_EQ(player->setDecodeHead(reinterpret_cast<char*>(head.data()), 40), 0);
            ASSERT_EQ(player->play(0), 0);
        }
        bool started = false;
        bool stopped = false;
        for (size_t at = 0; at < end;) {
            if (!started && at >= c.startAt) {
                started = true;
                if (viaPort) {
                    ASSERT_NE(RDZ_StartRecord(port, record.c_str(), 0), 0);
                } else {
                    ASSERT_EQ(player->startRecord(const_cast<char*>(record.c_str()), 0), 0);
                    if (c.path == Path::PlayerHeadLater)
                        ASSERT_EQ(player->setDecodeHead(reinterpret_cast<char*>(laterHead.data()), 40), 0);
                }
            }
            if (started && !stopped && at >= c.stopAt) {
                stopped = true;
                if (viaPort)
                    ASSERT_NE(RDZ_StopRecord(port), 0);
                else
                    ASSERT_EQ(player->stopRecord(), 0);
            }
            const size_t n = std::min(c.piece, end - at);
            const bool taken = viaPort ? RDZ_InputData(port, s.bytes.data() + at, static_cast<long>(n)) != 0
                                       : player->inputData(reinterpret_cast<const char*>(s.bytes.data() + at),
                                                           static_cast<int>(n)) == 0;
            ASSERT_TRUE(taken) << "a stream this small fills no source buffer";
            at += n;
        }
        if (!stopped) {
            if (viaPort)
                ASSERT_NE(RDZ_StopRecord(port), 0);
            else
                ASSERT_EQ(player->stopRecord(), 0);
        }
        if (viaPort)
            RDZ_CloseStream(port);
        player.reset();
        EXPECT_EQ(Fingerprint(record), c.fingerprint) << "port " << port;
        ++port;
    }
}

}  // namespace
