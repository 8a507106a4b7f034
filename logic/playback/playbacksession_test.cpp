#include "logic/playback/playbacksession.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/ov_api/ov_os.h"
#include "logic/playback/decodechannel.h"
#include "logic/playback/playbackrequests.h"
#include "platform/playsdk/psdkport.h"
#include "platform/playsdk/testclip.h"
#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"

namespace {

namespace fs = std::filesystem;
using qelstream::Codec;
using qelstream::FrameHeader;
using qelstream::FrameKind;

constexpr int64_t kStartMs = 1781308800000LL;  // 2026-06-13 00:00:00 UTC

// A recording: 10 pictures a second, a key picture every second, a sound frame every half second.
struct Recording {
    std::vector<uint8_t> head;  // the vendor's stream head, or empty
    std::vector<std::vector<uint8_t>> frames;

    std::vector<uint8_t> Bytes(size_t from = 0, size_t to = SIZE_MAX) const
    {
        std::vector<uint8_t> out;
        for (size_t i = from; i < frames.size() && i < to; ++i) {
            out.insert(out.end(), frames[i].begin(), frames[i].end());
        }
        return out;
    }
};

Recording MakeRecording(int seconds, bool withHead)
{
    Recording r;
    if (withHead) {
        qelstream::StreamHead head;
        head.videoCodec = Codec::H264;
        head.width = 352;
        head.height = 288;
        head.frameRate = 10;
        r.head = qelstream::EncodeStreamHead(head);
    }
    uint32_t sequence = 1;
    for (int i = 0; i < seconds * 10; ++i) {
        FrameHeader h;
        h.kind = FrameKind::Video;
        h.codec = Codec::H264;
        h.flags = i % 10 == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = sequence++;
        h.timeMs = kStartMs + i * 100;
        h.format1 = 352;
        h.format2 = 288;
        std::vector<uint8_t> body(300 + (i % 7) * 11);
        for (size_t b = 0; b < body.size(); ++b) {
            body[b] = static_cast<uint8_t>(h.sequence * 3 + b);
        }
        r.frames.push_back(qelstream::EncodeFrame(h, body.data(), static_cast<uint32_t>(body.size())));
        if (i % 5 == 0) {
            FrameHeader a;
            a.kind = FrameKind::Audio;
            a.codec = Codec::G711A;
            a.sequence = sequence++;
            a.timeMs = h.timeMs;
            a.format1 = 8000;
            a.format2 = 1;
            std::vector<uint8_t> sound(160, static_cast<uint8_t>(a.sequence));
            r.frames.push_back(qelstream::EncodeFrame(a, sound.data(), 160));
        }
    }
    return r;
}

// A recording that decodes: groups of pictures of the given length, 25 a second, a key picture
// first in each group.
Recording MakeCodedRecording(int groups, int groupLength, bool withHead)
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    Recording r;
    if (withHead) {
        qelstream::StreamHead head;
        head.videoCodec = Codec::H264;
        head.width = kWidth;
        head.height = kHeight;
        head.frameRate = 25;
        r.head = qelstream::EncodeStreamHead(head);
    }
    std::vector<TestPicture> pictures;
    for (int i = 0; i < groups * groupLength; ++i) {
        pictures.push_back(MakeCameraPicture(kWidth, kHeight, i));
    }
    const std::vector<std::vector<uint8_t>> units = EncodeH264(pictures, 25, false, groupLength);
    for (size_t i = 0; i < units.size(); ++i) {
        FrameHeader h;
        h.kind = FrameKind::Video;
        h.codec = Codec::H264;
        h.flags = i % static_cast<size_t>(groupLength) == 0 ? qelstream::kFlagKeyFrame : 0;
        h.sequence = static_cast<uint32_t>(i + 1);
        h.timeMs = kStartMs + static_cast<int64_t>(i) * 40;
        h.format1 = kWidth;
        h.format2 = kHeight;
        r.frames.push_back(qelstream::EncodeFrame(h, units[i].data(), static_cast<uint32_t>(units[i].size())));
    }
    return r;
}

// The frames of a file as the container reader cuts them: (sequence, length) pairs.
std::vector<std::pair<uint32_t, uint32_t>> FramesOf(const std::vector<uint8_t>& bytes, bool withHead)
{
    qelstream::CStreamReader reader(qelstream::CStreamReader::Mode::Strict, withHead);
    reader.Feed(bytes.data(), bytes.size());
    std::vector<std::pair<uint32_t, uint32_t>> out;
    qelstream::FrameView frame;
    while (reader.Next(&frame) == qelstream::ReadResult::Frame) {
        out.emplace_back(frame.header.sequence, frame.header.length);
    }
    EXPECT_TRUE(reader.Finish()) << "the file ends inside a frame";
    return out;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Events : IPlaybackListener {
    std::mutex lock;
    std::vector<int32_t> events;
    std::vector<int32_t> pauses;     // the flags PauseSource was called with
    std::vector<std::string> parts;  // the names finished parts had
    void OnPlaybackEvent(int32_t event, CPlaybackSession* session, int64_t) override
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
        if (event == PBE_PART_DONE) {
            parts.push_back(session->PreviousPartName());
        }
    }
    int32_t PauseSource(CPlaybackSession*, int32_t pause) override
    {
        std::lock_guard<std::mutex> guard(lock);
        pauses.push_back(pause);
        return 1;
    }
    std::vector<int32_t> Pauses()
    {
        std::lock_guard<std::mutex> guard(lock);
        return pauses;
    }
    int32_t Count(int32_t event)
    {
        std::lock_guard<std::mutex> guard(lock);
        return static_cast<int32_t>(std::count(events.begin(), events.end(), event));
    }
};

class PlaybackSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qel-pbsession-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        SetDownloadPartLimit(0);
        fs::remove_all(dir_);
    }
    std::unique_ptr<CPlaybackSession> Download(int32_t maker, const std::string& name)
    {
        auto s = std::make_unique<CPlaybackSession>(1, "ch1_1_1", maker, 1, 1);
        s->SetListener(&events_);
        s->SetDownloadPath(dir_.string().c_str(), name.c_str());
        s->SetCurrentFileName(name);
        return s;
    }
    // The stream as a source sends it: blocks of blockSize, each with the vendor's head in front.
    static void Send(CPlaybackSession& s, const Recording& r, const std::vector<uint8_t>& bytes, size_t blockSize)
    {
        for (size_t at = 0; at < bytes.size(); at += blockSize) {
            std::vector<uint8_t> block = r.head;
            const size_t n = std::min(blockSize, bytes.size() - at);
            block.insert(block.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
            s.DealNetData(block.data(), static_cast<int32_t>(block.size()));
        }
    }

    fs::path dir_;
    Events events_;
};

// An interrupted download (the last frame cut off in the middle) continues from a restarted stream
// that begins well before the interruption: the file ends up holding every frame once, in order.
TEST_F(PlaybackSessionTest, ResumedDownloadHasNoDuplicateAndNoGap)
{
    for (const bool vendor : {false, true}) {
        SCOPED_TRACE(vendor ? "vendor stream" : "maker stream");
        const Recording source = MakeRecording(8, vendor);
        const std::vector<uint8_t> all = source.Bytes();
        // The first run wrote the head and 5.5 seconds, and stopped in the middle of a frame.
        std::vector<uint8_t> interrupted = source.head;
        const std::vector<uint8_t> firstPart = source.Bytes(0, 60);
        interrupted.insert(interrupted.end(), firstPart.begin(), firstPart.end());
        interrupted.resize(interrupted.size() - 150);
        const std::string name = vendor ? "vendor.rec" : "maker.rec";
        WriteFile((dir_ / name).string(), interrupted);

        auto session = Download(vendor ? 2 : 1, name);
        ASSERT_EQ(session->ScanExistingFile((dir_ / name).string().c_str()), 0);
        ASSERT_TRUE(session->ResumeMode());
        ASSERT_EQ(session->OpenDownloadFile(1), 0);
        // The restarted stream comes from the start of the recording, in blocks that cut frames.
        Send(*session, source, all, 1000);
        session->DealDataFinished();
        EXPECT_FALSE(session->FileOpen());

        const std::vector<uint8_t> result = ReadFile((dir_ / name).string());
        std::vector<uint8_t> expected = source.head;
        expected.insert(expected.end(), all.begin(), all.end());
        EXPECT_EQ(FramesOf(result, vendor), FramesOf(expected, vendor));
        EXPECT_EQ(result, expected);
        session.reset();
        EXPECT_TRUE(fs::exists(dir_ / name)) << "a finished download is kept";
    }
}

// A later part of a download begins after the cut time: the stream goes on at the part's first key
// frame, so the part again holds every frame from there once.
TEST_F(PlaybackSessionTest, ResumedLaterPartGoesOnAtItsFirstKeyFrame)
{
    const Recording source = MakeRecording(8, false);
    // The part begins with the key picture of second 3, holds seconds 3 and 4 (and a bit), and was
    // cut off in the middle of a frame: the cut time (its last key picture, second 4, minus 2 s)
    // lies in the part before.
    size_t key3 = 0;
    for (size_t i = 0; i < source.frames.size(); ++i) {
        FrameHeader h;
        qelstream::DecodeFrameHeader(source.frames[i].data(), source.frames[i].size(), &h);
        if (h.keyFrame() && h.timeMs == kStartMs + 3000) {
            key3 = i;
        }
    }
    ASSERT_GT(key3, 0u);
    std::vector<uint8_t> part = source.Bytes(key3, key3 + 25);
    part.resize(part.size() - 99);
    WriteFile((dir_ / "clip_2.rec").string(), part);
    auto session = Download(1, "clip_2.rec");
    ASSERT_EQ(session->ScanExistingFile((dir_ / "clip_2.rec").string().c_str()), 0);
    ASSERT_EQ(session->OpenDownloadFile(1), 0);
    Send(*session, source, source.Bytes(), 1500);
    session->DealDataFinished();
    EXPECT_EQ(ReadFile((dir_ / "clip_2.rec").string()), source.Bytes(key3));
}

// A later part that holds no key picture (it begins inside a frame after the last key picture of the
// part before, and was cut off inside a frame): the stream goes on at the part's first whole frame,
// so the part ends up holding everything from its first byte once, for either stream.
TEST_F(PlaybackSessionTest, ResumedPartWithoutKeyFrameGoesOnAtItsFirstFrame)
{
    for (const bool vendor : {false, true}) {
        SCOPED_TRACE(vendor ? "vendor stream" : "maker stream");
        const Recording source = MakeRecording(8, vendor);
        // Frames 2..8 after the key picture of second 3 hold no key picture.
        size_t key3 = 0;
        size_t offset = 0;
        size_t key3Offset = 0;
        for (size_t i = 0; i < source.frames.size(); ++i) {
            FrameHeader h;
            qelstream::DecodeFrameHeader(source.frames[i].data(), source.frames[i].size(), &h);
            if (h.keyFrame() && h.timeMs == kStartMs + 3000) {
                key3 = i;
                key3Offset = offset;
            }
            offset += source.frames[i].size();
        }
        ASSERT_GT(key3, 0u);
        const std::vector<uint8_t> all = source.Bytes();
        const size_t from = key3Offset + source.frames[key3].size() + source.frames[key3 + 1].size() + 37;
        const std::vector<uint8_t> rest = source.Bytes(key3 + 8);
        const size_t to = all.size() - rest.size() - 50;
        std::vector<uint8_t> part(all.begin() + static_cast<std::ptrdiff_t>(from),
                                  all.begin() + static_cast<std::ptrdiff_t>(to));
        // A later part of the vendor's stream begins with the head too.
        part.insert(part.begin(), source.head.begin(), source.head.end());
        const std::string name = vendor ? "vendor_2.rec" : "maker_2.rec";
        WriteFile((dir_ / name).string(), part);

        auto session = Download(vendor ? 2 : 1, name);
        ASSERT_EQ(session->ScanExistingFile((dir_ / name).string().c_str()), 0);
        ASSERT_TRUE(session->ResumeMode());
        ASSERT_EQ(session->OpenDownloadFile(1), 0);
        Send(*session, source, all, 700);
        session->DealDataFinished();

        std::vector<uint8_t> expected = source.head;
        expected.insert(expected.end(), all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
        EXPECT_EQ(ReadFile((dir_ / name).string()), expected);
    }
}

// With no analyser for the stream, a resumed download appends everything it receives.
TEST_F(PlaybackSessionTest, ResumeWithoutAnalyserAppendsEverything)
{
    const Recording source = MakeRecording(3, false);
    const std::vector<uint8_t> existing = source.Bytes(0, 10);
    WriteFile((dir_ / "other.rec").string(), existing);
    auto session = Download(3, "other.rec");  // a maker type no analyser knows
    session->PrimeResume(0, kStartMs / 1000 + 1);
    ASSERT_EQ(session->OpenDownloadFile(1), 0);
    const std::vector<uint8_t> rest = source.Bytes(10);
    session->DealNetData(rest.data(), static_cast<int32_t>(rest.size()));
    session->DealDataFinished();
    EXPECT_EQ(ReadFile((dir_ / "other.rec").string()), source.Bytes());
}

// The vendor's head goes into the file once, at its start; every block's own head is left out.
TEST_F(PlaybackSessionTest, VendorDownloadWritesTheHeadOnce)
{
    const Recording source = MakeRecording(2, true);
    auto session = Download(2, "new.rec");
    ASSERT_EQ(session->OpenDownloadFile(0), 0);
    Send(*session, source, source.Bytes(), 777);
    session->DealDataFinished();
    std::vector<uint8_t> expected = source.head;
    const std::vector<uint8_t> body = source.Bytes();
    expected.insert(expected.end(), body.begin(), body.end());
    EXPECT_EQ(ReadFile((dir_ / "new.rec").string()), expected);
    EXPECT_EQ(events_.Count(PBE_DOWNLOAD_DONE), 1);
    EXPECT_EQ(events_.Count(PBE_FINISHED), 1);
}

// A new download never replaces a file of the same name; the file keeps its bytes.
TEST_F(PlaybackSessionTest, NewDownloadNeverOverwritesAFile)
{
    WriteFile((dir_ / "mine.rec").string(), {1, 2, 3});
    auto session = Download(1, "mine.rec");
    EXPECT_EQ(session->OpenDownloadFile(0), -1);
    session.reset();
    EXPECT_EQ(ReadFile((dir_ / "mine.rec").string()), (std::vector<uint8_t>{1, 2, 3}));
}

// At the part limit the download goes on in "base_SECONDS.ext" files; every part is whole and
// closed, their frames together are the source's, and a name already taken is never reused.
TEST_F(PlaybackSessionTest, DownloadRollsOverIntoParts)
{
    SetDownloadPartLimit(8000);
    const Recording source = MakeRecording(6, false);
    auto session = Download(1, "clip.rec");
    session->SetSpanTimes(100, 200);
    ASSERT_EQ(session->OpenDownloadFile(0), 0);
    // The block size is one frame or less, so that every part holds whole frames.
    for (const auto& frame : source.frames) {
        session->DealNetData(frame.data(), static_cast<int32_t>(frame.size()));
    }
    session->DealDataFinished();
    ASSERT_GE(events_.Count(PBE_PART_DONE), 3);
    std::vector<uint8_t> joined = ReadFile((dir_ / "clip.rec").string());
    std::vector<std::string> names{"clip.rec"};
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string n = entry.path().filename().string();
        if (n != "clip.rec") {
            names.push_back(n);
        }
    }
    ASSERT_EQ(names.size(), static_cast<size_t>(events_.Count(PBE_PART_DONE)) + 1);
    std::sort(names.begin() + 1, names.end());
    for (size_t i = 1; i < names.size(); ++i) {
        EXPECT_EQ(names[i].rfind("clip_", 0), 0u) << names[i];
        EXPECT_EQ(names[i].substr(names[i].size() - 4), ".rec");
        EXPECT_LT(fs::file_size(dir_ / names[i]), 8000u);
        const std::vector<uint8_t> part = ReadFile((dir_ / names[i]).string());
        FramesOf(part, false);  // each part ends on a frame boundary
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, source.Bytes());
}

// A session deleted while its file is open removes the partial file only when asked to.
TEST_F(PlaybackSessionTest, PartialFileIsDeletedOnlyOnRequest)
{
    const Recording source = MakeRecording(1, false);
    const std::vector<uint8_t> bytes = source.Bytes();
    for (const bool remove : {true, false}) {
        const std::string name = remove ? "gone.rec" : "kept.rec";
        auto session = Download(1, name);
        ASSERT_EQ(session->OpenDownloadFile(0), 0);
        session->DealNetData(bytes.data(), static_cast<int32_t>(bytes.size()));
        session->SetDeleteFile(remove);
        session.reset();
        EXPECT_EQ(fs::exists(dir_ / name), !remove);
    }
}

// The end of a stream: an empty delivery ends it, one whose packet carries the marker does not.
TEST_F(PlaybackSessionTest, EmptyDeliveryEndsTheStreamUnlessMarked)
{
    auto session = std::make_unique<CPlaybackSession>(3, "ch1_1_1", 1, 0, 0);
    session->SetListener(&events_);
    CRTPPacket* marked = new CRTPPacket();
    marked->addRef();
    marked->setMarker(1);
    session->OnData(3, nullptr, 0, marked);
    marked->release();
    EXPECT_EQ(events_.Count(PBE_EMPTY_MARKER), 1);
    EXPECT_FALSE(session->Ended());
    session->OnData(3, nullptr, 0, nullptr);
    EXPECT_TRUE(session->Ended());
    EXPECT_EQ(events_.Count(PBE_STREAM_ENDED), 1);
    EXPECT_EQ(events_.Count(PBE_FINISHED), 1);  // no thread runs: finished at once
    EXPECT_EQ(session->ResetForSeek(4096), 2);
    EXPECT_EQ(session->ResetForSeek(0), 1);
}

// A seek of a server stream holds what comes until the media server's answer. Answered with the
// first sequence of the new position (here across the wrap of the 16-bit numbers), older packets
// are dropped, the held end of the old stream too, and old packets that come after the answer until
// the new position's first one; answered without a sequence, everything held is dropped; refused,
// everything goes on in order (the held end ends the stream).
TEST_F(PlaybackSessionTest, SeekHoldKeepsOnlyThePacketsOfTheNewPosition)
{
    using Release = CPlaybackSession::SeekRelease;
    struct Case {
        const char* name;
        Release how;
        bool newHeld;  // the new position's first packets come before the answer
        const char* written;
        bool ended;
    };
    const Case cases[] = {
        {"answered after the new packets", Release::KeepFrom, true, "abDEfG", false},
        {"answered before the new packets", Release::KeepFrom, false, "abDEG", false},
        {"answered without a sequence", Release::DropAll, true, "abfG", false},
        {"refused", Release::KeepAll, true, "abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".rec";
        auto session = Download(1, name);
        session->SetDeleteFile(false);
        ASSERT_EQ(session->OpenDownloadFile(0), 0);
        auto send = [&](uint16_t sequence, const char* bytes) {
            CRTPPacket* packet = new CRTPPacket();
            packet->addRef();
            packet->setSequence(sequence);
            session->OnData(1, reinterpret_cast<const uint8_t*>(bytes), static_cast<int32_t>(std::strlen(bytes)),
                            packet);
            packet->release();
        };
        auto sendNew = [&] {
            send(0, "D");
            send(1, "E");
        };
        send(65534, "a");
        send(65535, "b");
        session->HoldForSeek();
        send(65535, "c");
        send(65535, "");  // the old position's end
        if (c.newHeld) {
            sendNew();
        }
        session->ReleaseSeekHold(c.how, 0);
        send(65535, "f");
        if (!c.newHeld) {
            sendNew();
        }
        send(2, "G");
        EXPECT_EQ(session->Ended(), c.ended);
        session.reset();
        const std::vector<uint8_t> got = ReadFile((dir_ / name).string());
        EXPECT_EQ(std::string(got.begin(), got.end()), c.written);
    }
}

// Two seeks in a row: the first answer does not end the hold; the second one's first sequence
// decides which held packets are new.
TEST_F(PlaybackSessionTest, SeekHoldEndsWithTheLastSeeksAnswer)
{
    auto session = Download(1, "twice.rec");
    session->SetDeleteFile(false);
    ASSERT_EQ(session->OpenDownloadFile(0), 0);
    auto send = [&](uint16_t sequence, const char* bytes) {
        CRTPPacket* packet = new CRTPPacket();
        packet->addRef();
        packet->setSequence(sequence);
        session->OnData(1, reinterpret_cast<const uint8_t*>(bytes), 1, packet);
        packet->release();
    };
    send(1, "a");
    session->HoldForSeek();
    session->HoldForSeek();
    send(2, "b");
    send(3, "c");  // the first seek's position
    session->ReleaseSeekHold(CPlaybackSession::SeekRelease::KeepFrom, 3);
    send(4, "d");
    send(5, "E");  // the second seek's position
    session->ReleaseSeekHold(CPlaybackSession::SeekRelease::KeepFrom, 5);
    send(6, "F");
    session.reset();
    const std::vector<uint8_t> got = ReadFile((dir_ / "twice.rec").string());
    EXPECT_EQ(std::string(got.begin(), got.end()), "aEF");
}

// A decoder that takes nothing fills the queue: from 1500 blocks on the source is paused once, and
// when the decoder takes data again and the queue is down to 200 blocks it is resumed once.
TEST_F(PlaybackSessionTest, FlowControlPausesAtTheHighMarkAndResumesAtTheLowMark)
{
    constexpr int32_t kWindow = 40;
    CDecodeChannelTable* table = CDecodeChannelTable::GetInstance();
    ASSERT_EQ(table->CreateChannels(CDecodeChannelTable::kMaxChannels), 1);
    CDecodeChannel* channel = table->GetChannel(kWindow);
    ASSERT_NE(channel, nullptr);
    auto session = std::make_unique<CPlaybackSession>(4, "ch1_1_1", 1, 0, 1);
    session->SetListener(&events_);
    PLAYBACK_SOURCE source;
    source.windowIndex = kWindow;
    session->SetSource(source);
    std::vector<uint8_t> block(1000, 0x55);  // no frame in it: a decoder drops such bytes
    session->DealNetData(block.data(), static_cast<int32_t>(block.size()));
    channel->Pause(kWindow, 1);
    channel->Stop(kWindow);  // nothing takes data out of the source buffer now
    // The source buffer takes about a megabyte; the queue holds the rest.
    for (int i = 0; i < 1100 + static_cast<int>(CPlaybackDataQueue::kHighMark); ++i) {
        session->DealNetData(block.data(), static_cast<int32_t>(block.size()));
    }
    EXPECT_EQ(events_.Pauses(), std::vector<int32_t>{1});
    EXPECT_TRUE(session->Paused());
    // The decoder goes again: the queue drains and the source goes on.
    channel->ResetSourceBuffer(kWindow);
    channel->Play(kWindow);
    for (int i = 0; i < 6000 && events_.Pauses().size() < 2; ++i) {
        channel->ResetSourceBuffer(kWindow);
        OV_Sleep(5);
    }
    EXPECT_EQ(events_.Pauses(), (std::vector<int32_t>{1, 0}));
    EXPECT_FALSE(session->Paused());
    session.reset();
}

// A delivery that waits for room in a full queue ends when the session is asked to stop, so that
// the delivering thread (the RTP thread of every playback) is never held by one stopped session.
TEST_F(PlaybackSessionTest, StopEndsADeliveryWaitingForRoom)
{
    constexpr int32_t kWindow = 41;
    CDecodeChannelTable* table = CDecodeChannelTable::GetInstance();
    ASSERT_EQ(table->CreateChannels(CDecodeChannelTable::kMaxChannels), 1);
    CDecodeChannel* channel = table->GetChannel(kWindow);
    auto session = std::make_unique<CPlaybackSession>(5, "ch1_1_1", 1, 0, 1);
    session->SetListener(&events_);
    PLAYBACK_SOURCE source;
    source.windowIndex = kWindow;
    session->SetSource(source);
    std::vector<uint8_t> block(8192, 0x55);
    session->DealNetData(block.data(), static_cast<int32_t>(block.size()));
    channel->Stop(kWindow);
    std::atomic<bool> returned{false};
    std::thread delivering([&] {
        // 1 MB in the decoder's buffer and 2000 blocks in the queue: the next one waits.
        for (int i = 0; i < 2200; ++i) {
            session->DealNetData(block.data(), static_cast<int32_t>(block.size()));
        }
        returned = true;
    });
    for (int i = 0; i < 6000 && session->Queue().DataBlocks() < CPlaybackSession::kBlockLimit; ++i) {
        OV_Sleep(5);
    }
    ASSERT_EQ(session->Queue().DataBlocks(), CPlaybackSession::kBlockLimit);
    OV_Sleep(150);  // a window in which a delivery that did not wait would return
    EXPECT_FALSE(returned.load());
    session->RequestStop();
    delivering.join();
    EXPECT_TRUE(returned.load());
    session.reset();
}

// A media server sends a recording faster than it plays: the whole of it arrives at once. A
// playback's decoder is not a live one that goes on from its newest key frame when it falls
// behind: every picture is decoded, through either maker's SDK.
TEST_F(PlaybackSessionTest, PlaybackSentFasterThanItPlaysLosesNoPicture)
{
    constexpr int kGroups = 3;
    constexpr int kGroupLength = 10;
    struct Case {
        const char* name;
        int32_t maker;
        int32_t window;
        PsdkVendor vendor;
    };
    const Case cases[] = {
        {"own maker", CPlaybackSession::kMakerOwn, 42, PsdkVendor::kMaker},
        {"vendor", CPlaybackSession::kMakerVendor, 43, PsdkVendor::kSecond},
    };
    CDecodeChannelTable* table = CDecodeChannelTable::GetInstance();
    ASSERT_EQ(table->CreateChannels(CDecodeChannelTable::kMaxChannels), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* channel = dynamic_cast<CDecodeSoftChannel*>(table->GetChannel(c.window));
        ASSERT_NE(channel, nullptr);
        PsdkPort* port = PsdkFindPort(c.vendor, channel->Port());
        const uint64_t decodedBefore = port->decodedPictures();
        const uint64_t droppedBefore = port->droppedPictures();
        const Recording r = MakeCodedRecording(kGroups, kGroupLength, c.maker == CPlaybackSession::kMakerVendor);
        auto session = std::make_unique<CPlaybackSession>(6, "ch1_1_1", c.maker, 0, 1);
        session->SetListener(&events_);
        PLAYBACK_SOURCE source;
        source.windowIndex = c.window;
        session->SetSource(source);
        Send(*session, r, r.Bytes(), 4096);
        for (int i = 0; i < 6000 && port->decodedPictures() - decodedBefore < kGroups * kGroupLength; ++i) {
            OV_Sleep(5);
        }
        EXPECT_EQ(port->decodedPictures() - decodedBefore, static_cast<uint64_t>(kGroups * kGroupLength));
        EXPECT_EQ(port->droppedPictures() - droppedBefore, 0u);
        session.reset();
    }
}

// The resume estimate shares the span's size out by time in 64 bits; an empty span gives 0.
TEST(PlaybackResumeEstimate, GuardsTheSpanAndDoesNotOverflow)
{
    EXPECT_EQ(playbackreq::ResumeEstimate(150, 100, 200, 1000), 512000);
    EXPECT_EQ(playbackreq::ResumeEstimate(150, 100, 100, 1000), 0);
    EXPECT_EQ(playbackreq::ResumeEstimate(150, 200, 100, 1000), 0);
    // 3 GB over an hour, half of it done: beyond 32 bits on the way.
    EXPECT_EQ(playbackreq::ResumeEstimate(1800, 0, 3600, 3 * 1024 * 1024), 3LL * 1024 * 1024 * 1024 / 2);
}

}  // namespace
