// qel-cli's recorded-video commands against the simulated platform (CMS, media server and devices),
// both as child processes on 127.0.0.1: record lists through the CMS and from the device, playback
// that decodes, seeks, pauses, changes speed and reaches the end of the stream, and a download in
// parts that is killed and resumed into files whose frames are the recording's, each once.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/stream/streamreader.h"
#include "tools/tests/childprocess.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kWaitMs = 60000;
const char* const kPassword = "playback-cli-word";

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Frame {
    uint32_t sequence;
    int64_t timeMs;
    std::vector<uint8_t> payload;
    bool operator==(const Frame& o) const
    {
        return sequence == o.sequence && timeMs == o.timeMs && payload == o.payload;
    }
};

// The frames of a container stream, as the container reader cuts them; false when it ends inside
// a frame or holds bad bytes.
bool FramesOf(const std::vector<uint8_t>& bytes, std::vector<Frame>* out, bool withHead = false)
{
    qelstream::CStreamReader reader(qelstream::CStreamReader::Mode::Strict, withHead);
    reader.Feed(bytes.data(), bytes.size());
    qelstream::FrameView frame;
    while (reader.Next(&frame) == qelstream::ReadResult::Frame) {
        out->push_back({frame.header.sequence, frame.header.timeMs,
                        std::vector<uint8_t>(frame.payload, frame.payload + frame.header.length)});
    }
    return reader.Finish();
}

// The recordings qel-cli listed: "qel-cli: record N: NAME START-END ...".
struct Listed {
    std::string name;
    int64_t start = 0;
    int64_t end = 0;
};

std::vector<Listed> ListedRecords(const std::vector<std::string>& lines, size_t from)
{
    std::vector<Listed> out;
    for (size_t i = from; i < lines.size(); ++i) {
        const size_t at = lines[i].find("qel-cli: record ");
        if (at == std::string::npos) {
            continue;
        }
        std::string rest = lines[i].substr(lines[i].find(": ", at + 16) + 2);
        Listed r;
        r.name = rest.substr(0, rest.find(' '));
        rest = rest.substr(rest.find(' ') + 1);
        r.start = std::stoll(rest.substr(0, rest.find('-')));
        r.end = std::stoll(rest.substr(rest.find('-') + 1));
        out.push_back(r);
    }
    return out;
}

// Prints what a child said when the test fails.
struct DumpOnFailure {
    const ChildProcess& child;
    const char* name;
    ~DumpOnFailure()
    {
        if (::testing::Test::HasFailure()) {
            for (const std::string& l : child.Lines()) {
                std::printf("%s| %s\n", name, l.c_str());
            }
        }
    }
};

class PlaybackCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("qel-playback-cli-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "records");
        fs::create_directories(dir_ / "downloads");
    }
    void TearDown() override
    {
        if (!HasFailure()) {
            fs::remove_all(dir_);
        }
        if (HasFailure()) {
            for (const std::string& l : platform_.Lines()) {
                std::printf("platform| %s\n", l.c_str());
            }
        }
    }

    void StartPlatform(int32_t recordSeconds)
    {
        ASSERT_TRUE(platform_.Start(QEL_SIMPLATFORM_PATH,
                                    {"--control",
                                     "--groups",
                                     "1",
                                     "--departments",
                                     "1",
                                     "--devices",
                                     "2",
                                     "--channels",
                                     "1",
                                     "--video",
                                     "qcif",
                                     "--clip-seconds",
                                     "1",
                                     "--record-hours",
                                     "1",
                                     "--record-seconds",
                                     std::to_string(recordSeconds),
                                     "--record-dir",
                                     (dir_ / "records").string(),
                                     "--device-port-base",
                                     std::to_string(FreeLoopbackPortRange(4) - 1)},
                                    {std::string("QEL_SIM_PASSWORD=") + kPassword}));
        std::string line;
        ASSERT_TRUE(platform_.WaitForText("CMS listening on 127.0.0.1:", kWaitMs, &line));
        port_ = std::stoi(line.substr(line.find("127.0.0.1:") + 10));
        ASSERT_TRUE(platform_.WaitForText("media server on", kWaitMs, &line));
        mediaAddress_ = line.substr(line.find("127.0.0.1:"));
        // The devices write their recordings after they listen: the CMS lists them from then on.
        ASSERT_TRUE(platform_.WaitForText("recording(s) linked", kWaitMs));
    }

    void StartCli(ChildProcess& cli, const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args{"--host", "127.0.0.1", "--port", std::to_string(port_), "--user",
                                      "admin",  "--timeout", "30000",  "--commands"};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(cli.Start(QEL_CLI_PATH, args));
        ASSERT_TRUE(cli.WriteLine(kPassword));
        ASSERT_TRUE(cli.WaitForText("qel-cli: logged in as admin", kWaitMs));
    }

    // The recordings of a camera listed through the CMS (or the device with direct).
    std::vector<Listed> Records(ChildProcess& cli, const std::string& camera, const std::string& how = "")
    {
        const size_t from = cli.Lines().size();
        EXPECT_TRUE(cli.WriteLine("records " + camera + " -7200 now " + how));
        EXPECT_TRUE(cli.WaitForText("qel-cli: ok records", kWaitMs));
        return ListedRecords(cli.Lines(), from);
    }

    // resumeTimeoutMs and resumeScale: the resuming driver's --timeout and the media server's speed
    // while it resumes.
    void KillAndResume(const std::string& camera, bool vendor, bool direct,
                       const std::function<void(ChildProcess&)>& before, int32_t resumeTimeoutMs = 10000,
                       int32_t resumeScale = 2);

    fs::path dir_;
    ChildProcess platform_;
    int32_t port_ = 0;
    std::string mediaAddress_;  // "127.0.0.1:PORT"
};

// Records are listed alike through the CMS and from the device; a playback through the media server
// decodes, pauses, changes speed, reaches the end of the stream, and plays again after a seek; a
// playback straight from the device decodes too.
TEST_F(PlaybackCli, ListsPlaysSeeksPausesAndEnds)
{
    StartPlatform(4);
    ChildProcess cli;
    DumpOnFailure dumpCli{cli, "cli"};
    StartCli(cli, {"--decode"});
    const std::vector<Listed> listed = Records(cli, "ch1_1_1");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].end - listed[0].start, 4);
    const std::vector<Listed> direct = Records(cli, "ch1_1_1", "direct");
    ASSERT_EQ(direct.size(), 2u);
    EXPECT_EQ(direct[1].start, listed[1].start);
    const std::string from = std::to_string(listed[1].start);
    const std::string to = std::to_string(listed[1].end);

    ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + from + " " + to + " 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: playing ch1_1_1", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("pause 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: paused", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("speed 1 2"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: speed 2", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("resume 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok resume", kWaitMs));
    ASSERT_TRUE(cli.WaitForText(": end of stream", kWaitMs));
    ASSERT_TRUE(cli.WaitForText(": finished", kWaitMs));
    // A seek after the end plays the recording again from that time.
    ASSERT_TRUE(cli.WriteLine("seek 1 " + std::to_string(listed[1].start + 2)));
    ASSERT_TRUE(cli.WaitForText("qel-cli: ok seek", kWaitMs));
    ASSERT_TRUE(cli.WaitForText(": end of stream", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("stop 1"));
    std::string line;
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: stopped, ", kWaitMs, &line));
    EXPECT_GT(std::stoi(line.substr(line.find("stopped, ") + 9)), 10) << line;

    ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + from + " " + to + " 2 direct"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 2: playing ch1_1_1", kWaitMs));
    ASSERT_TRUE(cli.WaitForText(": finished", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("stop 2"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 2: stopped, ", kWaitMs, &line));
    EXPECT_GT(std::stoi(line.substr(line.find("stopped, ") + 9)), 10) << line;

    // Downloads of a whole recording: straight from the maker's device, and through the media
    // server from the second vendor's (its file begins with the stream head once).
    ASSERT_TRUE(cli.WriteLine("download ch1_1_1 " + from + " " + to + " " +
                              (dir_ / "downloads" / "direct.rec").string() + " direct"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: download: done, 1 file(s)", kWaitMs));
    std::vector<Frame> source;
    std::vector<Frame> got;
    ASSERT_TRUE(FramesOf(ReadFile(dir_ / "records" / listed[1].name), &source));
    ASSERT_TRUE(FramesOf(ReadFile(dir_ / "downloads" / "direct.rec"), &got));
    EXPECT_TRUE(got == source) << got.size() << " frames of " << source.size();
    const std::vector<Listed> vendor = Records(cli, "ch1_2_1");
    ASSERT_EQ(vendor.size(), 2u);
    ASSERT_TRUE(cli.WriteLine("download ch1_2_1 " + std::to_string(vendor[1].start) + " " +
                              std::to_string(vendor[1].end) + " " + (dir_ / "downloads" / "vendor.rec").string()));
    ASSERT_TRUE(cli.WaitForText("qel-cli: download: done, 1 file(s)", kWaitMs));
    source.clear();
    got.clear();
    ASSERT_TRUE(FramesOf(ReadFile(dir_ / "records" / vendor[1].name), &source));
    ASSERT_TRUE(FramesOf(ReadFile(dir_ / "downloads" / "vendor.rec"), &got, true));
    EXPECT_TRUE(got == source) << got.size() << " frames of " << source.size();
    ASSERT_TRUE(cli.WriteLine("download ch1_2_1 " + std::to_string(vendor[1].start) + " " +
                              std::to_string(vendor[1].end) + " " +
                              (dir_ / "downloads" / "vendor-direct.rec").string() + " direct"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: download: done, 1 file(s)", kWaitMs));
    got.clear();
    ASSERT_TRUE(FramesOf(ReadFile(dir_ / "downloads" / "vendor-direct.rec"), &got, true));
    EXPECT_TRUE(got == source) << got.size() << " frames of " << source.size();

    // By file: the first recording of the span, through the media server and from the device.
    ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + from + " " + to + " 5 file"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 5: playing ch1_1_1", kWaitMs));
    ASSERT_TRUE(cli.WaitForText(": finished", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + from + " " + to + " 6 direct file"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 6: playing ch1_1_1", kWaitMs));
    ASSERT_TRUE(cli.WaitForText(": finished", kWaitMs));
    for (const char* window : {"5", "6"}) {
        ASSERT_TRUE(cli.WriteLine(std::string("stop ") + window));
        ASSERT_TRUE(cli.WaitForText(std::string("qel-cli: window ") + window + ": stopped, ", kWaitMs, &line));
        EXPECT_GT(std::stoi(line.substr(line.find("stopped, ") + 9)), 10) << line;
    }

    // The CMS says the media server is gone: the playback from it ends with event 6.
    ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + from + " " + to + " 4"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 4: playing ch1_1_1", kWaitMs));
    ASSERT_TRUE(platform_.WriteLine("notify 73 0 0 " + mediaAddress_));
    ASSERT_TRUE(cli.WaitForText(": ended by event 6", kWaitMs));

    ASSERT_TRUE(cli.WriteLine("play nothing " + from + " " + to + " 3"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: unknown camera \"nothing\"", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("quit"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: done, 1 command(s) failed", kWaitMs));  // the unknown camera
    EXPECT_EQ(cli.WaitExit(kWaitMs), 3);
}

// A recording's span as play and download take it: "START END".
std::string Span(const Listed& r)
{
    return std::to_string(r.start) + " " + std::to_string(r.end);
}

// Ends the driver, whose exit status counts the commands that failed.
void Quit(ChildProcess& cli, int32_t failed = 0)
{
    ASSERT_TRUE(cli.WriteLine("quit"));
    if (failed > 0) {
        ASSERT_TRUE(cli.WaitForText("qel-cli: done, " + std::to_string(failed) + " command(s) failed", kWaitMs));
    }
    EXPECT_EQ(cli.WaitExit(kWaitMs), failed > 0 ? 3 : 0);
}

// The playback id a "window N: playing ..." line names.
std::string PlaybackIdOf(const std::string& line)
{
    const size_t at = line.find("(playback ");
    return at == std::string::npos ? std::string() : line.substr(at + 10, line.find(')', at) - at - 10);
}

// The pictures a "window N: stopped, M picture(s) shown" line counts.
int32_t ShownOf(const std::string& line)
{
    const size_t at = line.find("stopped, ");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + 9));
}

// The CMS stops one playback by the media session it granted: only that playback ends (event 10);
// a stop for a session no playback holds changes nothing.
TEST_F(PlaybackCli, CmsStopEndsOnlyThePlaybackOfItsSession)
{
    StartPlatform(20);
    ChildProcess cli;
    DumpOnFailure dumpCli{cli, "cli"};
    StartCli(cli, {"--decode"});
    const std::vector<Listed> first = Records(cli, "ch1_1_1");
    const std::vector<Listed> second = Records(cli, "ch1_2_1");
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    // The simulated CMS numbers its sessions from 5000 on: the login took the first, each playback
    // route takes the next.
    std::string line;
    ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + Span(first[1]) + " 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: playing ch1_1_1", kWaitMs, &line));
    const std::string firstId = PlaybackIdOf(line);
    ASSERT_FALSE(firstId.empty()) << line;
    ASSERT_TRUE(cli.WriteLine("play ch1_2_1 " + Span(second[1]) + " 2"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 2: playing ch1_2_1", kWaitMs, &line));
    const std::string secondId = PlaybackIdOf(line);
    ASSERT_FALSE(secondId.empty()) << line;

    ASSERT_TRUE(platform_.WriteLine("notify 172 4999 0"));
    ASSERT_TRUE(platform_.WriteLine("notify 172 5002 0"));
    ASSERT_TRUE(cli.WaitForText(": ended by event 10", kWaitMs, &line));
    EXPECT_NE(line.find("playback " + secondId + ":"), std::string::npos) << line;
    // The first playback goes on to its end, showing pictures.
    ASSERT_TRUE(cli.WaitForText("playback " + firstId + ": finished", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("stop 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: stopped, ", kWaitMs, &line));
    EXPECT_GT(ShownOf(line), 10) << line;
    size_t ended = 0;
    for (const std::string& l : cli.Lines()) {
        ended += l.find(": ended by event") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(ended, 1u);
    Quit(cli);
}

// A picture of a playback window through the media server is a JPEG file of what it decodes; an
// existing file is not overwritten.
TEST_F(PlaybackCli, PicturesOfAPlaybackWindowAreJpegFiles)
{
    StartPlatform(20);
    ChildProcess cli;
    DumpOnFailure dumpCli{cli, "cli"};
    StartCli(cli, {"--decode"});
    const std::vector<Listed> listed = Records(cli, "ch1_1_1");
    ASSERT_EQ(listed.size(), 2u);
    ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + Span(listed[1]) + " 3"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 3: playing ch1_1_1", kWaitMs));
    const fs::path picture = dir_ / "downloads" / "picture.jpg";
    ASSERT_TRUE(cli.WriteLine("picture 3 " + picture.string()));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 3: picture ", kWaitMs));
    const std::vector<uint8_t> jpeg = ReadFile(picture);
    ASSERT_GT(jpeg.size(), 100u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    ASSERT_TRUE(cli.WriteLine("picture 3 " + picture.string()));
    ASSERT_TRUE(cli.WaitForText("exists already", kWaitMs));
    EXPECT_EQ(ReadFile(picture), jpeg);
    ASSERT_TRUE(cli.WriteLine("picture 4 " + picture.string()));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 4 plays nothing", kWaitMs));
    Quit(cli, 2);
}

// A new program folder has none of the folders a picture or a download goes into: the first of
// each makes them, for either player SDK (the maker's camera and the second vendor's) and for a
// download through the media server or straight from the device.
TEST_F(PlaybackCli, PicturesAndDownloadsMakeTheFoldersTheyGoInto)
{
    StartPlatform(20);
    ChildProcess cli;
    DumpOnFailure dumpCli{cli, "cli"};
    StartCli(cli, {"--decode"});
    const std::vector<Listed> maker = Records(cli, "ch1_1_1");
    const std::vector<Listed> vendor = Records(cli, "ch1_2_1");
    ASSERT_EQ(maker.size(), 2u);
    ASSERT_EQ(vendor.size(), 2u);
    ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + Span(maker[1]) + " 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: playing ch1_1_1", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("play ch1_2_1 " + Span(vendor[1]) + " 2"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 2: playing ch1_2_1", kWaitMs));
    const fs::path home = dir_ / "new-home";
    const std::string slice = std::to_string(maker[0].start) + " " + std::to_string(maker[0].start + 4);
    const struct Case {
        std::string command;  // the file goes after it, then the options
        fs::path file;
        std::string options;
        std::string done;
    } cases[] = {
        {"picture 1", home / "Picture" / "maker.jpg", "", "qel-cli: window 1: picture "},
        {"picture 2", home / "Picture2" / "day" / "vendor.jpg", "", "qel-cli: window 2: picture "},
        {"download ch1_1_1 " + slice, home / "Record" / "maker.rec", "", "qel-cli: download: done"},
        {"download ch1_1_1 " + slice, home / "Direct" / "day" / "maker.rec", " direct", "qel-cli: download: done"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(fs::exists(c.file.parent_path())) << c.file;
        ASSERT_TRUE(cli.WriteLine(c.command + " " + c.file.string() + c.options));
        EXPECT_TRUE(cli.WaitForText(c.done, kWaitMs)) << c.command << " " << c.file;
        EXPECT_GT(ReadFile(c.file).size(), 100u) << c.file;
    }
    Quit(cli);
}

// A span that holds no recording is not found by the media server: the driver says so in words,
// for a download and for a playback. A start the CMS leaves unanswered times out, and once the CMS
// answers again the next start of a recorded span is served.
TEST_F(PlaybackCli, ASpanWithoutRecordingsIsSaidSoAndAStartAfterASilenceIsServed)
{
    StartPlatform(4);
    ChildProcess cli;
    DumpOnFailure dumpCli{cli, "cli"};
    StartCli(cli, {"--answer-timeout", "2000"});
    const std::vector<Listed> listed = Records(cli, "ch1_1_1");
    ASSERT_EQ(listed.size(), 2u);
    ASSERT_LT(listed[0].end + 2, listed[1].start);
    const std::string from = std::to_string(listed[0].end + 1);
    const std::string to = std::to_string(listed[1].start - 1);
    const std::string none = " (no recording between " + from + " and " + to + ")";
    ASSERT_TRUE(
        cli.WriteLine("download ch1_1_1 " + from + " " + to + " " + (dir_ / "downloads" / "none.rec").string()));
    ASSERT_TRUE(cli.WaitForText("qel-cli: download: refused with result 11 status 404" + none, kWaitMs));
    ASSERT_TRUE(cli.WaitForText("qel-cli: failed download", kWaitMs));
    EXPECT_FALSE(fs::exists(dir_ / "downloads" / "none.rec"));
    ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + from + " " + to + " 1"));
    ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: refused with result 11 status 404" + none, kWaitMs));
    ASSERT_TRUE(cli.WaitForText("qel-cli: failed play", kWaitMs));

    const std::string recorded = Span(listed[1]);
    const fs::path file = dir_ / "downloads" / "recorded.rec";
    ASSERT_TRUE(platform_.WriteLine("silent cuStartTimePlayback"));
    ASSERT_TRUE(platform_.WriteLine("echo silent"));
    ASSERT_TRUE(platform_.WaitForText("qel-simplatform: echo silent", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("download ch1_1_1 " + recorded + " " + file.string()));
    ASSERT_TRUE(cli.WaitForText("qel-cli: download: refused with result 37 (timed out)", kWaitMs));
    ASSERT_TRUE(cli.WaitForText("qel-cli: failed download", kWaitMs));
    ASSERT_TRUE(platform_.WriteLine("unsilent cuStartTimePlayback"));
    ASSERT_TRUE(platform_.WriteLine("echo answering"));
    ASSERT_TRUE(platform_.WaitForText("qel-simplatform: echo answering", kWaitMs));
    ASSERT_TRUE(cli.WriteLine("download ch1_1_1 " + recorded + " " + file.string()));
    ASSERT_TRUE(cli.WaitForText("qel-cli: download: done, 1 file(s)", kWaitMs));
    std::vector<Frame> source;
    std::vector<Frame> got;
    ASSERT_TRUE(FramesOf(ReadFile(dir_ / "records" / listed[1].name), &source));
    ASSERT_TRUE(FramesOf(ReadFile(file), &got));
    EXPECT_TRUE(got == source) << got.size() << " frames of " << source.size();
    Quit(cli, 3);
}

// A seek of a playback by file goes to a byte offset, through the media server and on the device:
// played from the middle of the recording, it shows clearly fewer pictures than played whole.
TEST_F(PlaybackCli, SeeksByFileGoToByteOffsets)
{
    StartPlatform(4);
    ChildProcess cli;
    DumpOnFailure dumpCli{cli, "cli"};
    StartCli(cli, {"--decode"});
    const std::vector<Listed> listed = Records(cli, "ch1_1_1");
    ASSERT_EQ(listed.size(), 2u);
    const size_t size = ReadFile(dir_ / "records" / listed[1].name).size();
    ASSERT_GT(size, 4096u);
    const std::string span = Span(listed[1]);
    for (const char* how : {"file", "direct file"}) {
        SCOPED_TRACE(how);
        std::string line;
        ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + span + " 1 " + std::string(how)));
        ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: playing ch1_1_1", kWaitMs));
        ASSERT_TRUE(cli.WaitForText(": finished", kWaitMs));
        ASSERT_TRUE(cli.WriteLine("stop 1"));
        ASSERT_TRUE(cli.WaitForText("qel-cli: window 1: stopped, ", kWaitMs, &line));
        const int32_t whole = ShownOf(line);
        ASSERT_GT(whole, 40) << line;

        ASSERT_TRUE(cli.WriteLine("play ch1_1_1 " + span + " 2 " + std::string(how)));
        ASSERT_TRUE(cli.WaitForText("qel-cli: window 2: playing ch1_1_1", kWaitMs));
        ASSERT_TRUE(cli.WriteLine("seek 2 " + std::to_string(size * 3 / 4)));
        ASSERT_TRUE(cli.WaitForText("qel-cli: ok seek", kWaitMs));
        ASSERT_TRUE(cli.WaitForText(": finished", kWaitMs));
        ASSERT_TRUE(cli.WriteLine("stop 2"));
        ASSERT_TRUE(cli.WaitForText("qel-cli: window 2: stopped, ", kWaitMs, &line));
        const int32_t part = ShownOf(line);
        EXPECT_GT(part, 0) << line;
        EXPECT_LT(part, whole * 2 / 3) << line << " against " << whole;
    }
    Quit(cli);
}

// A download through the media server goes into parts; the driver is killed (kill -9) in the
// middle: every finished part is on disk, whole. The download resumed into the last part gives
// files whose frames, in order, are the recording's: none twice, none missing.
// A download of CAMERA's second recording into parts (through the media server, or straight from
// the device with direct), killed (kill -9) well into its second part and resumed; the parts'
// frames, in order, must be the recording's (each part of the second vendor's stream begins with
// the stream head).
void PlaybackCli::KillAndResume(const std::string& camera, bool vendor, bool direct,
                                const std::function<void(ChildProcess&)>& before, int32_t resumeTimeoutMs,
                                int32_t resumeScale)
{
    constexpr int32_t kPartBytes = 120000;
    StartPlatform(20);
    ASSERT_TRUE(platform_.WriteLine("media-scale 2"));
    ChildProcess cli;
    DumpOnFailure dumpCli{cli, "cli"};
    StartCli(cli, {"--download-part", std::to_string(kPartBytes)});
    const std::vector<Listed> listed = Records(cli, camera);
    ASSERT_EQ(listed.size(), 2u);
    const Listed& rec = listed[1];
    std::vector<Frame> source;
    ASSERT_TRUE(FramesOf(ReadFile(dir_ / "records" / rec.name), &source));
    ASSERT_GT(source.size(), 500u);
    const fs::path target = dir_ / "downloads" / "clip.rec";
    const std::string span = std::to_string(rec.start) + " " + std::to_string(rec.end) + " ";
    const std::string how = direct ? " direct" : "";
    before(cli);

    ASSERT_TRUE(cli.WriteLine("download " + camera + " " + span + target.string() + how));
    std::string line;
    ASSERT_TRUE(cli.WaitForText("qel-cli: download: part ", kWaitMs, &line));
    EXPECT_NE(line.find("part clip.rec finished"), std::string::npos) << line;
    // Well into the second part (so that it holds key frames of its own), the driver dies.
    ASSERT_TRUE(cli.WaitFor(
        [&](const std::string& l) {
            const size_t at = l.find("qel-cli: download: ");
            return at != std::string::npos && l.find(" bytes") != std::string::npos &&
                   std::stoll(l.substr(at + 19)) > kPartBytes * 3 / 2;
        },
        kWaitMs));
    ASSERT_EQ(::kill(cli.Pid(), SIGKILL), 0);
    cli.WaitExit(kWaitMs);

    // The finished part is all there: its stream data (after the head of a vendor's part) are the
    // recording's first bytes.
    const std::vector<uint8_t> sourceBytes = ReadFile(dir_ / "records" / rec.name);
    const std::vector<uint8_t> firstPart = ReadFile(target);
    const size_t head = vendor ? 40 : 0;
    ASSERT_GT(firstPart.size(), head + kPartBytes / 2);
    EXPECT_TRUE(
        std::equal(firstPart.begin() + static_cast<std::ptrdiff_t>(head), firstPart.end(), sourceBytes.begin()));

    ChildProcess again;
    DumpOnFailure dumpAgain{again, "again"};
    ASSERT_TRUE(platform_.WriteLine("media-scale " + std::to_string(resumeScale)));
    StartCli(again, {"--download-part", std::to_string(kPartBytes), "--timeout", std::to_string(resumeTimeoutMs)});
    ASSERT_TRUE(again.WriteLine("download " + camera + " " + span + target.string() + how + " resume"));
    ASSERT_TRUE(again.WaitForText("qel-cli: download: resuming clip_", kWaitMs));
    ASSERT_TRUE(again.WaitForText("qel-cli: download: done", 3 * kWaitMs));
    ASSERT_TRUE(again.WriteLine("quit"));
    EXPECT_EQ(again.WaitExit(kWaitMs), 0);

    // clip.rec, then the parts in the order of their names.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_ / "downloads")) {
        if (entry.path().filename() != "clip.rec") {
            files.push_back(entry.path().filename().string());
        }
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 2u);
    files.insert(files.begin(), "clip.rec");
    // Parts are cut between blocks, so a frame may go on in the next part: the stream is their
    // data joined (a vendor's parts each begin with the head, which the stream has once).
    std::vector<uint8_t> joined;
    for (const std::string& file : files) {
        EXPECT_TRUE(file == "clip.rec" || file.rfind("clip_", 0) == 0) << file;
        const std::vector<uint8_t> bytes = ReadFile(dir_ / "downloads" / file);
        EXPECT_LE(bytes.size(), static_cast<size_t>(kPartBytes));
        ASSERT_GT(bytes.size(), head);
        joined.insert(joined.end(), bytes.begin() + static_cast<std::ptrdiff_t>(joined.empty() ? 0 : head),
                      bytes.end());
    }
    std::vector<Frame> result;
    ASSERT_TRUE(FramesOf(joined, &result, vendor));
    ASSERT_EQ(result.size(), source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        ASSERT_TRUE(result[i] == source[i])
            << "frame " << i << ": sequence " << result[i].sequence << " instead of " << source[i].sequence;
    }
}

TEST_F(PlaybackCli, DownloadInPartsSurvivesKillAndResumesWithoutDuplicates)
{
    KillAndResume("ch1_1_1", false, false, [&](ChildProcess& cli) {
        // A file of the operator's is never overwritten: the download is refused.
        {
            std::ofstream(dir_ / "downloads" / "mine.rec") << "the operator's";
        }
        ASSERT_TRUE(cli.WriteLine("download ch1_1_1 -7200 now " + (dir_ / "downloads" / "mine.rec").string()));
        ASSERT_TRUE(cli.WaitForText("qel-cli: download: refused with result 17", kWaitMs));
        EXPECT_EQ(ReadFile(dir_ / "downloads" / "mine.rec").size(), 14u);
        fs::remove(dir_ / "downloads" / "mine.rec");
    });
}

// The same for the second vendor's stream, whose blocks each begin with the stream head: the cut
// block is appended without losing 40 bytes of it, and no head is written into a continued part.
TEST_F(PlaybackCli, VendorDownloadResumesWithoutDuplicates)
{
    KillAndResume("ch1_2_1", true, false, [](ChildProcess&) {});
}

// Straight from the device: the resumed download asks the device for the time from six seconds
// before the last frame saved, and the frames it already holds are not written again.
TEST_F(PlaybackCli, DirectDownloadResumesWithoutDuplicates)
{
    KillAndResume("ch1_1_1", false, true, [](ChildProcess&) {});
}

TEST_F(PlaybackCli, DirectVendorDownloadResumesWithoutDuplicates)
{
    KillAndResume("ch1_2_1", true, true, [](ChildProcess&) {});
}

// Resumed at the recording's own speed, the media server replays several seconds the file already
// holds before the stream reaches the cut: longer than the driver waits for news. The replayed data
// counts as progress, so the driver waits on and the download completes.
TEST_F(PlaybackCli, ResumeOutlastingTheDriversWaitGoesOnWhileReplayedDataArrives)
{
    KillAndResume(
        "ch1_1_1", false, false, [](ChildProcess&) {}, 4000, 1);
}

}  // namespace
