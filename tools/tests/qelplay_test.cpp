// qel-play as a child process: a device-like stream file plays into two windows with overlays,
// gives a snapshot and a recording, and the recording plays again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/tests/childprocess.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class QelPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("qelplay_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs qel-play to its end; its exit status, the lines in child.Lines().
    int run(ChildProcess& child, const std::vector<std::string>& args)
    {
        if (!child.Start(QEL_PLAY_PATH, args)) {
            return -1;
        }
        child.WaitFor([](const std::string&) { return false; }, 90000);
        return child.WaitExit(90000);
    }
    // The count of "window W showed N pictures SIZE KIND", -1 when no such line was printed.
    int shown(const ChildProcess& child, int window, const std::string& sizeAndKind)
    {
        std::string prefix = "qel-play: window " + std::to_string(window) + " showed ";
        for (const std::string& line : child.Lines()) {
            size_t at = line.find(prefix);
            if (at != std::string::npos && line.find(" pictures " + sizeAndKind) != std::string::npos) {
                return std::atoi(line.c_str() + at + prefix.size());
            }
        }
        return -1;
    }
    bool printed(const ChildProcess& child, const std::string& text)
    {
        for (const std::string& line : child.Lines()) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::filesystem::path dir_;
};

TEST_F(QelPlayTest, PlaysAStreamIntoTwoWindowsSnapshotsRecordsAndPlaysTheRecordAgain)
{
    std::string clip = (dir_ / "clip.qsf").string();
    std::string snapshot = (dir_ / "snap" / "cam.jpg").string();
    std::string record = (dir_ / "rec" / "cam.qsf").string();
    ChildProcess make;
    ASSERT_EQ(run(make, {"--make-clip", clip, "--frames", "20", "--fps", "50"}), 0);
    EXPECT_TRUE(printed(make, "20 pictures 352x288 at 50 fps"));

    ChildProcess play;
    ASSERT_EQ(run(play, {"--file", clip, "--windows", "2", "--osd", "Gate 3", "--alarm", "--snapshot", snapshot,
                         "--record", record}),
              0);
    EXPECT_TRUE(printed(play, "window 1 text overlay 1"));
    EXPECT_TRUE(printed(play, "window 2 alarm overlay 2"));
    EXPECT_TRUE(printed(play, "play 0"));
    // A tick that comes late on a busy machine drops a picture instead of drawing it: how many
    // show depends on the machine, never more than the clip has.
    EXPECT_GE(shown(play, 1, "352x288 composed"), 1);
    EXPECT_LE(shown(play, 1, "352x288 composed"), 20);
    EXPECT_GE(shown(play, 2, "352x288 composed"), 1);
    EXPECT_TRUE(printed(play, "snapshot " + snapshot + " 0"));
    EXPECT_GT(std::filesystem::file_size(snapshot), 1000u);
    // The recording is the whole stream as it played, the clip itself: it began before the first
    // picture was shown, with the head the stream was opened with.
    EXPECT_EQ(std::filesystem::file_size(record), std::filesystem::file_size(clip));
    EXPECT_TRUE(ReadBytes(record) == ReadBytes(clip));

    ChildProcess again;
    ASSERT_EQ(run(again, {"--file", record, "--provider", "1"}), 0);
    EXPECT_GE(shown(again, 1, "352x288 plain"), 1);
}

// A clip is fed as fast as the player takes it, far faster than it plays: its port decodes every
// picture and drops none, and every window shows the clip, turned, with overlays and through
// either SDK. A frame tick that comes late skips its picture (the player keeps pace), so how many
// a window shows depends on how busy the machine is; at five pictures a second that takes a
// stall of a fifth of a second.
TEST_F(QelPlayTest, AClipFedFasterThanItPlaysLosesNoPictureBeforeThePlayer)
{
    const std::string clip = (dir_ / "clip.qsf").string();
    ChildProcess make;
    ASSERT_EQ(run(make, {"--make-clip", clip, "--frames", "12", "--fps", "5"}), 0);
    ASSERT_TRUE(printed(make, "12 pictures 352x288 at 5 fps"));
    struct Case {
        std::vector<std::string> args;
        std::string sizeAndKind;
    };
    const Case cases[] = {
        {{}, "352x288 plain"},
        {{"--rotate", "1"}, "288x352 plain"},
        {{"--rotate", "2", "--provider", "1"}, "352x288 plain"},
        {{"--osd", "Gate 3", "--alarm"}, "352x288 composed"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--file", clip, "--windows", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ChildProcess play;
        EXPECT_EQ(run(play, args), 0);
        EXPECT_TRUE(printed(play, "qel-play: port decoded 12 pictures, dropped 0"));
        for (int window = 1; window <= 3; ++window) {
            SCOPED_TRACE("window " + std::to_string(window));
            const int shownInWindow = shown(play, window, c.sizeAndKind);
            EXPECT_GE(shownInWindow, 1);
            EXPECT_LE(shownInWindow, 12);
        }
    }
}

TEST_F(QelPlayTest, AnUnknownProviderPlaysNothingAndSaysSo)
{
    std::string clip = (dir_ / "clip.qsf").string();
    ChildProcess make;
    ASSERT_EQ(run(make, {"--make-clip", clip, "--frames", "2"}), 0);
    ChildProcess play;
    EXPECT_EQ(run(play, {"--file", clip, "--provider", "7", "--seconds", "2"}), 1);
    EXPECT_TRUE(printed(play, "play -4"));
    ChildProcess bad;
    EXPECT_EQ(run(bad, {"--windows", "99"}), 2);
}

// Bad files and sizes end the run with a clear line and an exit status, never an abort: a folder
// as the clip, a missing clip, a clip larger than the player shows.
TEST_F(QelPlayTest, BadClipsAndSizesEndWithAClearError)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {{"--file", dir_.string()}, 1, "qel-play: cannot read " + dir_.string() + ": it is a folder"},
        {{"--file", (dir_ / "missing.qsf").string()}, 1, "cannot read " + (dir_ / "missing.qsf").string()},
        {{"--make-clip", (dir_ / "huge.qsf").string(), "--width", "100000", "--height", "100000"},
         2,
         "larger than the player shows (at most 8192 x 8192)"},
        {{"--make-clip", (dir_ / "wide.qsf").string(), "--width", "8194", "--height", "16"},
         2,
         "larger than the player shows"},
        {{"--make-clip", dir_.string(), "--frames", "1"}, 1, "cannot write " + dir_.string()},
    };
    for (const Case& c : cases) {
        ChildProcess child;
        EXPECT_EQ(run(child, c.args), c.status) << c.args[1];
        EXPECT_TRUE(printed(child, c.line)) << c.line;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "huge.qsf"));
}

}  // namespace
