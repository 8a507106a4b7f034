#include "logic/playback/sliceframeanalyse.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/stream/streamframe.h"
#include "platform/stream/streamreader.h"

namespace {

using qelstream::Codec;
using qelstream::FrameHeader;
using qelstream::FrameKind;

constexpr int64_t kStartMs = 1781308800000LL;  // 2026-06-13 00:00:00 UTC

struct Recording {
    std::vector<uint8_t> head;                 // maker type 2 only
    std::vector<std::vector<uint8_t>> frames;  // each a whole frame (header and payload)
    std::vector<int64_t> seconds;              // each frame's time
    std::vector<bool> key;

    std::vector<uint8_t> Bytes(size_t fromFrame = 0) const
    {
        std::vector<uint8_t> out;
        for (size_t i = fromFrame; i < frames.size(); ++i) {
            out.insert(out.end(), frames[i].begin(), frames[i].end());
        }
        return out;
    }
    std::vector<uint8_t> File() const
    {
        std::vector<uint8_t> out = head;
        std::vector<uint8_t> body = Bytes();
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

// 10 pictures a second, a key picture every second, a sound frame every half second.
Recording MakeRecording(int seconds, uint32_t payload, bool withHead, bool keyFrames = true)
{
    Recording r;
    if (withHead) {
        qelstream::StreamHead head;
        head.videoCodec = Codec::H264;
        head.audioCodec = Codec::G711A;
        head.width = 352;
        head.height = 288;
        head.frameRate = 10;
        r.head = qelstream::EncodeStreamHead(head);
    }
    uint32_t sequence = 100;
    for (int i = 0; i < seconds * 10; ++i) {
        const int64_t ms = kStartMs + i * 100;
        auto add = [&](FrameKind kind, Codec codec, uint8_t flags, uint32_t length) {
            FrameHeader h;
            h.kind = kind;
            h.codec = codec;
            h.flags = flags;
            h.sequence = sequence++;
            h.timeMs = ms;
            h.format1 = kind == FrameKind::Audio ? 8000 : 352;
            h.format2 = kind == FrameKind::Audio ? 1 : 288;
            std::vector<uint8_t> body(length);
            for (uint32_t b = 0; b < length; ++b) {
                body[b] = static_cast<uint8_t>(h.sequence * 7 + b);
            }
            r.frames.push_back(qelstream::EncodeFrame(h, body.data(), length));
            r.seconds.push_back(ms / 1000);
            r.key.push_back(kind == FrameKind::Video && (flags & qelstream::kFlagKeyFrame) != 0);
        };
        const bool key = keyFrames && i % 10 == 0;
        add(FrameKind::Video, Codec::H264, key ? qelstream::kFlagKeyFrame : 0, payload + (i % 7) * 13);
        if (i % 5 == 0) {
            add(FrameKind::Audio, Codec::G711A, 0, 400);
        }
    }
    return r;
}

std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("qel-slicer-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> out(std::filesystem::file_size(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

using FrameKey = std::tuple<uint32_t, int64_t, int, std::vector<uint8_t>>;

// Every frame of a stream, read strictly: a cut or a repeated frame shows.
std::vector<FrameKey> ReadFrames(const std::vector<uint8_t>& bytes, bool withHead)
{
    qelstream::CStreamReader reader(qelstream::CStreamReader::Mode::Strict, withHead);
    EXPECT_TRUE(reader.Feed(bytes.data(), bytes.size()));
    std::vector<FrameKey> out;
    qelstream::FrameView frame;
    while (reader.Next(&frame) == qelstream::ReadResult::Frame) {
        out.emplace_back(frame.header.sequence, frame.header.timeMs, static_cast<int>(frame.header.kind),
                         std::vector<uint8_t>(frame.payload, frame.payload + frame.header.length));
    }
    EXPECT_TRUE(reader.Finish());
    return out;
}

struct Resume {
    int makerType;
    uint32_t payload;    // picture size
    int framesPerBlock;  // blocks of the restarted stream
    size_t cutInside;    // bytes into a frame where the interruption falls
    const char* name;
};

class SliceResumeTest : public ::testing::TestWithParam<Resume> {};

// A download interrupted in the middle of a frame, then resumed from an earlier time: the file
// ends up holding every frame of the recording once, in order.
TEST_P(SliceResumeTest, ResumedFileHoldsEveryFrameOnce)
{
    const Resume& c = GetParam();
    const bool head = c.makerType == CSliceFrameAnalyse::kMakerAnalyzeData;
    Recording rec = MakeRecording(30, c.payload, head);
    const std::vector<uint8_t> source = rec.File();

    // The interruption: the first 17 s and part of the next frame reached the disk.
    size_t stopFrame = 0;
    while (rec.seconds[stopFrame] * 1000 < kStartMs + 17000) {
        ++stopFrame;
    }
    size_t stopAt = rec.head.size();
    for (size_t i = 0; i < stopFrame; ++i) {
        stopAt += rec.frames[i].size();
    }
    stopAt += c.cutInside;
    const std::string path = TempPath(c.name);
    WriteFile(path, std::vector<uint8_t>(source.begin(), source.begin() + static_cast<ptrdiff_t>(stopAt)));

    CSliceFrameAnalyse slicer;
    slicer.SetMakerType(c.makerType);
    int64_t last = 0;
    int32_t sequence = -1;
    ASSERT_EQ(slicer.ScanFile(&last, &sequence, path.c_str()), 0);
    EXPECT_EQ(last, (kStartMs + 16000) / 1000);  // the key frame of second 17 is unfinished
    EXPECT_EQ(slicer.CutTime(), last - 2);
    EXPECT_EQ(slicer.FileSize(), static_cast<int64_t>(stopAt));

    // The server restarts 6 s before the interruption; blocks of whole frames (with the stream
    // head in front of each for the second vendor's streams), as the servers send them.
    size_t restart = 0;
    while (rec.seconds[restart] * 1000 < kStartMs + 11000) {
        ++restart;
    }
    std::vector<uint8_t> file = ReadFile(path);
    bool resuming = true;
    int dropped = 0;
    for (size_t i = restart; i < rec.frames.size(); i += static_cast<size_t>(c.framesPerBlock)) {
        std::vector<uint8_t> block = rec.head;
        for (size_t j = i; j < rec.frames.size() && j < i + static_cast<size_t>(c.framesPerBlock); ++j) {
            block.insert(block.end(), rec.frames[j].begin(), rec.frames[j].end());
        }
        size_t keep = block.size();
        if (resuming) {
            int32_t tail = -1;
            int32_t found = slicer.Analyse(static_cast<int32_t>(block.size()), block.data(), &tail);
            if (found == CSliceFrameAnalyse::kNotFound) {
                ++dropped;
                continue;
            }
            ASSERT_GE(found, 0);
            resuming = false;
            keep = static_cast<size_t>(tail);
            int64_t offset = slicer.ResumeOffset();
            ASSERT_GT(offset, 0);
            file.resize(static_cast<size_t>(offset));
        }
        std::vector<uint8_t> data(block.end() - static_cast<ptrdiff_t>(keep), block.end());
        if (head && keep == block.size()) {
            data.erase(data.begin(), data.begin() + static_cast<ptrdiff_t>(rec.head.size()));
        }
        file.insert(file.end(), data.begin(), data.end());
    }
    EXPECT_GT(dropped, 0);
    EXPECT_FALSE(resuming);
    EXPECT_EQ(ReadFrames(file, head), ReadFrames(source, head));
    EXPECT_EQ(file, source);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Streams, SliceResumeTest,
                         ::testing::Values(Resume{1, 1500, 1, 700, "maker-one-frame-blocks"},
                                           Resume{1, 1500, 4, 5, "maker-four-frame-blocks"},
                                           Resume{1, 90000, 3, 40000, "maker-large-file"},
                                           Resume{2, 1500, 1, 20, "vendor-one-frame-blocks"},
                                           Resume{2, 90000, 1, 33, "vendor-large-file"}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 ch = ch == '-' ? '_' : ch;
                             }
                             return name;
                         });

TEST(SliceFrameAnalyseTest, ScanReadsOnlyTheLastTwoMegabytes)
{
    // Key frames only in the first half of a 6 MB file: the scan does not see them.
    Recording early = MakeRecording(10, 30000, false);
    Recording late = MakeRecording(10, 30000, false, false);
    std::vector<uint8_t> bytes = early.Bytes();
    std::vector<uint8_t> rest = late.Bytes();
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    ASSERT_GT(bytes.size(), 2u * static_cast<size_t>(CSliceFrameAnalyse::kScanWindow));
    const std::string path = TempPath("window");
    WriteFile(path, bytes);
    CSliceFrameAnalyse slicer;
    slicer.SetMakerType(CSliceFrameAnalyse::kMakerZervane);
    int64_t last = 0;
    int32_t sequence = 0;
    EXPECT_EQ(slicer.ScanFile(&last, &sequence, path.c_str()), -1);
    EXPECT_EQ(slicer.CutTime(), 0);

    // A small file is scanned from its start: its only key frame is the first frame.
    WriteFile(path, MakeRecording(1, 500, false).Bytes());
    EXPECT_EQ(slicer.ScanFile(&last, &sequence, path.c_str()), 0);
    EXPECT_EQ(last, kStartMs / 1000);
    std::filesystem::remove(path);
}

TEST(SliceFrameAnalyseTest, ScanFailures)
{
    CSliceFrameAnalyse slicer;
    slicer.SetMakerType(CSliceFrameAnalyse::kMakerZervane);
    int64_t last = 7;
    int32_t sequence = 7;
    EXPECT_EQ(slicer.ScanFile(&last, &sequence, TempPath("missing").c_str()), -1);
    const std::string path = TempPath("nokeys");
    WriteFile(path, std::vector<uint8_t>(5000, 0xEE));
    EXPECT_EQ(slicer.ScanFile(&last, &sequence, path.c_str()), -1);
    EXPECT_EQ(last, 7);
    EXPECT_EQ(slicer.CutTime(), 0);
    // A second vendor's file without its head gives no analyser and no result.
    slicer.SetMakerType(CSliceFrameAnalyse::kMakerAnalyzeData);
    WriteFile(path, MakeRecording(3, 500, false).Bytes());
    EXPECT_EQ(slicer.ScanFile(&last, &sequence, path.c_str()), -1);
    EXPECT_FALSE(slicer.CutsAtFirstFrame());
    std::filesystem::remove(path);
}

// A file of whole frames without a key frame (a later part of a download) is not given up: the cut
// is its first whole frame, whatever its kind, where it starts in the file.
TEST(SliceFrameAnalyseTest, AFileWithoutKeyFramesIsCutAtItsFirstFrame)
{
    const Recording rec = MakeRecording(3, 500, false, false);
    const std::vector<uint8_t> bytes = rec.Bytes();
    // The file begins with the end of a frame of the part before.
    std::vector<uint8_t> file(bytes.begin() + 17, bytes.end());
    const std::string path = TempPath("nokeys");
    WriteFile(path, file);
    CSliceFrameAnalyse slicer;
    slicer.SetMakerType(CSliceFrameAnalyse::kMakerZervane);
    int64_t last = 0;
    int32_t sequence = 7;
    ASSERT_EQ(slicer.ScanFile(&last, &sequence, path.c_str()), 0);
    EXPECT_TRUE(slicer.CutsAtFirstFrame());
    FrameHeader second;
    ASSERT_EQ(qelstream::DecodeFrameHeader(rec.frames[1].data(), rec.frames[1].size(), &second),
              qelstream::ParseResult::Frame);
    EXPECT_EQ(slicer.ResumeOffset(), static_cast<int64_t>(rec.frames[0].size()) - 17);
    EXPECT_EQ(slicer.CutFrameSequence(), second.sequence);
    EXPECT_EQ(slicer.CutFrameMs(), second.timeMs);
    EXPECT_EQ(last, second.timeMs / 1000);
    EXPECT_EQ(sequence, 0);
    std::filesystem::remove(path);
}

// Sound ahead of the cut picture in the same block is not kept; a later key picture in the same
// block is reported; a block ending inside a frame keeps everything from the cut picture on.
TEST(SliceFrameAnalyseTest, TailStartsAtTheCutKeyFrame)
{
    Recording rec = MakeRecording(5, 800, false);
    CSliceFrameAnalyse slicer;
    slicer.SetMakerType(CSliceFrameAnalyse::kMakerZervane);
    slicer.Prime(0, kStartMs / 1000 + 3);  // cut at second 1
    // Frames of second 0 (dropped), then second 1 onwards; the block ends inside a frame.
    std::vector<uint8_t> block = rec.Bytes();
    size_t keyAt = 0;
    size_t i = 0;
    for (; rec.seconds[i] < kStartMs / 1000 + 1; ++i) {
        keyAt += rec.frames[i].size();
    }
    ASSERT_TRUE(rec.key[i]);
    block.resize(block.size() - 300);
    int32_t tail = 0;
    EXPECT_EQ(slicer.Analyse(static_cast<int32_t>(block.size()), block.data(), &tail), 1);
    EXPECT_EQ(static_cast<size_t>(tail), block.size() - keyAt);
    EXPECT_EQ(slicer.ResumeOffset(), -1);  // no file was scanned

    // Nothing at or after the cut time yet: every block is dropped.
    CSliceFrameAnalyse waiting;
    waiting.SetMakerType(CSliceFrameAnalyse::kMakerZervane);
    waiting.Prime(0, kStartMs / 1000 + 60);
    EXPECT_EQ(waiting.Analyse(static_cast<int32_t>(block.size()), block.data(), &tail), CSliceFrameAnalyse::kNotFound);
    EXPECT_FALSE(waiting.Found());
}

// No analyser for the stream (a second vendor's block without its head): resume gives up and the
// whole block, and every later one, is appended rather than the download being thrown away.
TEST(SliceFrameAnalyseTest, WithoutAnAnalyserEverythingIsAppended)
{
    Recording rec = MakeRecording(3, 500, false);
    std::vector<uint8_t> block = rec.Bytes();
    CSliceFrameAnalyse slicer;
    slicer.SetMakerType(CSliceFrameAnalyse::kMakerAnalyzeData);
    slicer.Prime(0, kStartMs / 1000 + 2);
    for (int round = 0; round < 2; ++round) {
        int32_t tail = 0;
        EXPECT_EQ(slicer.Analyse(static_cast<int32_t>(block.size()), block.data(), &tail),
                  CSliceFrameAnalyse::kNoAnalyser);
        EXPECT_EQ(static_cast<size_t>(tail), block.size());
    }
    // A block shorter than the head cannot make one either.
    CSliceFrameAnalyse shortHead;
    shortHead.SetMakerType(CSliceFrameAnalyse::kMakerAnalyzeData);
    int32_t tail = 0;
    EXPECT_EQ(shortHead.Analyse(10, block.data(), &tail), CSliceFrameAnalyse::kNoAnalyser);
    EXPECT_EQ(tail, 10);
}

}  // namespace
