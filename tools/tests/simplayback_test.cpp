// The simulated platform's recorded day: every record type in turn over a whole day, record answers
// of at most 500 entries from the query's start (a client pages by asking again from after the
// last), and a day's recording replaying its camera's clip with the recording's own times.
#include "tools/simplatform/simplayback.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/stream/streamframe.h"
#include "protocol/clientops2/recordentry.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kDay = 1781308800;              // a time of the simulated day
constexpr int64_t kClipStart = kDay - 3 * 86400;  // the clip's own time, days before
constexpr int32_t kClipFrames = 50;               // 2 s at 40 ms

class SimDay : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("simday_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        std::vector<uint8_t> bytes;
        const uint8_t payload[8] = {0, 0, 0, 1, 0x65, 1, 2, 3};
        for (int32_t i = 0; i < kClipFrames; ++i) {
            qelstream::FrameHeader h;
            h.sequence = static_cast<uint32_t>(i);
            h.timeMs = kClipStart * 1000 + i * 40;
            h.flags = i % 25 == 0 ? qelstream::kFlagKeyFrame : 0;
            qelstream::AppendFrame(bytes, h, payload, sizeof(payload));
        }
        clip_.deviceId = "1001";
        clip_.channel = 0;
        clip_.start = kClipStart;
        clip_.end = kClipStart + 2;
        clip_.size = bytes.size();
        clip_.name = "1001_ch01_clip.rec";
        clip_.path = (folder_ / clip_.name).string();
        std::ofstream(clip_.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::vector<RECORD_FILE_ENTRY> Entries(const std::string& body)
    {
        std::vector<RECORD_FILE_ENTRY> out(body.size() / sizeof(RECORD_FILE_ENTRY));
        std::memcpy(out.data(), body.data(), out.size() * sizeof(RECORD_FILE_ENTRY));
        return out;
    }

    static int64_t Midnight(int64_t t)
    {
        std::time_t at = static_cast<std::time_t>(t);
        std::tm local{};
        localtime_r(&at, &local);
        local.tm_hour = local.tm_min = local.tm_sec = 0;
        local.tm_isdst = -1;
        return static_cast<int64_t>(std::mktime(&local));
    }

    fs::path folder_;
    SimRecordingFile clip_;
};

TEST_F(SimDay, ADayPagesInAnswersOfFiveHundredWithEveryType)
{
    CSimRecordings recordings;
    recordings.SetDay(kDay + 5000, 120, 100);
    recordings.Set({clip_});
    const int64_t day = Midnight(kDay + 5000);
    std::vector<RECORD_FILE_ENTRY> all;
    uint32_t from = static_cast<uint32_t>(day);
    for (int pages = 0; pages < 10; ++pages) {
        const std::vector<RECORD_FILE_ENTRY> page =
            Entries(recordings.QueryBody("1001$0", from, static_cast<uint32_t>(day + 86399)));
        all.insert(all.end(), page.begin(), page.end());
        if (page.size() < CSimRecordings::kMaxQueryEntries) {
            break;
        }
        EXPECT_EQ(page.size(), CSimRecordings::kMaxQueryEntries);
        from = page.back().endTime + 1;
    }
    ASSERT_EQ(all.size(), 720u);  // one every two minutes, each once
    std::set<uint8_t> types;
    for (size_t i = 0; i < all.size(); ++i) {
        types.insert(all[i].type);
        EXPECT_EQ(all[i].endTime - all[i].beginTime, 100u);
        EXPECT_GT(all[i].fileLength, 0);
        if (i > 0) {
            EXPECT_EQ(all[i].beginTime, all[i - 1].beginTime + 120);
        }
    }
    EXPECT_EQ(types, (std::set<uint8_t>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(all.front().beginTime, static_cast<uint32_t>(day));
    // Another camera has no day.
    EXPECT_TRUE(recordings.QueryBody("1001$1", static_cast<uint32_t>(day), static_cast<uint32_t>(day + 86399)).empty());
}

TEST_F(SimDay, ADayRecordingReplaysTheClipAtItsOwnTimes)
{
    CSimRecordings recordings;
    recordings.SetDay(kDay, 600, 10);
    recordings.Set({clip_});
    const int64_t day = Midnight(kDay);
    const std::vector<RECORD_FILE_ENTRY> entries =
        Entries(recordings.QueryBody("1001$0", static_cast<uint32_t>(day + 3600), static_cast<uint32_t>(day + 3700)));
    ASSERT_EQ(entries.size(), 1u);
    const std::string name(entries[0].fileName, strnlen(entries[0].fileName, sizeof(entries[0].fileName)));
    std::unique_ptr<CSimPlaybackStream> stream = recordings.Open(CSimRecordings::FilePath("1001$0", name));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->FrameCount(), 250u);  // the 2 s clip five times over the 10 s recording
    stream->SetScale(1000);
    stream->Play("", "", 0);
    std::vector<std::vector<uint8_t>> frames;
    for (int64_t now = 0; now < 1000 && !stream->Due(now, &frames, 1000); now += 10) {
    }
    ASSERT_EQ(frames.size(), 250u);
    // Frame i carries the recording's start plus i pictures of 40 ms (25 a second): every stamp
    // inside the recording's ten seconds, in order.
    const int64_t recordStartMs = (day + 3600) * 1000;
    for (size_t i = 0; i < frames.size(); ++i) {
        qelstream::FrameView view;
        size_t used = 0;
        ASSERT_EQ(qelstream::ParseFrame(frames[i].data(), frames[i].size(), &view, &used),
                  qelstream::ParseResult::Frame);
        EXPECT_EQ(view.header.timeMs, recordStartMs + static_cast<int64_t>(i) * 40) << i;
    }
    // By time: the frames of the span only.
    stream = recordings.Open(
        CSimRecordings::TimePath("1001$0", static_cast<uint32_t>(day + 3604), static_cast<uint32_t>(day + 3606)));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->FrameCount(), 50u);
}

}  // namespace
